#pragma once
// A program started by a test: its stdout is read line by line, its stderr goes to a file, and it
// is killed when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace arena::testing {

/// CPU seconds (user + system) process `pid` has used so far; negative when unreadable.
double ProcessCpuSeconds(int pid);

class ChildProcess {
public:
    /// Starts `program` with `args`, with ARENA_BIND_ADDRESS=127.0.0.1 and
    /// ARENA_LAN_BROADCAST_ADDRESS=127.255.255.255 set; stderr goes to `stderrFile`. It runs in
    /// `workingDir` when one is given, else in the test's own.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 std::filesystem::path stderrFile, const std::filesystem::path& workingDir = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The first line (already read or arriving within `seconds`) that starts with "event=<event>"
    /// and contains every " key=value" of `fields`; none on timeout.
    std::optional<std::string> WaitFor(const std::string& event,
                                       std::initializer_list<std::string> fields = {}, double seconds = 10);
    /// Among the lines read so far.
    bool Has(const std::string& event, std::initializer_list<std::string> fields = {}) const;
    /// Reads whatever output is there now.
    void Pump();
    /// Stops reading stdout and closes it, as a reader of the program's output that went away.
    void CloseOutput();
    /// The exit code once the program ends within `seconds`; none if it is still running.
    std::optional<int> WaitExit(double seconds);

    const std::vector<std::string>& Lines() const { return lines; }
    pid_t Pid() const { return pid; }
    const std::filesystem::path& StderrFile() const { return stderrFile; }

    /// The value of "key=value" in an event line; "" when absent.
    static std::string Field(const std::string& line, const std::string& key);

private:
    bool Matches(const std::string& line, const std::string& event,
                 std::initializer_list<std::string> fields) const;
    bool ReadSome(int timeoutMs);

    pid_t pid = -1;
    int out = -1;
    std::string pending;
    std::vector<std::string> lines;
    std::filesystem::path stderrFile;
    std::optional<int> exitCode;
};

}  // namespace arena::testing
