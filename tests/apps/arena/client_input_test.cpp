// The client's device path end to end: SDL events, as a keyboard and mouse send them, reach the
// named axes and buttons the character reads.

#include <gtest/gtest.h>

#include <cmath>

#include "apps/arena/client_autoplay.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/math_util.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/sdl/sdl_input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "src/combat/character_entity.h"
#include "src/combat/line_of_sight.h"
#include "src/input/input_manager.h"
#include "tests/support/engine_test.h"

namespace arena::client {
namespace {

class ClientInputTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Input::Install();
        Input::SetBackend(&input);
        SdlInput::AddGameBindings(Input::Map());
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        Input::SetBackend(nullptr);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        EngineTest::TearDown();
    }
    void Step() { FrameLoop::StepFrames(1, 0.05f); }
    static void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    static void Button(bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 700;
        e.button.y = 100;
        SDL_PushEvent(&e);
    }

    SdlInput input;
};

TEST_F(ClientInputTest, MovementKeysDriveTheAxesAndTheLeftButtonFires) {
    const struct {
        SDL_Scancode key;
        const char* axis;
        float raw;
    } moves[] = {
        {SDL_SCANCODE_W, "Vertical", 1},    {SDL_SCANCODE_S, "Vertical", -1},
        {SDL_SCANCODE_A, "Horizontal", -1}, {SDL_SCANCODE_D, "Horizontal", 1},
        {SDL_SCANCODE_UP, "Vertical", 1},   {SDL_SCANCODE_LEFT, "Horizontal", -1},
    };
    for (const auto& m : moves) {
        Key(m.key, true);
        Step();
        EXPECT_FLOAT_EQ(InputManager::GetAxis(m.axis, true), m.raw) << SDL_GetScancodeName(m.key);
        EXPECT_NE(InputManager::GetAxis(m.axis, false), 0) << "the smoothed axis moves too";
        Key(m.key, false);
        Step();
        EXPECT_FLOAT_EQ(InputManager::GetAxis(m.axis, true), 0) << SDL_GetScancodeName(m.key);
    }

    Button(true);
    Step();
    EXPECT_TRUE(InputManager::GetButtonDown("Fire1"));
    EXPECT_EQ(InputManager::MousePosition(), (Vector3{700, 620, 0})) << "where the aim is read from";
    Step();
    EXPECT_TRUE(InputManager::GetButton("Fire1")) << "held while the button is down";
    Button(false);
    Step();
    EXPECT_TRUE(InputManager::GetButtonUp("Fire1"));
}

TEST_F(ClientInputTest, ActionKeysPressTheirButtonsAndTheDigitRowSelectsSlots) {
    const struct {
        SDL_Scancode key;
        const char* button;
    } actions[] = {
        {SDL_SCANCODE_R, "Reload"},    {SDL_SCANCODE_SPACE, "Jump"}, {SDL_SCANCODE_LSHIFT, "Dash"},
        {SDL_SCANCODE_RSHIFT, "Dash"}, {SDL_SCANCODE_E, "Pickup"},   {SDL_SCANCODE_RETURN, "Submit"},
        {SDL_SCANCODE_Q, "SwitchWeapon"},
    };
    for (const auto& a : actions) {
        Key(a.key, true);
        Step();
        EXPECT_TRUE(InputManager::GetButtonDown(a.button)) << SDL_GetScancodeName(a.key);
        Key(a.key, false);
        Step();
        EXPECT_TRUE(InputManager::GetButtonUp(a.button)) << SDL_GetScancodeName(a.key);
    }
    // The slots 1-9 then 0 are read as keys.
    const SDL_Scancode digits[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                   SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                   SDL_SCANCODE_9, SDL_SCANCODE_0};
    const KeyCode slots[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4,
                             KeyCode::Alpha5, KeyCode::Alpha6, KeyCode::Alpha7, KeyCode::Alpha8,
                             KeyCode::Alpha9, KeyCode::Alpha0};
    for (size_t i = 0; i < std::size(digits); ++i) {
        Key(digits[i], true);
        Step();
        EXPECT_TRUE(Input::GetKeyDown(slots[i])) << "slot " << i + 1;
        Key(digits[i], false);
    }
}

