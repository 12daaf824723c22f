// The network game instance: the rule and map registries, the dedicated-server configuration from
// the command line, and the start-up itself.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "src/match/base_network_game_instance.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using Args = std::vector<std::string>;

// Builds game instances from catalogs made up in each test and checks what they register and how
// they configure a network manager. An instance enters its maps and rules into static registries,
// and the configuration then looks a rule up by name and writes it to the manager along with port,
// connection limit and scene. Singleton and registries are shared by all instances, so the one
// created first decides their content. Command lines are passed in as plain string lists, so no
// separate process is needed.
class InstanceTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        first = MakeRule("First");
        second = MakeRule("Second");
        third = MakeRule("Third");
    }
    MapSelection Map(const std::string& name, const std::string& scene,
                     std::vector<BaseNetworkGameRule*> rules) {
        MapSelection map;
        map.mapName = name;
        map.scene.sceneName = scene;
        map.availableGameRules = std::move(rules);
        return map;
    }
    /// An instance whose maps are set before it is created, as a loaded scene does.
    BaseNetworkGameInstance* MakeInstance(std::vector<MapSelection> maps) {
        SceneObject* object = SceneObject::Create("instance");
        // Held inactive while the maps are assigned, so the instance does not become active with
        // an empty catalog.
        object->SetActive(false);
        auto* instance = object->AddComponent<BaseNetworkGameInstance>();
        instance->maps = std::move(maps);
        object->SetActive(true);
        return instance;
    }
    // Keeps the registry's own order, so comparing the result checks the order of entries as well
    // as their presence.
    static std::vector<std::string> Keys(const auto& map) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : map) keys.push_back(k);
        return keys;
    }
    RecordingRule* first = nullptr;
    RecordingRule* second = nullptr;
    RecordingRule* third = nullptr;
};

TEST_F(InstanceTest, RegistriesTakeEachRuleOnceAndTheLastMapOfAScene) {
    MakeInstance({Map("A", "Arena", {first, second}), Map("B", "Island", {second, nullptr, third}),
                  Map("A2", "Arena", {first})});
    // Second is offered by two maps and listed once, and the null between the rules is skipped.
    // Rules appear in the order they are first met.
    EXPECT_EQ(Keys(BaseNetworkGameInstance::GameRules()), (Args{"First", "Second", "Third"}));
    EXPECT_EQ(Keys(BaseNetworkGameInstance::MapListBySceneNames()), (Args{"Arena", "Island"}));
    // The third map reuses the scene "Arena": it replaces the first map's entry, yet the key keeps
    // its place ahead of Island.
    EXPECT_EQ(BaseNetworkGameInstance::MapListBySceneNames().Find("Arena")->mapName, "A2");
    EXPECT_TRUE(BaseNetworkGameInstance::Singleton()->Object().SurvivesSceneLoads());
}

TEST_F(InstanceTest, RulesAreFoundByAssetNameAndAnUnknownOneNamesTheCatalogsRules) {
    MakeInstance({Map("Arena", "SceneA", {first, second}), Map("Island", "SceneB", {third})});
    EXPECT_EQ(BaseNetworkGameInstance::FindRule(""), first) << "no name: the first rule";
    EXPECT_EQ(BaseNetworkGameInstance::FindRule("Third"), third);
    EXPECT_EQ(BaseNetworkGameInstance::FindRule("third"), nullptr) << "names are exact";
    // An empty result means the name is acceptable. No name at all counts as acceptable, since
    // FindRule then falls back to the first rule.
    EXPECT_EQ(BaseNetworkGameInstance::UnknownRuleError("--rule", ""), "");
    EXPECT_EQ(BaseNetworkGameInstance::UnknownRuleError("--rule", "Second"), "");
    EXPECT_EQ(BaseNetworkGameInstance::UnknownRuleError("--rule", "Capture"),
              "--rule needs First, Second or Third, got 'Capture'");
    // The client session and the server's match cycle both place a rule on its own map.
    EXPECT_EQ(BaseNetworkGameInstance::SceneOfRule(*third, "SceneA"), "SceneB");
    EXPECT_EQ(BaseNetworkGameInstance::SceneOfRule(*second, "SceneA"), "SceneA");
}

