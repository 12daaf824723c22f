// The LAN screens from their shipped templates, driven by pointer events on a 1280 x 720 screen:
// the host-creation settings, the room list fed by broadcasts, the join by address and the
// room-full dialog; and a real host on loopback found in the list and joined by its button.

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/lan/ui_enter_network_address.h"
#include "src/lan/ui_lan_game_create.h"
#include "src/lan/ui_lan_networking.h"
#include "src/lan/ui_lan_networking_entry.h"
#include "src/lan/ui_network_client_error.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/game_network_discovery.h"
#include "src/match/network_discovery_data.h"
#include "src/match/simple_lan_network_discovery.h"
#include "src/ui/ui_message_dialog.h"
#include "tests/src/match/match_fixture.h"
#include "tests/support/screen_pointer.h"

namespace arena::testing {
namespace {

// Clones shipped screens out of an asset database loaded afresh for each test, drives them with
// clicks and typed text, and checks both the widgets and the network managers behind them. Derived
// fixtures first make what a screen needs, such as a map catalog or a manager, then clone, show
// and step it. Made-up broadcasts go straight into the static discovery event that the room list
// listens to, while the last test sends real ones over loopback. The order in which managers are
// made matters, because the address screen joins with the first one.
class LanScreens : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        Canvas::SetScreenSize({1280, 720});
        // ASSERT leaves this function alone, so a derived SetUp still runs after a failed load.
        // The null check on its cloned screen is what stops it then.
        ASSERT_TRUE(db.Load(SourceDir() / "assets"));
    }
    void TearDown() override {
        // The database is emptied before the base fixture tears down, the reverse of the order in
        // SetUp.
        db.Reset();
        MatchTest::TearDown();
    }

    // Clones the template into the world and returns its T. The result is null both for an unknown
    // template name and for a root object without that component, so callers assert on it before
    // use.
    template <typename T>
    T* Screen(const char* name) {
        SceneObject* t = db.FindTemplate(name);
        SceneObject* o = t ? World::Get().Clone(*t) : nullptr;
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// Opens the drop-down and clicks the option with that text.
    static void Choose(Dropdown& list, const std::string& option) {
        // The list has to be opened first: the rows clicked below are taken from Items() after
        // this click.
        ClickOn(list);
        for (SceneObject* item : list.Items()) {
            const Text* label = item->GetComponentInChildren<Text>();
            if (label && label->GetText() == option) {
                ClickOn(*item->GetComponent<RectTransform>());
                // Leaves at the first match, so the loop does not walk on over the rows after the
                // click that picks one of them.
                return;
            }
        }
        // This failure does not stop the test. The checks that follow run against the old
        // selection and may fail as well.
        ADD_FAILURE() << "no option " << option;
    }
    static void Step() { ScreenStep(); }

    static std::string Room(const std::string& name, int port, int players = 1, int max = 8) {
        NetworkDiscoveryData d;
        d.roomName = name;
        d.playerName = "Ann";
        d.sceneName = "TestArena";
        d.networkAddress = "127.0.0.1";
        d.networkPort = port;
        d.numPlayers = players;
        d.maxPlayers = max;
        return d.ToBroadcastText();
    }
    // Raises the event directly, with no socket involved. Listeners have run by the time this
    // returns, which is why a test may look at the entries without stepping a frame.
    static void Broadcast(const std::string& from, const std::string& text) {
        SimpleLanNetworkDiscovery::onReceivedBroadcast()(from, text);
    }

    AssetDatabase db;
};

// Sets up two maps and two modes that differ on purpose: Arena offers both modes and Island just
// the second, and the modes have different options. Changing either selection therefore has a
// visible effect on the lists or the rows.
class LanGameCreate : public LanScreens {
protected:
    void SetUp() override {
        LanScreens::SetUp();
        withKills = MakeRule("WithKills");
        withKills->title = "Deathmatch";
        withKills->optionMatchTime = withKills->optionMatchKill = true;
        withKills->defaultMatchTime = 300;
        withKills->defaultMatchKill = 20;
        noKills = MakeRule("NoKills");
        noKills->title = "Endless";
        noKills->optionBotCount = true;
        noKills->defaultBotCount = 6;
        noKills->defaultMatchKill = 15;
        SceneObject* o = SceneObject::Create("catalog");
        // The object stays inactive until its maps are assigned, so the instance becomes active
        // with a complete catalog.
        o->SetActive(false);
        auto* catalog = o->AddComponent<BaseNetworkGameInstance>();
        MapSelection arena;
        arena.mapName = "Arena";
        arena.scene.sceneName = "TestArena";
        arena.availableGameRules = {withKills, noKills};
        MapSelection island;
        island.mapName = "Island";
        island.scene.sceneName = "TestIsland";
        island.availableGameRules = {noKills};
        catalog->maps = {arena, island};
        o->SetActive(true);
        manager = MakeManager("lan");
        // Starts out empty, so the scene name found after hosting must have come from the screen.
        manager->onlineScene = "";
        screen = Screen<UILanGameCreate>("UILanGameCreate");
        ASSERT_NE(screen, nullptr);
        Step();
        EXPECT_FALSE(screen->IsVisible()) << "hidden until the menu shows it";
        screen->Show();
        Step();
    }
    // Reads the row's own active flag and not that of its parents, so the answer is about the row
    // and not about whether the whole screen is showing.
    bool RowShown(const char* name) { return Part<RectTransform>(*screen, name)->Object().ActiveSelf(); }

