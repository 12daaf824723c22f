// BattleRoyaleNetworkGameRule: options, respawn by phase, filling the room with bots, the end by
// the last survivor (and not while anyone is aboard), the host's stop countdown, rank rewards.

#include <gtest/gtest.h>

#include <ostream>

#include "engine/storage/prefs_store.h"
#include "engine/ui/image.h"
#include "src/rewards/match_reward_handler.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

class BattleRoyaleRuleTest : public BattleRoyaleTest {
protected:
    /// Characters that are bots, among the registered ones.
    int CountBots() const {
        int n = 0;
        for (const auto& entry : server->Characters()) n += dynamic_cast<BotEntity*>(entry.Get()) != nullptr;
        return n;
    }
    // One reward with one currency: with a single entry to draw from, the drawn amount is known in
    // advance.
    static MatchReward Coins(int32_t amount) {
        InGameCurrency coins;
        coins.id = "COIN";
        coins.amount = amount;
        AdsReward reward;
        reward.currencies = {coins};
        MatchReward table;
        table.rewards = {reward};
        return table;
    }
};

TEST_F(BattleRoyaleRuleTest, OffersNoLimitsAndShowsTheDeadAsTheyAre) {
    EXPECT_FALSE(rule->HasOptionBotCount());
    EXPECT_FALSE(rule->HasOptionMatchTime());
    EXPECT_FALSE(rule->HasOptionMatchKill());
    EXPECT_FALSE(rule->HasOptionMatchScore());
    EXPECT_FALSE(rule->ShowZeroScoreWhenDead());
    EXPECT_FALSE(rule->ShowZeroKillCountWhenDead());
    EXPECT_FALSE(rule->ShowZeroAssistCountWhenDead());
    EXPECT_FALSE(rule->ShowZeroDieCountWhenDead());
}

struct FillCase {
    // `bots` is the expected count: the smaller of `fill` and the free places out of 8. 3 players
    // with fill 10 leave 5 places, so 5 bots; 1 player with fill 2 gets 2, as `fill` counts bots
    // and not the size of the room.
    int players, fill, bots;
    friend std::ostream& operator<<(std::ostream& o, const FillCase& k) {
        return o << k.players << " players, fill " << k.fill;
    }
};

class BotFillTest : public BattleRoyaleRuleTest, public ::testing::WithParamInterface<FillCase> {};

// A room of 8 connections.
INSTANTIATE_TEST_SUITE_P(Rooms, BotFillTest,
                         ::testing::Values(FillCase{3, 10, 5}, FillCase{8, 10, 0}, FillCase{1, 2, 2},
                                           FillCase{1, 0, 0}));

TEST_P(BotFillTest, BotsFillTheRoomOnceWhenTheGatheringEnds) {
    const FillCase k = GetParam();
    rule->fillBots = k.fill;
    MakeBR({});
    StartServer();
    for (int i = 0; i < k.players; ++i) AddCharacter();
    // 0.75 seconds is still within the gathering and the next 0.5 goes past its end, which is why
    // other tests here step 1.25 to get beyond it.
    Seconds(0.75);
    EXPECT_EQ(CountBots(), 0) << "no bots while players gather";
    Seconds(0.5);
    EXPECT_EQ(CountBots(), k.bots);
    // A second fill would show here: 1 player with fill 2 would then have 4 bots.
    Seconds(1);
    EXPECT_EQ(CountBots(), k.bots) << "once";
}

