/*
 * Carries a character from the moving spawner through its drop to its final rank. OnFrame decides
 * each frame whether it is aboard and sets its enabled state, hiding and gravity to match. Players
 * ask for the drop by command and bots take it after a random wait; both end in
 * ServerCharacterSpawn, which places the character and tells the clients. Deaths, zone damage and
 * the match rule all feed SendRankResult, which settles the first rank on the server and sends it
 * out, and the owning player's device then records the reward and shows the result.
 */
#include "src/battleroyale/br_character_entity_extra.h"

#include <cmath>
#include <memory>

#include "engine/base/math_util.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/net/net_call_registry.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transform.h"
#include "engine/physics/contact.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_entity.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

ARENA_REGISTER(BRCharacterEntityExtra)
ARENA_NET_COMMAND(BRCharacterEntityExtra, OnCmdCharacterSpawn)
ARENA_NET_CLIENT_CALL(BRCharacterEntityExtra, RpcCharacterSpawned)
ARENA_NET_CLIENT_CALL(BRCharacterEntityExtra, RpcRankResult)

namespace {

/// Seconds of real time between two zone-damage checks.
constexpr double kCircleCheckInterval = 1.0;
/// A bot's drop comes within this share of the flight.
constexpr float kBotSpawnShareOfFlight = 0.25f;
/// A bot's latest drop (seconds) when the scene has no battle-royale manager.
constexpr float kBotSpawnWithoutManager = 30.0f;

// False without a NetManager as well as when the one here runs no active server.
bool ServerRunsHere() {
    const NetManager* net = NetManager::Singleton();
    return net != nullptr && net->IsServerActive();
}

// Height is left out, so a character still falling high above the circle counts as inside it.
float HorizontalDistance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

using ShowRankEvent = Event<int32_t>;
using RankDecidedEvent = Event<BRCharacterEntityExtra&, int32_t>;

// The local static is built on first use, so code that runs during static initialisation can
// already subscribe. Holding the event by pointer lets a reset swap in a fresh one.
std::unique_ptr<ShowRankEvent>& ShowRankSlot() {
    static auto event = std::make_unique<ShowRankEvent>();
    return event;
}

std::unique_ptr<RankDecidedEvent>& RankDecidedSlot() {
    static auto event = std::make_unique<RankDecidedEvent>();
    return event;
}

// Replacing the events drops all their subscribers at once. A reference taken from
// onShowRankResult() or onServerRankDecided() must not be kept across a reset, as the old event is
// destroyed.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    ShowRankSlot() = std::make_unique<ShowRankEvent>();
    RankDecidedSlot() = std::make_unique<RankDecidedEvent>();
});

}  // namespace

Event<int32_t>& BRCharacterEntityExtra::onShowRankResult() {
    return *ShowRankSlot();
}

Event<BRCharacterEntityExtra&, int32_t>& BRCharacterEntityExtra::onServerRankDecided() {
    return *RankDecidedSlot();
}

void BRCharacterEntityExtra::Describe(Fields<BRCharacterEntityExtra>& f) {
    f("isSpawned", &BRCharacterEntityExtra::isSpawned);
}

Transform& BRCharacterEntityExtra::TempTransform() {
    if (!tempTransform) tempTransform.Reset(&GetTransform());
    return *tempTransform.Get();
}

// A failed lookup is not remembered: while the object has no CharacterEntity, each call searches
// again and returns null.
CharacterEntity* BRCharacterEntityExtra::TempCharacterEntity() {
    if (!tempCharacterEntity) tempCharacterEntity.Reset(GetComponent<CharacterEntity>());
    return tempCharacterEntity.Get();
}

