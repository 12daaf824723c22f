// The local player's input, movement, facing, jumping and dashing, and the server's bound on
// where an owner may put its character.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/input/input.h"
#include "engine/net/net_layer_messages.h"
#include "engine/physics/contact.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/combat/character_model.h"
#include "src/data/weapon_data.h"
#include "src/input/input_manager.h"
#include "tests/src/combat/life_fixture.h"

namespace arena::testing::life {
namespace {

/// The horizontal speed of the character's rigid body; -1 without one.
float HorizontalSpeed(CharacterEntity& character) {
    // The vertical part is dropped before measuring, so a falling or jumping character reads the
    // same as one on the floor: velocity (3, -2, 4) gives 5. The result for a missing body is
    // negative, which no real speed can be, so it cannot pass for a character standing still.
    const Rigidbody* body = character.TempRigidbody();
    if (body == nullptr) return -1;
    const Vector3 v = body->Velocity();
    return Vector3{v.x, 0, v.z}.Magnitude();
}

/// A full-screen element of a canvas; a raycast target when it is an image.
template <typename T>
T* FullScreen(const std::string& name) {
    // The element's size repeats the screen size set here. With both anchors and the pivot at (0,
    // 0), the 800 by 600 size delta spans the screen from its corner, so a pointer at (400, 300)
    // lands in the middle of it.
    Canvas::SetScreenSize({800, 600});
    SceneObject* root = SceneObject::Create(name + "Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    SceneObject* o = SceneObject::Create(name, &root->GetTransform());
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({800, 600});
    return o->AddComponent<T>();
}

// Fixture for tests that drive characters through simulated keys, mouse and frames. Some tests
// call a character's methods directly on one made by SpawnCharacter; the others go through
// HostPlayer or a client's own character, because input is read for the local player.
class MovementTest : public LifeTest {
protected:
    // The base fixture comes first, then the input and interface systems that the stepped frames
    // read. The platform flag is set explicitly so that each test starts as a desktop, where the
    // pointer and keys count.
    void SetUp() override {
        LifeTest::SetUp();
        Input::Install();
        EventSystem::Install();
        InputManager::AddDeviceBindings();
        Application::SetMobilePlatform(false);
    }
    void TearDown() override {
        // The flag is set through a static call and would outlive the fixture, so a test that
        // switched to mobile must not pass that on to the next one.
        Application::SetMobilePlatform(false);
        LifeTest::TearDown();
    }
    /// A host and its own player, spawned; null when it did not spawn in time.
    CharacterEntity* HostPlayer() {
        // The manager is kept in the fixture, so a test can still reach it after receiving only
        // the character.
        host = StartHost();
        return WaitForLocalCharacter(*host);
    }
    /// One frame of `dt` with `key` going down in it.
    static void Press(KeyCode key, float dt = 0.02f) {
        // The key stays down after the call. A test that needs a second press must release it with
        // SetKey and step a frame first, otherwise there is no new downward edge to detect.
        Input::SetKey(key, true);
        FrameLoop::StepFrames(1, dt);
    }

    // Set by HostPlayer or directly by a test; it stays null in tests that start a dedicated
    // server instead.
    LifeGameManager* host = nullptr;
};

// Full walking speed is 3 and a dash multiplies it by 1.5, giving 4.5. Input (1, 0, 1) has length
// 1.41 and is cut to 1, so it yields 3; (0.3, 0, 0.4) has length 0.5, is left alone and yields
// 1.5.
TEST_F(MovementTest, MoveWalksAtTheInputsShareOfTheSpeedAndDashesFaster) {
    struct Case {
        Vector3 direction;
        bool dashing;
        float expectSpeed;
    };
    const Case cases[] = {
        {{1, 0, 1}, false, 3.0f},      // diagonal keys are cut to unit length
        {{0.3f, 0, 0.4f}, false, 1.5f},  // a half-pushed stick walks at half speed
        {{1, 0, 0}, true, 4.5f},
        {{0, 0, 0}, false, 0.0f},
    };
    host = StartHost();
    CharacterEntity* character = SpawnCharacter(*host, "walker");
    ASSERT_NE(character->TempRigidbody(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction.x << "," << c.direction.z);
        // Each case starts without horizontal speed, so the dash's 4.5 cannot leak into the case
        // after it. The -2 downwards is a marker that Move has to leave untouched.
        character->TempRigidbody()->SetVelocity({0, -2, 0});
        character->MotionState().isDashing = c.dashing;
        character->Move(c.direction);
        EXPECT_NEAR(HorizontalSpeed(*character), c.expectSpeed, 1e-4f);
        EXPECT_FLOAT_EQ(character->TempRigidbody()->Velocity().y, -2) << "vertical speed is not Move's";
    }
    // Pushing on from full speed changes nothing.
    character->MotionState().isDashing = false;
    // The second call starts at 3 already. If Move added its full speed each time instead of only
    // what is missing, the body would now be at 6.
    character->Move({1, 0, 0});
    character->Move({1, 0, 0});
    EXPECT_NEAR(HorizontalSpeed(*character), 3.0f, 1e-4f);
}

TEST_F(MovementTest, GroundComesFromAnUpwardContactImpulse) {
    host = StartHost();
    CharacterEntity* character = SpawnCharacter(*host, "walker");
    Contact contact;
    // The impulse has a sideways part and a downward one; neither may count as standing on
    // something. The upward one afterwards is small, 0.2, and arrives through the stay callback,
    // so a contact that persists can also establish the ground.
    contact.impulse = {0.5f, -1, 0};
    character->OnCollisionBegin(contact);
    EXPECT_FALSE(character->MotionState().isGround) << "a push from above or the side is no floor";
    contact.impulse = {0, 0.2f, 0};
    character->OnCollisionStay(contact);
    EXPECT_TRUE(character->MotionState().isGround);
}

TEST_F(MovementTest, AJumpPressedOnTheGroundWaitsForThePhysicsStepAndNoneStartsInTheAir) {
    CharacterEntity* player = HostPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->TempRigidbody(), nullptr);
    // Ground is set by hand here and below, so the outcome depends on the flag alone and not on a
    // floor in the scene.
    player->MotionState().isGround = false;
    Press(KeyCode::Space);
    EXPECT_FALSE(player->inputJump);
    // Releasing the key and stepping a frame makes the next Press a fresh one; a key that stayed
    // down would not count as pressed again.
    Input::SetKey(KeyCode::Space, false);
    FrameLoop::StepFrames(1, 0.02f);

    player->MotionState().isGround = true;
    // The two short frames add up to 0.015 s, during which the request stays pending and the body
    // keeps its vertical speed of 0. The 0.02 s frame that follows brings the physics step, which
    // consumes the request, clears the ground flag and applies the jump speed.
    Press(KeyCode::Space, 0.01f);  // frames too short for a physics step
    FrameLoop::StepFrames(1, 0.005f);
    EXPECT_TRUE(player->inputJump) << "a pending jump outlives the frame it was pressed in";
    EXPECT_FLOAT_EQ(player->TempRigidbody()->Velocity().y, 0);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_FALSE(player->inputJump);
    EXPECT_FALSE(player->MotionState().isGround);
    // The body's speed and the helper's result are held to the same number, so the jump has to use
    // what CalculateJumpVerticalSpeed returns.
    EXPECT_NEAR(player->TempRigidbody()->Velocity().y, 6.264f, 1e-3f);
    EXPECT_NEAR(player->CalculateJumpVerticalSpeed(), 6.264f, 1e-3f);
}

TEST_F(MovementTest, ADashStartsOnlyOnTheGroundAndDropsTheAttack) {
    CharacterEntity* player = HostPlayer();
    ASSERT_NE(player, nullptr);
    // The button is held for the whole test, so when inputAttack goes false below, the dash is the
    // cause and not a released button. The refused dash in the air has to leave the attack
    // running.
    Input::SetMouseButton(0, true);  // holding Fire1
    player->MotionState().isGround = false;
    Press(KeyCode::LeftShift);
    EXPECT_FALSE(player->MotionState().isDashing);
    EXPECT_TRUE(player->inputAttack);
    Input::SetKey(KeyCode::LeftShift, false);
    FrameLoop::StepFrames(1, 0.02f);

    player->MotionState().isGround = true;
    // No movement key is down, so the dash takes its direction from the facing. A yaw of 90
    // degrees points along +x, which appears in dashInputMove as (1, 0), its second component
    // being world z.
    player->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    Press(KeyCode::LeftShift);
    EXPECT_TRUE(player->MotionState().isDashing);
    EXPECT_FALSE(player->inputAttack);
    EXPECT_NEAR(player->MotionState().dashInputMove.x, 1, 1e-4f);
    EXPECT_NEAR(player->MotionState().dashInputMove.y, 0, 1e-4f);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_NEAR(HorizontalSpeed(*player), 4.5f, 1e-3f);
    // The extra 0.1 s covers the frame in which the dash times out. LeftShift is still down at
    // this point, and the dash ends all the same.
    LifeTest::StepFor(player->dashDuration + 0.1);
    EXPECT_FALSE(player->MotionState().isDashing);
}

TEST_F(MovementTest, AFocusedTextFieldStopsTheCharacter) {
    CharacterEntity* player = HostPlayer();
    ASSERT_NE(player, nullptr);
    // The field exists but has no focus yet, and the character still moves: only the focus may
    // block input, not the field's presence.
    auto* field = FullScreen<InputField>("chat");
    Input::SetKey(KeyCode::D, true);
    LifeTest::StepFor(0.1);
    EXPECT_GT(player->inputMove.x, 0);

    // D remains held across the change of focus, so the move input has to be cleared actively, not
    // merely left unread. Ground is then set to true because a jump in the air would be refused
    // anyway and prove nothing.
    EventSystem::SetKeyboardFocus(field);
    ASSERT_TRUE(EventSystem::IsTextInputFocused());
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(player->inputMove, Vector2::Zero());
    player->MotionState().isGround = true;
    Press(KeyCode::Space);
    EXPECT_FALSE(player->inputJump);
}

TEST_F(MovementTest, ThePointerOverTheInterfaceBlocksFiringOnDesktopOnly) {
    CharacterEntity* player = HostPlayer();
    ASSERT_NE(player, nullptr);
    FullScreen<Image>("panel");
    Input::SetMousePosition({400, 300});
    Input::SetMouseButton(0, true);
    Input::SetKey(KeyCode::D, true);
    LifeTest::StepFor(0.1);
    // Precondition for the checks below: if the panel did not catch the pointer, a missing attack
    // would have some other cause.
    ASSERT_TRUE(EventSystem::IsPointerOverUi());
    EXPECT_FALSE(player->inputAttack);
    EXPECT_GT(player->inputMove.x, 0) << "moving still works";

    // The pointer still lies over the panel and the button is still down; only the platform and
    // the aim axis change. Half a push on the axis arrives unscaled as (0.5, 0) and is enough to
    // fire.
    Application::SetMobilePlatform(true);
    InputManager::SetAxis("Mouse X", 0.5f);
    LifeTest::StepFor(0.1);
    EXPECT_TRUE(InputManager::useMobileInputOnNonMobile);
    EXPECT_EQ(player->inputDirection, (Vector2{0.5f, 0}));
    EXPECT_TRUE(player->inputAttack) << "the aim stick fires wherever the pointer is";
}

// The yaw is the direction's angle from screen up plus the camera's yaw of 45, cut to whole
// degrees. For (1, 2) that is 26.57 + 45 = 71.57, so 71; for (-1, 0) it is -90 + 45 = -45, so 315.
// The last case relies on the one before it, so their order matters.
TEST_F(MovementTest, FacingIsAWholeDegreeYawRelativeToTheCamera) {
    struct Case {
        Vector2 direction;
        float expectYaw;
    };
    const Case cases[] = {
        {{0, 1}, 45},    // screen up is the camera's forward
        {{1, 2}, 71},    // 26.57 + 45, cut to whole degrees
        {{-1, 0}, 315},  // screen left
        {{0, 0}, 315},   // no direction keeps the facing
    };
    host = StartHost();
    CharacterEntity* character = SpawnCharacter(*host, "turner");
    SceneObject* cameraObject = SceneObject::Create("Camera");
    // The camera is also pitched by 30 degrees. Only its yaw may reach the character, which is why
    // x and z are expected to stay 0.
    cameraObject->GetTransform().SetRotation(Quaternion::Euler(30, 45, 0));
    character->targetCamera.Reset(cameraObject->AddComponent<Camera>());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction.x << "," << c.direction.y);
        character->Rotate(c.direction);
        const Vector3 euler = character->GetTransform().EulerAngles();
        EXPECT_NEAR(euler.y, c.expectYaw, 1e-3f);
        EXPECT_NEAR(euler.x, 0, 1e-3f);
        EXPECT_NEAR(euler.z, 0, 1e-3f);
    }
}