TEST_F(InstanceTest, ALaterInstanceDestroysItselfAndLeavesTheRegistries) {
    // Set before the instances exist, so that the start-up runs by itself, without a flag, in the
    // frames stepped below.
    Application::SetHeadless(true);
    RecordingManager* manager = MakeManager("server");
    BaseNetworkGameInstance* kept = MakeInstance({Map("A", "Arena", {first})});
    BaseNetworkGameInstance* duplicate = MakeInstance({Map("B", "Island", {second})});
    // Opened after both instances are made, so the start-up message counted below must come from
    // the stepped frames.
    LogCapture log;
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_EQ(BaseNetworkGameInstance::Singleton(), kept);
    EXPECT_EQ(World::Get().FindAllOfType<BaseNetworkGameInstance>().size(), 1u);
    (void)duplicate;
    EXPECT_EQ(Keys(BaseNetworkGameInstance::GameRules()), Args{"First"});
    EXPECT_EQ(Keys(BaseNetworkGameInstance::MapListBySceneNames()), Args{"Arena"});
    // Counts the message where a plain search would do for one, because two start-ups would pass a
    // search just as well.
    int startUps = 0;
    for (const LogLine& line : log.Lines())
        startUps += line.text == "Running as server in batch mode" ? 1 : 0;
    EXPECT_EQ(startUps, 1) << "only the surviving instance starts the server";
    EXPECT_TRUE(manager->IsServerActive());
}

// A command line and what the manager must hold afterwards. The bot count is compared only when a
// rule is expected, since it is stored on the rule.
struct ConfigCase {
    const char* what;
    Args args;
    int32_t port, maxConnections;
    const char* scene;
    const char* rule;  ///< null: no rule
    int32_t bots;
};

// Each case starts from port 7770, 5 connections and scene "Arena", so those values in a row mean
// the argument was absent or rejected. "9q" is refused as a whole and not read as 9, while " 3 "
// is accepted as 3.
TEST_F(InstanceTest, DedicatedConfigurationFollowsTheCommandLine) {
    const ConfigCase cases[] = {
        {"port and bots",
         {"-gameServerStart", "-gameServerPort", "7000", "-gameBotCount", "4"},
         7000,
         5,
         "Arena",
         "First",
         4},
        {"a flag last has no value", {"-gameServerPort"}, 7770, 5, "Arena", "First", 0},
        {"name=value is not the flag",
         {"-gameServerPort=7000", "-gameBotCount=2"},
         7770,
         5,
         "Arena",
         "First",
         0},
        {"not a number keeps the default",
         {"-gameServerPort", "x", "-gameMaxConnections", "9q"},
         7770,
         5,
         "Arena",
         "First",
         0},
        {"everything",
         {"-gameMaxConnections", "12", "-gameOnlineScene", "Island", "-gameRule", "Second", "-gameBotCount",
          " 3 "},
         7770,
         12,
         "Island",
         "Second",
         3},
        {"unknown rule runs without one",
         {"-gameRule", "Nope", "-gameBotCount", "3"},
         7770,
         5,
         "Arena",
         nullptr,
         0},
        {"an empty rule name keeps the first", {"-gameRule", ""}, 7770, 5, "Arena", "First", 0},
    };
    MakeInstance({Map("A", "Arena", {first, second})});
    for (const ConfigCase& c : cases) {
        // Both rules are shared by all cases, so this also keeps one case's bot count from showing
        // up in the next.
        first->botCount = second->botCount = 9;  // the asset's value never survives the start-up
        // The manager starts with Third, which the catalog does not offer. Ending with First, or
        // with no rule after an unknown name, proves that the configuration replaced it.
        RecordingManager* manager = MakeManager(c.what, third, [](RecordingManager& m) {
            m.networkPort = 7770;
            m.maxConnections = 5;
            m.onlineScene = "Arena";
        });
        // Put back to 60 for each case, so the 30 checked below has to come from this call.
        Application::SetTargetFrameRate(60);
        BaseNetworkGameInstance::Singleton()->ConfigureDedicatedServer(*manager, c.args);
        EXPECT_EQ(Application::TargetFrameRate(), 30);
        EXPECT_EQ(manager->networkPort, c.port) << c.what;
        EXPECT_EQ(manager->maxConnections, c.maxConnections) << c.what;
        EXPECT_EQ(manager->onlineScene, c.scene) << c.what;
        if (c.rule == nullptr) {
            EXPECT_EQ(manager->gameRule, nullptr) << c.what;
        } else {
            ASSERT_NE(manager->gameRule, nullptr) << c.what;
            EXPECT_EQ(manager->gameRule->Name(), c.rule) << c.what;
            EXPECT_EQ(manager->gameRule->botCount, c.bots) << c.what;
        }
    }
}