TEST_F(BattleRoyaleRuleTest, BotsOfOnePresetAreNumberedApart) {
    BotData preset;
    preset.name = "Bob";
    rule->fillBots = 3;
    MakeBR({});
    ASSERT_NE(GameInstance::Singleton(), nullptr);
    // The preset goes in after MakeBR, once the game instance is known to exist, and before the
    // gathering ends, when the bots are made. With one preset for three bots, they all have to
    // share its name.
    GameInstance::Singleton()->bots = {preset};
    StartServer();
    AddCharacter();
    Seconds(1.25);
    std::vector<std::string> names;
    for (const auto& entry : server->Characters())
        if (auto* bot = dynamic_cast<BotEntity*>(entry.Get())) names.push_back(bot->playerName.Get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Bob 2", "Bob 3"}));
}

TEST_F(BattleRoyaleRuleTest, SpawningIsAllowedOnlyWhilePlayersGather) {
    MakeBR({});
    StartServer();
    CharacterEntity* c = AddCharacter();
    EXPECT_TRUE(rule->RespawnCharacter(*c, {}));
    EXPECT_EQ(c->Hp(), c->TotalHp());
    Seconds(1.25);
    EXPECT_FALSE(rule->RespawnCharacter(*c, {}));
}

TEST_F(BattleRoyaleRuleTest, MatchNeverEndsWhilePlayersGatherEvenForOne) {
    // The gathering is stretched to 30, so at 20 seconds the lone character would already have
    // ended the match as last survivor if the phase were ignored.
    MakeBR({}, [](BRGameplayManager& m) { m.waitForPlayersDuration = 30; });
    StartServer();
    AddCharacter();
    Seconds(20);
    EXPECT_FALSE(rule->IsMatchEnded());
}

TEST_F(BattleRoyaleRuleTest, NobodyThereEndsTheMatchOnceTheGatheringIsOver) {
    MakeBR({});
    StartServer();
    Seconds(1.25);
    EXPECT_TRUE(rule->IsMatchEnded());
}

TEST_F(BattleRoyaleRuleTest, OnePlayerWinsOnceDroppedAndNotBefore) {
    MakeBR({});
    StartServer();
    CharacterEntity* alone = AddCharacter();
    // The gathering is over and one character is left, but being aboard holds the end back until
    // the forced drop, awaited for up to kFlight.
    Seconds(4);
    EXPECT_FALSE(rule->IsMatchEnded()) << "still aboard";
    ASSERT_TRUE(SecondsUntil([&] { return rule->IsMatchEnded(); }, kFlight));
    EXPECT_TRUE(Extra(*alone).isSpawned) << "the forced drop";
    EXPECT_EQ(Extra(*alone).DecidedRank(), 1);
}

TEST_F(BattleRoyaleRuleTest, SurvivorHearsRankOneEveryFrameUntilTheLastAboardHasDropped) {
    MakeBR({});
    StartServer();
    CharacterEntity* survivor = AddCharacter();
    CharacterEntity* victim = AddCharacter();
    CharacterEntity* sleeper = AddCharacter();
    int rankOnes = 0;
    // The handler captures rankOnes by reference, so the subscription is a local declared after it
    // and is destroyed before it.
    [[maybe_unused]] const Subscription s = BRCharacterEntityExtra::onServerRankDecided().Add(
        [&](BRCharacterEntityExtra&, int32_t rank) { rankOnes += rank == 1; });
    Seconds(7);
    Land(*survivor);
    Land(*victim);
    victim->ReceiveDamage(nullptr, 10000);
    sleeper->SetHp(0);  // died aboard: not alive, but not dropped either
    Seconds(2);
    EXPECT_FALSE(rule->IsMatchEnded()) << "one is still aboard";
    // Rank 1 is given while the match still runs: the sleeper with 0 hit points is no rival to the
    // survivor, yet being aboard it delays the end.
    EXPECT_EQ(Extra(*survivor).DecidedRank(), 1);
    EXPECT_EQ(rankOnes, 1) << "decided once, however often it is sent";
    ASSERT_TRUE(SecondsUntil([&] { return rule->IsMatchEnded(); }, kFlight));
    EXPECT_TRUE(Extra(*sleeper).isSpawned);
}

TEST_F(BattleRoyaleRuleTest, EveryoneDeadBeforeTheFirstCircleEndsTheMatchWithoutAWinner) {
    // Waiting 30 for the first circle keeps the match in that phase when both characters die, a
    // little after 7 seconds.
    MakeBR({Circle({0, 0, 0}, 150, 1000, 10, 0)}, [](BRGameplayManager& m) { m.waitForFirstCircleDuration = 30; });
    StartServer();
    CharacterEntity* a = AddCharacter();
    CharacterEntity* b = AddCharacter();
    Seconds(7);
    Land(*a);
    Land(*b);
    // The order of the deaths decides the ranks: the first to fall leaves one standing and gets 2,
    // the other gets 1.
    a->ReceiveDamage(nullptr, 10000);
    b->ReceiveDamage(nullptr, 10000);
    EXPECT_EQ(br->currentState.Get(), BRState::WaitingForFirstCircle);
    Seconds(0.25);
    EXPECT_TRUE(rule->IsMatchEnded());
    EXPECT_EQ(Extra(*a).DecidedRank(), 2);
    EXPECT_EQ(Extra(*b).DecidedRank(), 1) << "the last to fall";
}

TEST_F(BattleRoyaleRuleTest, HostStopsAfterTheCountdown) {
    rule->endMatchCountDown = 3;
    MakeBR({});
    StartServer();
    Seconds(1.25);
    ASSERT_TRUE(rule->IsMatchEnded());
    // Starts with the value at the end of the match; the loop adds a value when it differs from
    // the last, so the quarter-second samples shrink to 3, 2, 1, 0.
    std::vector<int32_t> counts{rule->EndMatchCountingDown()};
    double elapsed = 0;
    // The bound of 10 seconds makes a host that does not stop fail the checks below instead of
    // looping on.
    while (server->IsServerActive() && elapsed < 10) {
        Seconds(0.25);
        elapsed += 0.25;
        if (rule->EndMatchCountingDown() != counts.back()) counts.push_back(rule->EndMatchCountingDown());
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(server->IsServerActive());
    // Time moves in steps of 0.25, so 2.75, 3 and 3.25 pass. The slack is needed because the match
    // ended somewhat before the 1.25 mark from which `elapsed` counts.
    EXPECT_NEAR(elapsed, 3, 0.3);
}

TEST_F(BattleRoyaleRuleTest, AfterTheEndTheZoneStandsAndHurtsNobodyWhileTheBarsStillFollowHitPoints) {
    MakeBR({Circle({0, 0, 0}, 100, 0.5f, 8, 0.1f), Circle({0, 0, 0}, 10, 10, 10, 0.1f)});
    StartServer();
    CharacterEntity* winner = AddCharacter();
    CharacterEntity* loser = AddCharacter();
    Image* bar = World::Get().CreateObject("bar")->AddComponent<Image>();
    winner->hpFillImage.Reset(bar);
    Seconds(1.25);
    Land(*winner);
    Land(*loser);
    winner->TempTransform().SetPosition({200, 0, 0});  // outside every circle
    // The end has to fall in Shrinking, where the radius is in motion; with a radius at rest, the
    // comparison after the end would prove nothing.
    ASSERT_TRUE(SecondsUntil([&] { return br->currentState.Get() == BRState::Shrinking; }, 5));
    Seconds(2);
    // Shows that the zone does reach the winner; without this, unchanged hit points after the end
    // could just mean it was out of harm's way.
    ASSERT_LT(winner->Hp(), winner->TotalHp()) << "the zone bites while the match runs";
    loser->ReceiveDamage(nullptr, 10000);
    ASSERT_TRUE(SecondsUntil([&] { return rule->IsMatchEnded(); }, 1));

    const int32_t hpAtEnd = winner->Hp();
    const float radiusAtEnd = br->currentRadius;
    const float countdownAtEnd = br->currentCountdown;
    const float shownCountdownAtEnd = br->CurrentCountdown();
    Seconds(5);
    EXPECT_EQ(br->currentState.Get(), BRState::Shrinking);
    EXPECT_EQ(br->currentRadius.Get(), radiusAtEnd) << "no more shrinking";
    EXPECT_EQ(br->currentCountdown.Get(), countdownAtEnd);
    EXPECT_EQ(br->CurrentCountdown(), shownCountdownAtEnd) << "the shown countdown stands too";
    EXPECT_EQ(winner->Hp(), hpAtEnd) << "no zone damage during the host's countdown";
    ASSERT_TRUE(server->IsMatchEnded()) << "the manager has latched the end by now";

    // Hit points are changed by hand, since the zone no longer does it. Both uses halve as
    // integers: 75 becomes 37, and the bar should show 37 over the total.
    winner->SetHp(hpAtEnd / 2);
    Seconds(0.25);
    EXPECT_FLOAT_EQ(bar->FillAmount(),
                    static_cast<float>(hpAtEnd / 2) / static_cast<float>(winner->TotalHp()));
}

TEST_F(BattleRoyaleRuleTest, AServerThatPlaysTheNextMatchKeepsItsHostAfterTheCountdown) {
    rule->endMatchCountDown = 1;
    MakeBR({});
    StartServer();
    // With this set the countdown still runs to 0 but does not stop the server; the 3 seconds
    // below go well past the countdown of 1.
    server->playsNextMatch = true;
    Seconds(1.25);
    ASSERT_TRUE(rule->IsMatchEnded());
    Seconds(3);
    EXPECT_EQ(rule->EndMatchCountingDown(), 0);
    EXPECT_TRUE(server->IsServerActive());
}

TEST_F(BattleRoyaleRuleTest, FirstRankOfAMatchDrawsItsRewardFromTheTableInForce) {
    MatchRewardTable shared;
    shared.rewards = {Coins(500), Coins(300), Coins(100)};
    rule->rewardTable = &shared;
    // Rank 12 finds no entry in a table of three, so nothing is recorded and the rank stays 0.
    // That leaves the next call free to record: rank 2 takes the second entry, 300, and the later
    // rank 1 is ignored.
    rule->SetRewards(12);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0) << "no table for that rank";
    rule->SetRewards(2);
    rule->SetRewards(1);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 2) << "the first rank recorded wins";
    ASSERT_EQ(MatchRewardHandler::lastMatchReward.currencies.size(), 1u);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward.currencies[0].amount, 300);

    MatchRewardHandler::lastMatchRank = 0;  // handed out
    // The stored reward is cleared along with the rank; a rank left at 2 would make the next
    // SetRewards keep the old reward.
    PrefsStore::Default().DeleteKey(MatchRewardHandler::KeyLastMatchReward);
    rule->rewards = {Coins(7)};
    rule->SetRewards(1);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward.currencies[0].amount, 7) << "the rule's own table first";
}

