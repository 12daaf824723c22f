// BRCharacterEntityExtra: aboard the spawner, the drop (asked, a bot's delay, forced), late
// joiners, the zone damage and its rounding, and the ranks of the dead.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/base/time.h"
#include "engine/net/net_transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

class BRCharacterEntityExtraTest : public BattleRoyaleTest {
protected:
    // Call before anyone can die, since ranks decided earlier would be missed. The subscription
    // goes into a member so that the listener lives on after this method returns.
    void CollectRanks() {
        rankSubscription = BRCharacterEntityExtra::onServerRankDecided().Add(
            [this](BRCharacterEntityExtra& extra, int32_t rank) {
                ranks.emplace_back(extra.TempCharacterEntity()->playerName.Get(), rank);
            });
    }
    // Player name and rank, in the order in which the ranks were decided.
    std::vector<std::pair<std::string, int32_t>> ranks;
    Subscription rankSubscription;
};

TEST_F(BRCharacterEntityExtraTest, AboardTheSpawnerUntilTheDropThenFreeAndShown) {
    MakeBR({});
    StartServer();
    CharacterEntity* c = AddCharacter();
    Seconds(0.25);
    EXPECT_TRUE(c->Enabled()) << "free while players gather";
    EXPECT_FALSE(c->IsHidding());
    // No flight yet: the spawner reads as the origin, 50 from the area, which counts as over it.
    Extra(*c).CmdCharacterSpawn();
    EXPECT_FALSE(Extra(*c).isSpawned) << "no drop before the ride";

    // The spawner comes over the area after 5 s of flight, at t = 6. This check falls before that,
    // and the next wait leads to 6.25, just after it.
    Seconds(3);  // t = 3.25: 2.25 s into the flight
    EXPECT_FALSE(c->Enabled());
    EXPECT_TRUE(c->IsHidding());
    EXPECT_NEAR(c->TempTransform().Position().x, br->GetSpawnerPosition().x, 2.5) << "carried";
    c->GetComponent<BRCharacterEntityExtra>()->CmdCharacterSpawn();
    EXPECT_FALSE(Extra(*c).isSpawned) << "the spawner is not over the area yet";

    Seconds(3);  // over the area
    Extra(*c).CmdCharacterSpawn();
    // A second request that was carried out would draw a new scattered position; the flag set by
    // the first makes it do nothing.
    Extra(*c).CmdCharacterSpawn();  // twice in a frame: one drop
    ASSERT_TRUE(Extra(*c).isSpawned);
    // Both positions are read before another frame runs, because the spawner flies on. The drop
    // point may differ from it by up to kDropScatter on x and on z, but not in height.
    const Vector3 dropAt = c->TempTransform().Position();
    const Vector3 spawner = br->GetSpawnerPosition();
    EXPECT_LE(std::abs(dropAt.x - spawner.x), BRCharacterEntityExtra::kDropScatter);
    EXPECT_LE(std::abs(dropAt.z - spawner.z), BRCharacterEntityExtra::kDropScatter);
    EXPECT_EQ(dropAt.y, spawner.y);
    Seconds(0.25);
    EXPECT_TRUE(c->Enabled());
    EXPECT_FALSE(c->IsHidding());
    // Compared exactly: a character still tied to the spawner would have moved along with it in
    // the last quarter second.
    EXPECT_EQ(c->TempTransform().Position(), dropAt) << "no longer carried";
}

TEST_F(BRCharacterEntityExtraTest, WhoeverIsAboardDropsWhenTheSpawnerLeavesTheAreaAndOnlyOnce) {
    MakeBR({});
    StartServer();
    CharacterEntity* chooser = AddCharacter();
    CharacterEntity* sleeper = AddCharacter();
    Seconds(8);  // over the area
    Extra(*chooser).CmdCharacterSpawn();
    ASSERT_TRUE(Extra(*chooser).isSpawned);
    // A position far from any drop at the edge serves as a marker. If the forced drop moved those
    // already dropped, the last check would no longer find it.
    chooser->TempTransform().SetPosition({7, 0, 7});  // landed somewhere

    // The spawner leaves the area 15 s into the flight, at t = 16. From t = 8 that is 8 s away, so
    // 10 s suffice.
    ASSERT_TRUE(SecondsUntil([&] { return Extra(*sleeper).isSpawned.Get(); }, 10));
    EXPECT_FALSE(br->IsSpawnerInsideSpawnableArea());
    EXPECT_NEAR(sleeper->TempTransform().Position().x, 50, 2.5 + 2.5) << "dropped at the area's edge";
    EXPECT_EQ(chooser->TempTransform().Position(), Vector3(7, 0, 7)) << "not dropped twice";
}

