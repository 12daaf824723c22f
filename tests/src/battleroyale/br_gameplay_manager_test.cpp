// BRGameplayManager: the phases and their timers, the zone's shrink, the spawner's flight and
// the spawnable area, the permission checks by phase, and the state block on the wire.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "engine/base/log.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"
#include "src/combat/power_up_entity.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

// Steps a battle-royale manager through game time and compares its phases, zone, flight and
// permissions with timelines worked out from the authored durations, then sets fields by hand to
// check flight geometry and wire bytes. A timed test calls MakeBR first, because the manager takes
// its settings before it is activated, then StartServer, then AddCharacter while players still
// gather, and only then steps frames. Time accumulates across those steps, so each later check
// depends on the seconds spent before it. The two wire tests start no server and run no frames, so
// the fields hold just what the test assigned.
class BRGameplayManagerTest : public BattleRoyaleTest {
protected:
    /// Game time at which each phase was first seen, stepping `seconds` in frames of 0.25 s.
    std::map<BRState, double> PhaseStarts(double seconds) {
        // The map keeps the first time per phase: emplace ignores a key already present, so a
        // second ShrinkDelaying does not overwrite the first. A phase that begins and ends within
        // one frame is not seen. Steps of 0.25 add up exactly in binary, which lets callers
        // compare the times with EXPECT_EQ.
        std::map<BRState, double> starts;
        double t = 0;
        starts.emplace(br->currentState, t);
        for (int i = 0; i < static_cast<int>(seconds / 0.25); ++i) {
            Seconds(0.25);
            t += 0.25;
            starts.emplace(br->currentState, t);
        }
        return starts;
    }
};

TEST_F(BRGameplayManagerTest, ThreeCirclesWaitShrinkAndEndAtTheLastWithTheRateOfTheOneThatShrankLast) {
    // With the 1 s waits from MakeBR, circle 0 stands at t = 2. Each delay and each shrink then
    // takes 10 s, so the phase changes at 12, 22, 32 and 42.
    MakeBR({Circle({0, 0, 0}, 100, 10, 10, 0.01f), Circle({10, 0, 0}, 50, 10, 10, 0.02f),
            Circle({10, 0, 20}, 20, 10, 10, 0.03f)});
    StartServer();
    AddCharacter();  // with nobody there the match would end, and the host stop, at once
    AddCharacter();
    EXPECT_EQ(br->currentState.Get(), BRState::WaitingForPlayers);
    EXPECT_FLOAT_EQ(br->currentDuration, 1);

    // This runs five frames and leaves the clock at 1.25, which is why 0.75 s more reaches t = 2.
    const auto starts = PhaseStarts(1.25);
    EXPECT_EQ(starts.at(BRState::WaitingForFirstCircle), 1.0);
    EXPECT_FLOAT_EQ(br->currentRadius, 0) << "no zone before the first circle";
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0);

    Seconds(0.75);  // t = 2: circle 0 stands
    EXPECT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    EXPECT_FLOAT_EQ(br->currentRadius, 100);
    EXPECT_FLOAT_EQ(br->nextRadius, 100) << "the next circle shows only once the shrink starts";
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0.01f);
    EXPECT_FLOAT_EQ(br->currentDuration, 10);

    Seconds(10);  // t = 12: shrinking from 100 to 50, centre to (10, 0, 0)
    EXPECT_EQ(br->currentState.Get(), BRState::Shrinking);
    EXPECT_FLOAT_EQ(br->nextRadius, 50);
    Seconds(5);  // halfway
    // The shrink is linear in time: 5 s of 10 gives 100 - 50 * 0.5 = 75, and the centre has gone 5
    // of its 10 units. The damage rate stays that of the circle being left until the shrink ends.
    EXPECT_NEAR(br->currentRadius, 75, 0.01);
    EXPECT_NEAR(br->currentCenterPosition->x, 5, 0.01);
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0.01f);

    Seconds(5);  // t = 22: circle 1 stands at its own rate
    EXPECT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    EXPECT_EQ(br->currentCircle.Get(), 1);
    // One 0.25 s frame shrinks the radius by 50 / 10 * 0.25 = 1.25, so a radius one frame short
    // reads 51.25 and still fits the tolerance of 1.5.
    EXPECT_NEAR(br->currentRadius, 50, 1.5) << "the last shrink frame is not snapped";
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0.02f);

    Seconds(10);  // t = 32: shrinking to 20, snapped to circle 1 first
    EXPECT_EQ(br->currentState.Get(), BRState::Shrinking);
    EXPECT_FLOAT_EQ(br->currentRadius, 50);
    EXPECT_FLOAT_EQ(br->nextRadius, 20);

    Seconds(10);  // t = 42
    EXPECT_EQ(br->currentState.Get(), BRState::LastCircle);
    EXPECT_EQ(br->currentCircle.Get(), 2);
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0.02f) << "the last circle's own rate never applies";
    // More time changes nothing: the last circle is a final phase and both timers rest at zero.
    Seconds(5);
    EXPECT_EQ(br->currentState.Get(), BRState::LastCircle);
    EXPECT_FLOAT_EQ(br->currentCountdown, 0);
    EXPECT_FLOAT_EQ(br->currentDuration, 0);
}

