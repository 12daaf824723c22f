// The match HUD driven as a player drives it: the host's own character changes, the HUD's texts
// and panels follow, and its buttons are pressed with the simulated pointer.

#include <gtest/gtest.h>

#include <set>

#include "engine/base/format.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "src/audio/audio_manager.h"
#include "src/combat/pickup_entity.h"
#include "src/data/character_attributes.h"
#include "src/hud/ui_equipped_weapon.h"
#include "src/hud/ui_kill_notify_entry.h"
#include "src/hud/ui_network_game_score_entry.h"
#include "src/hud/ui_pause_panel.h"
#include "src/hud/ui_pickup_weapon.h"
#include "src/hud/ui_random_attribute.h"
#include "src/match/chatter_entity.h"
#include "src/rewards/local_test_ad_service.h"
#include "src/rewards/monetization_ads.h"
#include "tests/src/hud/hud_fixture.h"

namespace arena::testing {
namespace {

using Result = MonetizationManager::RemakeShowResult;

// The fields are written straight onto the player, so the test covers only how the HUD turns them
// into text and fill amounts. The 400 after the slash is the experience needed at level 3; 150 /
// 400 fills the bar to 0.375.
TEST_F(HudTest, OwnStateShowsLevelExperienceStatPointsAndTotals) {
    StartMatch();
    player->level = 3;
    player->exp = 150;
    player->statPoint = 0;
    player->SetHp(40);
    // The labels are refreshed by a frame, not by the assignments, so nothing may be read from the
    // HUD before this step.
    Step();
    EXPECT_EQ(TextOf("level"), "LV 3");
    EXPECT_EQ(TextOf("exp"), "150/400");
    EXPECT_FLOAT_EQ(Part<Image>("expFill")->FillAmount(), 0.375f);
    EXPECT_EQ(TextOf("statPoint"), "0");
    EXPECT_EQ(TextOf("hpTotal"), "100") << "the maximum";
    EXPECT_EQ(TextOf("hpCurrent"), "40");
    EXPECT_FLOAT_EQ(Part<Image>("hpFill")->FillAmount(), 0.4f);
}

// The waits add up to the respawn delay: after 3 s the panel reads 2, and after 5.1 s it reads 0
// and the button can be pressed. Changing the fixture's delay means changing both waits and the
// expected digits.
TEST_F(HudTest, RespawnPanelCountsDownAndItsButtonRespawnsOnceAllowed) {
    StartMatch();
    EXPECT_FALSE(Shown("respawn"));
    player->SetHp(0);
    RunFor(3);
    ASSERT_TRUE(Shown("respawn"));
    EXPECT_EQ(TextOf("respawnCountDown"), "2");
    EXPECT_FALSE(Shown("respawnButton")) << "not before the respawn is allowed";
    EXPECT_EQ(TextOf("watchedAdsCount"), "2/2");
    RunFor(2.1f);
    EXPECT_EQ(TextOf("respawnCountDown"), "0");
    Click("respawnButton");
    // The click only asks for a respawn and the health comes back some frames later, hence a wait
    // of up to 1 s. The extra step after it lets the HUD see the living character before the panel
    // is checked.
    ASSERT_TRUE(StepUntil([&] { return player->Hp() > 0; }, 1)) << "the button sent no respawn";
    Step();
    EXPECT_FALSE(Shown("respawn"));
}

class HudAdTest : public HudTest {
protected:
    // Brings the match to the point where the ad button matters: the player is dead and the
    // respawn delay has run out. The result is null when the running service is not the local test
    // one, because the cast is dynamic.
    LocalTestAdService* StartWithAds() {
        SceneObject* object = World::Get().CreateObject("Monetization");
        // The object is kept inactive while its components are added, so the choice of local ads
        // and their length are already set when it is activated below.
        object->SetActive(false);
        object->AddComponent<MonetizationManager>();
        auto* ads = object->AddComponent<MonetizationAds>();
        ads->useLocalTestAds = true;
        ads->localTestAdSeconds = 1;
        object->SetActive(true);
        StartMatch();
        player->SetHp(0);
        // Just past the 5 s after which a respawn is allowed, so from here the ad button is not
        // held back by the countdown.
        RunFor(5.1f);
        return dynamic_cast<LocalTestAdService*>(ads->Service());
    }
};

// The ad ends as Finished (it runs out) or as Skipped (its close button); only a finished one
// respawns.
class HudAdEndTest : public HudAdTest, public ::testing::WithParamInterface<bool> {};

// Runs once for each way an ad can end. The parameter is true for the skipped ad, and the last
// expectation is simply its opposite: health returns exactly when the ad was not skipped.
TEST_P(HudAdEndTest, OnlyAFinishedAdRespawns) {
    const bool skip = GetParam();
    LocalTestAdService* service = StartWithAds();
    ASSERT_NE(service, nullptr);
    Click("adRespawnButton");
    ASSERT_TRUE(service->IsShowing()) << "the button showed no ad";
    EXPECT_EQ(service->CurrentPlacement(), GameInstance::Singleton()->watchAdsRespawnPlacement);
    if (skip) service->Skip();
    // The test ad lasts 1 s, so 1.2 s lets an unskipped one run out. The skipped case waits just
    // as long, which would also expose a respawn arriving late.
    RunFor(1.2f);
    EXPECT_EQ(player->Hp() > 0, !skip);
}
// The generator turns the flag into a readable suffix, so a failure is reported as Skipped or
// Finished instead of by index.
INSTANTIATE_TEST_SUITE_P(Ends, HudAdEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Skipped" : "Finished";
                         });

// The label shows the ad respawns left, not those used: with none used it reads "2/2", and with
// watchAdsCount at 2 it reads "0/2". The same button then respawns directly, without opening an
// ad.
TEST_F(HudAdTest, WithTheAdRespawnsUsedUpTheButtonRespawnsWithoutAnAd) {
    LocalTestAdService* service = StartWithAds();
    player->watchAdsCount = 2;
    Step();
    EXPECT_EQ(TextOf("watchedAdsCount"), "0/2");
    Click("adRespawnButton");
    EXPECT_FALSE(service->IsShowing());
    EXPECT_TRUE(StepUntil([&] { return player->Hp() > 0; }, 1));
}

TEST_F(HudTest, WeaponSlotsShowTheFilledSlotsWithClipAndReserveAndSwitchOnClick) {
    knife->title = "Knife";
    StartMatch();
    // Slot 2 is written below, so the list must have at least three entries. The later check that
    // slot3 stays hidden needs a list of no more than three.
    ASSERT_GE(player->equippedWeapons.Count(), 3u);
    player->WriteSlot(0, Slot("Rifle", "Rifle", 14, 1200));
    // A default EquippedWeapon stands for an empty slot. It sits between two filled ones to show
    // that the HUD hides it in place and does not move the later slots up.
    player->WriteSlot(1, EquippedWeapon{});
    player->WriteSlot(2, Slot("Knife", "Knife", 0, 0));
    Step(2);
    EXPECT_TRUE(Shown("slot0"));
    EXPECT_EQ(TextOf("slot0Clip"), "14");
    EXPECT_EQ(TextOf("slot0Reserve"), "1,200");
    EXPECT_FALSE(Shown("slot1")) << "an empty slot";
    ASSERT_TRUE(Shown("slot2"));
    EXPECT_FALSE(Shown("slot2Ammo")) << "a weapon without ammunition shows none";
    EXPECT_EQ(TextOf("slot2Title"), "Knife");
    EXPECT_FALSE(Shown("slot3")) << "beyond the character's slots";
    // The entry keeps the weapon's index in the character's list, 2, although only one visible
    // slot comes before it. Clicking it must select that index and not its position among the
    // visible slots.
    EXPECT_EQ(Part<UIEquippedWeapon>("slot2")->indexInAvailableList, 2);

    Click("slot2");
    // The selection is waited for because the click does not have to change it within the same
    // frame; the highlight is checked one step after the index has changed.
    EXPECT_TRUE(StepUntil([&] { return player->selectWeaponIndex.Get() == 2; }, 2));
    Step();
    EXPECT_TRUE(Shown("slot2Selected"));
    EXPECT_FALSE(Shown("slot0Selected"));
}

// Three buttons face four pickups. The knife is put last so that it is left out at first, then
// moves to the first button once the three rifles are taken off the list.
TEST_F(HudTest, PickupsInReachFillTheButtonsInOrderAndTheRestAreNotShown) {
    StartMatch();
    std::vector<PickupEntity*> pickups;
    for (int i = 0; i < 4; ++i) {
        auto* p = SceneObject::Create("pickup" + std::to_string(i) + "InWorld")->AddComponent<PickupEntity>();
        p->weaponData = i == 3 ? knife : rifle;
        // The amounts run from 1500 to 1503, so each button shows a different text, "1,500" to
        // "1,502", and a swapped order would be noticed. They also exercise the thousands
        // separator.
        p->ammoAmount = 1500 + i;
        pickups.push_back(p);
        // The pickup is put into the character's list directly, so the test does not depend on
        // distance or on physics contact.
        player->PickableEntities.emplace_back(p);
    }
    Step(2);
    EXPECT_TRUE(Shown("pickups"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Shown("pickup" + std::to_string(i)));
        EXPECT_EQ(Part<UIPickupWeapon>("pickup" + std::to_string(i))->pickupEntity.Get(), pickups[i]);
        EXPECT_EQ(TextOf("pickup" + std::to_string(i) + "Amount"), "1,50" + std::to_string(i));
    }
    // Only the knife remains. The first button must now drop its rifle amount, and the other
    // buttons must let go of their pickups as well as hide, which the null check on pickup1
    // covers.
    player->PickableEntities.erase(player->PickableEntities.begin(), player->PickableEntities.begin() + 3);
    Step(2);
    EXPECT_TRUE(Shown("pickup0"));
    EXPECT_EQ(TextOf("pickup0Amount"), "") << "the knife needs no ammunition";
    EXPECT_FALSE(Shown("pickup1"));
    EXPECT_EQ(Part<UIPickupWeapon>("pickup1")->pickupEntity.Get(), nullptr);
    player->PickableEntities.clear();
    Step();
    EXPECT_FALSE(Shown("pickups"));
}

TEST_F(HudTest, ReloadShowsItsProgressInPercentOnThePanelAndTheHeldSlot) {
    StartMatch();
    EXPECT_FALSE(Shown("reload"));
    player->AttackState().isReloading = true;
    player->AttackState().reloadDuration = 2;
    // The reload is made to look half a second old: 0.5 of 2 s is 0.25, and the frame that follows
    // brings it to about 0.26. The start time uses the unscaled clock.
    player->AttackState().startReloadTime = static_cast<float>(Time::UnscaledTime()) - 0.5f;
    Step();
    ASSERT_TRUE(Shown("reload"));
    // The rate is read after the step, with no frame in between, so it matches what the HUD has
    // just drawn. The text and the fill can then be compared with it directly instead of with a
    // fixed number.
    const float rate = player->FinishReloadTimeRate();
    EXPECT_NEAR(rate, 0.26f, 0.011f);
    EXPECT_EQ(TextOf("reloadPercent"), text::FormatN0(rate * 100) + "%");
    EXPECT_FLOAT_EQ(Part<Image>("reloadFill")->FillAmount(), rate);
    // The progress also appears on the slot of the weapon in hand, so the element's name is built
    // from the selected index rather than fixed to slot 0.
    const std::string held = "slot" + std::to_string(player->selectWeaponIndex.Get()) + "Reload";
    EXPECT_TRUE(Shown(held));
    player->AttackState().isReloading = false;
    Step();
    EXPECT_FALSE(Shown("reload"));
    EXPECT_FALSE(Shown(held));
}

// Fractions are cut, not rounded: 59.9 gives "0:59" and 0.5 gives "0:00". Minutes do not roll over
// into hours, so 3600 gives "60:00". Exactly zero and negative times give an empty text, which is
// how the clock disappears at the end.
TEST(MatchClock, MinutesAndTwoDigitSecondsOfAPositiveTimeLeft) {
    const std::pair<float, const char*> cases[] = {
        {247, "4:07"}, {125, "2:05"}, {59.9f, "0:59"}, {3600, "60:00"}, {0.5f, "0:00"}, {0, ""}, {-3, ""},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(MatchClockText(seconds), shown) << seconds;
}

TEST_F(HudTest, TheClockFollowsTheMatchAndTheEndPanelShowsTheResult) {
    StartMatch();
    RunFor(1.1f);
    EXPECT_EQ(TextOf("matchCountDown"), MatchClockText(host->RemainsMatchTime()));
    EXPECT_FALSE(TextOf("matchCountDown").empty());
    EXPECT_FALSE(Shown("matchEnd"));
    player->score = 40;
    // The player is dead when the match ends, a state that would otherwise bring up the respawn
    // panel. Without this the later check that the panel is hidden would prove nothing.
    player->SetHp(0);
    rule->EndMatchNow();
    ASSERT_TRUE(StepUntil([&] { return host->IsMatchEnded(); }, 3));
    Step();
    EXPECT_TRUE(Shown("matchEnd"));
    EXPECT_FALSE(Shown("respawn")) << "no respawn after the end";
    EXPECT_EQ(TextOf("matchCountDown"), "");
    EXPECT_FALSE(Shown("clock")) << "no empty plate";
    EXPECT_EQ(TextOf("matchResult"), "You won!");
    EXPECT_EQ(TextOf("nextMatch"), "Waiting for the next match");
    // The remaining time is rounded up: about 6.5 s reads "7", where rounding down would read "6".
    // Until this field is set, the panel shows the waiting text checked above.
    hud->nextMatchAt = Time::UnscaledTime() + 6.5;
    Step();
    EXPECT_EQ(TextOf("nextMatch"), "Next match in 7");
}

// The arguments are killer, victim and weapon name. The name is looked up to get the weapon's
// title, and a name with no weapon behind it falls back to a fixed text that is compared letter by
// letter.
TEST_F(HudTest, KillNoticesNameTheWeaponOrUnknowWeaponAndLeaveAfterTheirTime) {
    StartMatch();
    rifle->title = "Rifle";
    hud->KillNotify("Ann", "Bob", "Rifle");
    hud->KillNotify("Ann", "Cid", "NoSuchGun");
    Step();
    std::vector<std::string> lines;
    for (Transform* entry : Part("killFeed")->GetTransform().Children())
        lines.push_back(entry->Object().GetComponent<UIKillNotifyEntry>()->fullKillText->GetText());
    // The children stand in the order the kills were reported, oldest first. The burst check below
    // relies on the same order.
    EXPECT_EQ(lines, (std::vector<std::string>{"Bob was killed by Ann's Rifle",
                                               "Cid was killed by Ann's Unknow Weapon"}));
    RunFor(5.1f);
    EXPECT_EQ(Part("killFeed")->GetTransform().ChildCount(), 0);

    // A burst keeps the newest five.
    for (int i = 0; i < 7; ++i) hud->KillNotify("Ann", "Bot" + std::to_string(i), "Rifle");
    Step();
    // Seven notices, Bot0 to Bot6, leave Bot2 to Bot6, so the first child must be Bot2. Dropping
    // the newest instead would leave Bot0 there.
    ASSERT_EQ(Part("killFeed")->GetTransform().ChildCount(), 5);
    EXPECT_EQ(Part("killFeed")
                  ->GetTransform()
                  .Children()[0]
                  ->Object()
                  .GetComponent<UIKillNotifyEntry>()
                  ->fullKillText->GetText(),
              "Bot2 was killed by Ann's Rifle");
}

// Unlike the test above, nothing calls the HUD here. The kill starts as damage on the host and has
// to travel to the feed by itself, which is why the entry is waited for.
TEST_F(HudTest, AKillOnTheServerReachesTheFeedThroughTheSpine) {
    StartMatch();
    CharacterEntity* victim = SpawnCharacter(*host, [](CharacterEntity& c) { c.playerName = "Target"; });
    host->RegisterCharacter(victim);
    Step(2);
    // Invincibility is cleared and the health set by hand, so that the single hit of 1000 against
    // 100 is sure to kill.
    victim->isInvincible = false;
    victim->SetHp(100);
    victim->ReceiveDamage(player, 1000);
    ASSERT_TRUE(StepUntil([&] { return Part("killFeed")->GetTransform().ChildCount() > 0; }, 2));
    const std::string line = Part("killFeed")
                                 ->GetTransform()
                                 .Children()[0]
                                 ->Object()
                                 .GetComponent<UIKillNotifyEntry>()
                                 ->fullKillText->GetText();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The killer's name and the weapon are left open.
    EXPECT_EQ(line.rfind("Target was killed by ", 0), 0u) << line;
}

// The second notice comes 4 s after the first and is still shown 4 s later, 8 s after the first
// one began. It is gone 6.1 s after its own start, so the time shown is counted anew for each
// notice.
TEST_F(HudTest, AServerNoticeShowsUnderTheClockForItsTimeTheNewestReplacingItAndALongOneCut) {
    StartMatch();
    EXPECT_FALSE(Shown("notice"));
    Notice("the server restarts in 5 minutes");
    ASSERT_TRUE(Shown("notice"));
    EXPECT_EQ(TextOf("noticeText"), "the server restarts in 5 minutes");
    EXPECT_EQ(Part("killFeed")->GetTransform().ChildCount(), 0) << "not a kill";
    RunFor(4);
    Notice("vote: none runs");
    EXPECT_EQ(TextOf("noticeText"), "vote: none runs");
    RunFor(4);
    EXPECT_TRUE(Shown("notice")) << "the newer notice has its own time";
    RunFor(2.1f);
    EXPECT_FALSE(Shown("notice"));

    // As long as an operator may say it (256 bytes).
    const std::string said = "attention " + std::string(246, 'W');
    Notice(said);
    const std::string shown = TextOf("noticeText");
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    EXPECT_LT(shown.size(), said.size());
    // The ellipsis takes three bytes in UTF-8, so those are removed before checking that the rest
    // is an unchanged beginning of the notice.
    EXPECT_EQ(said.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "the start is kept";
}

class HudVoteTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The chat component goes onto the template before the match starts, so that the character
        // spawned from it carries one. Without it there would be no local chatter for the vote
        // buttons to speak through.
        characterTemplate->AddComponent<ChatterEntity>();
        // The server's vote box would take these; here they are only heard.
        ChatterEntity::serverLineHook() = [this](ChatterEntity&, const std::string& line) {
            said.push_back(line);
            return true;
        };
        StartMatch();
    }
    // The chat lines as the server hears them, in order of arrival.
    std::vector<std::string> said;
};

// The vote has no channel of its own: the panel is filled by taking the notice's text apart, and
// its buttons answer with chat lines. A change to the wording of the server's notices therefore
// has to be made in the HUD as well.
TEST_F(HudVoteTest, AVoteNoticeOpensThePanelItsButtonsAnswerThroughTheChatterAndTheResultClosesIt) {
    ASSERT_NE(ChatterEntity::Local(), nullptr);
    EXPECT_FALSE(Shown("vote"));
    Notice("vote: kick Ann (called by Bo); say /yes or /no within 30 s");
    ASSERT_TRUE(Shown("vote"));
    EXPECT_EQ(TextOf("voteQuestion"), "Vote: kick Ann");
    EXPECT_EQ(TextOf("voteTimeLeft"), "30 s left - called by Bo");
    EXPECT_FALSE(Shown("notice")) << "the panel asks it";
    RunFor(10);
    EXPECT_EQ(TextOf("voteTimeLeft"), "20 s left - called by Bo");

    Click("voteYes");
    ASSERT_TRUE(StepUntil([&] { return !said.empty(); }, 1)) << "the button sent nothing";
    EXPECT_EQ(said, std::vector<std::string>{"/yes"});
    // The answer is added to the line without disturbing the countdown or the caller's name, and
    // the panel stays open so that the vote can still be changed.
    EXPECT_EQ(TextOf("voteTimeLeft"), "20 s left, you said yes - called by Bo");
    Click("voteNo");  // a change of mind counts too
    ASSERT_TRUE(StepUntil([&] { return said.size() == 2; }, 1));
    EXPECT_EQ(said.back(), "/no");

    // The beginning "vote passed:" closes the panel, and the text then shows as an ordinary
    // notice, unlike the opening question, which the panel shows instead.
    Notice("vote passed: kick Ann (2 yes, 0 no of 2)");
    EXPECT_FALSE(Shown("vote"));
    ASSERT_TRUE(Shown("notice"));
    EXPECT_EQ(TextOf("noticeText"), "vote passed: kick Ann (2 yes, 0 no of 2)");
    // With the panel hidden its button cannot be clicked, so the handler is called directly. The
    // three steps give a line sent in spite of that time to arrive before the count is checked.
    hud->VoteYes();
    Step(3);
    EXPECT_EQ(said.size(), 2u) << "no answer once the vote is over";
}

// The panel outlives the announced 3 s to leave room for the result, and closes by itself no later
// than 5.1 s after the notice. A lost result therefore cannot leave it on the screen.
TEST_F(HudVoteTest, APanelWhoseResultNeverCameClosesAfterItsTimeAndAFailedVoteClosesItToo) {
    Notice("vote: next Deathmatch on TestArena (called by Bo); say /yes or /no within 3 s");
    ASSERT_TRUE(Shown("vote"));
    RunFor(3);
    EXPECT_TRUE(Shown("vote")) << "the result is due";
    RunFor(2.1f);
    EXPECT_FALSE(Shown("vote"));

    Notice("vote: kick Ann (called by Bo); say /yes or /no within 30 s");
    ASSERT_TRUE(Shown("vote"));
    EXPECT_EQ(TextOf("voteTimeLeft"), "30 s left - called by Bo") << "a new vote starts unanswered";
    Notice("vote failed: kick Ann (1 yes, 2 no of 3)");
    EXPECT_FALSE(Shown("vote"));
}

// {0} is the killer, {1} the victim and {2} the weapon. Inserted names are not scanned again: a
// killer called "{1}" stays as typed, while replacing one marker after another would turn it into
// the victim's name.
TEST(KillText, FormatTakesTheThreeNamesAndLeavesOtherBracesAndNamesAlone) {
    EXPECT_EQ(FormatKillText("{1} was killed by {0}'s {2}", "Ann", "Bob", "Rifle"),
              "Bob was killed by Ann's Rifle");
    EXPECT_EQ(FormatKillText("{0} > {1} ({2}) {3} {", "{1}", "B", "W"), "{1} > B (W) {3} {");
}

TEST_F(HudTest, ScoreRowsSkipEmptyEntriesMarkTheLocalRowAndClearTheRest) {
    StartMatch();
    const NetId me = player->GetNetId();
    hud->UpdateRankings(
        {{me + 100, "Ann", 1234, 5, 1, 2}, {me + 101, "Bob", 9, 1, 0, 0}, {me + 102, "Cid", 5, 0, 0, 1}});
    // The empty middle entry is skipped in two ways: row 1 keeps Bob from the first update, and it
    // uses up no rank, so the entry after it is #2 and not #3.
    hud->UpdateRankings({{me + 100, "Ann", 1500, 6, 1, 2}, {}, {me, "Me", 40, 2, 0, 3}});
    Step();
    EXPECT_EQ(TextOf("scoreRow0Rank"), "#1");
    EXPECT_EQ(TextOf("scoreRow0Score"), "1,500");
    EXPECT_EQ(TextOf("scoreRow1Name"), "Bob") << "an empty entry leaves its row as it was";
    EXPECT_EQ(TextOf("scoreRow2Rank"), "#2");
    EXPECT_EQ(TextOf("scoreRow2Name"), "Me");
    // The expected colours are read from the row itself, so restyling the HUD does not break the
    // test. Only the row with the player's own net id gets the local colour.
    const auto* entry = Part<UINetworkGameScoreEntry>("scoreRow2");
    EXPECT_EQ(Part<Text>("scoreRow2Name")->GetColor(), entry->localTextColor);
    EXPECT_EQ(Part<Text>("scoreRow0Name")->GetColor(), entry->normalTextColor);
    EXPECT_EQ(TextOf("scoreLocalRank"), "#2");
    EXPECT_EQ(TextOf("boardLocalDeaths"), "3");

    // Rows past the end of a shorter list are emptied, unlike a row whose entry is present but
    // empty. Bob, who survived the previous update, is cleared here.
    hud->UpdateRankings({{me, "Me", 40, 2, 0, 3}});
    EXPECT_EQ(TextOf("scoreRow0Name"), "Me");
    EXPECT_EQ(TextOf("scoreRow1Name"), "");
    EXPECT_EQ(TextOf("scoreRow2Name"), "");
}

TEST_F(HudTest, AttributeCardsDealDifferentAttributesAndACardBuysItsOwn) {
    std::vector<CharacterAttributes*> owned;
    StartMatch([&](GameplayManager& g) {
        for (int i = 0; i < 5; ++i) {
            auto* a = Item<CharacterAttributes>("Attribute" + std::to_string(i));
            a->title = "Title " + std::to_string(i);
            // The weights run from 1 to 5, so every attribute can be drawn, and five of them leave
            // a real choice for three cards.
            a->randomWeight = 1 + i;
            g.availableAttributes.push_back(a);
        }
    });
    EXPECT_FALSE(Shown("attributes"));
    player->statPoint = 1;
    RunFor(1.1f);
    ASSERT_TRUE(Shown("attributes")) << "stat points to spend";
    std::set<std::string> titles;
    // The titles go into a set, so a repeated attribute would make it smaller than three. The
    // blank check after it catches a card that was shown without being filled.
    for (int i = 0; i < 3; ++i) titles.insert(TextOf("attribute" + std::to_string(i) + "Title"));
    EXPECT_EQ(titles.size(), 3u) << "no attribute twice";
    EXPECT_EQ(titles.count(""), 0u);

    // The name is read before the click, because afterwards the card may no longer hold the
    // attribute it was showing.
    const std::string bought = Part<UIRandomAttribute>("attribute1")->Attribute()->Name();
    Click("attribute1");
    ASSERT_TRUE(StepUntil([&] { return player->statPoint.Get() == 0; }, 1)) << "the card bought nothing";
    EXPECT_FALSE(hud->CanRandomAttributes()) << "a pause after each purchase";
    Step();
    EXPECT_FALSE(Shown("attributes"));
    EXPECT_FALSE(bought.empty());
}

// Escape acts on the innermost thing that is open: the chat line, then the settings, then the
// pause panel. Each press here is checked to close or open one layer only.
TEST_F(HudTest, TabTogglesTheBoardAndEscapeOpensAndClosesThePausePanelButNotWhileTyping) {
    StartMatch();
    EXPECT_FALSE(Shown("scoreBoard"));
    PressKey(KeyCode::Tab);
    EXPECT_TRUE(Shown("scoreBoard"));
    Click("boardClose");
    EXPECT_FALSE(Shown("scoreBoard"));

    PressKey(KeyCode::Escape);
    EXPECT_TRUE(Shown("pause"));
    Click("pauseSettings");
    EXPECT_TRUE(Shown("settings"));
    PressKey(KeyCode::Escape);
    EXPECT_FALSE(Shown("settings")) << "escape backs out of the settings first";
    EXPECT_TRUE(Shown("pause"));
    Click("pauseResume");
    EXPECT_FALSE(Shown("pause"));

    PressKey(KeyCode::Return);
    ASSERT_TRUE(Shown("chatEntry"));
    PressKey(KeyCode::Escape);
    EXPECT_FALSE(Shown("pause")) << "escape while typing belongs to the chat line";
}

TEST_F(HudTest, TheSettingsSlidersAndTogglesSetTheVolumesStored) {
    // The stored volumes are read through static functions of AudioManager, so one is created
    // before the HUD's settings are opened.
    SceneObject::Create("audio")->AddComponent<AudioManager>();
    StartMatch();
    Part<UIPausePanel>("content")->Show();
    Step();
    Click("pauseSettings");
    Part<Slider>("musicSlider")->SetValue(0.25f);
    EXPECT_FLOAT_EQ(AudioManager::GetVolumeLevel("BGM"), 0.25f);
    Click("effectsToggle");
    EXPECT_FALSE(AudioManager::GetVolumeIsOn("SFX"));
    // Switching a channel off makes its level read 0 as well as clearing its flag. The master flag
    // is checked to show that the toggle touches only its own channel.
    EXPECT_FLOAT_EQ(AudioManager::GetVolumeLevel("SFX"), 0) << "off is silent";
    EXPECT_TRUE(AudioManager::GetVolumeIsOn("MASTER"));
}

TEST_F(HudTest, TheCrosshairFollowsThePointerAndAHitOfTheLocalPlayerShowsTheMarkerBriefly) {
    StartMatch();
    Input::SetMousePosition({300, 200});
    Step();
    const Vector2 centre = Part<RectTransform>("crosshair")->ScreenRect().Center();
    EXPECT_NEAR(centre.x, 300, 0.5f);
    EXPECT_NEAR(centre.y, 200, 0.5f);
    CharacterEntity* target = SpawnCharacter(*host);
    Step(2);
    target->isInvincible = false;
    target->SetHp(100);
    EXPECT_FALSE(Shown("hitMarker"));
    // Five damage out of 100 leaves the target alive, so the marker is shown for a hit and does
    // not need a kill.
    target->ReceiveDamage(player, 5);
    Step(2);
    EXPECT_TRUE(Shown("hitMarker"));
    RunFor(0.3f);
    EXPECT_FALSE(Shown("hitMarker"));
    // Damage without an attacker lowers the target's health just the same, but the marker must
    // stay hidden since the local player did not cause it.
    target->ReceiveDamage(nullptr, 5);
    Step(2);
    EXPECT_FALSE(Shown("hitMarker")) << "not another's hit";
}

TEST_F(HudTest, WhileTheChatLineIsOpenTheKeysDoNotMoveTheCharacter) {
    StartMatch();
    Input::SetKey(KeyCode::W, true);
    Step(2);
    // Shows first that the key does move the character. Otherwise the zero expected while typing
    // could come from input that never arrived.
    EXPECT_NE(player->inputMove, Vector2::Zero()) << "W walks";
    // W is let go before the chat opens and pressed again afterwards, so the second part tests a
    // fresh press while typing and not a key already held.
    Input::SetKey(KeyCode::W, false);
    PressKey(KeyCode::Return);
    ASSERT_TRUE(Shown("chatEntry"));
    Input::SetKey(KeyCode::W, true);
    Step(2);
    EXPECT_EQ(player->inputMove, Vector2::Zero()) << "typing, not walking";
    Input::SetKey(KeyCode::W, false);
}

TEST_F(HudTest, LeavingFadesToBlackThenStopsTheHost) {
    StartMatch();
    PressKey(KeyCode::Escape);
    Click("pauseLeave");
    // The host must still be running right after the click, since stopping it waits for the fade.
    // One second is enough for the fade and the shutdown, after which both server and client are
    // down.
    EXPECT_TRUE(host->IsServerActive()) << "not before the screen is black";
    RunFor(1);
    EXPECT_FALSE(host->IsServerActive());
    EXPECT_FALSE(host->IsClientActive());
}

}  // namespace
}  // namespace arena::testing