void BRCharacterEntityExtra::OnCreate() {
    CharacterEntity* character = TempCharacterEntity();
    if (character != nullptr) {
        // Off and hidden until OnFrame has worked out whether the character is aboard; while
        // players gather, OnFrame switches it on again.
        character->SetEnabled(false);
        character->SetIsHidding(true);
    }
    float latestDrop = kBotSpawnWithoutManager;
    if (const BRGameplayManager* manager = BRGameplayManager::Singleton()) {
        if (ServerRunsHere() && manager->currentState != BRState::WaitingForPlayers) {
            // Arrived after the gathering: there is no way into this match any more.
            if (NetManager* net = NetManager::Singleton()) net->Destroy(&Object());
            return;
        }
        latestDrop = manager->spawnerMoveDuration * kBotSpawnShareOfFlight;
    }
    // With a spawnerMoveDuration of 60 the limit is 60 * 0.25 = 15, so the bot drops 0 to 15
    // seconds after it is first allowed to. Each bot draws its own time, which spreads the drops.
    botRandomSpawn = Random::Range(0.0f, latestDrop);
}

void BRCharacterEntityExtra::OnStart() {
    if (CharacterEntity* character = TempCharacterEntity())
        deadSubscription = character->onDead.Add(this, &BRCharacterEntityExtra::OnDead);
}

void BRCharacterEntityExtra::OnStartLocalPlayer() {
    NetBehaviour::OnStartLocalPlayer();
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    if (manager == nullptr || manager->currentState == BRState::WaitingForPlayers) return;
    // A late joiner: the server removes its character, and this device leaves the match.
    NetManager* net = NetBehaviour::Manager();
    if (net == nullptr) net = NetManager::Singleton();
    if (net != nullptr) net->StopHost();
}

void BRCharacterEntityExtra::OnFrame() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* character = TempCharacterEntity();
    if (manager == nullptr || character == nullptr) return;
    const bool server = IsServer() && ServerRunsHere();
    if (server && manager->currentState != BRState::WaitingForPlayers && !BRGameplayManager::ZoneHasStopped())
        ApplyZoneDamage(*manager);

    Rigidbody* body = character->TempRigidbody();
    const bool isBot = dynamic_cast<BotEntity*>(character) != nullptr;
    const bool aboard = manager->currentState != BRState::WaitingForPlayers && !HasDropped();
    HoldOwnerPoses(aboard);
    if (!aboard) {
        if (server && isBot && character->IsDead() && !botDeadRemoveCalled) {
            // The condition stays true on every frame the dead bot remains, so the flag keeps the
            // removal to one routine.
            botDeadRemoveCalled = true;
            StartRoutine(BotDeadRemoveRoutine());
        }
        // From here on the aboard state set further down is undone. It is compared every frame
        // rather than changed once at the drop, so the character also comes right when the match
        // state or the drop reaches this device late.
        if (body != nullptr && !body->UseGravity()) body->SetUseGravity(true);
        if (!character->Enabled()) character->SetEnabled(true);
        if (character->IsHidding()) character->SetIsHidding(false);
        return;
    }
    // Aboard the spawner.
    if (server && isBot && !botSpawnCalled && manager->CanSpawnCharacter(*character)) {
        // Set before the wait begins: it can last many frames, and each of them would otherwise
        // start another routine.
        botSpawnCalled = true;
        StartRoutine(BotSpawnRoutine());
    }
    if (body != nullptr && body->UseGravity()) body->SetUseGravity(false);
    if (character->Enabled()) character->SetEnabled(false);
    if (!character->IsHidding()) character->SetIsHidding(true);
    // Only the server and the owning device put the character at the spawner; elsewhere this code
    // does not move it.
    if (server || IsLocalPlayer()) {
        // Leftover velocity would pull the body off the spawner between frames and carry over into
        // the drop.
        if (body != nullptr) body->SetVelocity({});
        TempTransform().SetPositionAndRotation(manager->GetSpawnerPosition(), manager->GetSpawnerRotation());
    }
}

