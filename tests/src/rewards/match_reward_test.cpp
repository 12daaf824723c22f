#include "src/rewards/match_reward_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/storage/prefs_store.h"
#include "src/data/aes_key_value_monetization_save.h"
#include "src/data/in_game_product_data.h"
#include "src/data/monetization_manager.h"
#include "tests/src/rewards/rewards_fixture.h"

namespace arena {
namespace {

// A stand-in result panel that notes what was pending when it was shown.
class FakeResultPanel : public SceneComponent, public MatchRewardView {
    // The view reads the handler's static fields at the moment it is shown, so a rank noted as 0
    // would mean that the reward was cleared too early.
    ARENA_OBJECT(FakeResultPanel, SceneComponent)
public:
    std::vector<int> shownRanks;
    std::vector<size_t> shownLines;
    void Show() override {
        shownRanks.push_back(MatchRewardHandler::lastMatchRank);
        const AdsReward& r = MatchRewardHandler::lastMatchReward;
        // Currencies and items both count as lines: rank 1 has two currencies and one item, so 3.
        shownLines.push_back(r.currencies.size() + r.items.size());
    }
};
ARENA_REGISTER(FakeResultPanel)

class MatchRewardTest : public testing::RewardsTest {
protected:
    void SetUp() override {
        RewardsTest::SetUp();
        item.SetName("GoldenSkin");
        // Position 0 holds rank 1. Ranks 1 and 2 have a single candidate, so the random draw has
        // one possible outcome and the tests can expect exact amounts.
        tables = {
            MatchReward{{{{{"COIN", 500}, {"GEM", 3}}, {&item}, 1}}},  // rank 1
            MatchReward{{{{{"COIN", 100}}, {}, 1}}},                   // rank 2
            MatchReward{},                                             // rank 3: no candidates
        };
    }
    // The menu scene starting: a handler showing `panel`, run to its start.
    void StartMenu(FakeResultPanel* panel) {
        SceneObject* o = World::Get().CreateObject("Match Rewards");
        // Inactive until the panel reference is set, as the handler uses it when it starts; a null
        // panel leaves the reference empty.
        o->SetActive(false);
        o->AddComponent<MatchRewardHandler>()->uiLastMatchResult.Reset(panel ? &panel->Object() : nullptr);
        o->SetActive(true);
        FrameLoop::StepFrames(1, 0.02f);
    }
    FakeResultPanel* MakePanel() {
        SceneObject* o = World::Get().CreateObject("Last Match Result");
        o->AddComponent<FakeResultPanel>();  // not the first component: the view is looked up
        return o->GetComponent<FakeResultPanel>();
    }
    InGameProductData item;
    std::vector<MatchReward> tables;
};

TEST_F(MatchRewardTest, OnlyARankWithATableAndCandidatesIsRecorded) {
    struct Case {
        int rank;
        bool recorded;
    };
    const Case cases[] = {{0, false}, {-1, false}, {4, false}, {3, false}, {2, true}, {1, true}};
    for (const auto& c : cases) {
        testing::ResetEngine();
        PrefsStore::Default().DeleteAll();  // the last case's reward would still be pending
        MatchRewardHandler::SetRewards(c.rank, tables);
        EXPECT_EQ(MatchRewardHandler::lastMatchRank, c.recorded ? c.rank : 0) << "rank " << c.rank;
    }
    testing::ResetEngine();
    MatchRewardHandler::SetRewards(1, {});
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0) << "no tables";
}

TEST_F(MatchRewardTest, FirstRecordedRankWinsUntilHandedOut) {
    MatchRewardHandler::SetRewards(2, tables);
    MatchRewardHandler::SetRewards(1, tables);  // a later match, or the same rank told again
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 2);
    EXPECT_EQ(MatchRewardHandler::lastMatchReward.currencies, (std::vector<InGameCurrency>{{"COIN", 100}}));
}