TEST_F(MovementTest, ThePointerOnABodyAimsTheShotsAtItFromEveryBearingUnderATiltedCamera) {
    CharacterEntity* player = HostPlayer();
    ASSERT_NE(player, nullptr);
    // Shots leave at chest height ahead of the body, as the shipped character's do.
    SceneObject* launch = SceneObject::Create("DamageLaunch", &player->GetTransform());
    launch->GetTransform().SetLocalPosition({0, 1.2f, 0.6f});
    player->damageLaunchTransform.Reset(&launch->GetTransform());
    Camera* camera = SceneObject::Create("FollowCamera")->AddComponent<Camera>();
    player->targetCamera.Reset(camera);
    const Vector3 self = player->GetTransform().Position();
    // The camera as the arena's follow camera places it, 12 units back and 45 degrees up, and
    // turned; each body at a bearing from the camera's forward, on the ground.
    struct Case {
        float bearing;  ///< degrees
        float distance;
    };
    const Case cases[] = {{0, 8}, {45, 6}, {90, 10}, {135, 5}, {180, 7}, {-135, 9}, {-90, 4}, {-45, 8}};
    for (const float cameraYaw : {0.0f, 30.0f}) {
        const Quaternion turn = Quaternion::Euler(0, cameraYaw, 0);
        // 8.485 is 12 times the sine of 45 degrees, so the camera sits 12 units from the character
        // and looks straight at it. Turning the offset by the same yaw keeps that true for both
        // camera angles.
        camera->GetTransform().SetPositionAndRotation(self + turn * Vector3{0, 8.485f, -8.485f},
                                                      Quaternion::Euler(45, cameraYaw, 0));
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "camera yaw " << cameraYaw << ", bearing " << c.bearing);
            // For bearing 90, distance 10 and camera yaw 0 this is (10, 0, 0). The pointer is put
            // on the body at 1.2, the height the shots leave at; aiming at the ground below the
            // pointer would turn the character towards a point beyond the body.
            const Vector3 way = turn * Quaternion::Euler(0, c.bearing, 0) * Vector3{0, 0, c.distance};
            const Vector3 chest = self + way + Vector3{0, 1.2f, 0};
            const Vector3 pointer = camera->WorldToScreenPoint(chest);
            Input::SetMousePosition({pointer.x, pointer.y});
            FrameLoop::StepFrames(2, 0.02f);  // read in one frame, turned to in the next physics step
            // Shots fly along the facing: how far from the body's axis they pass.
            const Vector2 facing = player->GetTransform().Forward().XZ().Normalized();
            const Vector2 toBody = way.XZ();
            // The cross product of the unit facing and the offset is the distance at which the
            // line of fire passes the body's axis. One degree of error at 10 units gives about
            // 0.17, which is still below the limit of 0.2.
            const float miss = std::abs(facing.x * toBody.y - facing.y * toBody.x);
            // The cross product is also 0 when the character faces exactly away, so the sign of
            // the dot product has to rule that out.
            EXPECT_GT(facing.x * toBody.x + facing.y * toBody.y, 0) << "towards the body";
            // Inside the body's 0.4 radius, with the slack of a whole-degree facing.
            EXPECT_LT(miss, 0.2f);
        }
    }

    // A low camera with the pointer above the horizon: the ray never meets the shots' plane, and the
    // character faces the way the pointer looks.
    const Quaternion low = Quaternion::Euler(15, 30, 0);
    camera->GetTransform().SetPositionAndRotation(self + low * Vector3{0, 0, -12}, low);
    Input::SetMousePosition({640, 715});
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_NEAR(player->GetTransform().EulerAngles().y, 30, 1.0f);
}