// On a client, the player's own character has its transform sync off while aboard, because server
// and owner each place it at the spawner themselves. It goes back on after the drop. On the
// server, and for characters of other players, this does nothing.
void BRCharacterEntityExtra::HoldOwnerPoses(bool aboard) {
    if (IsServer() || !IsLocalPlayer()) return;
    if (NetTransform* sync = GetComponent<NetTransform>(); sync != nullptr && sync->Enabled() == aboard)
        sync->SetEnabled(!aboard);
}

void BRCharacterEntityExtra::ApplyZoneDamage(BRGameplayManager& manager) {
    const double now = Time::RealTimeSinceStartup();
    if (now - lastCircleCheckTime < kCircleCheckInterval) return;
    // Set to the present time rather than moved on by the interval, so a long stall costs one hit
    // and not a burst of them. It is also set while inside the zone, so stepping out is charged at
    // the next check, not at once.
    lastCircleCheckTime = now;
    // Dereferenced without a test because OnFrame, the caller, has already returned when there is
    // no CharacterEntity.
    CharacterEntity& character = *TempCharacterEntity();
    if (HorizontalDistance(TempTransform().Position(), manager.currentCenterPosition) <= manager.currentRadius)
        return;
    // Taken before the damage so that only the check that kills leads to OnDead; a body left
    // outside the zone would otherwise be ranked again at each check. The damage rounds up: a rate
    // of 0.05 on 90 total hit points is 4.5 and takes 5.
    const bool wasAlive = !character.IsDead();
    // Straight off the hit points: armour, invincibility and the permission checks do not apply.
    character.SetHp(character.Hp() - math::CeilToInt(manager.CurrentCircleHpRateDps() * static_cast<float>(character.TotalHp())));
    // The zone is a death like any other for the ranking (the hit-point setter raises no onDead).
    if (wasAlive && character.IsDead()) OnDead();
}

TimedRoutine BRCharacterEntityExtra::BotSpawnRoutine() {
    co_await WaitSeconds(botRandomSpawn);
    // CanSpawnCharacter was tested by OnFrame before the wait and is not asked again; a second
    // drop is refused by isSpawned.
    ServerCharacterSpawn();
}

TimedRoutine BRCharacterEntityExtra::BotDeadRemoveRoutine() {
    co_await WaitSeconds(kBotDeadRemoveDelay);
    // Looked up after the wait, since the server may have stopped in the meantime.
    if (NetManager* net = NetBehaviour::Manager(); net != nullptr && net->IsServerActive()) net->Destroy(&Object());
}

// Only sends the request; whether the character drops is decided on the server, in
// OnCmdCharacterSpawn.
void BRCharacterEntityExtra::CmdCharacterSpawn() {
    Command(&BRCharacterEntityExtra::OnCmdCharacterSpawn);
}

void BRCharacterEntityExtra::OnCmdCharacterSpawn() {
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* character = TempCharacterEntity();
    // Too early, too late or twice: ignored without a word.
    if (isSpawned || manager == nullptr || character == nullptr || !manager->CanSpawnCharacter(*character)) return;
    ServerCharacterSpawn();
}

void BRCharacterEntityExtra::ServerCharacterSpawn() {
    if (!RequireServerActive("ServerCharacterSpawn")) return;
    BRGameplayManager* manager = BRGameplayManager::Singleton();
    CharacterEntity* character = TempCharacterEntity();
    if (isSpawned || manager == nullptr || character == nullptr) return;
    // Set before the placing, so a repeated call returns above. The match rule reads this flag to
    // see who is still aboard.
    isSpawned = true;
    const Vector3 position = manager->SpawnCharacter(*character);
    // The scatter keeps characters dropped at the same moment from sharing one point. It shifts x
    // and z only, so the height given by SpawnCharacter stands.
    const float dx = Random::Range(-kDropScatter, kDropScatter);
    const float dz = Random::Range(-kDropScatter, kDropScatter);
    const Vector3 dropAt = position + Vector3(dx, 0, dz);
    // The server places the character itself (a dedicated server runs no client call), through
    // the transform sync so that the owner's next pose is measured from the drop.
    if (NetTransform* sync = GetComponent<NetTransform>())
        sync->ServerTeleport(dropAt, TempTransform().Rotation());
    // Needed besides the teleport: it gives the body its gravity and motion back, and it places a
    // character that has no NetTransform.
    LeaveSpawner(dropAt);
    // Sends the point with the scatter already in it, so clients use the server's draw and not one
    // of their own.
    ClientCall(&BRCharacterEntityExtra::RpcCharacterSpawned, dropAt);
}