    RecordingRule* withKills = nullptr;
    RecordingRule* noKills = nullptr;
    RecordingManager* manager = nullptr;
    UILanGameCreate* screen = nullptr;
};

// The first map and its first mode are selected without a click, giving Arena with a kill limit of
// 20. Choosing Endless swaps the visible rows and fills in its 6 bots; choosing Island then cuts
// the mode list from two to one.
TEST_F(LanGameCreate, ListsTheCatalogsMapsAndShowsOnlyTheRowsOfTheChosenModesOptions) {
    ASSERT_EQ(screen->mapList->Options().size(), 2u);
    EXPECT_EQ(screen->mapList->CaptionText(), "Arena");
    EXPECT_EQ(screen->gameRuleList->Options().size(), 2u);
    EXPECT_TRUE(RowShown("containerMatchKill"));
    EXPECT_TRUE(RowShown("containerMatchTime"));
    EXPECT_FALSE(RowShown("containerBotCount"));
    EXPECT_EQ(screen->inputMatchKill->GetText(), "20") << "the mode's default";

    Choose(*screen->gameRuleList, "Endless");
    EXPECT_EQ(screen->GetSelectedGameRule(), noKills);
    EXPECT_FALSE(RowShown("containerMatchKill")) << "the kill-limit row is hidden";
    EXPECT_TRUE(RowShown("containerBotCount"));
    EXPECT_EQ(screen->inputBotCount->GetText(), "6");

    Choose(*screen->mapList, "Island");
    EXPECT_EQ(screen->gameRuleList->Options().size(), 1u) << "the modes of the island only";
    // Shows a screen that is already visible. Filling the map list without clearing it would give
    // 4 options here.
    screen->Show();
    EXPECT_EQ(screen->mapList->Options().size(), 2u) << "rebuilt, not added to, on every show";
}

TEST_F(LanGameCreate, TheConnectionLimitIsHeldAtTheMaximumAndSettingsThatAreNotNumbersReadZero) {
    EXPECT_EQ(screen->inputMaxPlayer->GetText(), "32");
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Clearing a field resets it to "0" at once, with the caret after it; typing goes on from there.
    for (const Case& c : {Case{"40", "32"}, Case{"", "0"}, Case{"12", "012"}, Case{"99999999999", "32"}}) {
        // The cases share one field and run in order. 40 is cut to 32; clearing leaves "0", so
        // typing 12 gives "012", which is within the limit and stays as typed. 99999999999 does
        // not fit in 32 bits and must still end at 32 and not wrap round.
        TypeInto(*screen->inputMaxPlayer, c.typed);
        EXPECT_EQ(screen->inputMaxPlayer->GetText(), c.shown) << c.typed;
    }
    TypeInto(*screen->inputMatchTime, "");
    EXPECT_EQ(screen->inputMatchTime->GetText(), "0");
    // Setting the text from code skips the keyboard path, so this covers a value that was not
    // typed.
    screen->inputMatchTime->SetText("x");
    EXPECT_EQ(screen->inputMatchTime->GetText(), "0") << "not a number, however it got there";
}

TEST_F(LanGameCreate, CreatingHostsWithTheChosenMapModeAndSettingsTheHiddenKillLimitIncluded) {
    TypeInto(*screen->inputMatchKill, "7");
    // The mode is chosen before the bot count is typed, because the bot row is hidden in the first
    // mode.
    Choose(*screen->gameRuleList, "Endless");
    TypeInto(*screen->inputBotCount, "3");
    // Set from code because a click cannot reach a hidden row. 9 differs from the 7 typed earlier
    // and from the mode's default of 15, so the check on matchKill shows which value was written.
    screen->inputMatchKill->SetText("9");  // a hidden row keeps its input; it is still written
    TypeInto(*screen->inputMaxPlayer, "6");
    TypeInto(*screen->inputRoomName, "Friday night");
    ClickOn(*Part<Button>(*screen, "createGame"));
    EXPECT_EQ(manager->roomName, "Friday night");
    EXPECT_EQ(manager->onlineScene, "TestArena");
    EXPECT_EQ(manager->gameRule, noKills);
    // The settings are written into the shared rule object itself, the same one the manager now
    // points to.
    EXPECT_EQ(noKills->botCount, 3);
    EXPECT_EQ(noKills->matchKill, 9);
    EXPECT_EQ(manager->maxConnections, 6);
    EXPECT_TRUE(manager->IsHost());
}

TEST_F(LanGameCreate, AMapCaptionThatMatchesNothingKeepsThePreviousOnlineSceneAndEmptiesTheModes) {
    LogCapture log;
    manager->onlineScene = "Before";
    // Empties the screen's maps but leaves the drop-down alone, so the caption still says "Arena"
    // and no longer matches a map.
    screen->maps.clear();
    screen->OnMapListChange(0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Invalid map selection"));
    EXPECT_TRUE(screen->gameRuleList->Options().empty());
    // Creating is still possible without a valid map; the scene set earlier must then stay and not
    // be blanked.
    screen->OnClickCreateGame();
    EXPECT_EQ(manager->onlineScene, "Before");
}

// Shows the room list with a manager in place. The screen must be shown before a test broadcasts,
// since a hidden one does not listen.
class LanNetworking : public LanScreens {
protected:
    void SetUp() override {
        LanScreens::SetUp();
        manager = MakeManager("lan");
        screen = Screen<UILanNetworking>("UILanNetworking");
        ASSERT_NE(screen, nullptr);
        screen->Show();
        Step();
    }
    UILanNetworkingEntry* Entry(const std::string& key) {
        const Ref<UILanNetworkingEntry>* e = screen->Entries().Find(key);
        return e ? e->Get() : nullptr;
    }
    std::string TextOf(const UILanNetworkingEntry& e, const char* name) {
        return Part<Text>(e, name)->GetText();
    }

    RecordingManager* manager = nullptr;
    UILanNetworking* screen = nullptr;
};

TEST_F(LanNetworking, OneRowPerHostAndPortUntilARefreshClearsThem) {
    EXPECT_TRUE(Part<Text>(*screen, "noRooms")->Object().ActiveSelf());
    Broadcast("127.0.0.1", Room("Room one", 7777));
    Broadcast("127.0.0.1", Room("Room one", 7777));
    Broadcast("127.0.0.1", Room("Room two", 7778, 8, 8));
    Step();
    // Three broadcasts give two rows: the repeat has the key of the first, while port 7778 makes a
    // new key for the same address.
    ASSERT_EQ(screen->Entries().Size(), 2u) << "same address, two ports: two rows; a repeat: none";
    EXPECT_FALSE(Part<Text>(*screen, "noRooms")->Object().ActiveSelf());
    UILanNetworkingEntry* one = Entry("127.0.0.1-7777");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(&one->GetTransform().Parent()->Object(), &screen->gameListContainer->Object());
    EXPECT_EQ(TextOf(*one, "roomName"), "Room one");
    EXPECT_EQ(TextOf(*one, "networkAddress"), "127.0.0.1:7777");
    EXPECT_EQ(TextOf(*one, "playerCount"), "1/8");
    EXPECT_TRUE(one->joinButton->Interactable());

    UILanNetworkingEntry* full = Entry("127.0.0.1-7778");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->joinButton->Interactable());
    EXPECT_EQ(TextOf(*full, "joinText"), "Full") << "the button says why";

    ClickOn(*Part<Button>(*screen, "refresh"));
    EXPECT_EQ(screen->Entries().Size(), 0u);
    // The entries and the row objects have to go together, or rows without an entry would stay on
    // the screen.
    EXPECT_EQ(screen->gameListContainer->ChildCount(), 0);
    Broadcast("127.0.0.1", Room("Room one", 7777));
    EXPECT_EQ(screen->Entries().Size(), 1u) << "listed again after the refresh";
}

TEST_F(LanNetworking, ABroadcastThatIsNotARoomOrComesFromOffThisMachineIsNotJoined) {
    LogCapture log;
    // Cut-off JSON first, then text that is not JSON and begins with an escape character.
    Broadcast("127.0.0.1", "{\"roomName\": 5");
    Broadcast("127.0.0.1", "\x1b[2Jnot json");
    EXPECT_EQ(screen->Entries().Size(), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is not a room"));
    // The warning may quote what was received, so control characters must not reach the log raw,
    // where a terminal would obey them.
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find('\x1b'), std::string::npos) << "escaped";

    // The text itself advertises 127.0.0.1. The key and the refusal below therefore rest on the
    // sender's address and not on what the broadcast claims.
    Broadcast("192.168.1.20", Room("Far away", 7777));
    UILanNetworkingEntry* far = Entry("192.168.1.20-7777");
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->joinButton->Interactable());
    EXPECT_EQ(TextOf(*far, "joinText"), "Not local");
    // Calls the handler directly, past the disabled button, to show that the join itself refuses
    // the address too.
    far->OnClickJoinButton();
    EXPECT_FALSE(manager->IsClientActive());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a loopback address"));
}

