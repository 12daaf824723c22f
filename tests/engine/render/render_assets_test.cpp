// The render and animation components as authored content: a clean set loads and clones, a
// broken one reports each fault with its file and place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/assets/asset_database.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"
#include "engine/render/texture.h"
#include "engine/render/texture_library.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

// Puts each entry on its own indented line, so a failed load shows the complete error list.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

class RenderAssetsTest : public EngineTest {
protected:
    void TearDown() override {
        // The assets are dropped before the base fixture is torn down, not later when the member
        // itself is destroyed.
        db.Reset();
        EngineTest::TearDown();
    }
    AssetDatabase db;
};

TEST_F(RenderAssetsTest, FixtureChecksCleanAndClonesWithInsideReferencesRepointed) {
    ASSERT_TRUE(db.Load(SourceDir() / "tests/fixtures/assets/render")) << Lines(db.Errors());
    // Loading and checking scenes are separate steps, and the fixture has to pass both.
    EXPECT_TRUE(db.CheckScenes().empty());
    SceneObject* tpl = db.FindTemplate("Fighter");
    ASSERT_TRUE(tpl);
    // The template holds mesh renderers, yet none is registered until it is cloned.
    EXPECT_TRUE(RenderRegistry::Renderers().empty()) << "templates are never drawn";

    // Texture paths are resolved through this database. The resolver is set before GetTexture is
    // called below, and it captures the fixture, so it is valid no longer than this test.
    TextureLibrary::SetResolver([this](std::string_view p) { return db.ResolveFile(p); });
    SceneObject* clone = World::Get().Clone(*tpl, Vector3{4, 0, 0}, Quaternion::Identity());
    ASSERT_TRUE(clone);

    auto* animator = clone->GetComponent<Animator>();
    ASSERT_TRUE(animator);
    ASSERT_TRUE(animator->root);
    // In the template this reference names the template's own child. The clone must refer to its
    // own copy, or it would animate the template.
    EXPECT_EQ(animator->root.Get(), clone->GetTransform().Find("model")) << "points into the clone";
    // References to assets are not copied: the clone shares the controller held by the database.
    EXPECT_EQ(animator->controller, db.Find<AnimatorController>("Character"));
    EXPECT_EQ(animator->CurrentStateName(), "Idle");
    EXPECT_EQ(animator->GetInteger("WeaponAnimId"), 1) << "authored default";

    Transform* body = clone->GetTransform().Find("model/Body");
    Transform* arm = clone->GetTransform().Find("model/Body/Arm");
    ASSERT_TRUE(body && arm);
    auto* bodyRenderer = body->Object().GetComponent<MeshRenderer>();
    auto* armRenderer = arm->Object().GetComponent<MeshRenderer>();
    ASSERT_TRUE(bodyRenderer && armRenderer);
    EXPECT_EQ(bodyRenderer->primitive, PrimitiveType::Capsule);
    EXPECT_EQ(bodyRenderer->color, Color::FromBytes(0x33, 0x66, 0xFF));
    EXPECT_EQ(armRenderer->mesh, db.Find<MeshData>("Ramp"));
    // The authored mesh is what gets drawn, and it has two triangles.
    EXPECT_EQ(armRenderer->GetMesh().TriangleCount(), 2u);
    auto texture = armRenderer->GetTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 3);
    // Bit 8 selects layer 8. The comparison includes the order, and the template's renderers must
    // not show up either.
    EXPECT_EQ(RenderRegistry::RenderersInMask(1u << 8),
              (std::vector<MeshRenderer*>{bodyRenderer, armRenderer}));

    // The attack pose names parts below the animator's root; a missing part is skipped.
    animator->SetTrigger("Attack");
    // Setting the trigger changes nothing by itself in this test; the transition is looked for
    // after a step.
    animator->Step(0.02f);
    ASSERT_EQ(animator->CurrentStateName(), "Attack");
    const std::vector<Animator::PosedPart> pose = animator->CurrentPose();
    // One entry, although the pose names more parts, because a name with no matching part adds
    // nothing.
    ASSERT_EQ(pose.size(), 1u);
    EXPECT_EQ(pose[0].part, arm);
    EXPECT_EQ(pose[0].tint, Color::FromBytes(0xFF, 0x80, 0x80));
    // Compared with a tolerance, as the rotation is built from angles in floating point.
    EXPECT_TRUE(Quaternion::ApproxEqual(pose[0].rotation, Quaternion::Euler(-90, 0, 0)));

    auto* sparks = clone->GetTransform().Find("Sparks")->Object().GetComponent<ParticleSystem>();
    ASSERT_TRUE(sparks);
    EXPECT_TRUE(sparks->IsPlaying()) << "plays on awake";
    // Nothing has stepped the particle system, so these particles come from its start and not from
    // emission over time.
    EXPECT_EQ(sparks->ParticleCount(), 5) << "its burst";
    EXPECT_FALSE(sparks->looping);

    auto* eye = clone->GetTransform().Find("Eye")->Object().GetComponent<Camera>();
    ASSERT_TRUE(eye);
    EXPECT_TRUE(eye->orthographic);
    // 256 is 1 << 8, the same layer the renderers above are on.
    EXPECT_EQ(eye->cullingMask, 256u);
    EXPECT_EQ(eye->rect, (Rect{0, 0, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(eye->Object().GetComponent<DirectionalLight>()->intensity, 0.8f);
    // The clone's camera is listed alone, so the template's camera is not registered.
    EXPECT_EQ(RenderRegistry::CamerasInDrawOrder(), (std::vector<Camera*>{eye}));
}

TEST_F(RenderAssetsTest, BrokenFixtureReportsEachFaultWithItsFile) {
    // Loading reports failure but does not stop at the first fault: one mesh file alone gives
    // three errors, and the other files are still read.
    EXPECT_FALSE(db.Load(SourceDir() / "tests/fixtures/assets/render-broken"));
    const std::vector<std::string>& errors = db.Errors();
    // Each entry is matched as part of an error line. Numbers in brackets count from 0, so
    // states[1] is the second state.
    const std::vector<std::string> expected = {
        "data/BadMesh.json: BadMesh: normals: 2 normals for 3 positions",
        "data/BadMesh.json: BadMesh: triangles: 4 indices is not a whole number of triangles",
        "data/BadMesh.json: BadMesh: triangles[2]: index 3 is outside the 3 positions",
        "data/BadController.json: parameters[1].type: expected a parameter type (Bool, Int, Float, Trigger), "
        "got 'Number'",
        "data/BadController.json: BadController: states[1]: state 'Idle' is declared twice",
        "data/BadController.json: BadController: defaultState: no state named 'Sleep'",
        "data/BadController.json: BadController: transitions[0].to: no state named 'Flinch'",
        "data/BadController.json: BadController: transitions[0].conditions[0]: mode IfNot does not fit the "
        "Trigger parameter 'Hit'",
        "data/BadController.json: BadController: transitions[1].from: no state named 'Walk'",
        "data/BadController.json: BadController: transitions[1].conditions[0]: no parameter named 'Fast'",
        "templates/BadRenderer.json: components[0].primitive: expected a primitive name (None, Box, Sphere, "
        "Capsule, Cylinder, Plane, Quad), got 'Cube'",
        "templates/BadRenderer.json: components[0].mesh: broken reference: no MeshData asset named "
        "'NoSuchMesh'",
    };
    for (const std::string& e : expected) {
        bool found = false;
        for (const std::string& line : errors) found = found || line.find(e) != std::string::npos;
        // A missing message prints the full list, which shows whether the wording changed or the
        // fault went unnoticed.
        EXPECT_TRUE(found) << "missing: " << e << "\nall errors:" << Lines(errors);
    }
    // The search above finds missing errors; the count catches extra ones, such as a single fault
    // reported twice.
    EXPECT_EQ(errors.size(), expected.size()) << Lines(errors);
}

}  // namespace
}  // namespace arena::testing
