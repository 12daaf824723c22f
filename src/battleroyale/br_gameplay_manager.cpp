#include "src/battleroyale/br_gameplay_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/net/net_call_registry.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/combat/character_entity.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

ARENA_REGISTER(BRGameplayManager)
ARENA_NET_TARGET_CALL(BRGameplayManager, TargetSitOut)

namespace {

float timingScale = 1.0f;
/// Seconds of unscaled time between two looks for devices that came late.
constexpr double kLateJoinCheckInterval = 1.0;

// Without a network game manager the match counts as still running.
bool MatchEnded() {
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return manager != nullptr && manager->IsMatchEnded();
}

/// Dropped and landed: the character is in play.
bool IsInPlay(CharacterEntity& character) {
    // A character without the extra component is never in play, so after the gathering it can
    // neither attack nor be hurt.
    const auto* extra = character.GetComponent<BRCharacterEntityExtra>();
    return extra != nullptr && extra->isSpawned && extra->isGroundOnce;
}

}  // namespace

// The range is checked on the full integer before the cast, because the enum holds one byte: 256
// would narrow to 0 and pass for WaitingForPlayers. On a bad value the output keeps its old phase.
void BRStateCodec::Read(NetReader& r, BRState& out) {
    const int32_t v = r.ReadInt32();
    if (v < static_cast<int32_t>(BRState::WaitingForPlayers) || v > static_cast<int32_t>(BRState::LastCircle)) {
        r.Fail("battle-royale phase out of range");
        return;
    }
    out = static_cast<BRState>(v);
}

void BRGameplayManager::Describe(Fields<BRGameplayManager>& f) {
    f("waitForPlayersDuration", &BRGameplayManager::waitForPlayersDuration);
    f("waitForFirstCircleDuration", &BRGameplayManager::waitForFirstCircleDuration);
    f("spawnableArea", &BRGameplayManager::spawnableArea)("patterns", &BRGameplayManager::patterns);
    f("circleObject", &BRGameplayManager::circleObject);
}

BRGameplayManager* BRGameplayManager::Singleton() {
    return dynamic_cast<BRGameplayManager*>(GameplayManager::Singleton());
}

// Zero, negative, above 1 and NaN all fall back to 1, NaN because it fails both comparisons. The
// value is applied in OnStartServer alone, so a running match keeps its lengths.
void BRGameplayManager::SetTimingScale(float scale) {
    timingScale = scale > 0 && scale <= 1 ? scale : 1.0f;
}

float BRGameplayManager::TimingScale() {
    return timingScale;
}

bool BRGameplayManager::ZoneHasStopped() {
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (manager == nullptr) return false;
    // The rule ends the match the frame the last one falls; the manager latches it only at its
    // next once-a-second tick, and the zone must not take another bite in between.
    return manager->IsMatchEnded() || (manager->gameRule != nullptr && manager->gameRule->IsMatchEnded());
}

// Each synced value also restarts the local copy, which discards whatever drift the local run-down
// has gathered since the last update.
void BRGameplayManager::OnCurrentCountdownChanged(float value) {
    currentCountdown.Store(value);
    localCountdown = value;
}

void BRGameplayManager::OnSpawnerMoveCountdownChanged(float value) {
    spawnerMoveCountdown.Store(value);
    localSpawnerMoveCountdown = value;
}

void BRGameplayManager::SetCountdown(float value) {
    currentCountdown = value;
    OnCurrentCountdownChanged(value);
}

void BRGameplayManager::SetSpawnerMoveCountdown(float value) {
    spawnerMoveCountdown = value;
    OnSpawnerMoveCountdownChanged(value);
}

