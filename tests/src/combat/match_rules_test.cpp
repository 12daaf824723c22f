// The endless and deathmatch rules: option flags, bots from presets and templates, start
// weapons, respawn timing, the advertisement allowance and what a respawn resets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "src/rewards/match_reward_handler.h"
#include "tests/src/combat/match_test.h"

namespace arena::testing {
namespace {

// Puts questions to the endless and deathmatch rules and compares the answers with expected
// values. A rule is made and configured first; then a test either calls it directly, for instance
// NewBot or RespawnCharacter, or hands it to a manager and lets a running match use it. Catalogs,
// templates and settings have to be in place before the bot, host or server that reads them. The
// tests of what a respawn resets share three helpers: GiveProgress fills a character with telling
// values, Of takes a snapshot, and comparing two Progress snapshots shows what was kept or
// cleared.
class MatchRulesTest : public MatchCombatTest {};

TEST_F(MatchRulesTest, OptionFlagsOfTheTwoModes) {
    struct Case {
        BaseNetworkGameRule* rule;
        // One flag covers all four zero-when-dead questions, because each mode answers them alike.
        bool botCount, matchTime, matchKill, matchScore, zeroWhenDead;
    };
    const Case cases[] = {
        {Rule<IONetworkGameRule>("Endless"), true, false, false, false, true},
        {Rule<DeathMatchNetworkGameRule>("Deathmatch"), true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule->Name());
        EXPECT_EQ(c.rule->HasOptionBotCount(), c.botCount);
        EXPECT_EQ(c.rule->HasOptionMatchTime(), c.matchTime);
        EXPECT_EQ(c.rule->HasOptionMatchKill(), c.matchKill);
        EXPECT_EQ(c.rule->HasOptionMatchScore(), c.matchScore);
        EXPECT_EQ(c.rule->ShowZeroScoreWhenDead(), c.zeroWhenDead);
        EXPECT_EQ(c.rule->ShowZeroKillCountWhenDead(), c.zeroWhenDead);
        EXPECT_EQ(c.rule->ShowZeroAssistCountWhenDead(), c.zeroWhenDead);
        EXPECT_EQ(c.rule->ShowZeroDieCountWhenDead(), c.zeroWhenDead);
    }
}

TEST_F(MatchRulesTest, BotsComeFromAPresetAndTheRulesTemplate) {
    BotData preset;
    preset.name = "Bob";
    // The preset holds positions counted from 0 in the catalog's lists, while the bot receives
    // ids: head 1 becomes HeadB, character 0 BodyA and weapon 1 Pistol.
    preset.headDataIndex = 1;
    preset.characterDataIndex = 0;
    preset.weaponDataIndexes = {1};
    // With a single preset in the list, each bot made here has to be Bob, however a preset is
    // picked.
    MakeMatchCatalog([&](GameInstance& c) { c.bots = {preset}; });
    auto* rule = Rule<IONetworkGameRule>("Endless");
    auto* bot = dynamic_cast<BotEntity*>(rule->NewBot());
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->playerName.Get(), "Bob");
    EXPECT_EQ(bot->selectHead.Get(), "HeadB");
    EXPECT_EQ(bot->selectCharacter.Get(), "BodyA");
    EXPECT_EQ(bot->selectWeapons.Get(), "Pistol");
    EXPECT_EQ(bot->Object().Name(), botTemplate->Name());

