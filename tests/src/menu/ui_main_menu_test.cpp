// The shipped menu scene over the shipped content, driven through the device input state as a
// player's mouse and keyboard would: paging, the name, the loadout lists and their purchases, the
// three ways to start, the developer buttons, and the last match's result when the menu comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/catalog/game_startup.h"
#include "src/combat/character_model.h"
#include "src/combat/game_network_manager.h"
#include "src/data/monetization_manager.h"
#include "src/data/player_save.h"
#include "src/match/base_network_game_rule.h"
#include "src/menu/ui_last_match_result.h"
#include "src/menu/ui_main_menu.h"
#include "src/menu/ui_panel_host.h"
#include "src/rewards/match_reward_handler.h"
#include "src/ui/ui_base.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {
namespace {

// Every test starts on a freshly loaded menu and acts on it through Input, with frames stepped by
// hand so that the event system and the widgets see each change. The scene owns what `menu` points
// to, so LoadMenu looks it up again after each load, and pointers taken from the earlier scene
// must not be used after that.
class MainMenuTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Install();
        EventSystem::Install();
        Canvas::SetScreenSize({1280, 720});
        const BootLoad load = arena::LoadBootScene(SourceDir() / "assets");
        ASSERT_TRUE(load.failure.empty()) << load.failure;
        // Content errors stop the test here, before they could show up as puzzling widget failures
        // later.
        ASSERT_EQ(load.assetErrors, 0u);
        manager = GameNetworkManager::Singleton();
        ASSERT_NE(manager, nullptr);
        manager->networkPort = 0;  // any free port for the hosts the tests start
        // Stopping a host leads back to this scene, which the hosted match test at the end relies
        // on.
        manager->offlineScene = "Menu";
        LoadMenu();
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT ended SetUp early, so the manager may still be null.
        // Tests that click Play or Online leave a host or client running, and it is stopped here
        // before the engine goes down.
        if (manager != nullptr && (manager->IsServerActive() || manager->IsClientActive()))
            manager->StopHost();
        EngineTest::TearDown();
    }

    // Also used in mid-test to stand for a new start of the menu: what shows afterwards comes from
    // the saved data and static state, not from the old widgets. A failed ASSERT in here ends only
    // this helper, not the test that called it.
    void LoadMenu() {
        SceneManager::LoadScene("Menu");
        Step();
        menu = World::Get().FindFirstOfType<UIMainMenu>();
        ASSERT_NE(menu, nullptr);
    }

    static void Step() { FrameLoop::StepFrames(1, 1.0f / 60); }

    /// The `index`th shown widget of that name (from 1); null when there is none.
    static RectTransform* Widget(const std::string& name, int index = 1) {
        // The index drops only on a name match, because the name is compared first. With index 2
        // the first match takes it to 1 and the second to 0, which is the one returned.
        for (RectTransform* rect : World::Get().FindAllOfType<RectTransform>())
            if (rect->Object().Name() == name && --index == 0) return rect;
        return nullptr;
    }
    /// Presses and releases the mouse over the widget's centre, a frame each.
    static void Click(const std::string& name, int index = 1) {
        RectTransform* rect = Widget(name, index);
        ASSERT_NE(rect, nullptr) << name << " is not on screen";
        const Vector2 at = rect->ScreenRect().Center();
        // Only the position is given to the input, so the click goes to whatever lies at that
        // point, as it would for a player. The press and the release need a frame each, since both
        // set in one frame would leave just the released state to be seen.
        Input::SetMousePosition(at);
        Input::SetMouseButton(0, true);
        Step();
        Input::SetMouseButton(0, false);
        Step();
    }
    // A missing widget, or one without a Text, gives a marker naming it instead of a crash, so a
    // failed comparison says which widget was absent.
    static std::string TextOf(const std::string& name) {
        RectTransform* rect = Widget(name);
        const Text* t = rect ? rect->Object().GetComponent<Text>() : nullptr;
        return t ? t->GetText() : "<" + name + " not shown>";
    }
    static bool Shown(const std::string& name) { return Widget(name) != nullptr; }
    static int32_t Coins() { return MonetizationManager::Save()->GetCurrency("COIN"); }

    GameNetworkManager* manager = nullptr;
    UIMainMenu* menu = nullptr;
};

