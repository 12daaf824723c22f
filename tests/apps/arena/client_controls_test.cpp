// The --mobile client's touch controls: the shipped layout on every phone size (corners kept,
// nothing overlapping or cut, thumb-sized buttons, the centre left to the world and the HUD's
// panels), put on their own canvas by ClientControls and out of the way of the HUD's panels; keys
// typed into the chat line; and the weapon switch's slot order.

#include "apps/arena/client_controls.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/arena/client_autoplay.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"
#include "src/data/character_attributes.h"
#include "src/input/follow_camera_controls.h"
#include "src/input/mobile_input_button.h"
#include "src/input/mobile_movement_joystick.h"
#include "src/input/mobile_pinch_area.h"
#include "src/input/ui_circle.h"
#include "src/input/ui_touch_area.h"
#include "src/ui/ui_chat.h"
#include "tests/src/hud/hud_fixture.h"
#include "tests/support/engine_test.h"

namespace arena::client {
namespace {

// Runs the controls without a match or a HUD. With no character to steer they stay hidden, so a
// test that measures them has to switch them on itself.
class ClientControlsTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)AssetDatabase::Get().Load(testing::SourceDir() / "assets");
        // A known size to start from; the layout test then sets its own sizes one after another.
        Canvas::SetScreenSize({1280, 720});
    }
    /// The client's controls component, started on a phone or a desktop.
    SceneObject* StartControls(bool mobile) {
        // The platform is set before the component is created and gets its first frame, so it
        // starts as on that device. After that one frame the controls exist on a phone, and the
        // returned pointer is null on a desktop.
        Application::SetMobilePlatform(mobile);
        SceneObject* o = SceneObject::Create("Client");
        controls = o->AddComponent<ClientControls>();
        FrameLoop::StepFrames(1, 0.02f);
        return controls->mobileControls.Get();
    }
    ClientControls* controls = nullptr;
};

/// A control as the thumb sees it: its circle on screen.
struct Spot {
    std::string name;
    Vector2 centre;
    float radius;
};

std::vector<Spot> Spots(const SceneObject& root) {
    std::vector<Spot> out;
    const auto add = [&](const std::string& name, const RectTransform* r) {
        const Rect s = r->ScreenRect();
        // The radius is half the shorter side, the largest circle that fits the rectangle, so a
        // part that is not square is measured by its narrow side.
        out.push_back({name, s.Center(), std::min(s.width, s.height) / 2});
    };
    for (const MobileInputButton* b : root.GetComponentsInChildren<MobileInputButton>())
        add(b->keyName, b->GetComponent<RectTransform>());
    // A stick is measured by its background ring, not by the larger area that catches its touches,
    // and is named after its horizontal axis. The movement stick thus becomes "Horizontal ring",
    // the name the layout test looks for.
    for (const MobileMovementJoystick* j : root.GetComponentsInChildren<MobileMovementJoystick>())
        add(j->axisXName + " ring", j->movementBackground.Get());
    return out;
}

