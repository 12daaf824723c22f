#pragma once
// A clean world on the manual clock for every test.

#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace arena::testing {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        SceneManager::ResetForTests();
        FrameLoop::ResetForTests();
        Application::ResetForTests();
        FrameLoop::UseManualClock();
    }
    void TearDown() override { World::Reset(); }
    World& world() { return World::Get(); }
    void Step(int frames = 1, float dt = 0.02f) { FrameLoop::StepFrames(frames, dt); }
};

}  // namespace arena::testing