TEST_F(MovementTest, AnotherPlayersDashShowsOnThisProcessForTheDashDuration) {
    host = StartHost();
    ASSERT_NE(WaitForLocalCharacter(*host), nullptr);
    LifeGameManager* client = StartClient(*host, "runner");
    CharacterEntity* runner = WaitForLocalCharacter(*client);
    ASSERT_NE(runner, nullptr);
    CharacterEntity* onHost = CharacterOf(*host, runner->GetNetId());
    ASSERT_NE(onHost, nullptr);
    ASSERT_FALSE(onHost->MotionState().isDashing);

    // The command is sent directly, without the key press that would start the dash locally. That
    // is why the runner's own flag must still be false at the end.
    runner->CmdDash();
    ASSERT_TRUE(StepUntil([&] { return onHost->MotionState().isDashing; }));
    // The host's dash may have begun slightly before it was noticed, so the first look is 0.3 s
    // early. Another 0.5 s brings the second look to 0.2 s past the full duration.
    LifeTest::StepFor(onHost->dashDuration - 0.3);
    EXPECT_TRUE(onHost->MotionState().isDashing);
    LifeTest::StepFor(0.5);
    EXPECT_FALSE(onHost->MotionState().isDashing);
    EXPECT_FALSE(runner->MotionState().isDashing) << "the owner's own dash is its own to start";
}