TEST_F(ClientControlsTest, TheLayoutKeepsTheCornersOnEveryPhoneWithoutOverlapOrCut) {
    SceneObject* root = StartControls(true);
    ASSERT_NE(root, nullptr);
    root->SetActive(true);  // as with a character to steer
    EXPECT_EQ(root->GetComponentsInChildren<UITouchArea>().size(), 3u) << "the sticks' and the pinch's areas";
    // The width is 1.67 times the height on the first and 2.22 times on the last, so controls
    // anchored to the wrong edge would drift or collide on one of them.
    const Vector2 sizes[] = {{800, 480}, {1280, 720}, {1920, 1080}, {2400, 1080}};
    for (const Vector2 size : sizes) {
        Canvas::SetScreenSize(size);
        const std::string at = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y));
        const std::vector<Spot> spots = Spots(*root);
        // Stops the test when a control is missing, since the loops below would pass without
        // having looked at it.
        ASSERT_EQ(spots.size(), 7u) << "two sticks and five buttons";
        for (size_t i = 0; i < spots.size(); ++i) {
            const Spot& s = spots[i];
            EXPECT_GE(s.centre.x - s.radius, 0) << s.name << " cut at " << at;
            EXPECT_GE(s.centre.y - s.radius, 0) << s.name << " cut at " << at;
            EXPECT_LE(s.centre.x + s.radius, size.x) << s.name << " cut at " << at;
            // Heights count from the bottom edge. At 720 pixels the controls must end at 396,
            // which leaves the part above to the HUD.
            EXPECT_LE(s.centre.y + s.radius, size.y * 0.55f) << s.name << " reaches the kill feed at " << at;
            // Scaled with the canvas: 56 pixels or more at 720p.
            EXPECT_GE(s.radius * 2 * 720 / size.y, 56) << s.name << " at " << at;
            // Starts after i, so each pair is compared once. Two circles are apart when their
            // centres are at least the sum of their radii from each other; touching is allowed.
            for (size_t k = i + 1; k < spots.size(); ++k)
                EXPECT_GE((s.centre - spots[k].centre).Magnitude(), s.radius + spots[k].radius)
                    << s.name << " overlaps " << spots[k].name << " at " << at;
        }
        // Each control takes the fingers that land on it, the pinch the ones in the middle.
        for (const Spot& s : spots) {
            // Goes through the same lookup a finger would, so a touch area or picture lying over a
            // button fails here even if the circles are well apart.
            const SceneObject* hit = EventSystem::Raycast(s.centre);
            ASSERT_NE(hit, nullptr) << s.name << " at " << at;
            EXPECT_TRUE(hit->GetComponent<MobileInputButton>() || hit->GetComponent<MobileMovementJoystick>())
                << s.name << " hits " << hit->Name() << " at " << at;
        }
        const SceneObject* middle = EventSystem::Raycast(size / 2);
        EXPECT_TRUE(middle && middle->GetComponent<MobilePinchArea>()) << at;
        for (const Spot& s : spots) {
            const bool left = s.centre.x < size.x / 2;
            // Compares two truths, so it fails both when the movement stick leaves the left half
            // and when another control enters it.
            EXPECT_EQ(left, s.name == "Horizontal ring")
                << s.name << ": only the movement stick is on the left";
        }
        // The middle of the screen shows nothing of the controls: the respawn and end panels
        // take it.
        const Rect centre{size.x * 0.35f, size.y * 0.3f, size.x * 0.3f, size.y * 0.4f};
        // At 1280x720 the middle reaches from 448 to 832 across and from 216 to 504 upwards.
        for (Graphic* g : root->GetComponentsInChildren<Graphic>()) {
            // Something has to lie in the middle to catch the pinch, so just what can be seen
            // counts: a fully transparent graphic or one without triangles is passed over.
            if (g->GetColor().a == 0 || g->Mesh().indices.empty()) continue;  // draws nothing
            const Rect r = g->Rect()->ScreenRect();
            const bool overlaps =
                r.x < centre.XMax() && r.XMax() > centre.x && r.y < centre.YMax() && r.YMax() > centre.y;
            EXPECT_FALSE(overlaps) << g->Object().Name() << " covers the centre at " << at;
        }
    }
}

TEST_F(ClientControlsTest, APhoneGetsTheControlsOnTheirOwnCanvasAndACameraThatKeepsItsYaw) {
    // The camera is there before the controls start, because the test looks at what they change on
    // it: turning goes off and zooming stays on.
    auto* camera = SceneObject::Create("camera")->AddComponent<FollowCameraControls>();
    SceneObject* root = StartControls(true);
    ASSERT_NE(root, nullptr);
    const auto* canvas = root->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortOrder, 20) << "over the HUD, under the panels";
    EXPECT_TRUE(root->SurvivesSceneLoads());
    EXPECT_FALSE(root->ActiveSelf()) << "hidden with no character to steer (a menu, a join)";
    EXPECT_FALSE(camera->updateRotation) << "the aim stick's axes must not also turn the camera";
    EXPECT_TRUE(camera->updateZoom);
    std::vector<std::string> keys;
    // The `true` asks for hidden parts as well; the root is inactive at this point. The comparison
    // below includes the order of the buttons in the layout.
    for (const MobileInputButton* b : root->GetComponentsInChildren<MobileInputButton>(true))
        keys.push_back(b->keyName);
    EXPECT_EQ(keys, (std::vector<std::string>{"Pickup", "SwitchWeapon", "Reload", "Jump", "Dash"}));
    for (const Text* t : root->GetComponentsInChildren<Text>(true)) EXPECT_GE(t->FontSize(), 14);
}

TEST_F(ClientControlsTest, TheDesktopGetsNoTouchControls) {
    EXPECT_EQ(StartControls(false), nullptr);
    // The null pointer alone would not rule out controls made but not kept; this looks through the
    // whole world for their circles.
    EXPECT_TRUE(World::Get().FindAllOfType<UICircle>().empty());
}