TEST_F(BattleRoyaleRuleTest, HostsOwnWinnerRecordsOneRewardAndSeesItsRankOnceThoughToldEveryFrame) {
    rule->rewards = {Coins(50), Coins(20)};
    MakeBR({}, [](BRGameplayManager& m) { m.waitForPlayersDuration = 2; });
    // A host and not just a server, because the test needs a local character to be shown its rank
    // and given the reward.
    ASSERT_TRUE(MakeServer()->StartHost());
    ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*server) != nullptr; }));
    CharacterEntity* me = LocalCharacter(*server);
    CharacterEntity* sleeper = AddCharacter();
    std::vector<int32_t> shown;
    [[maybe_unused]] const Subscription s =
        BRCharacterEntityExtra::onShowRankResult().Add([&](int32_t rank) { shown.push_back(rank); });
    Seconds(8);  // over the area
    Extra(*me).CmdCharacterSpawn();
    ASSERT_TRUE(Extra(*me).isSpawned);
    sleeper->SetHp(0);  // aboard, out of the running, holding the end back until it drops
    // The sleeper keeps the match going for these two seconds, in which the winner's rank can be
    // sent again and again; `shown` must still hold a single entry at the end.
    Seconds(2);
    EXPECT_FALSE(rule->IsMatchEnded());
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 1);
    ASSERT_EQ(MatchRewardHandler::lastMatchReward.currencies.size(), 1u);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward.currencies[0].amount, 50);
    ASSERT_TRUE(SecondsUntil([&] { return rule->IsMatchEnded(); }, kFlight));
    Seconds(4);
    EXPECT_EQ(shown, std::vector<int32_t>{1});
}

}  // namespace
}  // namespace arena::testing
