#pragma once
// The system log: three levels over spdlog, plus a capture sink that tests read.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace arena {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {

void Write(LogLevel level, std::string_view text);

template <typename... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

/// Lowest level written to the console (the capture sink always sees every line).
void SetConsoleLevel(LogLevel level);

}  // namespace Log

/// Collects every log line written while it is alive; nests (each capture sees all lines).
/// Main thread only, like the rest of the engine.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines; }
    /// True when a line of this level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    /// Number of lines of this level.
    int Count(LogLevel level) const;
    void Clear() { lines.clear(); }

private:
    friend void Log::Write(LogLevel, std::string_view);
    std::vector<LogLine> lines;
};

}  // namespace arena
