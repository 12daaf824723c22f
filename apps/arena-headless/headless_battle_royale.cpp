// The battle-royale side of the headless player: the drop button while aboard the spawner, and the
// way back into the safe zone. Kept apart from the arena behaviour so the two stay independent.

#include <fmt/format.h>

#include <cmath>

#include "apps/arena-headless/headless_behaviour.h"
#include "apps/arena-headless/headless_client.h"
#include "engine/scene/world.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/battleroyale/spectator_view.h"
#include "src/combat/character_entity.h"
#include "src/match/base_network_game_manager.h"

namespace arena::headless {

namespace {

/// Seconds between presses of the drop button while the server has not let the character go.
constexpr double kDropRepeat = 1.0;
/// Share of the radius kept from the zone's edge, so a fighter circling a target stays inside.
constexpr float kZoneMargin = 0.85f;

}  // namespace

bool HeadlessBehaviour::RideSpawner(CharacterEntity& me, double now) {
    BRGameplayManager* zone = BRGameplayManager::Singleton();
    auto* extra = me.GetComponent<BRCharacterEntityExtra>();
    if (zone == nullptr || extra == nullptr || extra->isSpawned.Get() ||
        zone->currentState.Get() == BRState::WaitingForPlayers) {
        brain.Landed();
        return false;
    }
    Release();
    Perception seen;
    seen.aboard = true;
    seen.overDropArea = zone->IsSpawnerInsideSpawnableArea();
    if (brain.Think(me, seen, now, nullptr).drop && now - dropPressedAt >= kDropRepeat) {
        dropPressedAt = now;
        extra->CmdCharacterSpawn();
    }
    return true;
}

Vector2 ZoneEscape(const BRGameplayManager& zone, Vector3 position) {
    const BRState state = zone.currentState.Get();
    if (state == BRState::WaitingForPlayers || state == BRState::WaitingForFirstCircle)
        return Vector2::Zero();
    // While shrinking, the circle it shrinks to is where the fighter has to be when it ends.
    const bool shrinking = state == BRState::Shrinking;
    const Vector3 centre = shrinking ? zone.nextCenterPosition.Get() : zone.currentCenterPosition.Get();
    const float radius = shrinking ? zone.nextRadius.Get() : zone.currentRadius.Get();
    const Vector2 toCentre{centre.x - position.x, centre.z - position.z};
    if (radius <= 0 || toCentre.Magnitude() <= radius * kZoneMargin) return Vector2::Zero();
    return toCentre.Normalized();
}

Vector2 HeadlessBehaviour::ZoneEscape(CharacterEntity& me) const {
    const BRGameplayManager* zone = BRGameplayManager::Singleton();
    return zone != nullptr ? headless::ZoneEscape(*zone, me.TempTransform().Position()) : Vector2::Zero();
}

int32_t BattleRoyaleRank(const CharacterEntity* me) {
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (manager == nullptr || dynamic_cast<const BattleRoyaleNetworkGameRule*>(manager->gameRule) == nullptr)
        return -1;
    const auto* extra = me != nullptr ? me->GetComponent<BRCharacterEntityExtra>() : nullptr;
    return extra != nullptr ? extra->RankResult() : 0;
}

void HeadlessBehaviour::Spectate(double now) {
    const SpectatorView* view = World::Get().FindFirstOfType<SpectatorView>();
    if (view == nullptr || !view->IsWatching()) {
        switchedAt = -1;
        return;
    }
    if (switchedAt < 0) switchedAt = now;
    if (const BaseNetworkGameCharacter* watched = view->Watched();
        watched != nullptr && watched->GetNetId() != viewReported) {
        viewReported = watched->GetNetId();
        const Vector3 at = watched->Object().GetTransform().Position();
        Emit(fmt::format("event=watch_view netid={} name={} x={:.1f} z={:.1f}", viewReported,
                         Token(watched->playerName.Get()), at.x, at.z));
    }
    if (spectateSwitch > 0 && now - switchedAt >= spectateSwitch) {
        switchedAt = now;
        Tap(SpectatorView::kNextButton);
    }
}

void HeadlessBehaviour::ReportSittingOut() {
    BRGameplayManager* zone = BRGameplayManager::Singleton();
    if (zone == nullptr || !zone->SitsOut() || sittingOutReported.Get() == zone) return;
    sittingOutReported.Reset(zone);
    Emit(fmt::format("event=sitting_out reason=match_in_progress next_match={}",
                     zone->NextMatchFollows() ? "yes" : "no"));
}

}  // namespace arena::headless