TEST_F(MatchRewardTest, MenuStartShowsAndCreditsThePendingRewardOnce) {
    CreateManager(Ads::None);
    // Recorded before the menu starts, as at the end of a match; the handler looks for a pending
    // reward at its start.
    MatchRewardHandler::SetRewards(1, tables);
    FakeResultPanel* panel = MakePanel();
    StartMenu(panel);

    EXPECT_EQ(panel->shownRanks, std::vector<int>{1}) << "shown while still pending";
    EXPECT_EQ(panel->shownLines, std::vector<size_t>{3});
    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(Gems(), 3);
    EXPECT_EQ(Bought(), std::vector<std::string>{"GoldenSkin"});
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0);

    // The rank is back to 0, so a second start finds nothing: still one showing, and 500 coins
    // instead of 1000.
    StartMenu(panel);  // back to the menu again after the same match
    EXPECT_EQ(panel->shownRanks.size(), 1u);
    EXPECT_EQ(Coins(), 500);
}

TEST_F(MatchRewardTest, NothingPendingShowsNothing) {
    CreateManager(Ads::None);
    // Rank 7 is past the three tables, so nothing is recorded for the menu to find.
    MatchRewardHandler::SetRewards(7, tables);
    FakeResultPanel* panel = MakePanel();
    StartMenu(panel);
    EXPECT_TRUE(panel->shownRanks.empty());
    EXPECT_EQ(Coins(), 0);
}

TEST_F(MatchRewardTest, RewardStaysPendingWhileThereIsNoStore) {
    MatchRewardHandler::SetRewards(2, tables);
    LogCapture log;
    StartMenu(nullptr);  // no monetization manager yet
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "stays pending"));
    // The rank is kept until a store can take the credit; clearing it here would lose the player's
    // reward.
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 2);

    CreateManager(Ads::None);
    StartMenu(nullptr);  // no panel: credited all the same
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0);
}

// The device restarting: every static goes, the store stays (the folder is the test's).
void Restart() {
    testing::ResetEngine();
}

TEST_F(MatchRewardTest, ARewardRecordedBeforeARestartIsCreditedAfterItAndOnlyOnce) {
    MatchRewardHandler::SetRewards(1, tables);
    Restart();  // between the match's end and the menu
    CreateManager(Ads::None);
    MatchRewardHandler::SetRewards(2, tables);  // the next match: still blocked by the pending one
    StartMenu(nullptr);
    EXPECT_EQ(Coins(), 500);
    EXPECT_EQ(Gems(), 3);
    EXPECT_EQ(Bought(), std::vector<std::string>{"GoldenSkin"});

    Restart();
    CreateManager(Ads::None);
    StartMenu(nullptr);
    EXPECT_FALSE(MatchRewardHandler::HandOut()) << "nothing left pending";
    EXPECT_EQ(Coins(), 500) << "credited once";
    EXPECT_EQ(Gems(), 3);
}

// With the balances encrypted, the pending reward is too: edited into more, it is put aside.
TEST_F(MatchRewardTest, WithAnEncryptedStoreThePendingRewardIsSealedAndAnEditedOneCreditsNothing) {
    const auto encryptedManager = [&] {
        MonetizationManager* manager = CreateManager(Ads::None);
        auto* save = manager->Object().AddComponent<AesKeyValueMonetizationSave>();
        save->salt = "0123456789abcdef";
        manager->save.Reset(save);
    };
    encryptedManager();
    MatchRewardHandler::SetRewards(1, tables);
    const std::string sealed = PrefsStore::Default().GetString(MatchRewardHandler::KeyLastMatchReward);
    EXPECT_EQ(sealed.find("COIN"), std::string::npos) << "stored in the clear: " << sealed;

    Restart();
    encryptedManager();
    StartMenu(nullptr);
    EXPECT_EQ(Coins(), 500) << "the sealed record opens after a restart";
    EXPECT_EQ(Gems(), 3);

    Restart();
    encryptedManager();
    PrefsStore::Default().SetString(MatchRewardHandler::KeyLastMatchReward,
                                    R"({"rank":1,"currencies":[{"id":"COIN","amount":999999}]})");
    PrefsStore::Default().Flush();
    LogCapture log;
    StartMenu(nullptr);
    EXPECT_EQ(Coins(), 500) << "an edited record credits nothing";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "does not read"));
    EXPECT_FALSE(PrefsStore::Default().HasKey(MatchRewardHandler::KeyLastMatchReward));
}