TEST_F(BRGameplayManagerTest, NoCirclesGoFromTheFirstWaitStraightToTheLastCircle) {
    MakeBR({});
    StartServer();
    AddCharacter();  // two, or the match ends at once and the zone with it
    AddCharacter();
    const auto starts = PhaseStarts(4);
    // count() on a map is 0 or 1, so a sum of 0 means neither phase was ever seen.
    EXPECT_EQ(starts.count(BRState::ShrinkDelaying) + starts.count(BRState::Shrinking), 0u);
    EXPECT_EQ(starts.at(BRState::LastCircle), 2.0);
    EXPECT_FLOAT_EQ(br->currentRadius, 0);
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0);
}

TEST_F(BRGameplayManagerTest, OneCircleWaitsItsDelayAndStaysWithoutShrinking) {
    MakeBR({Circle({0, 0, 0}, 30, 4, 10, 0.05f)});
    StartServer();
    AddCharacter();  // two, or the match ends at once and the zone with it
    AddCharacter();
    const auto starts = PhaseStarts(8);
    EXPECT_EQ(starts.count(BRState::Shrinking), 0u);
    EXPECT_EQ(starts.at(BRState::ShrinkDelaying), 2.0);
    // Circle 0 stands at 2 and its delay of 4 s ends at 6. Its shrink duration of 10 s plays no
    // part, as there is no next circle to shrink to.
    EXPECT_EQ(starts.at(BRState::LastCircle), 6.0);
    EXPECT_FLOAT_EQ(br->currentRadius, 30);
    EXPECT_FLOAT_EQ(br->CurrentCircleHpRateDps(), 0.05f) << "its wait's rate stays";
    EXPECT_EQ(br->currentCircle.Get(), 0);
}

TEST_F(BRGameplayManagerTest, TimingScaleShortensTheZoneAndTheFlightButNotTheGathering) {
    // The scale is static and so outlives this manager. It is in place before the manager is
    // built, and set back to 1 after the run so that it does not carry over into other tests.
    BRGameplayManager::SetTimingScale(0.5f);
    MakeBR({Circle({0, 0, 0}, 100, 4, 8, 0.01f), Circle({0, 0, 0}, 50, 0, 0, 0.02f)},
           [](BRGameplayManager& m) { m.waitForFirstCircleDuration = 2; });
    StartServer();
    AddCharacter();
    AddCharacter();
    const auto starts = PhaseStarts(10);
    BRGameplayManager::SetTimingScale(1.0f);
    // Only the gathering keeps its 1 s. The first wait becomes 2 * 0.5 = 1, the delay 4 * 0.5 = 2
    // and the shrink 8 * 0.5 = 4, which puts the changes at 2, 4 and 8.
    EXPECT_EQ(starts.at(BRState::WaitingForFirstCircle), 1.0) << "the gathering as authored";
    EXPECT_EQ(starts.at(BRState::ShrinkDelaying), 2.0);
    EXPECT_EQ(starts.at(BRState::Shrinking), 4.0);
    EXPECT_EQ(starts.at(BRState::LastCircle), 8.0);
    EXPECT_FLOAT_EQ(br->spawnerMoveDuration, kFlight * 0.5f);
    EXPECT_FLOAT_EQ(br->patterns[0].circles[0].shrinkDelay, 4) << "the authored pattern stays";
    EXPECT_FLOAT_EQ(br->waitForFirstCircleDuration, 2);

    // Outside (0, 1] is refused: the timings stay as authored.
    for (float bad : {0.0f, -1.0f, 2.0f}) {
        // The scale is 1 when the loop starts, so reading 1 after each call shows that the value
        // was dropped, not clamped: clamping -1 or 0 would have given something else.
        BRGameplayManager::SetTimingScale(bad);
        EXPECT_FLOAT_EQ(BRGameplayManager::TimingScale(), 1.0f) << bad;
    }
}

