#pragma once
// BRGameplayManager: the gameplay manager of a battle-royale scene. On top of the scene's tuning
// it runs the match's phases on the server: players gather, then everyone rides the spawner along
// the pattern's line and drops into the spawnable area, then the safe zone stands still and
// shrinks stage by stage down to its last circle. Phase, timers, zone and spawner path are synced
// so that clients draw the zone and place characters still aboard the spawner.
//
// State block (no base part): initial, the fourteen fields below in order; later, the dirty mask
// (packed u32) and the fields whose bits are set, in the same order:
//   currentCircle 1 (packed u32), currentRadius 2 (float), currentCenterPosition 4 (3 floats),
//   nextRadius 8, nextCenterPosition 16, currentState 32 (4-byte int), currentDuration 64,
//   currentCountdown 128, spawnerMoveFrom 256, spawnerMoveTo 512, spawnerMoveDuration 1024,
//   spawnerMoveCountdown 2048, countAliveCharacters 4096 (packed u32), countAllCharacters 8192.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/net/synced_field.h"
#include "src/battleroyale/br_pattern.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/simple_cube_data.h"

namespace arena {

class BRCharacterEntityExtra;

enum class BRState : uint8_t {
    WaitingForPlayers = 0,
    WaitingForFirstCircle = 1,
    ShrinkDelaying = 2,
    Shrinking = 3,
    LastCircle = 4,
};

/// The phase travels as a 4-byte integer; a value outside the phases is a fault.
struct BRStateCodec {
    static void Write(NetWriter& w, BRState v) { w.WriteInt32(static_cast<int32_t>(v)); }
    static void Read(NetReader& r, BRState& out);
};

class BRGameplayManager : public GameplayManager {
    ARENA_OBJECT(BRGameplayManager, GameplayManager)
public:
    static constexpr uint32_t kCurrentCircleBit = 1;
    static constexpr uint32_t kCurrentRadiusBit = 2;
    static constexpr uint32_t kCurrentCenterPositionBit = 4;
    static constexpr uint32_t kNextRadiusBit = 8;
    static constexpr uint32_t kNextCenterPositionBit = 16;
    static constexpr uint32_t kCurrentStateBit = 32;
    static constexpr uint32_t kCurrentDurationBit = 64;
    static constexpr uint32_t kCurrentCountdownBit = 128;
    static constexpr uint32_t kSpawnerMoveFromBit = 256;
    static constexpr uint32_t kSpawnerMoveToBit = 512;
    static constexpr uint32_t kSpawnerMoveDurationBit = 1024;
    static constexpr uint32_t kSpawnerMoveCountdownBit = 2048;
    static constexpr uint32_t kCountAliveCharactersBit = 4096;
    static constexpr uint32_t kCountAllCharactersBit = 8192;

    // Authored.
    float waitForPlayersDuration = 0;      ///< seconds
    float waitForFirstCircleDuration = 0;  ///< seconds
    Ref<SimpleCubeData> spawnableArea;     ///< where characters may leave the spawner
    std::vector<BRPattern> patterns;       ///< one is chosen per match; at least one
    Ref<SceneObject> circleObject;         ///< the visible zone: diameter 1, scaled to the zone

    // Synced (the server writes, clients mirror).
    SyncedField<int32_t> currentCircle{this, kCurrentCircleBit};
    SyncedField<float> currentRadius{this, kCurrentRadiusBit};
    SyncedField<Vector3> currentCenterPosition{this, kCurrentCenterPositionBit};
    SyncedField<float> nextRadius{this, kNextRadiusBit};
    SyncedField<Vector3> nextCenterPosition{this, kNextCenterPositionBit};
    SyncedField<BRState, BRStateCodec> currentState{this, kCurrentStateBit, BRState::WaitingForPlayers};
    SyncedField<float> currentDuration{this, kCurrentDurationBit};  ///< full length of the phase
    SyncedField<float> currentCountdown{this, kCurrentCountdownBit,
                                        [this](const float& v) { OnCurrentCountdownChanged(v); }};
    SyncedField<Vector3> spawnerMoveFrom{this, kSpawnerMoveFromBit};
    SyncedField<Vector3> spawnerMoveTo{this, kSpawnerMoveToBit};
    SyncedField<float> spawnerMoveDuration{this, kSpawnerMoveDurationBit};
    SyncedField<float> spawnerMoveCountdown{this, kSpawnerMoveCountdownBit,
                                            [this](const float& v) { OnSpawnerMoveCountdownChanged(v); }};
    SyncedField<int32_t> countAliveCharacters{this, kCountAliveCharactersBit};
    SyncedField<int32_t> countAllCharacters{this, kCountAllCharactersBit};  ///< the room size
    /// The synced fields in wire order: WriteState and ReadState both run this one list.
    auto SyncedFields() {
        return std::tie(currentCircle, currentRadius, currentCenterPosition, nextRadius, nextCenterPosition,
                        currentState, currentDuration, currentCountdown, spawnerMoveFrom, spawnerMoveTo,
                        spawnerMoveDuration, spawnerMoveCountdown, countAliveCharacters, countAllCharacters);
    }