TEST_F(BRCharacterEntityExtraTest, BotsDropWithinTheFirstQuarterOfTheFlightOverTheArea) {
    rule->fillBots = 3;
    MakeBR({});
    StartServer();
    AddCharacter();
    Seconds(1.25);
    std::vector<CharacterEntity*> bots;
    for (const auto& entry : server->Characters())
        if (auto* bot = dynamic_cast<BotEntity*>(entry.Get())) bots.push_back(bot);
    // Stops the test if bots are missing; otherwise the loops below would pass without checking
    // anything.
    ASSERT_EQ(bots.size(), 3u);
    for (CharacterEntity* bot : bots) {
        // The delay counts from the moment the spawner is over the area, so this limit bounds the
        // time of the last bot's drop checked below.
        EXPECT_LE(Extra(*bot).botRandomSpawn, kFlight / 4);
        EXPECT_GT(bot->Hp(), 0) << "spawned while the phase still said the players gather";
    }
    // Into the area at 5 s of flight, plus at most a quarter of it.
    Seconds(5 + kFlight / 4 + 0.5);
    for (CharacterEntity* bot : bots) EXPECT_TRUE(Extra(*bot).isSpawned) << bot->playerName.Get();
}

// A player on its own device: the server carries it aboard, so its device sends no poses the
// server would refuse and put back, and it falls from the drop point to land on both sides.
TEST_F(BRCharacterEntityExtraTest, ARemotePlayerRidesTheWholeFlightWithoutARefusedPoseAndLandsWhereTheServerDroppedIt) {
    // The parts go onto the template before anything is cloned from it, so the server's copy and
    // the device's copy both have a body that falls. Owner authority lets the device decide its
    // pose and send it, which is what gives the server poses to accept or refuse.
    characterTemplate->AddComponent<Rigidbody>();
    characterTemplate->AddComponent<CapsuleCollider>();
    characterTemplate->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
    SceneObject* ground = SceneObject::Create("ground");
    // A box one unit high centred at -0.5 has its top at y = 0. At 400 wide it reaches 200 to each
    // side of the origin.
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
    // The longer gathering leaves the device time to connect, since a character that appears after
    // this phase is removed.
    MakeBR({}, [](BRGameplayManager& m) { m.waitForPlayersDuration = 5; });
    StartServer();
    GameNetworkManager* device = MakeManager("device");
    device->networkPort = server->Port();
    ASSERT_TRUE(device->StartClient());
    // Both sides have to be ready: the device must have its own character, and the server must
    // have registered its copy, before either is looked up.
    ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*device) != nullptr && server->Characters().size() == 1; }));
    CharacterEntity* mine = LocalCharacter(*device);
    auto* onServer = dynamic_cast<CharacterEntity*>(server->Characters()[0].Get());
    ASSERT_NE(onServer, nullptr);
    // Server and device share this process, so one player exists as two objects. Were they the
    // same, the comparisons below would prove nothing.
    ASSERT_NE(mine, onServer);
    ASSERT_EQ(br->currentState.Get(), BRState::WaitingForPlayers) << "joined while players gather";
    // The server's record for the device's connection. It is read through this pointer again
    // later, so the counter covers the ride first and then the fall.
    const auto* link = server->Connections().at(0)->State<NetServerConnectionState>();

    // Nobody presses the drop: the spawner leaves the area 15 s into the flight and drops it.
    ASSERT_TRUE(StepUntil([&] { return Extra(*onServer).isSpawned.Get(); }, 30));
    EXPECT_EQ(link->refusedPoses, 0) << "poses along the flight";
    const Vector3 dropAt = onServer->GetTransform().Position();
    ASSERT_TRUE(StepUntil([&] { return Extra(*onServer).isGroundOnce && Extra(*mine).isGroundOnce; }, 30))
        << "landed on the server and on its device";
    EXPECT_EQ(link->refusedPoses, 0) << "poses of the fall";
    // The fall should be straight down: only height may change between the drop point and the
    // landing, apart from a small drift.
    const Vector3 landed = mine->GetTransform().Position();
    EXPECT_NEAR(landed.x, dropAt.x, 0.5f);
    EXPECT_NEAR(landed.z, dropAt.z, 0.5f);
    // Poses reach the server with a delay, so the agreement is waited for instead of demanded in
    // the same frame.
    EXPECT_TRUE(StepUntil([&] { return Vector3::Distance(onServer->GetTransform().Position(), landed) < 0.5f; }))
        << "the server follows the owner down";
}

