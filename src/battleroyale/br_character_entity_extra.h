#pragma once
// BRCharacterEntityExtra: the battle-royale part of every character (player or bot), on the same
// object as its CharacterEntity. It keeps the character hidden and frozen aboard the spawner until
// it drops (the player's drop button, a bot's random delay, or by force when the spawner leaves
// the spawnable area), applies the zone damage on the server once a second of real time, removes
// dead bots, turns late joiners away and tells each player its final rank.
//
// State block: initial, isSpawned (bool); later, the dirty mask (packed u32), then isSpawned
// when bit 1 is set.

#include <cstdint>

#include "engine/base/event.h"
#include "engine/base/vector.h"
#include "engine/net/synced_field.h"
#include "engine/scene/timed_routine.h"

namespace arena {

class BRGameplayManager;
class CharacterEntity;
class Transform;

class BRCharacterEntityExtra : public NetBehaviour {
    ARENA_OBJECT(BRCharacterEntityExtra, NetBehaviour)
public:
    static constexpr uint32_t kIsSpawnedBit = 1;
    /// Seconds before a dead bot's object is removed.
    static constexpr float kBotDeadRemoveDelay = 5.0f;
    /// Seconds between a rank result and the HUD showing it.
    static constexpr float kShowRankResultDelay = 3.0f;
    /// Half the side of the square around the spawner a drop lands in (world units).
    static constexpr float kDropScatter = 2.5f;

    SyncedField<bool> isSpawned{this, kIsSpawnedBit};  ///< left the spawner; never false again
    /// The synced fields in wire order: WriteState and ReadState both run this one list.
    auto SyncedFields() { return std::tie(isSpawned); }

    bool isGroundOnce = false;  ///< per peer: touched the ground since dropping
    /// Per peer: the drop call has arrived; it may come before the synced isSpawned does.
    bool droppedHere = false;
    float botRandomSpawn = 0;   ///< seconds a bot waits before dropping
    bool botSpawnCalled = false;
    bool botDeadRemoveCalled = false;
    double lastCircleCheckTime = 0;  ///< real seconds since start-up of the last zone check

    /// Raised on the player's own device with its rank, when the HUD is to show it (after the
    /// delay). Handlers may change screens; they must not destroy the character.
    static Event<int32_t>& onShowRankResult();
    /// Server: raised the first time a character's rank is decided (its death, or winning), for
    /// reporters. Handlers must not destroy the character or send.
    static Event<BRCharacterEntityExtra&, int32_t>& onServerRankDecided();

    /// Server: the first rank sent to this character; 0 while none.
    int32_t DecidedRank() const { return decidedRank; }
    /// The player's own device: the first rank it was told; 0 while none.
    int32_t RankResult() const { return rankResult; }

    static void Describe(Fields<BRCharacterEntityExtra>& f);

    Transform& TempTransform();
    /// The CharacterEntity on the same object; null when there is none.
    CharacterEntity* TempCharacterEntity();

    /// Server: leaves the spawner (once) at the spawner's position, scattered a little.
    void ServerCharacterSpawn();

    /// The owner's drop button.
    void CmdCharacterSpawn();
    void OnCmdCharacterSpawn();
    /// Every client: the character leaves the spawner at `spawnPosition` and falls.
    void RpcCharacterSpawned(Vector3 spawnPosition);
    /// Every client; acted on only for the local player's own character.
    void RpcRankResult(int32_t rank);
    /// Server: sends the rank result to every client.
    void SendRankResult(int32_t rank);

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnStartLocalPlayer() override;
    void OnFrame() override;
    void OnContactEnter(const Contact& contact) override { OnGroundContact(contact); }
    void OnContactStay(const Contact& contact) override { OnGroundContact(contact); }

private:
    void OnGroundContact(const Contact& contact);
    /// Left the spawner, by the synced flag or by the drop call that came first.
    bool HasDropped() const { return isSpawned || droppedHere; }
    /// The owner's device sends no poses while aboard: the server carries the character then,
    /// and would refuse (and put back) every pose along the flight.
    void HoldOwnerPoses(bool aboard);
    void OnDead();
    /// Where the character leaves the spawner: placed, falling, no longer kinematic.
    void LeaveSpawner(Vector3 position);
    void ApplyZoneDamage(BRGameplayManager& manager);
    TimedRoutine BotSpawnRoutine();
    TimedRoutine BotDeadRemoveRoutine();
    TimedRoutine ShowRankResultRoutine(int32_t rank);

    Ref<Transform> tempTransform;
    Ref<CharacterEntity> tempCharacterEntity;
    Subscription deadSubscription;
    int32_t decidedRank = 0;
    int32_t rankResult = 0;
    bool rankShown = false;
};

}  // namespace arena
