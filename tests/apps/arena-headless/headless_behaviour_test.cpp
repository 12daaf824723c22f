// The headless player's aim against the character's own facing rule.

#include "apps/arena-headless/headless_behaviour.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "src/combat/character_entity.h"
#include "tests/support/engine_test.h"

namespace arena::headless {
namespace {

class HeadlessAim : public testing::EngineTest {};

TEST_F(HeadlessAim, TheAimStickTurnsTheCharacterToFaceTheWorldDirectionWhateverTheCameraYaw) {
    SceneObject* object = SceneObject::Create("Fighter");
    auto* character = object->AddComponent<CharacterEntity>();
    SceneObject* cameraObject = SceneObject::Create("Camera");
    character->targetCamera.Reset(cameraObject->AddComponent<Camera>());
    for (float cameraYaw : {0.0f, 45.0f, 200.0f, -90.0f}) {
        cameraObject->GetTransform().SetRotation(Quaternion::Euler(30, cameraYaw, 0));
        for (Vector3 toEnemy : {Vector3{0, 0, 5}, Vector3{3, 0, -4}, Vector3{-2, 1, 0.5f}}) {
            SCOPED_TRACE(::testing::Message()
                         << "camera " << cameraYaw << ", enemy " << toEnemy.x << "," << toEnemy.z);
            const float camera = cameraObject->GetTransform().EulerAngles().y;
            character->Rotate(ScreenAim(toEnemy, camera));
            const Vector3 forward = character->GetTransform().Forward();
            const Vector2 want = Vector2{toEnemy.x, toEnemy.z}.Normalized();
            // The character's yaw is cut to whole degrees: within a degree of the enemy.
            EXPECT_GT(Vector2::Dot(Vector2{forward.x, forward.z}.Normalized(), want),
                      std::cos(1.01f * 3.14159f / 180));
        }
    }
    EXPECT_EQ(ScreenAim(Vector3{0, 3, 0}, 45), Vector2::Zero()) << "straight up is no aim: no shot";
}

}  // namespace
}  // namespace arena::headless