TEST(WalkKeys, EightDirectionsFromTheScreenDirection) {
    using Keys = std::array<bool, 4>;  // W, A, S, D
    const struct {
        Vector2 direction;
        Keys keys;
    } cases[] = {
        {{0, 1}, {true, false, false, false}},    {{0, -3}, {false, false, true, false}},
        {{-1, 0}, {false, true, false, false}},   {{2, 0}, {false, false, false, true}},
        {{1, 1}, {true, false, false, true}},     {{-1, -1}, {false, true, true, false}},
        {{1, 0.2f}, {false, false, false, true}}, {{0, 0}, {false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WalkKeys(c.direction), c.keys) << c.direction.x << "," << c.direction.y;
}

TEST(Engage, ClosesInAndHoldsFireUntilTheEnemyIsCloseAndInSight) {
    const struct {
        float distance;
        float reach;
        bool clearShot;
        bool approach;
        bool fire;
    } cases[] = {
        // A rifle reaches far, but a shot from across the arena misses a moving body: close in.
        {30, 36, true, true, true},
        {20, 36, true, true, true},
        {7, 36, true, false, true},
        // Behind a wall: no shot wasted into it, walk until it is in sight, however close.
        {20, 36, false, true, false},
        {3, 36, false, true, false},
        // A short reach stands off at part of it and fires only within it.
        {5, 6, true, true, true},
        {3, 6, true, false, true},
        {7, 6, true, true, false},
    };
    for (const auto& c : cases) {
        const Engagement e = Engage(c.distance, c.reach, c.clearShot);
        EXPECT_EQ(e.approach, c.approach) << c.distance << " of " << c.reach << " clear=" << c.clearShot;
        EXPECT_EQ(e.fire, c.fire) << c.distance << " of " << c.reach << " clear=" << c.clearShot;
    }
}

TEST_F(ClientInputTest, AShotIsClearUnlessAWallStandsInTheWay) {
    // A cover as the arena has one: a scaled, turned unit box tagged as a wall.
    SceneObject* cover = SceneObject::Create("cover");
    cover->SetTag("Wall");
    cover->AddComponent<BoxCollider>();
    cover->GetTransform().SetLocalScale({8, 3, 1});
    cover->GetTransform().SetPositionAndRotation({0, 1.5f, 10}, Quaternion::Euler(0, 90, 0));
    SceneObject* crate = SceneObject::Create("crate");
    crate->AddComponent<BoxCollider>();  // untagged: bodies and props do not hide anyone
    crate->GetTransform().SetPosition({20, 1, 0});
    Physics::SyncTransforms();  // placed after their colliders, as a loaded scene's first step does
    const struct {
        Vector3 from, to;
        bool clear;
    } cases[] = {
        {{-5, 1, 10}, {5, 1, 10}, false},  // straight through it
        {{-5, 1, 6}, {5, 1, 14}, false},   // across it at a slant
        {{-5, 1, 10}, {-1, 1, 10}, true},  // stops short of it
        {{-5, 1, 13}, {5, 1, 13}, false},  // turned, it runs along z
        {{1, 1, 10}, {4, 1, 10}, true},    // and is thin along x
        {{-5, 4, 10}, {5, 4, 10}, true},   // over its top
        {{15, 1, 0}, {25, 1, 0}, true},    // through a box that is no wall
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClearShot(c.from, c.to), c.clear)
            << "(" << c.from.x << "," << c.from.y << "," << c.from.z << ") to (" << c.to.x << "," << c.to.y
            << "," << c.to.z << ")";
}

TEST_F(ClientInputTest, ThePointerTheBuiltInPlayerSetsTurnsTheCharacterToItsTarget) {
    // The character reads the pointer through the device path; shots leave at chest height.
    const Vector3 self{3, 0, -2};
    SceneObject* body = SceneObject::Create("me");
    body->GetTransform().SetPosition(self);
    auto* me = body->AddComponent<CharacterEntity>();
    SceneObject* launch = SceneObject::Create("DamageLaunch", &body->GetTransform());
    launch->GetTransform().SetLocalPosition({0, 1.2f, 0.6f});
    me->damageLaunchTransform.Reset(&launch->GetTransform());
    Camera* camera = SceneObject::Create("camera")->AddComponent<Camera>();
    me->targetCamera.Reset(camera);
    // The arena's follow camera: behind and above, looking down at 45 degrees; once turned too.
    for (const float cameraYaw : {0.0f, 30.0f}) {
        const Quaternion turn = Quaternion::Euler(0, cameraYaw, 0);
        camera->GetTransform().SetPositionAndRotation(self + turn * Vector3{0, 12, -12},
                                                      Quaternion::Euler(45, cameraYaw, 0));
        // Near ones on screen, and far ones beyond the window's edge.
        for (const Vector3 way :
             {Vector3{0, 0, 5}, Vector3{5, 0, 5}, Vector3{-6, 0, 2}, Vector3{4, 0, -4}, Vector3{-1, 0, -7},
              Vector3{7, 0, 1}, Vector3{0, 0, 60}, Vector3{-40, 0, 30}}) {
            const Vector2 pointer = AimPointer(*camera, self, self + way, 1.2f);
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<int>(std::lround(pointer.x));
            e.motion.y = static_cast<int>(std::lround(720 - pointer.y));
            SDL_PushEvent(&e);
            Step();
            me->Rotate(me->PointerAim(*camera));
            const float wanted = std::atan2(way.x, way.z) * math::kRad2Deg;
            const float error = std::remainder(me->GetTransform().EulerAngles().y - wanted, 360.0f);
            // The facing is cut to whole degrees.
            EXPECT_LT(std::abs(error), 1.5f)
                << "camera yaw " << cameraYaw << ", way " << way.x << "," << way.z;
        }
    }
}

}  // namespace
}  // namespace arena::client