TEST_F(BRGameplayManagerTest, NoWaitEndsTheGatheringOnTheFirstFrameAndPlacesTheItemsThen) {
    SceneObject* health = World::Get().CreateTemplate("Health");
    health->AddComponent<NetIdentity>();
    health->AddComponent<PowerUpEntity>();
    MakeBR({}, [&](BRGameplayManager& m) {
        // A wait of zero still lasts until the first frame, so the checks before Seconds(0.25) see
        // a manager that is still gathering.
        m.waitForPlayersDuration = 0;
        PowerUpSpawnData entry;
        entry.powerUpTemplate = TemplateRef<SceneObject>(health, "Health");
        entry.amount = 2;
        m.powerUps = {entry};
    });
    StartServer();
    CharacterEntity* early = AddCharacter();
    EXPECT_TRUE(br->SpawningCharacters().empty());
    // The Health template already exists here, so the empty result also shows that the search does
    // not count templates. The two found later are the placed copies.
    EXPECT_TRUE(World::Get().FindAllOfType<PowerUpEntity>().empty()) << "nothing is placed at the start";
    Seconds(0.25);
    EXPECT_EQ(World::Get().FindAllOfType<PowerUpEntity>().size(), 2u);
    EXPECT_EQ(br->currentState.Get(), BRState::WaitingForFirstCircle);
    ASSERT_EQ(br->SpawningCharacters().size(), 1u);
    // The list holds the battle-royale part of a character, not the character itself, hence the
    // comparison with the address of Extra.
    EXPECT_EQ(br->SpawningCharacters()[0].Get(), &Extra(*early));
    EXPECT_FLOAT_EQ(br->spawnerMoveDuration, kFlight);
    // The line's end points are local to its object at (0, 50, 0), so the flight's ends are (-100,
    // 50, 0) and (100, 50, 0) in world space.
    EXPECT_EQ(br->spawnerMoveFrom.Get(), Vector3(-100, 50, 0));
    EXPECT_EQ(br->spawnerMoveTo.Get(), Vector3(100, 50, 0));
    EXPECT_EQ(br->countAllCharacters.Get(), 8) << "the room, not who is in it";
    EXPECT_EQ(br->countAliveCharacters.Get(), 1);
}