TEST_F(InstanceTest, ABotCountForARuleThatBringsItsOwnBotsIsReported) {
    MakeInstance({Map("A", "Arena", {first, second})});
    first->optionBotCount = true;  // Second keeps the default: no bot-count option
    // Configures a fresh manager and returns the warnings from that call alone: the capture opens
    // after the manager is made and closes when the lambda returns.
    const auto warnings = [&](const Args& args) {
        RecordingManager* manager = MakeManager("m");
        LogCapture log;
        BaseNetworkGameInstance::Singleton()->ConfigureDedicatedServer(*manager, args);
        std::vector<std::string> lines;
        for (const LogLine& line : log.Lines())
            if (line.level == LogLevel::Warning) lines.push_back(line.text);
        return lines;
    };
    EXPECT_EQ(warnings({"-gameRule", "Second", "-gameBotCount", "99"}),
              Args{"[BaseNetworkGameInstance] game rule 'Second' adds its own bots; -gameBotCount 99 is not used"});
    // The rule by itself is no reason to warn; a bot count must have been asked for as well.
    EXPECT_TRUE(warnings({"-gameRule", "Second"}).empty());
    EXPECT_TRUE(warnings({"-gameRule", "First", "-gameBotCount", "4"}).empty());
}

// A catalog without rules has nothing to choose from, so the name is not treated as unknown. The
// manager keeps Third, where an unknown name in a filled catalog would leave it with no rule.
TEST_F(InstanceTest, WithoutRulesTheManagersRuleStays) {
    MakeInstance({Map("A", "Arena", {})});
    RecordingManager* manager = MakeManager("m", third);
    BaseNetworkGameInstance::Singleton()->ConfigureDedicatedServer(*manager, {"-gameRule", "First"});
    EXPECT_EQ(manager->gameRule, third);
}

TEST_F(InstanceTest, StartUpRunsHeadlessOrWithTheFlagAndOtherwiseLeavesTheMenus) {
    MakeInstance({Map("A", "", {first})});
    RecordingManager* manager = MakeManager("m", nullptr, [](RecordingManager& m) { m.networkPort = 1234; });
    BaseNetworkGameInstance* instance = BaseNetworkGameInstance::Singleton();
    // Neither headless nor flagged, so the port argument must be ignored too: 1234 stays, although
    // 0 was given.
    EXPECT_FALSE(instance->DedicatedServerStartUp({"arena", "-gameServerPort", "0"}));
    EXPECT_EQ(manager->networkPort, 1234) << "an interactive start-up leaves the manager alone";
    EXPECT_FALSE(manager->IsServerActive());

    LogCapture log;
    EXPECT_TRUE(instance->DedicatedServerStartUp({"arena", "-gameServerStart", "-gameServerPort", "0"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Running as server in batch mode"));
    EXPECT_TRUE(manager->IsServerActive());
    EXPECT_FALSE(manager->IsClientActive()) << "a server only";
    EXPECT_EQ(manager->gameRule, first);
    // Stops the first server, so the active server seen after the next start-up cannot be left
    // over from this one.
    manager->StopServer();

    Application::SetHeadless(true);
    // Headless mode stands in for the missing -gameServerStart flag. Port 0 again takes any free
    // port.
    EXPECT_TRUE(instance->DedicatedServerStartUp({"arena", "-gameServerPort", "0"}));
    EXPECT_TRUE(manager->IsServerActive());
    EXPECT_FALSE(manager->isLanHost) << "a dedicated server does not broadcast";
}

}  // namespace
}  // namespace arena::testing
