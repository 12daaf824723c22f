// UIBRGameplay on a host whose own player rides the spawner: the phase texts and times, the alive
// count, the drop button's visibility, its click and key, and the rank.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/application.h"
#include "engine/assets/asset_database.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_call.h"
#include "src/battleroyale/ui_br_gameplay.h"
#include "src/battleroyale/ui_br_minimap.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

// Runs a battle-royale match on a host and compares the HUD's widgets with the manager's phase and
// the player's isSpawned flag. Host() sets up the match, waits for the host's own character and
// then builds the HUD by hand; the tests advance the frames and read the widgets through
// Message(), DropShown() and hud. The rank and general-HUD tests need no player and call MakeHud()
// themselves. The shipped-HUD tests clone the authored template, so they check its wiring and
// layout rather than the hand-built one.
class UIBRGameplayTest : public BattleRoyaleTest {
protected:
    void SetUp() override {
        BattleRoyaleTest::SetUp();
        Input::Install();
    }
    // The platform flag is global, so it is put back here instead of at the end of the phone test:
    // TearDown runs even when an ASSERT leaves the test early, and the next test starts as a
    // desktop.
    void TearDown() override {
        Application::SetMobilePlatform(false);
        BattleRoyaleTest::TearDown();
    }

    template <typename T>
    static T* Element(SceneObject& parent, const std::string& name) {
        SceneObject* o = SceneObject::Create(name, &parent.GetTransform());
        o->AddComponent<RectTransform>();
        return o->AddComponent<T>();
    }

    /// The HUD as a template lays it out: a canvas with each part, the component made last.
    UIBRGameplay* MakeHud(TemplateRef<SceneObject> generalHud = {}) {
        SceneObject* canvas = SceneObject::Create("hud");
        // The canvas stays inactive until every field below is filled, so the HUD component first
        // becomes active with its references in place.
        canvas->SetActive(false);
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        hud = canvas->AddComponent<UIBRGameplay>();
        hud->textGameState = Element<Text>(*canvas, "state");
        hud->textAlivePlayers = Element<Text>(*canvas, "alive");
        hud->textCurrentTimeCount = Element<Text>(*canvas, "time");
        hud->currentTimeCountGage = Element<Image>(*canvas, "gage");
        hud->uiSpawn = &Element<Image>(*canvas, "drop")->Object();
        dropButton = hud->uiSpawn->AddComponent<Button>();
        // The click is bound by object and method name instead of a function, so Click() also
        // exercises the lookup. The target is the canvas because UIBRGameplay sits there, not on
        // the button.
        UiCall call;
        call.target.Reset(canvas);
        call.call = "UIBRGameplay.OnClickSpawn";
        dropButton->onClickCalls = {call};
        // The key label is a child of the drop button's object and so vanishes with it. It can
        // also be hidden alone, which the phone test checks.
        hud->textSpawnKey = Element<Text>(*hud->uiSpawn.Get(), "key");
        hud->dropKey = "F";
        hud->uiRankResult = &Element<Image>(*canvas, "rank")->Object();
        hud->textRank = Element<Text>(*hud->uiRankResult.Get(), "rankText");
        // Must be set before the activation: the general-HUD test asks for GameplayHud() straight
        // after this function, with no frame in between.
        hud->gameplayHudTemplate = generalHud;
        canvas->SetActive(true);
        return hud;
    }

    /// The phase message as shown; empty while it is hidden.
    std::string Message() const {
        // A hidden Text keeps its last string, so visibility is asked first, and through the whole
        // hierarchy, since a parent may be what is hidden.
        const Text* t = hud->textGameState.Get();
        return t->Object().ActiveInHierarchy() ? t->GetText() : "";
    }
    bool DropShown() const { return hud->uiSpawn->ActiveInHierarchy(); }

    /// A host whose own player waits 2 s for others, then one circle: 1 s until it shows, a 10 s
    /// delay, a 10 s shrink.
    CharacterEntity* Host() {
        // The zone shrinks from one circle to the next, so a single shrink takes two circles, here
        // from radius 80 to 20.
        MakeBR({Circle({0, 0, 0}, 80, 10, 10, 0), Circle({0, 0, 0}, 20, 10, 10, 0)},
               [](BRGameplayManager& m) { m.waitForPlayersDuration = 2; });
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(MakeServer()->StartHost());
        EXPECT_TRUE(StepUntil([&] { return LocalCharacter(*server) != nullptr; }));
        MakeHud();
        return LocalCharacter(*server);
    }

    // Set by MakeHud() and owned by the scene. Message() and DropShown() read through it, so they
    // may be called only after the HUD is made.
    UIBRGameplay* hud = nullptr;
    Button* dropButton = nullptr;
};