void BRCharacterEntityExtra::RpcCharacterSpawned(Vector3 spawnPosition) {
    // The server's copy was placed when it dropped; a frame later it may already be falling.
    if (IsServer()) return;
    droppedHere = true;
    LeaveSpawner(spawnPosition);
}

// Shared by the server's drop and the clients' call. A character without a rigidbody is moved and
// nothing more.
void BRCharacterEntityExtra::LeaveSpawner(Vector3 position) {
    TempTransform().SetPosition(position);
    CharacterEntity* character = TempCharacterEntity();
    if (Rigidbody* body = character != nullptr ? character->TempRigidbody() : nullptr) {
        body->SetUseGravity(true);
        body->SetIsKinematic(false);
    }
}

void BRCharacterEntityExtra::OnGroundContact(const Contact& contact) {
    // Only a contact that pushes upwards counts as ground: a wall pushing purely sideways has y 0
    // and leaves the flag alone.
    if (HasDropped() && !isGroundOnce && contact.impulse.y > 0) isGroundOnce = true;
}

// Reached from the onDead event and from zone damage, and both rank alike: with 4 others still
// alive the place is 5.
void BRCharacterEntityExtra::OnDead() {
    if (!IsServer() || BRGameplayManager::Singleton() == nullptr) return;
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    // This character no longer counts as alive: its place is one behind everyone who does.
    SendRankResult((manager != nullptr ? manager->CountAliveCharacters() : 0) + 1);
}

void BRCharacterEntityExtra::SendRankResult(int32_t rank) {
    if (!RequireServerActive("SendRankResult")) return;
    ClientCall(&BRCharacterEntityExtra::RpcRankResult, rank);
    // Tested after the send, so a repeated result still goes out to the clients while the server's
    // rank and event keep to the first.
    if (decidedRank > 0) return;
    // Stored before the event is raised, so a handler that sends a rank again finds this one
    // settled and does not raise the event twice.
    decidedRank = rank;
    onServerRankDecided().Raise(*this, rank);
}

void BRCharacterEntityExtra::RpcRankResult(int32_t rank) {
    // The call arrives for copies of the character on other devices too; only its own player may
    // be given the reward and the result.
    if (!IsLocalPlayer()) return;
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (auto* rule = manager != nullptr ? dynamic_cast<BattleRoyaleNetworkGameRule*>(manager->gameRule) : nullptr)
        rule->SetRewards(rank);
    // The winner hears rank 1 every frame until the match ends; the result is shown once.
    if (rankResult == 0) rankResult = rank;
    if (rankShown) return;
    rankShown = true;
    StartRoutine(ShowRankResultRoutine(rank));
}

TimedRoutine BRCharacterEntityExtra::ShowRankResultRoutine(int32_t rank) {
    co_await WaitSeconds(kShowRankResultDelay);
    onShowRankResult().Raise(rank);
}

// Must mirror ReadState: both name NetBehaviour as the base, so the reader takes the fields in the
// order they were written.
bool BRCharacterEntityExtra::WriteState(NetWriter& writer, bool initial) {
    return WriteSyncedState<NetBehaviour>(*this, writer, initial);
}

void BRCharacterEntityExtra::ReadState(NetReader& reader, bool initial) {
    ReadSyncedState<NetBehaviour>(*this, reader, initial);
}

}  // namespace arena
