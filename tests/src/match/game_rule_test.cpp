// The game-rule base: the match clock, the time, kill and score limits, bot adding and ReadConfigs.

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "tests/src/match/match_fixture.h"

namespace arena::testing {
namespace {

using RuleTest = MatchTest;

TEST_F(RuleTest, ClockCountsDownEndsOnceAndStaysAtZero) {
    RecordingRule* rule = MakeRule("Timed");
    rule->optionMatchTime = true;
    rule->matchTime = 3;
    RecordingManager* manager = MakeManager("m");
    // This puts 1 s on the frame clock before the match. A countdown measured from time zero would
    // then read 2 instead of 3.
    FrameLoop::StepFrames(4, 0.25f);  // the clock starts at the match start, not at zero
    rule->StartMatch(*manager);
    EXPECT_FLOAT_EQ(rule->RemainsMatchTime(), 3);
    // Steps of 0.25 are exact in binary floating point, so 11 of them leave 0.25 of the 3 s
    // without rounding drift.
    for (int i = 0; i < 11; ++i) {  // 2.75 s
        FrameLoop::StepFrames(1, 0.25f);
        // The rule was not given to the manager, so the test calls its update by hand after each
        // frame.
        rule->OnUpdate();
    }
    EXPECT_FLOAT_EQ(rule->RemainsMatchTime(), 0.25f);
    EXPECT_EQ(rule->endMatchCalls, 0);
    // The twelfth step brings the elapsed time to the full 3 s, which is where the end must be
    // reported.
    FrameLoop::StepFrames(1, 0.25f);
    rule->OnUpdate();
    EXPECT_EQ(rule->endMatchCalls, 1);
    EXPECT_TRUE(rule->IsMatchEnded());
    EXPECT_EQ(rule->RemainsMatchTime(), 0.0f);
    FrameLoop::StepFrames(1, 0.25f);
    rule->OnUpdate();
    // 3.25 s have passed by now, so a remainder worked out from the new limit would be 96.75. The
    // ended state has to win over that sum.
    rule->matchTime = 100;  // ended stays ended
    EXPECT_EQ(rule->RemainsMatchTime(), 0.0f);
    EXPECT_EQ(rule->endMatchCalls, 1);

    // Starting again clears the ended state and counts from the current time. matchTime is still
    // 100, so the whole 100 s remain.
    rule->StartMatch(*manager);  // the next match starts afresh
    EXPECT_FALSE(rule->IsMatchEnded());
    EXPECT_FLOAT_EQ(rule->RemainsMatchTime(), 100);
}

TEST_F(RuleTest, WithoutATimeLimitTheClockNeverRuns) {
    struct Case {
        bool option;
        int32_t matchTime;
    };
    // The clock needs both the option and a positive time: the first two cases have only the
    // option, the third only the time.
    for (const Case c : {Case{true, 0}, Case{true, -5}, Case{false, 3}}) {
        RecordingRule* rule = MakeRule("NoClock");
        rule->optionMatchTime = c.option;
        rule->matchTime = c.matchTime;
        rule->StartMatch(*MakeManager("m"));
        // 20 steps of 0.5 s make 10 s, well past the 3 s of the last case, so a rule that ignored
        // the option would have ended.
        for (int i = 0; i < 20; ++i) {
            FrameLoop::StepFrames(1, 0.5f);
            rule->OnUpdate();
            EXPECT_EQ(rule->RemainsMatchTime(), 0.0f);
        }
        EXPECT_EQ(rule->endMatchCalls, 0) << c.option << " " << c.matchTime;
    }
}

TEST_F(RuleTest, ScoreAndKillLimitsEndTheMatchOnEachFrameAtTheLimit) {
    struct Case {
        const char* what;
        bool scoreOption, killOption;
        int32_t scoreLimit, killLimit;
        int32_t score, kills;
        bool dead, zeroing;
        int endCalls;  ///< per OnUpdateCharacter
    };
    // The two limits are tested separately and each one reached ends the match by itself, which is
    // why reaching both gives two calls in one update. A value at or above its limit counts: 12
    // against 10 ends the match, 9 does not.
    const Case cases[] = {
        {"both limits reached", true, true, 10, 5, 10, 5, false, false, 2},
        {"score limit only", true, true, 10, 5, 12, 4, false, false, 1},
        {"kill limit only", true, true, 10, 5, 9, 6, false, false, 1},
        {"below both", true, true, 10, 5, 9, 4, false, false, 0},
        {"limits of 0 are none", true, true, 0, 0, 50, 50, false, false, 0},
        {"mode without the options", false, false, 10, 5, 10, 5, false, false, 0},
        {"the dead show 0 under a zeroing rule", true, true, 10, 5, 10, 5, true, true, 0},
        {"the dead count where the rule does not zero", true, true, 10, 5, 10, 5, true, false, 2},
    };
    RecordingManager* manager = MakeManager("m");
    for (const Case& c : cases) {
        RecordingRule* rule = MakeRule(c.what);
        rule->optionMatchScore = c.scoreOption;
        rule->optionMatchKill = c.killOption;
        rule->matchScore = c.scoreLimit;
        rule->matchKill = c.killLimit;
        // One switch drives both zeroings. With only one on, the dead character would still reach
        // the other limit and give one call instead of 0.
        rule->zeroScore = rule->zeroKills = c.zeroing;
        manager->gameRule = rule;
        auto* character = SceneObject::Create("c")->AddComponent<TestScoredCharacter>();
        // The character finds the rule's zeroing flags through its manager; without this link the
        // dead would show their raw 10 and 5.
        character->RegisterNetworkGameManager(manager);
        character->score = c.score;
        character->killCount = c.kills;
        character->dead = c.dead;
        rule->OnUpdateCharacter(*character);
        EXPECT_EQ(rule->endMatchCalls, c.endCalls) << c.what;
        EXPECT_EQ(rule->IsMatchEnded(), c.endCalls > 0) << c.what;
        // Not latched: a character staying at a limit ends the match again on its next frame.
        rule->OnUpdateCharacter(*character);
        EXPECT_EQ(rule->endMatchCalls, 2 * c.endCalls) << c.what;
    }
}

TEST_F(RuleTest, CharacterFramesReachTheRuleThroughTheManager) {
    RecordingRule* rule = MakeRule("Kills");
    rule->optionMatchKill = true;
    rule->matchKill = 3;
    RecordingManager* manager = MakeManager("m", rule);
    auto* character = SceneObject::Create("c")->AddComponent<TestScoredCharacter>();
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(rule->endMatchCalls, 0) << "no manager yet";
    manager->RegisterCharacter(character);
    character->killCount = 3;
    // Registration is what connects the character's own frame step to the rule. Two frames at the
    // limit of 3 give two calls, since reaching a limit is not latched.
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_EQ(rule->endMatchCalls, 2);
}

TEST_F(RuleTest, BotsAreAddedOnTheFirstDrivenFrameOnlyAndEmptyOnesCount) {
    RecordingRule* rule = MakeRule("Bots");
    rule->optionBotCount = true;
    rule->botCount = 3;
    // One entry per NewBot call, where false yields no bot. The empty second call still uses up a
    // slot, so three calls give two bots and no fourth attempt follows.
    rule->botPlan = {true, false, true};
    RecordingManager* server = StartServer(rule);
    EXPECT_EQ(server->Characters().size(), 0u) << "not before the first frame";
    // Three frames with a bot count of 3 must give 3 calls, not 9: the bots are added once, not on
    // each frame.
    FrameLoop::StepFrames(3, 0.02f);
    EXPECT_EQ(rule->newBotCalls, 3);
    ASSERT_EQ(server->Characters().size(), 2u);
    for (const auto& bot : server->Characters()) {
        EXPECT_NE(bot->GetNetId(), EmptyNetId) << "spawned";
        EXPECT_EQ(bot->Manager(), server);
    }
    // The name carries the call number, so the second registered bot is bot3 and not bot2.
    EXPECT_EQ(server->Characters()[1]->playerName.Get(), "bot3");

    RecordingRule* noOption = MakeRule("NoBots");
    noOption->botCount = 5;
    // Stopping clears the two bots, so the registry checked at the end reflects the second match
    // alone.
    server->StopServer();
    server->gameRule = noOption;
    ASSERT_TRUE(server->StartDedicateServer());
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_EQ(noOption->newBotCalls, 0);
    EXPECT_TRUE(server->Characters().empty());
}

/// Starts the server from inside a frame, as a menu button does: the online scene then loads at
/// the end of that frame.
class StartsServerInFrame : public SceneComponent {
    ARENA_OBJECT(StartsServerInFrame, SceneComponent)
public:
    Ref<RecordingManager> manager;

protected:
    void OnFrame() override {
        // The active check makes this a one-time start; later frames find the server running. The
        // manager stays null until the test assigns it, and such frames do nothing.
        if (manager && !manager->IsServerActive()) manager->StartDedicateServer();
    }
};
ARENA_REGISTER(StartsServerInFrame)

TEST_F(RuleTest, TheRuleWaitsForTheOnlineScene) {
    SceneManager::RegisterScene("Online", [](const std::string&) { return true; });
    RecordingRule* rule = MakeRule("Bots");
    rule->optionBotCount = true;
    rule->botCount = 1;
    // Created first, so its frame step runs before the manager's in the frame the server starts.
    auto* starter = SceneObject::Create("starter")->AddComponent<StartsServerInFrame>();
    RecordingManager* server =
        MakeManager("server", rule, [](RecordingManager& m) { m.onlineScene = "Online"; });
    starter->manager = server;
    // Within this one frame the starter starts the server, the manager's step finds the scene
    // still pending, and the scene loads at the end. The rule is therefore cleared to run
    // afterwards but has not run yet, and the next frame adds the bot.
    FrameLoop::StepFrames(1, 0.02f);
    ASSERT_TRUE(server->IsServerActive());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Online");
    EXPECT_EQ(rule->newBotCalls, 0) << "the manager's frame came while the scene was loading";
    EXPECT_TRUE(server->canUpdateGameRule);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(rule->newBotCalls, 1);
}

TEST_F(RuleTest, ReadConfigsParsesPresentKeysAndZeroesBadValues) {
    struct Case {
        std::map<std::string, std::string> configs;
        int32_t bots, time, kills, score;
    };
    // Fields start at 1, 2, 3 and 4, and an absent key keeps its field. Text that is no number
    // becomes 0, as does 99999999999, which does not fit in 32 bits. Surrounding blanks and a sign
    // are accepted, and negative values are kept. Keys are case-sensitive: "matchtime" leaves the
    // time at 2.
    const Case cases[] = {
        {{{"MatchTime", "soon"}}, 1, 0, 3, 4},
        {{{"BotCount", "  12 "}}, 12, 2, 3, 4},
        {{{"MatchKill", "-7"}, {"MatchScore", "+9"}}, 1, 2, -7, 9},
        {{{"MatchScore", "99999999999"}, {"matchtime", "50"}}, 1, 2, 3, 0},
        {{}, 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        RecordingRule* rule = MakeRule("Configs");
        // Four different starting values, so a key stored in the wrong field cannot go unnoticed.
        rule->botCount = 1;
        rule->matchTime = 2;
        rule->matchKill = 3;
        rule->matchScore = 4;
        rule->ReadConfigs(c.configs);
        EXPECT_EQ(rule->botCount, c.bots);
        EXPECT_EQ(rule->matchTime, c.time);
        EXPECT_EQ(rule->matchKill, c.kills);
        EXPECT_EQ(rule->matchScore, c.score);
    }
}

}  // namespace
}  // namespace arena::testing