// A host in a deathmatch with the shipped HUD and the client's controls; on a phone, the touch
// controls over the HUD.
class PhoneHudTest : public testing::HudTest {
protected:
    // Read in SetUp and not in a constructor, where a derived fixture's answer would not be used
    // yet.
    virtual bool Mobile() const { return true; }
    void SetUp() override {
        HudTest::SetUp();
        // Set after the base fixture is ready and before the controls are created, which start up
        // according to it.
        Application::SetMobilePlatform(Mobile());
        ASSERT_TRUE(AssetDatabase::Get().Load(testing::SourceDir() / "assets"));
        controls = SceneObject::Create("Client")->AddComponent<ClientControls>();
        StartMatch([&](GameplayManager& g) {
            // A short respawn time keeps the tests quick: waiting 1.2 seconds after a death is
            // enough for the button to show. The three attributes have the same weight and fill
            // the three cards.
            g.respawnDuration = 1;
            for (int i = 0; i < 3; ++i) {
                auto* a = Item<CharacterAttributes>("Attribute" + std::to_string(i));
                a->randomWeight = 1;
                g.availableAttributes.push_back(a);
            }
        });
    }
    bool TouchShown() const {
        const SceneObject* touch = controls->mobileControls.Get();
        // Missing controls and hidden ones give the same answer, so the phone test first checks
        // that they exist. Asking for the state in the hierarchy also covers a hidden parent.
        return touch != nullptr && touch->ActiveInHierarchy();
    }
    /// A finger down and up on the middle of the part, a frame each.
    void Tap(const std::string& name) {
        // The place comes from the layout at the moment of the tap. The touch goes in as input
        // rather than as a call to the button, so whatever lies on top takes it, which is what
        // these tests are after.
        const Vector2 at = Part<RectTransform>(name)->ScreenRect().Center();
        Input::WriteTouch(1, at, TouchPhase::Began);
        Step();
        Input::WriteTouch(1, at, TouchPhase::Ended);
        Step();
    }
    ClientControls* controls = nullptr;
};

TEST_F(PhoneHudTest, TheControlsStepAsideForThePanelsSoTheirButtonsTakeTheTaps) {
    ASSERT_NE(controls->mobileControls.Get(), nullptr);
    EXPECT_TRUE(TouchShown()) << "a living character to steer";
    player->SetHp(0);
    RunFor(1.2f);
    ASSERT_TRUE(Shown("respawnButton"));
    EXPECT_FALSE(TouchShown()) << "nothing to steer while dead";
    Tap("respawnButton");
    ASSERT_TRUE(testing::StepUntil([&] { return player->Hp() > 0; }, 1))
        << "the tap did not reach the respawn button";
    // The controls get one more frame to notice that the character is alive again. The same holds
    // after the pause panel closes.
    Step();
    EXPECT_TRUE(TouchShown());

    Tap("pauseButton");
    ASSERT_TRUE(Shown("pause"));
    EXPECT_FALSE(TouchShown()) << "the pause panel's buttons take the middle";
    Tap("pauseResume");
    EXPECT_FALSE(Shown("pause"));
    Step();
    EXPECT_TRUE(TouchShown());
}

TEST_F(PhoneHudTest, TheAttributeCardsTakeTheirTapsBesideTheMovementStick) {
    player->statPoint = 1;
    RunFor(1.1f);
    ASSERT_TRUE(Shown("attributes"));
    ASSERT_TRUE(TouchShown()) << "the cards come while the player fights";
    for (const Vector2 screen : {Vector2{800, 480}, Vector2{1280, 720}, Vector2{2400, 1080}})
        for (int i = 0; i < 3; ++i) {
            Canvas::SetScreenSize(screen);
            // A frame after the new size lets the layout and the controls settle before places are
            // read.
            Step();
            const std::string card = "attribute" + std::to_string(i);
            SceneObject* hit = EventSystem::Raycast(Part<RectTransform>(card)->ScreenRect().Center());
            ASSERT_NE(hit, nullptr);
            // The HUD and the touch controls sit under different roots, so comparing roots tells
            // which of the two took the tap, whatever child of the card was hit.
            EXPECT_EQ(hit->GetTransform().Root(), hud->GetTransform().Root())
                << card << " is under " << hit->Name() << " at " << screen.x << "x" << screen.y;
            const Rect c = Part<RectTransform>(card)->ScreenRect();
            const Rect ring = controls->mobileControls.Get()
                                  ->GetComponentsInChildren<MobileMovementJoystick>()[0]
                                  ->movementBackground.Get()
                                  ->ScreenRect();
            // Compares the full rectangles, corners included, which is stricter than the round
            // ring needs. Edges that just touch do not count.
            EXPECT_FALSE(c.x < ring.XMax() && c.XMax() > ring.x && c.y < ring.YMax() && c.YMax() > ring.y)
                << card << " covers the movement stick's ring at " << screen.x << "x" << screen.y;
        }
}