void BRGameplayManager::OnStartServer() {
    // A duplicate is destroyed only at the end of the frame; it must not start a match first.
    // Power-ups and pickups are placed when the gathering ends, not here.
    if (GameplayManager::Singleton() != this) return;
    currentCircle = 0;
    currentRadius = 0.0f;
    currentState = BRState::WaitingForPlayers;
    SetCountdown(waitForPlayersDuration);
    currentDuration = waitForPlayersDuration;
    // The zone damage rate stays 0 through the gathering and the flight, until the first circle
    // takes effect.
    currentCircleHpRateDps = 0;
    localCountdown = 0;
    localSpawnerMoveCountdown = 0;
    if (patterns.empty()) {
        Log::Error("[BRGameplayManager] '{}' has no patterns: no zone and no flight", Object().Name());
        randomedPattern = {};
    } else {
        randomedPattern = patterns[static_cast<size_t>(Random::Range(0, static_cast<int>(patterns.size())))];
    }
    // The chosen pattern is this match's copy: scaling it leaves the authored one as it is.
    firstCircleWait = waitForFirstCircleDuration * timingScale;
    randomedPattern.spawnerMoveDuration *= timingScale;
    // Only times are scaled. At a scale of 0.5 a 60-second delay lasts 30 seconds, while the
    // circle's radius and its damage per second stay as authored.
    for (BRCircle& circle : randomedPattern.circles) {
        circle.shrinkDelay *= timingScale;
        circle.shrinkDuration *= timingScale;
    }
    isInSpawnableArea = false;
    forcedDropDone = false;
    spawningCharacters.clear();
    toldToSitOut.clear();
    lateJoinCheckAt = 0;
}

void BRGameplayManager::OnFrame() {
    const float deltaTime = Time::DeltaTime();
    const NetManager* net = NetBehaviour::Manager();
    const bool server = IsServer() && net != nullptr && net->IsServerActive();
    // After the end the zone keeps its phase, size and countdown through the host's countdown.
    const bool zoneRuns = server && !ZoneHasStopped();
    if (zoneRuns) UpdateState(deltaTime);
    // Clients show the zone as it arrives: a shrink's start values live on the server only.
    if (zoneRuns) UpdateCircle();
    if (server) UpdateSpawner(deltaTime);
    if (server) TellLateJoiners();
    UpdateCircleObject();
    // A client's copy of the phase countdown stands with the zone, as the server's does.
    if (localCountdown > 0 && !ZoneHasStopped()) localCountdown -= deltaTime;
    if (localSpawnerMoveCountdown > 0) localSpawnerMoveCountdown -= deltaTime;
}

// Makes at most one phase change per call. The time by which a countdown overshoots is not carried
// over: with 0.01 left and a frame of 0.05, the next phase still starts at its full length.
void BRGameplayManager::UpdateState(float deltaTime) {
    SetCountdown(currentCountdown - deltaTime);
    // Without a manager both counts keep their last values.
    if (const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton()) {
        countAliveCharacters = manager->CountAliveCharacters();
        countAllCharacters = manager->maxConnections;
    }
    // Declared ahead of the switch because a later case label may not jump over their
    // initialisation.
    BRCircle circle;
    BRCircle next;
    switch (currentState.Get()) {
        case BRState::WaitingForPlayers:
            // The phase change itself happens inside EndWaitingForPlayers, which needs the old
            // phase for part of its work.
            if (currentCountdown <= 0) EndWaitingForPlayers();
            break;
        case BRState::WaitingForFirstCircle:
            if (currentCountdown > 0) break;
            currentCircle = 0;
            if (!TryGetCircle(0, circle)) {
                EnterLastCircle();
                break;
            }
            SetCountdown(circle.shrinkDelay);
            currentDuration = circle.shrinkDelay;
            currentCircleHpRateDps = circle.hpRateDps;
            startShrinkRadius = circle.Radius();
            currentRadius = startShrinkRadius;
            startShrinkCenterPosition = circle.Center();
            currentCenterPosition = startShrinkCenterPosition;
            // While a circle stands still, the next zone equals the current one; the real target
            // is published only when the shrink starts. Later delays need no such write, as these
            // fields still hold the circle just reached.
            nextRadius = circle.Radius();
            nextCenterPosition = circle.Center();
            currentState = BRState::ShrinkDelaying;
            break;
        case BRState::ShrinkDelaying:
            if (currentCountdown > 0) break;
            // A shrink needs a circle to shrink to. A pattern with a single circle therefore waits
            // out that circle's delay and then goes straight to the last phase.
            if (!TryGetCircle(currentCircle, circle) || !TryGetCircle(currentCircle + 1, next)) {
                EnterLastCircle();
                break;
            }
            currentShrinkDuration = circle.shrinkDuration;
            SetCountdown(circle.shrinkDuration);
            currentDuration = circle.shrinkDuration;
            currentCircleHpRateDps = circle.hpRateDps;
            // The start comes from the authored circle rather than from the zone as it stands, so
            // rounding and frame timing do not add up from stage to stage. UpdateCircle blends
            // from these two start values, so they must stay fixed during the shrink.
            startShrinkRadius = circle.Radius();
            currentRadius = startShrinkRadius;
            startShrinkCenterPosition = circle.Center();
            currentCenterPosition = startShrinkCenterPosition;
            nextRadius = next.Radius();
            nextCenterPosition = next.Center();
            currentState = BRState::Shrinking;
            break;
        case BRState::Shrinking:
            if (currentCountdown > 0) break;
            // The circle just reached becomes the current one. With three circles the phases run:
            // delay 0, shrink 0 to 1, delay 1, shrink 1 to 2, then the last phase with
            // currentCircle at 2.
            currentCircle = currentCircle + 1;
            if (!TryGetCircle(currentCircle, circle) || !TryGetCircle(currentCircle + 1, next)) {
                EnterLastCircle();
                break;
            }
            SetCountdown(circle.shrinkDelay);
            currentDuration = circle.shrinkDelay;
            currentCircleHpRateDps = circle.hpRateDps;
            currentState = BRState::ShrinkDelaying;
            break;
        case BRState::LastCircle:
            // The subtraction at the top runs in this phase too, so the countdown is put back to 0
            // every frame or it would sink below zero.
            SetCountdown(0);
            currentDuration = 0.0f;
            break;
    }
}