    SceneObject* heavy = World::Get().CreateTemplate("HeavyBot");
    heavy->AddComponent<NetIdentity>();
    heavy->AddComponent<BotEntity>()->turnSpeed = 9;
    // The override changes only what is cloned. Name and looks still come from the preset, so the
    // second bot is Bob as well.
    rule->overrideBotTemplate = TemplateRef<BotEntity>(heavy->GetComponent<BotEntity>(), "HeavyBot");
    auto* overridden = dynamic_cast<BotEntity*>(rule->NewBot());
    ASSERT_NE(overridden, nullptr);
    EXPECT_EQ(overridden->turnSpeed, 9) << "a clone of the rule's own template";
    EXPECT_EQ(overridden->playerName.Get(), "Bob");
}

TEST_F(MatchRulesTest, TheRulesBotSkillOverridesThePresetsAndBadOnesAreRefused) {
    BotData preset;
    preset.skill = "easy";
    MakeMatchCatalog([&](GameInstance& c) { c.bots = {preset}; });
    auto* rule = Rule<IONetworkGameRule>("Endless");
    struct Case {
        const char* config;
        BotSkill skill;  ///< of the next bot
        bool warns;
    };
    // The cases build on each other, so their order matters: "expert" follows "hard" to show that
    // a refused value leaves Hard in place, and the empty one then lifts the override and lets the
    // preset's "easy" through.
    const Case cases[] = {
        {"hard", BotSkill::Hard, false},
        {"expert", BotSkill::Hard, true},  // refused: the last good one stays
        {"", BotSkill::Easy, false},       // back to the preset's own
        {"normal", BotSkill::Normal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // A fresh capture for each case keeps the warning about "expert" out of the cases after
        // it.
        LogCapture log;
        rule->ReadConfigs({{IONetworkGameRule::BotSkillKey, c.config}});
        EXPECT_EQ(log.Contains(LogLevel::Warning, "no bot skill \"expert\""), c.warns);
        auto* bot = dynamic_cast<BotEntity*>(rule->NewBot());
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(bot->skill, c.skill);
    }
}

TEST_F(MatchRulesTest, NoBotTemplateMakesNoBot) {
    // MakeCatalog provides no bot template and the rule has no override, so NewBot has nothing to
    // clone. It warns and returns null, which a caller must be ready for.
    MakeCatalog();
    LogCapture log;
    EXPECT_EQ(Rule<IONetworkGameRule>("Endless")->NewBot(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no bot template"));
}

TEST_F(MatchRulesTest, StartWeaponsReplaceEveryLoadout) {
    BotData preset;
    preset.weaponDataIndexes = {0};
    MakeMatchCatalog([&](GameInstance& c) { c.bots = {preset}; });
    auto* rule = Rule<IONetworkGameRule>("Endless");
    // The null entry is skipped without leaving an empty id between the separators, and the order
    // of the list is kept.
    rule->startWeapons = {knife, nullptr, pistol, rifle};
    EXPECT_EQ(rule->GetStartWeapons(), "Knife|Pistol|Rifle");

    auto* bot = dynamic_cast<BotEntity*>(rule->NewBot());
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->selectWeapons.Get(), "Knife|Pistol|Rifle");

    // A player asking for other weapons (the profile equips the first of each position).
    SceneObject* hero = World::Get().CreateTemplate("Hero");
    hero->AddComponent<NetIdentity>();
    hero->AddComponent<CharacterEntity>()->jumpHeight = 7;
    // Set before StartHost, since the host's own player is created from the template the rule has
    // by then.
    rule->overrideCharacterTemplate = TemplateRef<CharacterEntity>(hero->GetComponent<CharacterEntity>(), "Hero");
    GameNetworkManager* host = MakeManager("host", rule);
    ASSERT_TRUE(host->StartHost());
    ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*host) != nullptr; }));
    CharacterEntity* me = LocalCharacter(*host);
    EXPECT_EQ(me->selectWeapons.Get(), "Knife|Pistol|Rifle");
    EXPECT_EQ(me->jumpHeight, 7) << "players come from the rule's own template";
    // The slot array keeps its full size whatever the length of the loadout.
    EXPECT_EQ(me->equippedWeapons.Count(), size_t{CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT});
}