// The event is static and exists apart from any screen, so hiding has to end the subscription or
// rooms would go on being added to a hidden list.
TEST_F(LanNetworking, TheScreenStopsListeningOnceHidden) {
    screen->Hide();
    Broadcast("127.0.0.1", Room("Room one", 7777));
    EXPECT_EQ(screen->Entries().Size(), 0u);
}

class EnterNetworkAddress : public LanScreens {};

// Refused input must leave the client inactive and explain itself in the error text. The last
// attempt uses the running server's real port, on the same screen that has just refused four
// times.
TEST_F(EnterNetworkAddress, ConnectsOnlyToALoopbackHostWithAWholePort) {
    RecordingManager* client = MakeManager("lan");  // the first manager: the one the screen uses
    RecordingManager* server = StartServer();
    auto* screen = Screen<UIEnterNetworkAddress>("UIEnterNetworkAddress");
    ASSERT_NE(screen, nullptr);
    screen->Show();
    Step();
    ASSERT_EQ(SimpleLanNetworkManager::Singleton(), client);
    EXPECT_EQ(screen->inputPort->ContentType(), InputContentType::IntegerNumber);

    struct Case {
        const char* address;
        const char* port;
        const char* error;
    };
    // The cases are an address off this machine, an empty port, a port above the highest possible
    // one, 65535, and an empty address.
    for (const Case& c :
         {Case{"10.0.0.5", "7777", "is not a loopback address"}, Case{"127.0.0.1", "", "a port"},
          Case{"localhost", "70000", "a port"}, Case{"", "7777", "needs HOST:PORT"}}) {
        TypeInto(*screen->inputAddress, c.address);
        TypeInto(*screen->inputPort, c.port);
        ClickOn(*Part<Button>(*screen, "connect"));
        EXPECT_FALSE(client->IsClientActive()) << c.address << ":" << c.port;
        EXPECT_NE(screen->textError->GetText().find(c.error), std::string::npos)
            << c.address << ":" << c.port << " -> " << screen->textError->GetText();
    }
    TypeInto(*screen->inputAddress, "127.0.0.1");
    TypeInto(*screen->inputPort, std::to_string(server->Port()));
    ClickOn(*Part<Button>(*screen, "connect"));
    // A successful attempt must also clear the message left by the last refused one.
    EXPECT_EQ(screen->textError->GetText(), "");
    EXPECT_EQ(client->networkAddress, "127.0.0.1");
    EXPECT_TRUE(StepUntil([&] { return client->IsClientConnected(); }));
}