TEST_F(PhoneHudTest, TheBuiltInPlayerLiftsItsThumbsWhenTheCharacterIsGone) {
    // The event subsystem has to run before events can be queued and read back; no window is
    // needed for that.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SceneObject* eye = SceneObject::Create("camera");
    eye->GetTransform().SetPosition({0, 12, -10});
    player->targetCamera.Reset(eye->AddComponent<Camera>());
    CharacterEntity* enemy = SpawnCharacter(*host, [](CharacterEntity& c) { c.playerName = "Target"; });
    host->RegisterCharacter(enemy);
    Step(2);
    enemy->SetHp(100);
    // A living target 20 units away gives the built-in player a reason to walk, and so to put a
    // thumb on the movement stick. It is in place before the autoplay is added.
    enemy->TempTransform().SetPosition(player->TempTransform().Position() + Vector3{0, 0, 20});
    controls->Object().AddComponent<ClientAutoplay>();
    // Finger events the autoplay pushed into SDL's queue (no window reads them here).
    const auto fingers = [] {
        std::vector<std::pair<Uint32, SDL_FingerID>> out;
        SDL_PumpEvents();
        SDL_Event e;
        // SDL numbers its finger events down, up, motion, so this range takes in the lifts as
        // well. SDL_GETEVENT removes what it returns, so each call of the lambda yields just the
        // events since the last one.
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FINGERDOWN, SDL_FINGERMOTION) == 1)
            out.emplace_back(e.type, e.tfinger.fingerId);
        return out;
    };
    bool moving = false;
    // Gives the autoplay up to 20 frames and stops at the first finger down. The queue is emptied
    // after each frame, so no early event is left for the check at the end.
    for (int i = 0; i < 20 && !moving; ++i) {
        Step();
        for (const auto& [type, id] : fingers()) moving |= type == SDL_FINGERDOWN;
    }
    ASSERT_TRUE(moving) << "a thumb on the movement stick, walking to the target";
    World::Get().Destroy(&player->Object());  // back to the menu: no local character
    Step(2);
    ASSERT_EQ(BaseNetworkGameCharacter::Local(), nullptr);
    bool lifted = false;
    // Just events from after the last emptying are seen here, so a lift found now followed the
    // thumb that was put down for walking.
    for (const auto& [type, id] : fingers()) lifted |= type == SDL_FINGERUP;
    EXPECT_TRUE(lifted) << "a thumb left on the glass holds the stick into the next match";
    // Pairs with the SDL_InitSubSystem at the top, as SDL counts these calls.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Takes over the whole match and HUD set-up with the platform switched, so the controls component
// starts as on a desktop.
class DesktopHudTest : public PhoneHudTest {
protected:
    bool Mobile() const override { return false; }
};

TEST_F(DesktopHudTest, SpaceTypedIntoTheChatLineDoesNotRespawn) {
    player->SetHp(0);
    RunFor(1.2f);
    ASSERT_TRUE(Shown("respawnButton"));
    PressKey(KeyCode::Return);
    ASSERT_TRUE(EventSystem::IsTextInputFocused()) << "Enter opens the chat line";
    PressKey(KeyCode::Space);
    // Several frames, so that a respawn set off by the key would have time to show.
    Step(5);
    EXPECT_LE(player->Hp(), 0) << "Space typed into the chat line respawned";
    Part<UIChat>("chat")->HideEnterChatField();
    Step();
    ASSERT_FALSE(EventSystem::IsTextInputFocused());
    // The same key again, now with the chat line closed. Without this second half the test would
    // also pass if Space did not respawn at all.
    PressKey(KeyCode::Space);
    EXPECT_TRUE(testing::StepUntil([&] { return player->Hp() > 0; }, 1))
        << "Space respawns outside the chat line";
}

TEST(NextWeaponSlot, TheNextLoadedSlotRoundTheList) {
    // A weapon id is what sets a loaded slot apart from EquippedWeapon::Empty in these cases.
    EquippedWeapon loaded;
    loaded.weaponId = "Rifle";
    // With slots 0 and 2 loaded, holding 0 skips the empty slot 1 and gives 2; holding 2 runs past
    // the end and comes round to 0. With no slots at all the held -1 comes back, so the search
    // must not divide by the size of the list.
    const struct {
        std::vector<bool> slots;  ///< loaded or empty
        int held, next;
    } cases[] = {
        {{true, false, true}, 0, 2},
        {{true, false, true}, 2, 0},
        {{true, true, true}, 1, 2},
        {{false, true, false}, -1, 1},  // none held: the first loaded one
        {{true, false, false}, 0, 0},   // only the held one: it stays
        {{}, -1, -1},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh engine, so the character of the case before is not around.
        testing::ResetEngine();
        auto* me = SceneObject::Create("me")->AddComponent<CharacterEntity>();
        for (const bool l : c.slots) me->equippedWeapons.Add(l ? loaded : EquippedWeapon::Empty);
        me->selectWeaponIndex = c.held;
        EXPECT_EQ(NextWeaponSlot(*me), c.next) << "held " << c.held << " of " << c.slots.size();
    }
}

}  // namespace
}  // namespace arena::client