TEST_F(BRGameplayManagerTest, SpawnerFliesTheLineLevelAndIsOverTheAreaWithinHalfItsSmallerSide) {
    MakeBR({});
    // Half the smaller side, 100 / 2 = 50, sets the reach. The 200 along the flight does not widen
    // it, so x = -51 is still outside.
    area->size = {200, 10, 100};
    StartServer();
    Seconds(1);  // the flight starts
    // The countdown runs from the full duration down to zero, so the full duration puts the
    // spawner at the start. Setting it by hand moves the spawner without stepping frames.
    br->spawnerMoveCountdown = kFlight;
    EXPECT_EQ(br->GetSpawnerPosition(), Vector3(-100, 50, 0));
    const Vector3 forward = br->GetSpawnerRotation() * Vector3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1, 1e-5);
    EXPECT_NEAR(forward.y, 0, 1e-5);

    struct Case {
        float t;  ///< seconds into the flight
        bool inside;
    };
    // 10 units a second from x = -100: x = -51, -49, 0, 49, 51; then past the end.
    for (const Case c : {Case{4.9f, false}, Case{5.1f, true}, Case{10, true}, Case{14.9f, true},
                         Case{15.1f, false}, Case{25, false}}) {
        br->spawnerMoveCountdown = kFlight - c.t;
        EXPECT_EQ(br->IsSpawnerInsideSpawnableArea(), c.inside) << c.t;
    }
    br->spawnerMoveCountdown = -5;
    EXPECT_EQ(br->GetSpawnerPosition(), Vector3(100, 50, 0)) << "it stays at the end";

    // The distance is three-dimensional: 40 across and 40 above is 56.6 away.
    br->spawnerMoveFrom = Vector3(40, 90, 0);
    br->spawnerMoveTo = Vector3(40, 90, 0);
    EXPECT_FALSE(br->IsSpawnerInsideSpawnableArea());
}

TEST_F(BRGameplayManagerTest, PermissionsFollowThePhaseTheDropAndTheLanding) {
    MakeBR({Circle({0, 0, 0}, 30, 100, 10, 0)});
    StartServer();
    CharacterEntity* aboard = AddCharacter();
    CharacterEntity* dropped = AddCharacter();
    CharacterEntity* landed = AddCharacter();
    EXPECT_FALSE(br->CanRespawn(*aboard));
    for (CharacterEntity* c : {aboard, dropped, landed}) {
        EXPECT_TRUE(br->CanAttack(*c)) << "everyone fights while players gather";
        EXPECT_FALSE(br->CanReceiveDamage(*c)) << "but nobody is hurt";
    }
    // The flight began at t = 1, so this is 6 s into it, at x = -100 + 6 * 10 = -40. It is also
    // well before the forced drop at the area's far edge, so the first character is still aboard.
    Seconds(7);  // over the area
    Extra(*dropped).ServerCharacterSpawn();
    // Land drops the character too, then marks it as landed and ends its invincibility. Those two
    // flags are all that sets it apart from the one that was only dropped.
    Land(*landed);
    struct Case {
        CharacterEntity* c;
        bool can;
    };
    for (const Case k : {Case{aboard, false}, Case{dropped, false}, Case{landed, true}}) {
        EXPECT_EQ(br->CanAttack(*k.c), k.can) << k.c->playerName.Get();
        EXPECT_EQ(br->CanReceiveDamage(*k.c), k.can) << k.c->playerName.Get();
        EXPECT_FALSE(br->CanRespawn(*k.c));
    }
}

TEST_F(BRGameplayManagerTest, ZoneObjectAppearsAfterTheGatheringScaledToTheZone) {
    SceneObject* zone = SceneObject::Create("zone");
    MakeBR({Circle({3, 0, 4}, 30, 100, 10, 0)}, [&](BRGameplayManager& m) { m.circleObject.Reset(zone); });
    StartServer();
    AddCharacter();  // two, or the match ends at once and the zone with it
    AddCharacter();
    Seconds(0.25);
    EXPECT_FALSE(zone->ActiveSelf());
    Seconds(2);
    EXPECT_TRUE(zone->ActiveSelf());
    // The scale is the diameter, 2 * 30, on every axis.
    EXPECT_EQ(zone->GetTransform().LocalScale(), Vector3(60, 60, 60));
    EXPECT_EQ(zone->GetTransform().Position(), Vector3(3, 0, 4));
}

// Copies the float's bytes as they lie in memory, so the expected block follows the byte order of
// the host.
std::vector<uint8_t> Float(float v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return {b[0], b[1], b[2], b[3]};
}