// Leaves the zone's radius and centre as they are. Reached from the first wait with no circles at
// all, that means a radius of 0 and a damage rate of 0.
void BRGameplayManager::EnterLastCircle() {
    currentState = BRState::LastCircle;
    SetCountdown(0);
    currentDuration = 0.0f;
}

void BRGameplayManager::EndWaitingForPlayers() {
    // Without a line both ends are the origin, so the spawner stays there for the whole flight
    // time.
    const SimpleLineData* line = randomedPattern.spawnerMovement.Get();
    spawnerMoveFrom = line != nullptr ? line->GetFromPosition() : Vector3{};
    spawnerMoveTo = line != nullptr ? line->GetToPosition() : Vector3{};
    spawnerMoveDuration = randomedPattern.spawnerMoveDuration;
    // Countdown and duration start equal, which puts the spawner at the start of its line.
    SetSpawnerMoveCountdown(randomedPattern.spawnerMoveDuration);
    // Bots come while the phase still says the players gather: that is what lets them spawn.
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (manager != nullptr) {
        // Under any other game rule, or none, no bots are added and the match goes on.
        if (auto* rule = dynamic_cast<BattleRoyaleNetworkGameRule*>(manager->gameRule)) rule->AddBots();
    }
    // Boarding comes after the bots, so that the forced drop takes a bot whose own delay has
    // not run out by the end of the spawnable area too.
    spawningCharacters.clear();
    if (manager != nullptr) {
        for (const Ref<BaseNetworkGameCharacter>& entry : manager->Characters()) {
            BaseNetworkGameCharacter* character = entry.Get();
            if (character == nullptr) continue;
            if (auto* extra = character->GetComponent<BRCharacterEntityExtra>())
                spawningCharacters.emplace_back(extra);
        }
    }
    // From this write on UpdateSpawner moves the flight and CanSpawnCharacter may accept a drop,
    // so the path and the list of those aboard have to be ready before it.
    currentState = BRState::WaitingForFirstCircle;
    SetCountdown(firstCircleWait);
    currentDuration = firstCircleWait;
    SpawnStartItems();
}

// Turns the countdown into a fraction of the shrink. With 5 of 20 seconds left the fraction is
// 0.75, so a radius going from 100 to 40 stands at 55.
void BRGameplayManager::UpdateCircle() {
    if (currentState != BRState::Shrinking) return;
    // A zero length is refused by authoring; it would make the fraction undefined.
    const float t = currentShrinkDuration > 0
                        ? (currentShrinkDuration - currentCountdown) / currentShrinkDuration
                        : 1.0f;
    currentRadius = math::Lerp(startShrinkRadius, nextRadius, t);
    currentCenterPosition = Vector3::Lerp(startShrinkCenterPosition, nextCenterPosition, t);
}

