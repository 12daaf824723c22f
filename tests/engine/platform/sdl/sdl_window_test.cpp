/*
 * Opens a window on the private X display and checks that its own size and the engine's shared
 * Screen size stay in step through opening and resizing, and that full screen can be switched on
 * and off again.
 */
#include "engine/platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include "engine/render/screen.h"
#include "tests/engine/platform/sdl/xvfb_display.h"

namespace arena {
namespace {

TEST(SdlWindow, OpensCoreContextAndFollowsResizeAndFullScreen) {
    ASSERT_TRUE(testing::XvfbDisplayReady());
    std::string error;
    auto window = SdlWindow::Open({.width = 320, .height = 200, .swapInterval = 0}, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_FALSE(window->IsGles());
    // The profile is read from the version string the driver reports.
    EXPECT_NE(window->GlVersion().find("Core Profile"), std::string::npos) << window->GlVersion();
    EXPECT_EQ(window->Width(), 320);
    EXPECT_EQ(Screen::Width(), 320);
    EXPECT_EQ(Screen::Height(), 200);

    window->Resize(400, 300);
    EXPECT_EQ(window->Width(), 400);
    EXPECT_EQ(Screen::Height(), 300);

    window->ToggleFullScreen();
    EXPECT_TRUE(window->IsFullScreen());
    window->ToggleFullScreen();
    EXPECT_FALSE(window->IsFullScreen());
}

}  // namespace
}  // namespace arena
