/*
 * Sends each log line first to every live LogCapture and then to a console logger on stderr.
 * Captures enter a shared list when constructed and leave it when destroyed. The console level
 * filters only the spdlog side.
 */
#include "engine/base/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace arena {
namespace {

// Built on first use, so the list is ready even for a capture or log call made during static
// initialisation. It does not own the captures.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}

spdlog::logger& Console() {
    // Log lines go to stderr so that programs keep stdout for their structured event lines.
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_st("arena");
        l->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        return l;
    }();
    return *logger;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    for (LogCapture* c : Captures()) c->lines.push_back({level, std::string(text)});
    switch (level) {
        // The text goes in as an argument because it is already formatted; braces inside it would
        // otherwise be read as placeholders.
        case LogLevel::Info: Console().info("{}", text); break;
        case LogLevel::Warning: Console().warn("{}", text); break;
        case LogLevel::Error: Console().error("{}", text); break;
    }
}

void Log::SetConsoleLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Info: Console().set_level(spdlog::level::info); break;
        case LogLevel::Warning: Console().set_level(spdlog::level::warn); break;
        case LogLevel::Error: Console().set_level(spdlog::level::err); break;
    }
}

LogCapture::LogCapture() { Captures().push_back(this); }

LogCapture::~LogCapture() {
    auto& c = Captures();
    // Removal is by address, so captures may end in any order.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(text) != std::string::npos;
    });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace arena