TEST_F(BRGameplayManagerTest, StateBlockCarriesTheFourteenFieldsInOrderAndThenTheDirtyOnes) {
    MakeBR({});
    br->currentCircle = 2;
    br->currentRadius = 1.5f;
    br->currentCenterPosition = Vector3(1, 2, 3);
    br->nextRadius = 0.5f;
    br->nextCenterPosition = Vector3(4, 5, 6);
    br->currentState = BRState::Shrinking;
    br->currentDuration = 10;
    br->currentCountdown = 7;
    br->spawnerMoveFrom = Vector3(-1, 0, 0);
    br->spawnerMoveTo = Vector3(1, 0, 0);
    br->spawnerMoveDuration = 20;
    br->spawnerMoveCountdown = 3;
    br->countAliveCharacters = 5;
    br->countAllCharacters = 300;

    // The full block has no mask in front: its first byte is already the current circle, 2, packed
    // into one byte.
    std::vector<uint8_t> expected = {2};
    auto add = [&](std::initializer_list<float> floats) {
        for (float f : floats)
            for (uint8_t b : Float(f)) expected.push_back(b);
    };
    add({1.5f, 1, 2, 3, 0.5f, 4, 5, 6});
    for (uint8_t b : {3, 0, 0, 0}) expected.push_back(b);  // the phase as a 4-byte integer
    add({10, 7, -1, 0, 0, 1, 0, 0, 20, 3});
    // A packed value up to 240 is a single byte. 300 takes two: 241 + (300 - 240) / 256 = 241,
    // then the remainder 60.
    for (uint8_t b : {5, 241, 60}) expected.push_back(b);  // 5, then 300 packed
    NetWriter initial;
    EXPECT_TRUE(br->WriteState(initial, true));
    EXPECT_EQ(std::vector<uint8_t>(initial.Bytes().begin(), initial.Bytes().end()), expected);

    // The assignments above marked their fields as dirty. Clearing them leaves just the two
    // changes below for the delta.
    br->ClearDirtyBits();
    br->currentState = BRState::LastCircle;
    br->countAllCharacters = 16;
    NetWriter delta;
    // The phase is the sixth field, bit 5 or 32, and the room count the fourteenth, bit 13 or
    // 8192. Packed, 8224 is 249 followed by 8224 - 2288 = 5936 in two bytes, 23 * 256 + 48.
    EXPECT_TRUE(br->WriteState(delta, false));
    // Mask 32 | 8192 = 8224 packed in three bytes, then the phase and the room.
    EXPECT_EQ(std::vector<uint8_t>(delta.Bytes().begin(), delta.Bytes().end()),
              (std::vector<uint8_t>{249, 23, 48, 4, 0, 0, 0, 16}));

    br->ClearDirtyBits();
    NetWriter none;
    // With nothing dirty the call returns false but still writes the empty mask, so a reader
    // always finds one.
    EXPECT_FALSE(br->WriteState(none, false));
    EXPECT_EQ(std::vector<uint8_t>(none.Bytes().begin(), none.Bytes().end()), std::vector<uint8_t>{0});
}

TEST_F(BRGameplayManagerTest, ClientReadsTheBlockRunsTheCountdownHooksAndRefusesAnUnknownPhase) {
    MakeBR({});
    br->currentState = BRState::ShrinkDelaying;
    br->currentCountdown = 4;
    br->spawnerMoveCountdown = 9;
    NetWriter delta;
    br->WriteState(delta, false);

    // This points br at a new manager, while the server made by the first call is reused. The
    // delta keeps the bytes written by the old one.
    MakeBR({});  // a client's copy
    NetReader reader(delta.Bytes());
    br->ReadState(reader, false);
    ASSERT_TRUE(reader.Ok()) << reader.Error();
    EXPECT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    EXPECT_FLOAT_EQ(br->currentCountdown, 4);
    // currentCountdown is the replicated field and CurrentCountdown() the local clock. No frame
    // runs in between, so both still read 4.
    EXPECT_FLOAT_EQ(br->CurrentCountdown(), 4) << "the hook restarts the local countdown";
    EXPECT_FLOAT_EQ(br->SpawnerMoveCountdown(), 9);

    // Mask 32 announces only the phase, and the four bytes after it hold 9, which is no known
    // phase. The reader must fail and the old phase must stay.
    const std::vector<uint8_t> badPhase = {32, 9, 0, 0, 0};
    NetReader bad(badPhase);
    br->ReadState(bad, false);
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
}

}  // namespace
}  // namespace arena::testing