class NetworkClientError : public LanScreens {};

TEST_F(NetworkClientError, ARoomFullRefusalShowsItsMessageOnceAndOtherCodesOrAnEmptyMessageNothing) {
    auto* watcher = Screen<UINetworkClientError>("UINetworkClientError");
    ASSERT_NE(watcher, nullptr);
    // Held through a Ref because the duplicate is destroyed during the next step; a raw pointer
    // could not be tested afterwards.
    Ref<UINetworkClientError> second(Screen<UINetworkClientError>("UINetworkClientError"));
    Step();
    EXPECT_EQ(UINetworkClientError::Singleton(), watcher);
    EXPECT_FALSE(second) << "a second watcher goes with its object";
    UIMessageDialog* dialog = watcher->messageDialog.Get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsVisible());

    BaseNetworkGameManager::onClientError()(5);
    EXPECT_FALSE(dialog->IsVisible());
    BaseNetworkGameManager::onClientError()(UINetworkClientError::kRoomFullCode);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->textMessage->GetText(), "The room is full, try another room.");

    ClickOn(*Part<Button>(*watcher, "roomFullOk"));
    EXPECT_FALSE(dialog->IsVisible());
    // With no message there is nothing to show, so even the room-full code must leave the dialog
    // closed.
    watcher->roomFullMessage.clear();
    BaseNetworkGameManager::onClientError()(UINetworkClientError::kRoomFullCode);
    EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(NetworkClientError, AJoinToAFullHostShowsTheRoomFullDialog) {
    auto* watcher = Screen<UINetworkClientError>("UINetworkClientError");
    ASSERT_NE(watcher, nullptr);
    // The host takes a single connection, so "first" fills it and "late" is the one refused.
    RecordingManager* server = StartServer(nullptr, 1);
    JoinClient(*server, "first");
    RecordingManager* late = StartClient(*server, "late");
    ASSERT_TRUE(StepUntil([&] { return !late->clientErrors.empty(); }));
    // Checks the plain number the refused client receives, so a change to the constant alone would
    // be noticed here.
    EXPECT_EQ(late->clientErrors[0], 4);
    EXPECT_TRUE(watcher->messageDialog->IsVisible());
}

