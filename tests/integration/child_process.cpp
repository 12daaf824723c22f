/*
 * Starts a program with its stdout on a pipe and its stderr in a file, and turns the piped bytes
 * into lines that tests search for events. ReadSome alone reads the pipe, on behalf of Pump,
 * WaitFor and WaitExit, and adds whole lines to the list that WaitFor and Has look through. An
 * `out` of -1 means that no more output can come, and a set `exitCode` that the process has been
 * reaped.
 */
#include "tests/integration/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace arena::testing {

double ProcessCpuSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The process name stands in parentheses and may itself hold spaces or a ")", so the fields
    // are counted from after the last one.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields after the name start at the third (state); utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    // Both counters are in clock ticks: at 100 ticks a second, 250 user and 50 system ticks give
    // 3.0.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           std::filesystem::path stderrPath, const std::filesystem::path& workingDir)
    : stderrFile(std::move(stderrPath)) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setenv("ARENA_BIND_ADDRESS", "127.0.0.1", 1);
        setenv("ARENA_LAN_BROADCAST_ADDRESS", "127.255.255.255", 1);
        dup2(pipeFds[1], STDOUT_FILENO);
        const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, STDERR_FILENO);
        // _exit skips the exit handlers and buffered output copied from the test process. Code 126
        // marks a failed chdir, 127 a failed execv.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    // A read reports the end only once every write end is closed, so the parent must drop its own.
    close(pipeFds[1]);
    out = pipeFds[0];
    fcntl(out, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // The pid of a reaped process may be given to another one, so it is signalled only while no
    // exit code is known.
    if (pid > 0 && !exitCode) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
}

bool ChildProcess::ReadSome(int timeoutMs) {
    if (out < 0) return false;
    pollfd p{out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(out, buffer, sizeof buffer);
    if (n <= 0) {
        if (n == 0) {
            close(out);
            out = -1;
        }
        return false;
    }
    pending.append(buffer, static_cast<size_t>(n));
    // Reading "a\nb" adds the line "a" and keeps "b" pending until its newline comes; an
    // unfinished last line is never added.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        lines.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return true;
}

void ChildProcess::CloseOutput() {
    if (out >= 0) close(out);
    out = -1;
}

void ChildProcess::Pump() {
    while (ReadSome(0)) {
    }
}

bool ChildProcess::Matches(const std::string& line, const std::string& event,
                           std::initializer_list<std::string> fields) const {
    const std::string head = "event=" + event;
    // The name must end where the event ends: "score" does not match a line that starts with
    // "event=scores".
    if (line.compare(0, head.size(), head) != 0 || (line.size() > head.size() && line[head.size()] != ' '))
        return false;
    // The added space lets the last field match as a whole, so "id=1" is not found in "id=12".
    const std::string padded = line + " ";
    for (const std::string& f : fields)
        if (padded.find(" " + f + " ") == std::string::npos) return false;
    return true;
}

bool ChildProcess::Has(const std::string& event, std::initializer_list<std::string> fields) const {
    for (const std::string& line : lines)
        if (Matches(line, event, fields)) return true;
    return false;
}

std::optional<std::string> ChildProcess::WaitFor(const std::string& event,
                                                 std::initializer_list<std::string> fields, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // Each call starts again at the first line kept, so asking twice for the same event returns
    // the same line.
    size_t checked = 0;
    while (true) {
        for (; checked < lines.size(); ++checked)
            if (Matches(lines[checked], event, fields)) return lines[checked];
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        if (out < 0) {
            if (checked == lines.size()) return std::nullopt;  // the program has ended
            continue;
        }
        ReadSome(static_cast<int>(std::min<long long>(left, 100)));
    }
}

std::optional<int> ChildProcess::WaitExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!exitCode) {
        // Emptying the pipe while waiting keeps a talkative program from blocking on a full one
        // and never ending.
        Pump();
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A death by signal is told as 128 plus its number, so SIGKILL (9) gives 137.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() > deadline) return std::nullopt;
        usleep(10000);
    }
    // What the program wrote between the last read and its end is still in the pipe.
    Pump();
    return exitCode;
}

std::string ChildProcess::Field(const std::string& line, const std::string& key) {
    const std::string padded = " " + line + " ";
    const size_t at = padded.find(" " + key + "=");
    if (at == std::string::npos) return "";
    // The 2 skips the leading space and the "=". In "event=rank rank=2" the key "rank" is found at
    // 11 of the padded text, so the value starts at 17.
    const size_t start = at + key.size() + 2;
    return padded.substr(start, padded.find(' ', start) - start);
}

}  // namespace arena::testing