// Tracks the flight with two flags: isInSpawnableArea remembers that the spawner has been over the
// area, and forcedDropDone that everyone was made to drop. The drop comes on the first frame
// outside after having been inside, or at the end of a flight that never got inside.
void BRGameplayManager::UpdateSpawner(float deltaTime) {
    if (currentState == BRState::WaitingForPlayers) return;
    // The countdown keeps falling below zero after the flight; the position is clamped, so the
    // spawner rests at the end of its line.
    SetSpawnerMoveCountdown(spawnerMoveCountdown - deltaTime);
    if (!isInSpawnableArea) {
        if (!IsSpawnerInsideSpawnableArea()) {
            if (spawnerMoveCountdown <= 0 && !forcedDropDone) {
                // A line that never crosses the area would keep everyone aboard and the match
                // from ending: drop them where the flight ends.
                forcedDropDone = true;
                Log::Warning("[BRGameplayManager] '{}': the flight never crossed the spawnable area; "
                             "everyone aboard drops at its end", Object().Name());
                DropEveryoneAboard();
            }
            return;
        }
        isInSpawnableArea = true;
    }
    if (IsSpawnerInsideSpawnableArea()) return;
    // Out of the area after having been over it: whoever is still aboard drops now. The spawner
    // does not come back, so this happens once a match.
    DropEveryoneAboard();
    isInSpawnableArea = false;
    // Keeps the branch above from dropping everyone a second time when the flight's countdown runs
    // out later.
    forcedDropDone = true;
}

// The list may hold characters that have already dropped, for whom the call changes nothing, and
// ones since destroyed, which come back null.
void BRGameplayManager::DropEveryoneAboard() {
    for (const Ref<BRCharacterEntityExtra>& entry : spawningCharacters)
        if (BRCharacterEntityExtra* extra = entry.Get()) extra->ServerCharacterSpawn();
}

void BRGameplayManager::TellLateJoiners() {
    if (currentState == BRState::WaitingForPlayers) return;
    const double now = Time::UnscaledTime();
    if (now < lateJoinCheckAt) return;
    lateJoinCheckAt = now + kLateJoinCheckInterval;
    NetManager* net = NetBehaviour::Manager();
    if (net == nullptr) return;
    const BaseNetworkGameManager* match = BaseNetworkGameManager::Singleton();
    const bool nextMatch = match != nullptr && match->playsNextMatch;
    for (NetConnection* connection : net->Connections()) {
        // A host's own device joined while its match gathered; a device still loading is told
        // once it is ready, as the manager reaches it only then.
        if (!connection->isReady || net->IsLocalConnection(*connection) || connection->IsObserver()) continue;
        if (toldToSitOut.contains(connection->Id())) continue;
        const auto* state = connection->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        const bool plays = std::any_of(state->players.begin(), state->players.end(),
                                       [](const PlayerController& p) { return static_cast<bool>(p.object); });
        if (plays) continue;
        toldToSitOut.insert(connection->Id());
        Log::Info("[BRGameplayManager] connection {} came after the gathering: it sits this match out",
                  connection->Id());
        TargetCall(connection, &BRGameplayManager::TargetSitOut, nextMatch);
    }
}

void BRGameplayManager::TargetSitOut(bool nextMatch) {
    // The first message decides; a repeat cannot change nextMatchFollows.
    if (sitsOut) return;
    sitsOut = true;
    nextMatchFollows = nextMatch;
    Log::Info("[BRGameplayManager] this battle royale began before this device joined: watching it {}",
              nextMatch ? "until the next match" : "to its end (the server stops after it)");
}