TEST_F(MovementTest, AClientsReloadKeyAndEmptyClipReloadOnTheServerAndPlayOnTheClient) {
    // A clip of 5 and a reserve of 20. Refilling from 2 takes 3 rounds and leaves 17; refilling
    // from 0 takes 5 more and leaves 12.
    WeaponData* rifle = AddWeapon("Rifle", 0, 5, 20);
    rifle->reloadDuration = 0.4f;
    LifeGameManager* server = StartServer();
    LifeGameManager* client = StartClient(*server, "shooter");
    CharacterEntity* me = WaitForLocalCharacter(*client);
    ASSERT_NE(me, nullptr);
    CharacterEntity* onServer = CharacterOf(*server, me->GetNetId());
    ASSERT_NE(onServer, nullptr);
    onServer->SetSelectWeapons("Rifle");
    // The clip as the server leaves it; the client reads its own copy.
    const auto setClip = [&](int32_t ammo) {
        // The slot is copied, changed and written back whole, so the weapon and its reserve stay
        // as they were. Waiting for the client's copy matters because the checks that follow read
        // the client's side.
        EquippedWeapon slot = onServer->equippedWeapons[0];
        slot.currentAmmo = ammo;
        onServer->WriteSlot(0, slot);
        return StepUntil([&] { return me->CurrentEquippedWeapon().currentAmmo == ammo; });
    };

    ASSERT_TRUE(setClip(2));
    LifeTest::StepFor(0.2);
    EXPECT_FALSE(onServer->AttackState().isReloading) << "a clip with rounds left waits for the key";
    Press(KeyCode::R);
    Input::SetKey(KeyCode::R, false);
    ASSERT_TRUE(StepUntil([&] { return me->AttackState().isReloading; }))
        << "the server's reload plays on the client";
    EXPECT_TRUE(onServer->AttackState().isReloading);
    ASSERT_TRUE(StepUntil(
        [&] { return me->CurrentEquippedWeapon().currentAmmo == 5 && !me->AttackState().isReloading; }));
    EXPECT_EQ(me->CurrentEquippedWeapon().currentReserveAmmo, 17);

    ASSERT_TRUE(setClip(0));
    // No key is down here. Both conditions are needed, since the ammunition and the reload flag
    // may reach the client in different frames.
    ASSERT_TRUE(StepUntil([&] {
        return me->CurrentEquippedWeapon().currentAmmo == 5 && !me->AttackState().isReloading;
    })) << "an empty clip reloads by itself";
    EXPECT_EQ(me->CurrentEquippedWeapon().currentReserveAmmo, 12);
}