class LanHostInTheList : public LanScreens {};

TEST_F(LanHostInTheList, ARealHostOnLoopbackIsListedAndItsJoinButtonConnects) {
    RecordingManager* client = MakeManager("lan");
    auto* listening = client->Object().AddComponent<SimpleLanNetworkDiscovery>();
    // Port 0 lets the system pick a free one, which keeps tests run side by side apart. The host
    // is given the real number below through ListenPort().
    listening->broadcastPort = 0;
    auto* screen = Screen<UILanNetworking>("UILanNetworking");
    ASSERT_NE(screen, nullptr);
    screen->Show();
    // Must come before the host is made, because the host's set-up reads the port that is being
    // listened on.
    ASSERT_TRUE(StepUntil([&] { return listening->IsClient(); })) << "listening after the refresh delay";

    RecordingManager* host = MakeManager("host", nullptr, [&](RecordingManager& m) {
        m.roomName = "Loopback room";
        m.maxConnections = 4;
        auto* broadcasting = m.Object().AddComponent<GameNetworkDiscovery>();
        broadcasting->broadcastPort = listening->ListenPort();
        // A short interval, so the wait for the row to appear stays brief.
        broadcasting->broadcastInterval = 0.1f;
    });
    ASSERT_TRUE(host->StartLanHost());
    const std::string key = "127.0.0.1-" + std::to_string(host->Port());
    ASSERT_TRUE(StepUntil([&] { return screen->Entries().Contains(key); }));
    UILanNetworkingEntry* entry = screen->Entries().Find(key)->Get();
    EXPECT_EQ(Part<Text>(*entry, "roomName")->GetText(), "Loopback room");

    ClickOn(*entry->joinButton);
    EXPECT_EQ(client->networkPort, host->Port());
    EXPECT_FALSE(listening->IsRunning()) << "the discovery stops once joining";
    // Waits for the player's character as well as the connection, so the join is followed to its
    // end.
    EXPECT_TRUE(StepUntil([&] { return client->IsClientConnected() && LocalCharacter(*client) != nullptr; }));
}

}  // namespace
}  // namespace arena::testing