TEST_F(MatchRulesTest, RespawnWaitsTheDurationAndEndsWithTheMatch) {
    MakeMatchCatalog();
    GameplayManager* gameplay = MakeGameplay([](GameplayManager& g) { g.respawnDuration = 2; });
    auto* rule = Rule<DeathMatchNetworkGameRule>("Deathmatch");
    rule->matchTime = 10;
    GameNetworkManager* server = MakeManager("server", rule);
    ASSERT_TRUE(server->StartDedicateServer());
    CharacterEntity* c = SpawnCharacter(*server);
    // Only the time of death is written, on the unscaled clock from which the rule measures the
    // wait.
    c->LifeState().deathTime = static_cast<float>(Time::UnscaledTime());
    FrameLoop::StepFrames(95, 0.02f);
    EXPECT_FALSE(rule->CanCharacterRespawn(*c, {})) << "1.9 s after death";
    // Six more frames make 101, or 2.02 s. At exactly 100 frames float rounding could tip the
    // comparison either way.
    FrameLoop::StepFrames(6, 0.02f);
    EXPECT_TRUE(rule->CanCharacterRespawn(*c, {})) << "just past 2 s after death";
    EXPECT_TRUE(c->CanRespawn({})) << "the character asks through its manager";

    // By the end of the 10 s match the 2 s wait is long over, so the refusals below can come only
    // from the match having ended.
    ASSERT_TRUE(StepUntil([&] { return server->IsMatchEnded(); }, 20));
    EXPECT_FALSE(gameplay->CanRespawn(*c));
    EXPECT_FALSE(rule->CanCharacterRespawn(*c, {})) << "never once the match has ended";
}