TEST_F(MovementTest, TheServerTakesPosesAtTheCharactersSpeedAndPutsBackFasterOnes) {
    LifeGameManager* server = StartServer();
    LifeGameManager* client = StartClient(*server, "runner");
    CharacterEntity* runner = WaitForLocalCharacter(*client);
    ASSERT_NE(runner, nullptr);
    CharacterEntity* onServer = CharacterOf(*server, runner->GetNetId());
    ASSERT_NE(onServer, nullptr);
    const auto* state = server->Connections().at(0)->State<NetServerConnectionState>();
    Transform& mine = runner->GetTransform();
    // Runs the owner's character along `perSecond` for `seconds`; the refusals it caused.
    auto run = [&](Vector3 perSecond, double seconds) {
        // The server allows short bursts from a budget that refills over time. Without this pause
        // a run would inherit what the previous one had used up, and the count is taken only after
        // it so that each run answers for its own refusals.
        LifeTest::StepFor(0.6);  // a full budget to start from
        const int before = state->refusedPoses;
        for (double t = 0; t < seconds; t += 0.02) {
            mine.SetPosition(mine.Position() + perSecond * 0.02f);
            LifeTest::StepFor(0.02);
        }
        // Gives the last poses time to reach the server and be judged before the refusals are
        // counted.
        LifeTest::StepFor(0.2);
        return state->refusedPoses - before;
    };

    EXPECT_EQ(run({2.8f, 0, 0}, 2), 0) << "walking";
    EXPECT_EQ(run({0, -12, 0}, 1), 0) << "falling";
    // The server has to know of the dash before the faster poses arrive, or it would judge them by
    // the walking bound.
    runner->CmdDash();
    ASSERT_TRUE(StepUntil([&] { return onServer->MotionState().isDashing; }));
    EXPECT_EQ(run({0, 0, 6.0f}, 1), 0) << "dashing, past the walking bound";
    LifeTest::StepFor(runner->dashDuration);
    ASSERT_FALSE(onServer->MotionState().isDashing);

    CharacterStats slow;
    slow.addMoveSpeed = -15;  // 1.5 units per second, poses up to 2.25 m/s
    // Only the server's copy is slowed, as it is the server that judges the poses; the run sets
    // the owner's position directly and ignores the owner's own speed.
    onServer->addStats = slow;
    const float start = onServer->GetTransform().Position().x;
    EXPECT_GT(run({4, 0, 0}, 2), 0) << "the bound follows the speed as it changes";
    const float advanced = onServer->GetTransform().Position().x - start;
    // The limit is 2.25 * 2 + 1.2 = 5.7 units, against the 8 that two seconds at 4 units per
    // second would cover.
    EXPECT_LT(advanced, 2.25f * 2 + 1.2f) << "its bound over the run and one burst, not the 8 m it tried";
    EXPECT_TRUE(StepUntil([&] { return std::abs(mine.Position().x - onServer->GetTransform().Position().x) < 0.01f; }))
        << "the owner is put back where the server has it";
}

