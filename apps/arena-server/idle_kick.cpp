/*
 * Compares the object of each connected client every frame with the net id, position and rotation
 * remembered for its connection, and disconnects a client when nothing has changed for `seconds`.
 * The memory is rebuilt into a fresh map that replaces the old one at the end of the frame, so
 * connections that are gone drop out without any cleanup of their own.
 */
#include "apps/arena-server/idle_kick.h"

#include <fmt/format.h>

#include "apps/arena-server/admin_console.h"
#include "apps/arena-server/server_reporter.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_server_connection_state.h"
#include "engine/scene/scene_object.h"
#include "src/combat/character_entity.h"
#include "src/match/base_network_game_manager.h"

namespace arena::server {

ARENA_REGISTER(IdleKick)

void IdleKick::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive() || seconds <= 0) return;
    const double now = Time::UnscaledTime();
    std::map<NetConnectionId, Seen> next;
    for (NetConnection* c : m->Connections()) {
        if (!c->IsConnected()) continue;
        const SceneObject* object = nullptr;
        for (const PlayerController& p : m->PlayerControllers(*c))
            if ((object = p.object.Get()) != nullptr) break;
        // A connection seen for the first time gets a default entry with EmptyNetId, so its first
        // networked object counts as a change and starts the clock.
        Seen& entry = next[c->Id()];
        const auto before = seen.find(c->Id());
        if (before != seen.end()) entry = before->second;
        // A fighter out of a battle royale watches the match; it has nothing to press.
        CharacterEntity* fighter = object != nullptr ? object->GetComponent<CharacterEntity>() : nullptr;
        const bool watching = fighter != nullptr && fighter->Hp() <= 0 && !fighter->CanRespawn({});
        // Clearing the id as well as moving the time means the next character restarts the clock
        // even if it stands exactly where the last one stood.
        if (object == nullptr || watching) {
            entry.character = EmptyNetId;
            entry.activeAt = now;
            continue;
        }
        const auto* identity = object->GetComponent<NetIdentity>();
        const NetId id = identity != nullptr ? identity->GetNetId() : EmptyNetId;
        const Vector3 position = object->GetTransform().Position();
        const Quaternion rotation = object->GetTransform().Rotation();
        if (id != entry.character || position != entry.position || !(rotation == entry.rotation)) {
            entry = {id, position, rotation, now};
            continue;
        }
        // With seconds = 120 and the last change at 300, the kick comes in the first frame at or
        // after 420.
        if (now - entry.activeAt < seconds) continue;
        const std::string name = PlayerNameOf(*m, *c);
        Log::Info("[arena-server] kicking connection {} ({}): no input for {:.0f} s", c->Id(), c->Address(),
                  now - entry.activeAt);
        Emit(fmt::format("event=idle_kick id={} name={} seconds={:.0f}", c->Id(), Token(name),
                         now - entry.activeAt));
        c->Disconnect(DisconnectReason::Idle);
        // `entry` refers into `next` and is dangling after this erase.
        next.erase(c->Id());
    }
    seen = std::move(next);
}

}  // namespace arena::server