TEST(UIBRGameplayTimeText, MinutesAndSecondsOfTheCountdownInTwoDigits) {
    // Fractions are cut, not rounded: 65.4 s gives 1 min 5 s, and 59.99 s stays at 59. 3725 s is
    // 62 min 5 s, whose minutes wrap at 60 to 02.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {65.4f, "01:05"},  {3725, "02:05"},                 // hours are not shown
        {59.99f, "00:59"}, {0, "00:00"},    {-3, "00:00"},  // run past zero: none left
    };
    for (const auto& c : cases) EXPECT_EQ(UIBRGameplay::TimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(UIBRGameplayTest, PhaseMessagesTimesAndAliveCountFollowTheZone) {
    Host();
    Seconds(0.5);
    ASSERT_EQ(br->currentState.Get(), BRState::WaitingForPlayers);
    const float left = br->CurrentCountdown();
    // With more than 1 s and less than 2 s left, the cut-off text must read 00:01. The gage fills
    // with the time that has passed: 1.5 s left of 2 would be 0.25.
    ASSERT_GT(left, 1);
    EXPECT_EQ(Message(), "Waiting for players...\n00:01");
    EXPECT_EQ(hud->textCurrentTimeCount->GetText(), "00:01");
    EXPECT_FLOAT_EQ(hud->currentTimeCountGage->FillAmount(), (2 - left) / 2);
    EXPECT_EQ(hud->textAlivePlayers->GetText(), "1/8") << "the host's player of a room of 8";
    EXPECT_FALSE(DropShown()) << "nothing to drop from while players gather";

    ASSERT_TRUE(SecondsUntil([&] { return br->currentState.Get() == BRState::WaitingForFirstCircle; }, 3));
    // This phase lasts 1 s, so just after its start less than a whole second remains and the text
    // already shows zero.
    EXPECT_EQ(Message(), "Safe zone will appear in\n00:00");

    // The warning of a shrink delay stays for its first 3 s.
    ASSERT_TRUE(SecondsUntil([&] { return br->currentState.Get() == BRState::ShrinkDelaying; }, 2));
    // Time spent in the current phase. Both values are read afresh at each call, so the same
    // lambda serves the shrink phase further down.
    const auto passed = [&] { return br->currentDuration.Get() - br->CurrentCountdown(); };
    // Caught this early, the 10 s delay has at least 9.75 s left, which is cut to 9. At 2.5 s in,
    // 7.5 s are left, shown as 7.
    ASSERT_LE(passed(), 0.25f);
    EXPECT_EQ(Message(), "Safe zone shrinking in\n00:09");
    ASSERT_TRUE(SecondsUntil([&] { return passed() >= 2.5f; }, 3));
    EXPECT_EQ(Message(), "Safe zone shrinking in\n00:07") << passed() << " s in: still shown";
    ASSERT_TRUE(SecondsUntil([&] { return passed() >= 4; }, 2));
    EXPECT_EQ(Message(), "") << passed() << " s in: hidden";
    EXPECT_EQ(hud->textCurrentTimeCount->GetText(), UIBRGameplay::TimeText(br->CurrentCountdown()))
        << "the clock goes on";
    // 4 s of 10 have passed, and the tolerance of 0.03 allows for a check up to 0.3 s late.
    EXPECT_NEAR(hud->currentTimeCountGage->FillAmount(), 0.4, 0.03);

    ASSERT_TRUE(SecondsUntil([&] { return br->currentState.Get() == BRState::Shrinking; }, 7));
    EXPECT_EQ(Message(), "Safe zone is shrinking");
    ASSERT_TRUE(SecondsUntil([&] { return passed() >= 3; }, 4));
    EXPECT_EQ(Message(), "");
}

TEST_F(UIBRGameplayTest, DropButtonShowsWhileAboardFromTheRideOnAndItsClickOrKeyDrops) {
    CharacterEntity* me = Host();
    Seconds(2.25);  // the ride began; the spawner is not over the area for another 5 s
    ASSERT_NE(br->currentState.Get(), BRState::WaitingForPlayers);
    EXPECT_FALSE(br->IsSpawnerInsideSpawnableArea());
    EXPECT_TRUE(DropShown()) << "shown from the end of the waiting period";
    EXPECT_TRUE(hud->textSpawnKey->Object().ActiveInHierarchy());
    EXPECT_EQ(hud->textSpawnKey->GetText(), "F");
    // The HUD does not hold the request back outside the area, so the refusal has to come from the
    // server. The player is still aboard afterwards, and the button stays.
    hud->OnClickSpawn();
    Seconds(0.25);
    EXPECT_FALSE(Extra(*me).isSpawned) << "the server refuses a drop outside the area";
    EXPECT_TRUE(DropShown());

    // 2.25 + 0.25 + 5.5 s makes 8 s since the host was ready, the same moment the other tests
    // reach with Seconds(8).
    Seconds(5.5);  // over the area
    auto* chat = Element<InputField>(hud->Object(), "chat");
    EventSystem::SetKeyboardFocus(chat);
    Input::SetKey(KeyCode::F, true);
    Seconds(0.5);
    // The key is released and more frames run before the check, so a late request would still be
    // noticed. The release also makes the next SetKey a new press.
    Input::SetKey(KeyCode::F, false);
    Seconds(0.25);
    EXPECT_FALSE(Extra(*me).isSpawned) << "an F typed into the chat line";
    EventSystem::SetKeyboardFocus(nullptr);
    Input::SetKey(KeyCode::F, true);
    Seconds(0.5);
    Input::SetKey(KeyCode::F, false);
    EXPECT_TRUE(Extra(*me).isSpawned) << "the desktop key drops";
    EXPECT_FALSE(DropShown()) << "a player who dropped sees no button";
}

TEST_F(UIBRGameplayTest, OnAPhoneTheKeyNeitherShowsNorDropsButTheButtonsCallDoes) {
    // Set before Host(), which makes the HUD, so the HUD is on a phone from its first frame.
    Application::SetMobilePlatform(true);
    CharacterEntity* me = Host();
    Seconds(8);  // over the area
    ASSERT_TRUE(DropShown());
    EXPECT_FALSE(hud->textSpawnKey->Object().ActiveInHierarchy());
    // The spawner is over the area and no text field has the focus, so a desktop key would drop
    // here. Only the platform holds it back.
    Input::SetKey(KeyCode::F, true);
    Seconds(0.5);
    EXPECT_FALSE(Extra(*me).isSpawned);
    dropButton->Click();
    Seconds(0.25);
    EXPECT_TRUE(Extra(*me).isSpawned);
    EXPECT_FALSE(DropShown());
}

TEST_F(UIBRGameplayTest, RankPanelHiddenUntilTheRankArrivesThenRankOfTheRoom) {
    // No circles and no player are needed: the test writes the phase and the room's count itself
    // and raises the rank event by hand.
    MakeBR({});
    StartServer();
    br->countAllCharacters = 16;
    // The HUD has to exist before the event is raised. The panel is then checked with no frame in
    // between, so it is filled by the event itself, with countAllCharacters as the second number.
    MakeHud();
    EXPECT_FALSE(hud->uiRankResult->ActiveSelf()) << "hidden when the HUD is made";
    BRCharacterEntityExtra::onShowRankResult().Raise(3);  // what the rank routine raises
    EXPECT_TRUE(hud->uiRankResult->ActiveSelf());
    EXPECT_EQ(hud->textRank->GetText(), "3/16");
    br->currentState = BRState::LastCircle;  // the match ended in its last circle
    // Unlike the rank, a change of phase is given one frame to reach the panel.
    FrameLoop::StepFrames(1, 0.25f);
    EXPECT_TRUE(hud->uiRankResult->ActiveSelf()) << "kept to the end";
    br->currentState = BRState::WaitingForPlayers;  // the next match gathers
    FrameLoop::StepFrames(1, 0.25f);
    EXPECT_FALSE(hud->uiRankResult->ActiveSelf()) << "gone when the next match gathers";
}

TEST_F(UIBRGameplayTest, TheGeneralHudIsMadeBesideItAndGoesWithIt) {
    SceneObject* general = World::Get().CreateTemplate("General");
    general->AddComponent<RectTransform>();
    general->AddComponent<Canvas>();
    MakeHud(TemplateRef<SceneObject>(general, "General"));
    // A Ref turns false once its object is destroyed, which the last check relies on.
    const Ref<SceneObject> made(hud->GameplayHud());
    ASSERT_TRUE(made);
    EXPECT_NE(made.Get(), general);
    EXPECT_EQ(made->GetTransform().Parent(), nullptr) << "its own canvas, beside this one";
    EXPECT_TRUE(made->ActiveInHierarchy());
    // The general HUD is no child of this canvas, so destroying the canvas does not take it along;
    // the HUD component has to remove it.
    World::Get().Destroy(&hud->Object());
    Seconds(0.25);
    EXPECT_FALSE(made) << "removed with the battle-royale part";
}

// Puts the authored HUD template in place of the hand-built one. The template belongs to db and is
// only read; tests work on clones of it.
class ShippedBRHudTest : public UIBRGameplayTest {
protected:
    void SetUp() override {
        UIBRGameplayTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        // The whole asset folder is loaded, but only errors that name this template count here.
        for (const std::string& e : db.Errors())
            if (e.find("UIBattleRoyaleGameplay") != std::string::npos) ADD_FAILURE() << e;
        templ = db.FindTemplate("UIBattleRoyaleGameplay");
        ASSERT_NE(templ, nullptr);
    }
    // Takes a name or a path such as hud/content/scores, and returns the object writable so that a
    // test can switch it on.
    static SceneObject& Part(const SceneObject& root, std::string_view name) {
        Transform* t = root.GetTransform().Find(name);
        EXPECT_NE(t, nullptr) << name;
        return t->Object();
    }

    AssetDatabase db;
    const SceneObject* templ = nullptr;
};

TEST_F(ShippedBRHudTest, EveryPartIsAuthoredAndTheDropButtonsCallDrops) {
    EXPECT_EQ(CheckCalls(*templ), std::vector<std::string>{});
    // Host() also builds the plain HUD, so two HUDs follow the same player here; the checks below
    // read only the clone.
    CharacterEntity* me = Host();
    SceneObject* root = World::Get().Clone(*templ);
    auto* shipped = root->GetComponent<UIBRGameplay>();
    ASSERT_NE(shipped, nullptr);
    EXPECT_TRUE(shipped->uiSpawn && shipped->uiRankResult && shipped->textRank && shipped->textGameState &&
                shipped->textAlivePlayers && shipped->textCurrentTimeCount && shipped->currentTimeCountGage &&
                shipped->textSpawnKey);
    const auto* minimap = root->GetComponent<UIBRMinimap>();
    ASSERT_NE(minimap, nullptr);
    EXPECT_TRUE(minimap->container && minimap->uiMap && minimap->uiPlayer && minimap->uiCurrentCircle &&
                minimap->uiNextCircle);

    Seconds(8);  // over the area
    ASSERT_TRUE(shipped->uiSpawn->ActiveInHierarchy());
    EXPECT_EQ(shipped->textSpawnKey->GetText(), "F") << "the key is shown on the button";
    auto* button = shipped->uiSpawn->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    button->Click();
    // Checked without stepping a frame: on a host the drop is done by the time the click returns.
    EXPECT_TRUE(Extra(*me).isSpawned);
}

TEST_F(ShippedBRHudTest, PartsStayOnScreenAndApartFromTheGeneralHudsFromPhoneToWideScreens) {
    SceneObject* root = World::Get().Clone(*templ);
    const SceneObject* general = root->GetComponent<UIBRGameplay>()->GameplayHud();
    ASSERT_NE(general, nullptr) << "the general HUD is made beside it";
    EXPECT_FALSE(Part(*general, "hud/content/scores").ActiveSelf()) << "the minimap has its corner";
    const char* parts[] = {"PhaseTimer", "AlivePlayers", "GameState", "Minimap", "DropButton", "RankResult"};
    // No frame runs after this, so the HUD's own logic cannot hide a part again before it is
    // measured.
    for (const char* name : parts) Part(*root, name).SetActive(true);  // everything at once
    // The general HUD's parts that share the screen with these in a battle royale (its clock
    // stays hidden in a mode without a match time; its pickups show only once landed).
    const char* generalParts[] = {"ownState",    "emoticons", "spectating", "killFeed",
                                  "weaponSlots", "notice",    "vote"};
    for (const char* name : {"spectating", "notice", "vote"})
        Part(*general, std::string("hud/content/") + name).SetActive(true);
    // The shapes run from 5:3 (800x480) through 16:9 to 20:9 (2400x1080).
    for (const Vector2 screen :
         {Vector2{800, 480}, Vector2{1280, 720}, Vector2{1920, 1080}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(screen);
        const std::string size =
            std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
        const auto rectOf = [](const SceneObject& o) {
            return o.GetComponent<RectTransform>()->ScreenRect();
        };
        // Filled in the order of parts, so that an index names the same part in both.
        std::vector<Rect> rects;
        for (const char* name : parts) {
            const Rect r = rectOf(Part(*root, name));
            // An empty rectangle would make the overlap checks below meaningless.
            EXPECT_GT(r.width * r.height, 0) << name;
            EXPECT_TRUE(r.XMin() >= 0 && r.YMin() >= 0 && r.XMax() <= screen.x && r.YMax() <= screen.y)
                << name << " cut at " << size;
            rects.push_back(r);
        }
        // Starting j after i compares each pair once: 15 pairs of the six parts, and 42 against
        // the seven general ones, per screen.
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].Overlaps(rects[j]))
                    << parts[i] << " and " << parts[j] << " at " << size;
            for (const char* other : generalParts)
                EXPECT_FALSE(rects[i].Overlaps(rectOf(Part(*general, std::string("hud/content/") + other))))
                    << parts[i] << " and the general HUD's " << other << " at " << size;
        }
    }
}

}  // namespace
}  // namespace arena::testing