TEST_F(MainMenuTest, ElementsStayOnScreenApartAtPhoneAndDesktopSizes) {
    // The mode is switched on before the reload so that the menu starts with its DeveloperButtons,
    // which are among the elements checked below.
    UIMainMenu::SetDeveloperMode(true);
    LoadMenu();
    const char* elements[] = {"NameField",  "LevelText", "Preview",     "BodyPager",       "HeadPager",
                              "Play",       "Lan",       "LanCreate",   "Online",          "LoadoutButton",
                              "ShopButton", "FreeCoins", "currencyBar", "DeveloperButtons"};
    for (const Vector2 size :
         {Vector2{800, 480}, Vector2{1280, 720}, Vector2{1920, 1080}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(size);
        // Rectangles are read only after a frame has run at the new size.
        Step();
        // Edges count as inside: a widget ending exactly at x = 800 on an 800 wide screen passes.
        const auto onScreen = [size](const Rect& r) {
            return r.XMin() >= 0 && r.YMin() >= 0 && r.XMax() <= size.x && r.YMax() <= size.y;
        };
        std::vector<std::pair<std::string, Rect>> rects;
        for (const char* name : elements) {
            RectTransform* rect = Widget(name);
            ASSERT_NE(rect, nullptr) << name;
            const Rect r = rect->ScreenRect();
            EXPECT_TRUE(onScreen(r)) << name << " is cut at " << size.x << "x" << size.y;
            rects.emplace_back(name, r);
        }
        // Starting j after i compares each pair once and no widget with itself: 14 elements make
        // 91 pairs for each size.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].second.Overlaps(rects[j].second))
                    << rects[i].first << " and " << rects[j].first << " overlap at " << size.x << "x"
                    << size.y;
        Click("LoadoutButton");
        const Rect panel = Widget("LoadoutPanel")->ScreenRect();
        EXPECT_TRUE(onScreen(panel)) << size.x << "x" << size.y;
        // Closed again so that the next size is measured with the same widgets on screen.
        Click("LoadoutClose");
    }
}

TEST_F(MainMenuTest, PagingWrapsBothWaysCountsAndRebuildsThePreview) {
    const int bodies = static_cast<int>(GameInstance::AvailableCharacters().size());
    // The counter texts below are written for four bodies, so a change in the shipped content
    // stops the test here.
    ASSERT_EQ(bodies, 4);
    EXPECT_EQ(TextOf("BodyCounter"), "1/4");
    EXPECT_EQ(TextOf("HeadCounter"), "1/4");
    ASSERT_NE(menu->PreviewModel(), nullptr);

    // Going back from index 0 wraps to index 3. The counter is one-based, so it reads 4/4 while
    // the save holds 3.
    Click("BodyPagerBack");
    EXPECT_EQ(menu->SelectCharacter(), bodies - 1) << "back from the first is the last";
    EXPECT_EQ(TextOf("BodyCounter"), "4/4");
    EXPECT_EQ(PlayerSave::GetCharacter(), bodies - 1) << "the choice is kept";
    Click("BodyPagerNext");
    EXPECT_EQ(menu->SelectCharacter(), 0) << "next from the last is the first";
    // From index 0, three clicks read 2/4, 3/4 and 4/4, so this also covers the steps that do not
    // wrap.
    for (int i = 1; i <= 3; ++i) {
        Click("BodyPagerNext");
        EXPECT_EQ(TextOf("BodyCounter"), std::to_string(i + 1) + "/4");
    }
    Click("HeadPagerNext");
    EXPECT_EQ(TextOf("HeadCounter"), "2/4");
    EXPECT_EQ(PlayerSave::GetHead(), 1);

    // One preview, of the body shown, under the stage's model point, wearing the head shown.
    CharacterModel* model = menu->PreviewModel();
    ASSERT_NE(model, nullptr);
    Step();
    // Six page turns have gone before, so a preview left behind by any of them would raise this
    // count above one. The single child of the head container checks the same for heads.
    EXPECT_EQ(World::Get().FindAllOfType<CharacterModel>().size(), 1u);
    EXPECT_EQ(model->GetTransform().Parent(), menu->characterModelTransform.Get());
    ASSERT_NE(model->headContainer.Get(), nullptr);
    EXPECT_EQ(model->headContainer->Children().size(), 1u);
}

TEST_F(MainMenuTest, TypedNameIsStoredAndShownOnTheNextStart) {
    // The click puts the focus on the field; without it the typed letter would have no target.
    Click("NameField");
    Input::AddTypedText("Q");
    Step();
    const std::string name = PlayerSave::GetPlayerName();
    // Only the last letter is compared, so the test does not depend on the name the save began
    // with.
    EXPECT_EQ(name.back(), 'Q');
    LoadMenu();
    EXPECT_EQ(TextOf("NameText"), name);
    EXPECT_EQ(TextOf("LevelText"), "Level 1");
}

TEST_F(MainMenuTest, LoadoutBuysWithEnoughCoinsOnlyAndSelectsPerSlot) {
    // The refusal below rests on this balance: 500 is less than the Revolver's 800.
    ASSERT_EQ(Coins(), 500);
    Click("LoadoutButton");
    Click("TabSecondary");
    EXPECT_FALSE(Shown("PrimaryListEntries")) << "one list at a time";
    // Widget counts shown entries only, and the primary list is hidden, so 2 means the second
    // entry of the secondary list.
    Click("MenuWeaponEntry", 2);  // Revolver, 800 coins
    EXPECT_EQ(TextOf("SecondaryListName"), "Revolver");
    EXPECT_EQ(TextOf("SecondaryListButtonText"), "Buy");
    Click("SecondaryListButton");
    EXPECT_TRUE(Shown("NotEnoughMessage")) << "says why nothing was bought";
    EXPECT_EQ(Coins(), 500) << "charges nothing";
    Click("NotEnoughOk");

    // Now the price can be paid: 1000 - 800 leaves 200. Buying does not equip, so the button turns
    // to Select and takes a second click to put the weapon in its slot.
    MonetizationManager::Save()->SetCurrency("COIN", 1000);
    Click("SecondaryListButton");
    EXPECT_EQ(Coins(), 200);
    EXPECT_EQ(TextOf("SecondaryListButtonText"), "Select");
    Click("SecondaryListButton");
    EXPECT_EQ(TextOf("SecondaryListButtonText"), "Selected");
    PlayerSave::WeaponMap loadout = PlayerSave::GetWeapons();
    // The loadout keeps a weapon as its index in AvailableWeapons, so the expected value is worked
    // out from the Revolver's position there, not written as a number.
    const auto revolver =
        std::find(GameInstance::AvailableWeapons().begin(), GameInstance::AvailableWeapons().end(),
                  GameInstance::GetWeapon("Revolver"));
    ASSERT_NE(loadout.Find(1), nullptr);
    EXPECT_EQ(*loadout.Find(1), revolver - GameInstance::AvailableWeapons().begin());
    ASSERT_NE(loadout.Find(0), nullptr);
    EXPECT_EQ(*loadout.Find(0), 0) << "the other slots keep their weapon";

    Click("TabMelee");
    Click("MenuWeaponEntry", 1);
    EXPECT_EQ(TextOf("MeleeListButtonText"), "Selected") << "the knife is the melee slot's";
    Click("LoadoutClose");
    EXPECT_FALSE(Shown("LoadoutPanel"));
}

TEST_F(MainMenuTest, PlayClearsTheRulesLimitsAndHostsWithTheMenusBots) {
    BaseNetworkGameRule* rule = menu->gameRule;
    ASSERT_NE(rule, nullptr);
    // Values that differ from what Play should leave, so the checks after the click can tell that
    // it really wrote all four.
    rule->botCount = 1;
    rule->matchTime = 300;
    rule->matchKill = 20;
    rule->matchScore = 50;
    Click("BodyPagerNext");
    Click("Play");
    EXPECT_EQ(rule->botCount, 8);
    EXPECT_EQ(rule->matchTime, 0);
    EXPECT_EQ(rule->matchKill, 0);
    EXPECT_EQ(rule->matchScore, 0);
    EXPECT_EQ(manager->gameRule, rule);
    EXPECT_EQ(manager->onlineScene, "TestArena");
    EXPECT_EQ(manager->maxConnections, 8);
    // A host is server and client at once, so both must be running.
    EXPECT_TRUE(manager->IsServerActive());
    EXPECT_TRUE(manager->IsClientActive());
    EXPECT_EQ(PlayerSave::GetCharacter(), 1);
    Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestArena");
}

TEST_F(MainMenuTest, OnlineAsksForAnAddressWithoutOneAndJoinsTheFixedOneOtherwise) {
    // Set on the menu itself, so the test does not depend on the address the shipped scene
    // carries.
    menu->onlineNetworkAddress = "";
    Click("Online");
    EXPECT_TRUE(Shown("addressPanel")) << "the address dialog";
    EXPECT_FALSE(manager->IsClientActive());
    // Hidden by hand so that the later check shows the second click opened no dialog, not that the
    // first one was still up.
    menu->enterNetworkAddressDialog->Hide();

    // Differs from the 0 set in SetUp, so a port that was overwritten would show. No host is
    // started in this test, so an active client means only that joining has begun.
    manager->networkPort = 7999;
    menu->onlineNetworkAddress = "127.0.0.1";
    menu->onlineNetworkPort = 0;
    Click("Online");
    EXPECT_FALSE(Shown("addressPanel"));
    EXPECT_TRUE(manager->IsClientActive()) << "port 0 keeps the manager's and joins at once";
    EXPECT_EQ(manager->networkAddress, "127.0.0.1");
    EXPECT_EQ(manager->networkPort, 7999);
}

TEST_F(MainMenuTest, ButtonsOpenThePanelsOfTheLanAndShopScreensTheirHostsPlaced) {
    const struct {
        const char* button;
        const char* host;
        const char* panel;  ///< an object of the panel's template
    } cases[] = {
        {"Lan", "LanNetworking", "lanNetworkingPanel"},
        {"LanCreate", "LanGameCreate", "lanCreatePanel"},
        {"ShopButton", "Shop", "shopPanel"},
        {"FreeCoins", "WatchAds", "watchAdsPanel"},
    };
    for (const auto& c : cases) {
        // The scene has several hosts of the same type, so the right one is told by its object's
        // name.
        UIPanelHost* host = nullptr;
        for (UIPanelHost* h : World::Get().FindAllOfType<UIPanelHost>())
            if (h->Object().Name() == c.host) host = h;
        ASSERT_NE(host, nullptr) << c.host;
        ASSERT_NE(host->Panel(), nullptr) << c.host;
        EXPECT_EQ(host->Panel()->GetTransform().Parent(), nullptr) << "its canvas is a root canvas";
        // The host has already made its panel at this point, so a non-null Panel() does not mean
        // that it is open.
        EXPECT_FALSE(Shown(c.panel)) << c.panel;
        Click(c.button);
        EXPECT_TRUE(Shown(c.panel)) << c.button << " opens " << c.panel;
        EXPECT_TRUE(host->IsVisible());
        // Closed through its host before the next case, so that no open panel lies over the next
        // button.
        host->Hide();
        EXPECT_FALSE(Shown(c.panel));
    }
    EXPECT_TRUE(Shown("currencyBar")) << "the currency bar shows from the start";
}

TEST_F(MainMenuTest, LanStoresTheSelectionsBeforeItOpensTheList) {
    Click("BodyPagerNext");
    // Paging has already saved 1. Putting 0 in the save means that only the Lan click can bring 1
    // back.
    PlayerSave::SetCharacter(0);
    Click("Lan");
    EXPECT_EQ(PlayerSave::GetCharacter(), 1);
}

TEST_F(MainMenuTest, CheatAndClearAreForDevelopersOnly) {
    EXPECT_FALSE(Shown("Cheat"));
    // Called directly because the button is hidden: the handler itself must refuse, not just the
    // layout.
    menu->OnClickCheat();
    EXPECT_EQ(PlayerSave::GetLevel(), 1);
    EXPECT_EQ(Coins(), 500);

    UIMainMenu::SetDeveloperMode(true);
    LoadMenu();
    // Coins and experience start away from zero, so a cheat that added to the balance or kept the
    // old experience would fail the checks below.
    MonetizationManager::Save()->SetCurrency("COIN", 250000);
    PlayerSave::SetExp(40);
    Click("Cheat");
    EXPECT_EQ(Coins(), UIMainMenu::kCheatCoins) << "set, not added";
    EXPECT_EQ(PlayerSave::GetLevel(), UIMainMenu::kCheatLevel);
    EXPECT_EQ(PlayerSave::GetExp(), 0);
    EXPECT_EQ(TextOf("LevelText"), "Level 1,000");
    Click("ClearData");
    // Clearing removes the key instead of writing a 1, and GetLevel falls back to level 1 when
    // there is none.
    EXPECT_FALSE(PrefsStore::Default().HasKey(PlayerSave::KeyLevel));
    EXPECT_EQ(PlayerSave::GetLevel(), 1);
}

TEST_F(MainMenuTest, ResultPanelShowsTheRewardOnceCurrenciesFirst) {
    MatchReward table;
    AdsReward reward;
    reward.currencies = {{"COIN", 300}, {"GEM", 5}};
    reward.items = {GameInstance::GetWeapon("Revolver")};
    // As the only candidate with a weight above zero, this reward is certain to be drawn.
    reward.randomWeight = 1;
    table.rewards = {reward};
    // Ranks count from 1, so rank 2 takes the second table. The first is empty, and a lookup off
    // by one would record nothing.
    const MatchReward tables[] = {MatchReward{}, table};
    MatchRewardHandler::SetRewards(2, tables);
    ASSERT_EQ(MatchRewardHandler::lastMatchRank, 2);

    LoadMenu();
    Step();  // the lines show their values from their first frame
    EXPECT_TRUE(Shown("ResultPanel"));
    EXPECT_EQ(TextOf("ResultRank"), "2");
    // Guards the dereference, so a missing widget is reported by the ASSERT that follows and does
    // not crash the test.
    const Transform* lines = Widget("ResultLines") ? &Widget("ResultLines")->GetTransform() : nullptr;
    ASSERT_NE(lines, nullptr);
    // Two currencies and one item make three lines.
    ASSERT_EQ(lines->Children().size(), 3u);
    const auto lineText = [&](size_t i) {
        return lines->Children()[i]->Children()[0]->Object().GetComponent<Text>()->GetText();
    };
    EXPECT_EQ(lineText(0), "+300 Coins");
    EXPECT_EQ(lineText(1), "+5 Gems");
    EXPECT_EQ(lineText(2), "Revolver");
    // 500 + 300 gives 800 before the OK button is clicked: starting the menu credits the reward,
    // and the button only closes the panel.
    EXPECT_EQ(Coins(), 800);
    EXPECT_TRUE(GameInstance::GetWeapon("Revolver")->IsBought());
    Click("ResultOk");
    EXPECT_FALSE(Shown("ResultPanel"));

    LoadMenu();
    EXPECT_FALSE(Shown("ResultPanel")) << "handed out once";
    EXPECT_EQ(Coins(), 800);
}

TEST_F(MainMenuTest, HostedMatchEndsBackInTheMenuWithItsResult) {
    Click("Play");
    ASSERT_TRUE(manager->IsServerActive());
    // The client's --match-time: a short clock on the rule the menu hosted.
    manager->gameRule->matchTime = 1;
    // Clock and bots are set after the click because Play itself writes them, to 0 and 8.
    manager->gameRule->botCount = 2;
    // Waits for both the end of the match and the recorded reward, since leaving before the reward
    // is recorded would give the menu nothing to show.
    ASSERT_TRUE(
        FramesUntil([&] { return manager->IsMatchEnded() && MatchRewardHandler::lastMatchRank > 0; }, 5));
    // Copied now because handing out the reward in the menu sets the static back to 0, as the last
    // check confirms.
    const int32_t rank = MatchRewardHandler::lastMatchRank;
    manager->StopHost();  // the leave button, or the client once the end has been shown
    ASSERT_TRUE(FramesUntil([] { return SceneManager::ActiveSceneName() == "Menu"; }, 2));
    Step();
    EXPECT_TRUE(Shown("ResultPanel"));
    EXPECT_EQ(TextOf("ResultRank"), std::to_string(rank));
    // The sum depends on the rank the player reached, so the test asks only for more than the
    // starting 500.
    EXPECT_GT(Coins(), 500) << "credited";
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0);
}

}  // namespace
}  // namespace arena::testing
