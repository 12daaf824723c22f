#pragma once
// A clean world on the manual clock for every test.

#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

class SceneTest : public EngineTest {
protected:
    World& world() { return World::Get(); }
    void Step(int frames = 1, float dt = 0.02f) { FrameLoop::StepFrames(frames, dt); }
};

}  // namespace arena::testing