// A flat copy of the values a respawn may touch, so one comparison covers them all. Expected
// values are written as positional lists, so a change in the field order has to be made there too.
struct Progress {
    int32_t score, kills, assists, deaths, exp, level, statPoint, watchAdsCount, armor;
    bool hasAddStats;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// The bonus stats shrink to one flag, true as soon as they differ from a default CharacterStats.
Progress Of(const CharacterEntity& c) {
    return {c.score, c.killCount, c.assistCount, c.dieCount, c.exp, c.level, c.statPoint, c.watchAdsCount,
            c.armor, !(c.addStats.Get() == CharacterStats{})};
}

// Except for the deaths, which a reset keeps, each value set here differs from what a reset
// leaves, so a kept field cannot pass for a cleared one. The count of watched ads is left alone
// because the steps of the endless test carry it along.
void GiveProgress(CharacterEntity& c) {
    c.score = 40;
    c.killCount = 5;
    c.assistCount = 2;
    c.dieCount = 3;
    c.exp = 6;
    c.level = 4;
    c.statPoint = 2;
    c.armor = 20;
    CharacterStats stats;
    stats.addMaxHp = 10;
    c.addStats = stats;
}

TEST_F(MatchRulesTest, EndlessRespawnResetsProgressUnlessAnAdPaidWithinTheAllowance) {
    MakeMatchCatalog();
    MakeGameplay([](GameplayManager& g) { g.watchAdsRespawnAvailable = 1; });
    NetManager* server = StartServer();
    CharacterEntity* c = SpawnCharacter(*server);
    auto* rule = Rule<IONetworkGameRule>("Endless");
    const Progress reset{0, 0, 0, 3, 0, 1, 0, 0, 0, false};  // the death count stays
    struct Step {
        const char* what;
        RespawnParams params;
        bool kept;
        int32_t watchAdsCountAfter;
    };
    // The steps share one character and its ad count. With an allowance of 1, the first paid
    // respawn raises the count from 0 to 1 and keeps the progress; the second finds the allowance
    // used up and resets both, so the third is kept again. The last step shows that an integer 1
    // does not count as a paid ad.
    const Step steps[] = {
        {"first paid respawn", {true}, true, 1},
        {"second paid respawn in a row", {true}, false, 0},
        {"paid again after a reset", {true}, true, 1},
        {"not paid", {false}, false, 0},
        {"no parameters", {}, false, 0},
        {"a first parameter that is no bool", {int32_t{1}}, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int32_t countBefore = c->watchAdsCount;
        GiveProgress(*c);
        c->watchAdsCount = countBefore;
        // Taken before the respawn, so a kept step must match it in all fields but the ad count.
        Progress expected = Of(*c);
        expected.watchAdsCount = s.watchAdsCountAfter;
        // Losing the progress is not a refusal: the rule answers true in both cases.
        EXPECT_TRUE(rule->RespawnCharacter(*c, s.params));
        EXPECT_EQ(Of(*c), s.kept ? expected : reset);
    }
}

TEST_F(MatchRulesTest, DeathmatchRespawnKeepsEverything) {
    MakeMatchCatalog();
    NetManager* server = StartServer();
    CharacterEntity* c = SpawnCharacter(*server);
    GiveProgress(*c);
    const Progress before = Of(*c);
    auto* rule = Rule<DeathMatchNetworkGameRule>("Deathmatch");
    EXPECT_TRUE(rule->RespawnCharacter(*c, {false}));
    EXPECT_EQ(Of(*c), before);
    // Comparing two snapshots would also succeed if both were empty; the literal 5 shows that
    // there was progress to keep.
    EXPECT_EQ(c->killCount.Get(), 5);
}

// Each table holds a single reward, so the draw has one possible result and the amount tells which
// place's table was used.
MatchReward CoinReward(int32_t amount) {
    MatchReward table;
    table.rewards = {AdsReward{{{"COIN", amount}}, {}, 1}};
    return table;
}

// The device's place on the final table draws the deathmatch's reward once the match is over.
TEST_F(MatchRulesTest, DeathmatchEndDrawsTheRewardOfTheDevicesPlaceOnTheFinalTable) {
    MakeMatchCatalog();
    auto* rule = Rule<DeathMatchNetworkGameRule>("Deathmatch");
    rule->matchTime = 2;
    MatchRewardTable shared;
    // Places count from 1 and the list from 0, so third place draws from index 2 and gets 75.
    shared.rewards = {CoinReward(300), CoinReward(150), CoinReward(75)};
    rule->rewardTable = &shared;
    GameNetworkManager* server = MakeManager("server", rule);
    ASSERT_TRUE(server->StartDedicateServer());
    GameNetworkManager* device = MakeManager("device", rule);
    // The port is known only once the server is running, so the server has to start before the
    // device.
    device->networkPort = server->Port();
    ASSERT_TRUE(device->StartClient());
    ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*device) != nullptr; }));
    // Both scores are above that of the device's own player, which pushes it down to third place.
    for (int32_t score : {50, 30})
        server->RegisterCharacter(SpawnCharacter(*server, [&](CharacterEntity& c) { c.score = score; }));
    // Waits for the device's own view of the end, not the server's, because the reward belongs to
    // the player on the device.
    ASSERT_TRUE(StepUntil([&] { return device->IsMatchEnded(); }, 10));
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 3) << "behind 50 and 30";
    ASSERT_EQ(MatchRewardHandler::lastMatchReward.currencies.size(), 1u);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward.currencies[0].amount, 75);
    EXPECT_EQ(LocalCharacter(*device)->rank, 3);
}

TEST_F(MatchRulesTest, ClientObjectsMakeOneHud) {
    SceneObject* hud = World::Get().CreateTemplate("Hud");
    hud->AddComponent<NetIdentity>();
    auto* rule = Rule<IONetworkGameRule>("Endless");
    rule->uiGameplayTemplate = TemplateRef<SceneObject>(hud, "Hud");
    GameNetworkManager* client = MakeManager("client");
    rule->InitialClientObjects(*client);
    // The second call must find the HUD of the first and leave it as the only one.
    rule->InitialClientObjects(*client);
    int huds = 0;
    // A copy carries the template's name, so the pointer comparison is what keeps the template
    // itself out of the count.
    for (SceneObject* o : World::Get().RootObjects())
        if (o->Name() == hud->Name() && o != hud) {
            ++huds;
            EXPECT_TRUE(o->ActiveSelf());
        }
    EXPECT_EQ(huds, 1);
}

}  // namespace
}  // namespace arena::testing
