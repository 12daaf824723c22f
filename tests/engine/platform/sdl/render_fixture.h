/*
 * Draws small test scenes with the real GL renderer and hands their pixels back for comparison.
 * SetUp opens the window first and then the renderer, both in the GL mode chosen by the test
 * parameter, and TearDown releases them in reverse. In between, a test places a camera and meshes
 * with the static builders, calls Frame to draw and read back the picture, and compares colours
 * with Near, printing them with Show when they differ.
 */
#pragma once
// A hidden window on the private X display, a renderer for it, and builders for the few scene
// pieces the pixel checks need. Parameter: true runs on an OpenGL ES 3.0 context.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/screenshot.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_object.h"
#include "tests/engine/platform/sdl/xvfb_display.h"
#include "tests/support/engine_test.h"

namespace arena::testing {

class RenderTest : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override {
        EngineTest::SetUp();
        // Checked before the window is opened, because the window needs DISPLAY to point at the
        // private server.
        ASSERT_TRUE(XvfbDisplayReady());
        const bool gles = GetParam();
        std::string error;
        window = SdlWindow::Open({.width = kWidth, .height = kHeight, .gles = gles, .hidden = true, .swapInterval = 0},
                                 &error);
        // A missing context is a skip for OpenGL ES alone; desktop GL falls through to the assert
        // and fails. Skipping leaves both pointers null, and TearDown still runs, where resetting
        // a null pointer does nothing.
        if (!window && gles) GTEST_SKIP() << "this GL driver offers no OpenGL ES 3.0 context here: " << error;
        ASSERT_NE(window, nullptr) << error;
        renderer = GlRenderer::Create(gles, &error);
        ASSERT_NE(renderer, nullptr) << error;
    }
    void TearDown() override {
        // The renderer goes while the window it was created for still exists.
        renderer.reset();
        window.reset();
        EngineTest::TearDown();
    }

    /// Renders one frame and reads the screen back.
    std::shared_ptr<Texture> Frame() {
        renderer->RenderFrame(window->Width(), window->Height());
        return ReadScreenPixels(window->Width(), window->Height());
    }

    static Camera* MakeCamera(Vector3 position, Vector3 euler, Color clear = {0, 0, 0, 1}) {
        SceneObject* o = SceneObject::Create("camera");
        o->SetTag("MainCamera");
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetEulerAngles(euler);
        auto* c = o->AddComponent<Camera>();
        c->clearColor = clear;
        return c;
    }
    static MeshRenderer* MakeMesh(PrimitiveType type, Vector3 position, Color color, Vector3 scale = Vector3::One(),
                                  Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create("mesh", parent);
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->primitive = type;
        r->color = color;
        return r;
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

/// Channels within `tolerance` of each other.
inline bool Near(Color32 a, Color32 b, int tolerance = 12) {
    // Alpha is left out. With the default 12, red 200 matches 212 but not 213, and one channel out
    // of range is enough to fail.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Show(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

}  // namespace arena::testing
