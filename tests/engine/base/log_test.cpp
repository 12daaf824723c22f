#include "engine/base/log.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

TEST(Log, CaptureSeesEveryLevelWithFormattedText) {
    Log::SetConsoleLevel(LogLevel::Error);  // keep the test output quiet; capture sees all
    LogCapture capture;
    Log::Info("player {} joined", "ann");
    Log::Warning("slot {} of {}", 3, 4);
    Log::Error("broken asset {}", "x.json");
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "player ann joined"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "slot 3 of 4"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "x.json"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "x.json"));  // the level must match too
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
    Log::SetConsoleLevel(LogLevel::Info);
}

TEST(Log, NestedCapturesEachSeeLinesWrittenWhileAlive) {
    Log::SetConsoleLevel(LogLevel::Error);
    LogCapture outer;
    Log::Info("before");
    {
        LogCapture inner;
        Log::Warning("during");
        EXPECT_EQ(inner.Lines().size(), 1u);
        EXPECT_FALSE(inner.Contains(LogLevel::Info, "before"));
    }
    Log::Info("after");  // the inner capture is gone: must not be written to
    EXPECT_EQ(outer.Lines().size(), 3u);
    EXPECT_EQ(outer.Lines()[1].text, "during");
    Log::SetConsoleLevel(LogLevel::Info);
}

}  // namespace
}  // namespace arena
