/*
 * Drives the static render registry through component and object state, then reads back its lists
 * of renderers, cameras and lights. No test registers anything by hand: adding, enabling,
 * activating or destroying a component is what changes the lists. Expected vectors are compared in
 * order, so a change in ordering fails as surely as a missing entry.
 */
#include "engine/render/render_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/frame_loop.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

class RenderRegistryTest : public EngineTest {};

TEST_F(RenderRegistryTest, ListsRenderersWhileEnabledOnActiveObjects) {
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* a = SceneObject::Create("a", &parent->GetTransform());
    SceneObject* b = SceneObject::Create("b");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    // The layer is set after the renderer was added, so a mask query has to use the object's
    // current layer: bit 3 finds a, while b is still on layer 0.
    a->SetLayer(3);
    EXPECT_EQ(RenderRegistry::Renderers(), (std::vector<MeshRenderer*>{ra, rb}));
    EXPECT_EQ(RenderRegistry::RenderersInMask(1u << 3), (std::vector<MeshRenderer*>{ra}));
    EXPECT_EQ(RenderRegistry::RenderersInMask(1u << 0), (std::vector<MeshRenderer*>{rb}));

    ra->SetEnabled(false);  // hidden, as a hidden character's renderers are
    EXPECT_EQ(RenderRegistry::Renderers(), (std::vector<MeshRenderer*>{rb}));
    ra->SetEnabled(true);
    parent->SetActive(false);
    EXPECT_EQ(RenderRegistry::Renderers(), (std::vector<MeshRenderer*>{rb}));
    parent->SetActive(true);
    // Coming back through the parent appends: ra was first before it left the list and is now
    // behind rb.
    EXPECT_EQ(RenderRegistry::Renderers(), (std::vector<MeshRenderer*>{rb, ra}));

    World::Get().Destroy(b);
    // Destroy only marks the object; stepping one frame carries it out.
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(RenderRegistry::Renderers(), (std::vector<MeshRenderer*>{ra}));
}

TEST_F(RenderRegistryTest, CamerasDrawByDepthAndTheTaggedOneIsMain) {
    auto make = [](const char* name, float depth) {
        auto* c = SceneObject::Create(name)->AddComponent<Camera>();
        c->depth = depth;
        return c;
    };
    Camera* hud = make("hud", 5);
    Camera* world = make("world", -1);
    Camera* map = make("map", 5);
    // Lowest depth comes first, and hud and map, tied at 5, keep creation order.
    EXPECT_EQ(RenderRegistry::CamerasInDrawOrder(), (std::vector<Camera*>{world, hud, map}));
    EXPECT_EQ(RenderRegistry::MainCamera(), nullptr);
    world->Object().SetTag("MainCamera");
    EXPECT_EQ(RenderRegistry::MainCamera(), world);
    map->SetEnabled(false);  // a map camera switches itself off after one picture
    EXPECT_EQ(RenderRegistry::CamerasInDrawOrder(), (std::vector<Camera*>{world, hud}));

    EXPECT_EQ(RenderRegistry::MainLight(), nullptr);
    SceneObject* sun = SceneObject::Create("sun");
    sun->GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));
    auto* light = sun->AddComponent<DirectionalLight>();
    EXPECT_EQ(RenderRegistry::MainLight(), light);
    EXPECT_TRUE(Vector3::ApproxEqual(light->Direction(), Vector3::Down())) << "shines along its forward axis";
}

}  // namespace
}  // namespace arena::testing