TEST_F(MovementTest, TheAnimatorFollowsTheBodysVelocityLifeDashAndWeapon) {
    AnimatorController controller;
    for (const char* name : {"IsDead", "IsGround", "IsDash", "IsIdle", "DoAction"})
        controller.parameters.push_back({name, AnimatorParameterType::Bool, 0});
    for (const char* name : {"JumpSpeed", "MoveSpeed"})
        controller.parameters.push_back({name, AnimatorParameterType::Float, 0});
    controller.parameters.push_back({"WeaponAnimId", AnimatorParameterType::Int, 0});
    AddWeapon("Bow", 0, 1, 10)->weaponAnimId = 3;
    host = StartHost();
    CharacterEntity* character = SpawnCharacter(*host, "archer");
    SceneObject* modelObject = SceneObject::Create("Model");
    // The object stays inactive until its animator has a controller, so the components start up on
    // a finished setup.
    modelObject->SetActive(false);
    modelObject->AddComponent<Animator>()->controller = &controller;
    auto* model = modelObject->AddComponent<CharacterModel>();
    modelObject->SetActive(true);
    character->characterModel.Reset(model);
    ASSERT_NE(model->TempAnimator(), nullptr);
    ASSERT_NE(character->TempRigidbody(), nullptr);
    Animator& animator = *model->TempAnimator();
    Rigidbody& body = *character->TempRigidbody();

    // Horizontal speed is the length of (3, 4), which is 5. IsIdle is expected to be true although
    // the character runs and dashes, so it does not mean standing still; the steps below show it
    // dropping in the air, during an action and on death.
    body.SetVelocity({3, 0.2f, 4});
    character->MotionState().isDashing = true;
    character->UpdateAnimation();
    EXPECT_FLOAT_EQ(animator.GetFloat("MoveSpeed"), 5);
    EXPECT_FLOAT_EQ(animator.GetFloat("JumpSpeed"), 0.2f);
    EXPECT_TRUE(animator.GetBool("IsGround")) << "a small vertical speed still counts as ground";
    EXPECT_TRUE(animator.GetBool("IsDash"));
    EXPECT_TRUE(animator.GetBool("IsIdle"));
    EXPECT_EQ(animator.GetInteger("WeaponAnimId"), 0) << "no weapon: the parameter keeps its value";

    character->SetSelectWeapons("Bow");
    body.SetVelocity({0, 2, 0});
    character->UpdateAnimation();
    EXPECT_FALSE(animator.GetBool("IsGround"));
    EXPECT_FALSE(animator.GetBool("IsIdle"));
    EXPECT_EQ(animator.GetInteger("WeaponAnimId"), 3);

    // The body is at rest again, which rules out the air as a reason, so DoAction alone has to
    // hold IsIdle back.
    body.SetVelocity({});
    animator.SetBool("DoAction", true);
    character->UpdateAnimation();
    EXPECT_FALSE(animator.GetBool("IsIdle")) << "an attack is playing";
    animator.SetBool("DoAction", false);

    // The velocity would give a MoveSpeed of 3 and no ground, and the dash flag set at the start
    // was not cleared by the test. Death has to override all of these so that nothing plays over
    // the death pose.
    character->SetHp(0);
    body.SetVelocity({3, 5, 0});
    character->UpdateAnimation();
    EXPECT_TRUE(animator.GetBool("IsDead"));
    EXPECT_FLOAT_EQ(animator.GetFloat("MoveSpeed"), 0);
    EXPECT_FLOAT_EQ(animator.GetFloat("JumpSpeed"), 0);
    EXPECT_TRUE(animator.GetBool("IsGround"));
    EXPECT_FALSE(animator.GetBool("IsDash"));
    EXPECT_FALSE(animator.GetBool("IsIdle"));
}

}  // namespace
}  // namespace arena::testing::life