    static void Describe(Fields<BRGameplayManager>& f);

    /// The scene's gameplay manager when it is a battle-royale one; null otherwise.
    static BRGameplayManager* Singleton();

    /// Server, for the whole process: multiplies the authored seconds of the first-circle wait,
    /// every circle's delay and shrink, and the flight, for matches started from now on (0..1];
    /// 1 = as authored. The gathering keeps its length: players need it to join.
    static void SetTimingScale(float scale);
    static float TimingScale();

    /// Seconds left in the phase / of the flight, run down locally between updates.
    float CurrentCountdown() const { return localCountdown; }
    float SpawnerMoveCountdown() const { return localSpawnerMoveCountdown; }
    /// Server: the zone damage rate in force (share of total hit points per second).
    float CurrentCircleHpRateDps() const { return currentCircleHpRateDps; }
    /// The match has ended (the rule's word, or the manager's once it has latched it): from then
    /// on the zone stands where it is and hurts nobody.
    static bool ZoneHasStopped();
    /// Server: the characters present when the waiting period ended.
    const std::vector<Ref<BRCharacterEntityExtra>>& SpawningCharacters() const { return spawningCharacters; }
    /// Server: this match's pattern.
    const BRPattern& RandomedPattern() const { return randomedPattern; }

    /// False (and an empty circle) outside this match's circles.
    bool TryGetCircle(int32_t index, BRCircle& circle) const;
    bool TryGetCircle(BRCircle& circle) const { return TryGetCircle(currentCircle, circle); }

    /// The spawner's point of its flight line (clamped to the ends).
    Vector3 GetSpawnerPosition() const;
    /// Looking along the flight, level, world up.
    Quaternion GetSpawnerRotation() const;
    /// Within half the smaller horizontal side of the spawnable area's position (3D distance).
    bool IsSpawnerInsideSpawnableArea() const;
    /// Server: the character has not dropped and the spawner is over the spawnable area.
    bool CanSpawnCharacter(CharacterEntity& character) const;
    /// Moves the character to the spawner and returns that position.
    Vector3 SpawnCharacter(CharacterEntity& character);

    /// No respawns in this mode.
    bool CanRespawn(CharacterEntity& character) override;
    /// Only characters that have dropped and landed, until the match ends.
    bool CanReceiveDamage(CharacterEntity& character) override;
    /// Everyone while players gather; afterwards only characters that have dropped and landed.
    bool CanAttack(CharacterEntity& character) override;

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

    /// Client: the server has said this device came after the gathering. It has no character in
    /// this match and watches it (scores and kills still arrive) until the next one.
    bool SitsOut() const { return sitsOut; }
    /// Client, while sitting out: the server plays another match after this one (else it stops).
    bool NextMatchFollows() const { return nextMatchFollows; }
    /// The server's word to a device that came late (its connection only).
    void TargetSitOut(bool nextMatch);

protected:
    void OnStartServer() override;
    void OnFrame() override;

private:
    void OnCurrentCountdownChanged(float value);
    void OnSpawnerMoveCountdownChanged(float value);
    /// Server writes of the two countdowns also set the local copies, as their hooks do.
    void SetCountdown(float value);
    void SetSpawnerMoveCountdown(float value);

    void UpdateState(float deltaTime);
    void UpdateCircle();
    void UpdateSpawner(float deltaTime);
    void UpdateCircleObject();
    /// Leaving the waiting period: boarding, the flight, bots, the first wait, the items.
    void EndWaitingForPlayers();
    void EnterLastCircle();
    void DropEveryoneAboard();
    /// Server, once a second after the gathering: tells every device that has no character in
    /// this match (it came late, so its join made none) that it sits the match out; once each.
    void TellLateJoiners();

    float localCountdown = 0;
    float localSpawnerMoveCountdown = 0;
    float currentCircleHpRateDps = 0;
    std::vector<Ref<BRCharacterEntityExtra>> spawningCharacters;
    float firstCircleWait = 0;  ///< waitForFirstCircleDuration at this match's timing scale
    float currentShrinkDuration = 0;
    float startShrinkRadius = 0;
    Vector3 startShrinkCenterPosition;
    BRPattern randomedPattern;
    bool isInSpawnableArea = false;
    bool forcedDropDone = false;  ///< everyone aboard was made to drop (once a match)
    std::unordered_set<uint32_t> toldToSitOut;  ///< server: connection ids told this match
    double lateJoinCheckAt = 0;                 ///< server: unscaled time of the next look
    bool sitsOut = false;
    bool nextMatchFollows = false;
};

}  // namespace arena