TEST_F(BRCharacterEntityExtraTest, LateJoinerIsRemovedAtOnce) {
    MakeBR({});
    StartServer();
    // The one second of gathering is over. Cloning the template is enough to trigger the removal;
    // the character is neither registered nor stepped first.
    Seconds(1.25);
    SceneObject* late = World::Get().Clone(*characterTemplate);
    EXPECT_TRUE(late->IsDestroying());
}

struct ZoneCase {
    // The product has to stay in float. There 0.1f * 100 rounds to exactly 10, while in double it
    // is slightly above 10 and its ceiling would be 11.
    float rate;
    int32_t totalHp, loss;
    friend std::ostream& operator<<(std::ostream& o, const ZoneCase& k) {
        return o << k.rate << " of " << k.totalHp;
    }
};

class ZoneDamageTest : public BattleRoyaleTest, public ::testing::WithParamInterface<ZoneCase> {};

// The loss is ceil(rate * total) worked out in float: 6.5 -> 7, 2.6 -> 3, 10 and 25 stay.
INSTANTIATE_TEST_SUITE_P(Rates, ZoneDamageTest,
                         ::testing::Values(ZoneCase{0.05f, 130, 7}, ZoneCase{0.1f, 100, 10},
                                           ZoneCase{0.02f, 130, 3}, ZoneCase{0.25f, 100, 25}));

TEST_P(ZoneDamageTest, TakesACeiledShareOfTotalHitPointsEachSecondOutsideOnly) {
    const ZoneCase k = GetParam();
    // Wide enough to hold the whole flight, so nobody is hurt aboard.
    MakeBR({Circle({0, 0, 0}, 150, 1000, 10, k.rate)}, [&](BRGameplayManager& m) { m.baseMaxHp = k.totalHp; });
    StartServer();
    CharacterEntity* outside = AddCharacter();
    CharacterEntity* above = AddCharacter();
    Seconds(2.25);  // circle 0 stands
    ASSERT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    // The flight is only 1.25 s old and not over the area, so a player's request would be refused;
    // the server-side call drops them regardless.
    for (CharacterEntity* c : {outside, above}) Extra(*c).ServerCharacterSpawn();
    outside->TempTransform().SetPosition({200, 0, 0});
    // The root of 100² + 100² is about 141, inside the circle of 150. With the height of 400
    // included the distance would be about 424, and this character would lose hit points too.
    above->TempTransform().SetPosition({100, 400, 100});  // 141 across, far overhead
    ASSERT_EQ(outside->Hp(), k.totalHp);
    Seconds(3);
    // Each check rounds up on its own. For 0.05 of 130 that is 3 * 7 = 21, whereas rounding the
    // sum of 19.5 once would give 20.
    EXPECT_EQ(k.totalHp - outside->Hp(), 3 * k.loss) << "three checks, one a second of real time";
    EXPECT_EQ(above->Hp(), k.totalHp) << "inside by horizontal distance";
}

TEST_F(BRCharacterEntityExtraTest, NoZoneDamageBeforeTheFirstCircleAlthoughEveryoneIsOutside) {
    // The first circle would stand at 6 s, one of gathering plus five of waiting, and the check
    // comes at 4 s. At a rate of 0.5 even a single early check would cost half the hit points.
    MakeBR({Circle({0, 0, 0}, 10, 1000, 10, 0.5f)}, [](BRGameplayManager& m) { m.waitForFirstCircleDuration = 5; });
    StartServer();
    CharacterEntity* c = AddCharacter();
    Seconds(4);
    EXPECT_EQ(c->Hp(), c->TotalHp());
}