// Runs on server and clients alike, from the synced values. The zone object becomes active when
// the flight starts, but its scale is 0 until the first circle sets a radius.
void BRGameplayManager::UpdateCircleObject() {
    SceneObject* zone = circleObject.Get();
    if (zone == nullptr) return;
    const bool visible = currentState != BRState::WaitingForPlayers;
    // Switches the object only on a change, not every frame.
    if (zone->ActiveSelf() != visible) zone->SetActive(visible);
    const float diameter = 2.0f * currentRadius;
    // The object has a diameter of 1, so a radius of 50 needs a scale of 100. The scale is local:
    // a parent that is itself scaled would make the drawn zone differ from the real one.
    zone->GetTransform().SetLocalScale(Vector3(diameter, diameter, diameter));
    zone->GetTransform().SetPosition(currentCenterPosition);
}

bool BRGameplayManager::TryGetCircle(int32_t index, BRCircle& circle) const {
    if (index < 0 || static_cast<size_t>(index) >= randomedPattern.circles.size()) {
        circle = {};
        return false;
    }
    // Hands out a copy whose delay and shrink times already carry this match's timing scale.
    circle = randomedPattern.circles[static_cast<size_t>(index)];
    return true;
}

Vector3 BRGameplayManager::GetSpawnerPosition() const {
    // Clients use the local copy so that the spawner moves smoothly between updates. With 10 of 40
    // seconds left it is 0.75 of the way along; a flight without length puts it at the end.
    const float left = IsServer() ? spawnerMoveCountdown.Get() : localSpawnerMoveCountdown;
    const float duration = spawnerMoveDuration;
    const float t = duration > 0 ? (duration - left) / duration : 1.0f;
    return Vector3::Lerp(spawnerMoveFrom, spawnerMoveTo, t);
}

Quaternion BRGameplayManager::GetSpawnerRotation() const {
    Vector3 heading = spawnerMoveTo.Get() - spawnerMoveFrom.Get();
    // Dropping the height keeps the spawner level on a climbing or sinking line.
    heading.y = 0;
    // A vertical or empty line has no heading; the spawner keeps the identity then.
    if (heading.SqrMagnitude() == 0) return Quaternion::Identity();
    return Quaternion::LookRotation(heading, Vector3::Up());
}

bool BRGameplayManager::IsSpawnerInsideSpawnableArea() const {
    const SimpleCubeData* area = spawnableArea.Get();
    if (area == nullptr) return false;
    const float d = Vector3::Distance(GetSpawnerPosition(), area->Object().GetTransform().Position());
    // For an area of 400 by 300 the limit is 150, the edge included. Height counts too: 120 across
    // and 90 up is exactly 150 and still inside.
    return d <= area->size.x / 2 && d <= area->size.z / 2;
}

bool BRGameplayManager::CanSpawnCharacter(CharacterEntity& character) const {
    // While players gather there is no flight yet (the spawner sits at the origin, which the
    // area may well hold): a drop request then would skip the ride.
    if (!IsServer() || currentState == BRState::WaitingForPlayers) return false;
    // Only a character known to have dropped is refused here; one without the component goes on to
    // the area check.
    if (const auto* extra = character.GetComponent<BRCharacterEntityExtra>(); extra != nullptr && extra->isSpawned)
        return false;
    return IsSpawnerInsideSpawnableArea();
}

// Checks nothing itself. At a forced drop the spawner is outside the area, so CanSpawnCharacter
// already answers false and cannot serve as a condition for this call.
Vector3 BRGameplayManager::SpawnCharacter(CharacterEntity& character) {
    const Vector3 position = GetSpawnerPosition();
    character.TempTransform().SetPosition(position);
    return position;
}

bool BRGameplayManager::CanRespawn(CharacterEntity& /*character*/) {
    return false;
}

bool BRGameplayManager::CanReceiveDamage(CharacterEntity& character) {
    if (MatchEnded()) return false;
    return IsInPlay(character);
}

bool BRGameplayManager::CanAttack(CharacterEntity& character) {
    if (MatchEnded()) return false;
    // Attacks are allowed during the gathering although CanReceiveDamage still refuses anyone who
    // has not dropped and landed.
    if (currentState == BRState::WaitingForPlayers) return true;
    return IsInPlay(character);
}

bool BRGameplayManager::WriteState(NetWriter& writer, bool initial) {
    return WriteSyncedState<GameplayManager>(*this, writer, initial);
}

void BRGameplayManager::ReadState(NetReader& reader, bool initial) {
    ReadSyncedState<GameplayManager>(*this, reader, initial);
}

}  // namespace arena
