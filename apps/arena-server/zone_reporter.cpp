/*
 * Compares the battle royale manager's state with the one last seen and prints a phase line
 * whenever it differs. A phase past the first wait also prints the zone at once, and a shrinking
 * zone is printed again each second. Losing the manager, or not being the server, resets the
 * remembered state, so the next match reports its first phase even if it equals the last one seen.
 */
#include "apps/arena-server/zone_reporter.h"

#include <fmt/format.h>

#include "apps/arena-server/server_reporter.h"
#include "engine/base/time.h"
#include "src/battleroyale/br_gameplay_manager.h"

namespace arena::server {

ARENA_REGISTER(ZoneReporter)

const char* PhaseName(int32_t state) {
    switch (static_cast<BRState>(state)) {
        case BRState::WaitingForPlayers:
            return "WaitingForPlayers";
        case BRState::WaitingForFirstCircle:
            return "WaitingForFirstCircle";
        case BRState::ShrinkDelaying:
            return "ShrinkDelaying";
        case BRState::Shrinking:
            return "Shrinking";
        case BRState::LastCircle:
            return "LastCircle";
    }
    // Reached by a value that matches no case, so its phase line is still printed.
    return "Unknown";
}

void ZoneReporter::OnFrame() {
    const BRGameplayManager* zone = BRGameplayManager::Singleton();
    if (zone == nullptr || !zone->IsServer()) {
        lastState = -1;  // the next match's scene starts over with its waiting period
        return;
    }
    const auto state = static_cast<int32_t>(zone->currentState.Get());
    const double now = Time::UnscaledTime();
    if (state != lastState) {
        lastState = state;
        Emit(fmt::format("event=phase state={} circle={} alive={}", PhaseName(state),
                         zone->currentCircle.Get(), zone->countAliveCharacters.Get()));
        // Before the first circle there is no zone to show.
        if (state > static_cast<int32_t>(BRState::WaitingForFirstCircle)) EmitZone(*zone);
        // Restarted at each phase change, so the first repeat while shrinking comes a second after
        // the phase's own zone line.
        nextZoneAt = now + 1.0;
    } else if (static_cast<BRState>(state) == BRState::Shrinking && now >= nextZoneAt) {
        EmitZone(*zone);
        nextZoneAt = now + 1.0;
    }
}

void ZoneReporter::EmitZone(const BRGameplayManager& zone) {
    const Vector3 c = zone.currentCenterPosition.Get();
    const Vector3 n = zone.nextCenterPosition.Get();
    Emit(fmt::format(
        "event=zone x={:.1f} z={:.1f} radius={:.1f} next_x={:.1f} next_z={:.1f} next_radius={:.1f}", c.x, c.z,
        zone.currentRadius.Get(), n.x, n.z, zone.nextRadius.Get()));
}

}  // namespace arena::server