TEST_F(BRCharacterEntityExtraTest, TheDeadAreRankedBehindEveryoneStillAliveTheZoneDeadToo) {
    // Listens before the server starts, so the list holds the ranks of the whole match.
    CollectRanks();
    MakeBR({Circle({0, 0, 0}, 150, 1000, 10, 1.0f)});
    StartServer();
    std::vector<CharacterEntity*> all;
    for (int i = 0; i < 4; ++i) all.push_back(AddCharacter());
    Seconds(6);
    for (CharacterEntity* c : all) {
        Land(*c);
        // The centre of the circle, where the zone does no harm. Each later death then has just
        // the cause the test gives it.
        c->TempTransform().SetPosition({0, 0, 0});
    }
    // Two in one frame: the first counts the second as alive still.
    all[0]->ReceiveDamage(nullptr, 10000);
    all[1]->ReceiveDamage(nullptr, 10000);
    // No frame is stepped after the two blows, so each rank is decided within ReceiveDamage
    // itself. A rank is the number of others still alive plus one: 3 + 1 = 4 for the first, then 2
    // + 1 = 3.
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_EQ(ranks[0], std::make_pair(std::string("player1"), 4));
    EXPECT_EQ(ranks[1], std::make_pair(std::string("player2"), 3));

    all[2]->TempTransform().SetPosition({200, 0, 0});  // the whole of its hit points a second
    ASSERT_TRUE(SecondsUntil([&] { return all[2]->IsDead(); }, 2));
    // The survivor's rank does not come from a death of its own, so some frames must run for the
    // rule to find a single one left.
    Seconds(0.25);
    ASSERT_GE(ranks.size(), 4u);
    EXPECT_EQ(ranks[2], std::make_pair(std::string("player3"), 2));
    EXPECT_EQ(ranks[3], std::make_pair(std::string("player4"), 1)) << "the survivor wins";
    EXPECT_TRUE(rule->IsMatchEnded());
}

// A player who leaves alive is ranked as a death is, so the places of the rest run on without a
// gap; one who leaves while players gather is not in the ranking at all.
TEST_F(BRCharacterEntityExtraTest, APlayerWhoLeavesAliveIsRankedWhenLeavingSoNoPlaceGoesMissing) {
    CollectRanks();
    MakeBR({Circle({0, 0, 0}, 150, 1000, 10, 1.0f)},
           [](BRGameplayManager& m) { m.waitForPlayersDuration = 3; });
    StartServer();
    GameNetworkManager* stays = MakeManager("stays");
    GameNetworkManager* leaves = MakeManager("leaves");
    GameNetworkManager* gathering = MakeManager("gathering");
    for (GameNetworkManager* device : {stays, leaves, gathering}) {
        device->networkPort = server->Port();
        ASSERT_TRUE(device->StartClient());
        ASSERT_TRUE(StepUntil([&] { return LocalCharacter(*device) != nullptr; }));
    }
    CharacterEntity* other = AddCharacter();
    ASSERT_EQ(server->Characters().size(), 4u);
    gathering->StopClient();
    ASSERT_TRUE(StepUntil([&] { return server->Characters().size() == 3; }));
    EXPECT_TRUE(ranks.empty()) << "left before the match began";

    Seconds(6);  // the gathering is over: three in the match
    ASSERT_NE(br->currentState.Get(), BRState::WaitingForPlayers);
    const NetId leaver = LocalCharacter(*leaves)->GetNetId();
    leaves->StopClient();
    ASSERT_TRUE(StepUntil([&] { return server->Characters().size() == 2; }));
    ASSERT_EQ(ranks.size(), 1u);
    EXPECT_EQ(ranks[0].second, 3) << "behind the two still alive";
    EXPECT_EQ(CharacterOf(*server, leaver), nullptr) << "and gone";

    Land(*other);
    other->TempTransform().SetPosition({0, 0, 0});
    other->ReceiveDamage(nullptr, 10000);
    ASSERT_GE(ranks.size(), 2u);
    EXPECT_EQ(ranks[1], std::make_pair(std::string("player1"), 2)) << "the next place, none skipped";
}

TEST_F(BRCharacterEntityExtraTest, DeadBotsAreRemovedFiveSecondsAfterDeath) {
    rule->fillBots = 1;
    MakeBR({Circle({0, 0, 0}, 150, 1000, 10, 0)});
    StartServer();
    AddCharacter();
    Seconds(1.25);
    // A Ref and not a plain pointer: it turns empty once the bot is destroyed, which lets the last
    // line ask for it without touching a dead object.
    Ref<CharacterEntity> bot;
    for (const auto& entry : server->Characters())
        if (auto* b = dynamic_cast<BotEntity*>(entry.Get())) bot.Reset(b);
    ASSERT_TRUE(bot);
    // The drop must come first, and the bot's random delay makes its moment unknown, so it is
    // waited for.
    ASSERT_TRUE(SecondsUntil([&] { return Extra(*bot.Get()).isSpawned.Get(); }, 12));
    Land(*bot.Get());
    bot->ReceiveDamage(nullptr, 10000);
    ASSERT_TRUE(bot->IsDead());
    // The checks at 4.75 and 5.25 s after death enclose the five-second limit. The first also
    // makes sure that the removal has not already begun.
    Seconds(4.75);
    ASSERT_TRUE(bot);
    EXPECT_FALSE(bot->Object().IsDestroying());
    Seconds(0.5);
    EXPECT_FALSE(bot) << "removed";
}

}  // namespace
}  // namespace arena::testing