// What the store holds under the pending key when the device starts, and what is credited then.
TEST_F(MatchRewardTest, ACreditCutShortGoesOnWhereItStoppedAndAnUnreadableOneIsPutAside) {
    struct Case {
        const char* stored;
        int coins, gems;
        std::vector<std::string> bought;
        bool putAside;
    };
    const Case cases[] = {
        // Cut short after the coins: the gems and the item are still owed, the coins are not.
        {R"({"rank":1,"currencies":[{"id":"COIN","amount":500},{"id":"GEM","amount":3}],"items":["GoldenSkin"],"granted":1})",
         0,
         3,
         {"GoldenSkin"},
         false},
        // Cut short after the last step, before the record went: nothing is owed.
        {R"({"rank":2,"currencies":[{"id":"COIN","amount":100}],"items":[],"granted":1})", 0, 0, {}, false},
        {R"({"rank":2,"currencies":[{"id":"COIN","amount":100}]})", 100, 0, {}, false},
        {"{\"rank\":", 0, 0, {}, true},
        {R"({"rank":0,"currencies":[{"id":"COIN","amount":100}]})", 0, 0, {}, true},
        {R"({"rank":"first"})", 0, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Restart();
        PrefsStore::Default().DeleteAll();
        PrefsStore::Default().SetString(MatchRewardHandler::KeyLastMatchReward, c.stored);
        PrefsStore::Default().Flush();
        CreateManager(Ads::None);
        LogCapture log;
        StartMenu(nullptr);
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_EQ(Gems(), c.gems);
        EXPECT_EQ(Bought(), c.bought);
        EXPECT_FALSE(PrefsStore::Default().HasKey(MatchRewardHandler::KeyLastMatchReward));
        EXPECT_EQ(PrefsStore::Default().GetString(MatchRewardHandler::KeyUnreadableMatchReward),
                  c.putAside ? c.stored : "");
        EXPECT_EQ(log.Contains(LogLevel::Error, "does not read"), c.putAside);
        EXPECT_EQ(MatchRewardHandler::lastMatchRank, 0);
    }
}

class RewardAssetsTest : public testing::EngineTest {};

TEST_F(RewardAssetsTest, ShippedRewardTablesLoad) {
    // Only the reward folder, so content elsewhere that is still being written does not count.
    testing::TempDir dir;
    const auto source = testing::SourceDir() / "assets/data/rewards";
    // The parent must exist first, because the recursive copy creates its target folder but not
    // the folders above it.
    std::filesystem::create_directories(dir.Path() / "data");
    std::filesystem::copy(source, dir.Path() / "data/rewards", std::filesystem::copy_options::recursive);
    AssetDatabase db;
    const bool ok = db.Load(dir.Path());
    // Load errors are reported one by one before the assertion below ends the test, so a broken
    // table can be identified.
    for (const auto& e : db.Errors()) ADD_FAILURE() << e;
    ASSERT_TRUE(ok);

    const auto adTables = db.FindAll<AdsRewardTable>();
    ASSERT_FALSE(adTables.empty());
    const auto matchTables = db.FindAll<MatchRewardTable>();
    ASSERT_GE(matchTables.size(), 2u);
    for (const MatchRewardTable* t : matchTables) {
        ASSERT_FALSE(t->rewards.empty()) << t->Name();
        for (const MatchReward& rank : t->rewards) {
            EXPECT_FALSE(rank.rewards.empty()) << t->Name();
            // A candidate without a positive weight would have no share in a weighted draw.
            for (const AdsReward& r : rank.rewards) EXPECT_GT(r.randomWeight, 0) << t->Name();
        }
    }
}

}  // namespace
}  // namespace arena
