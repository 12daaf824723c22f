#pragma once
// IdleKick: disconnects a player whose character has not moved or turned for `seconds` (its
// device sent no input), with DisconnectReason::Idle, so that nobody holds a slot of a full room
// by standing still. The clock starts again with each new character (a new match) and stands
// still while the connection has none, or a dead one that may not respawn (out of a battle
// royale, watching).

#include <map>

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/net/transport.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/wire/net_id.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class IdleKick : public SceneComponent {
    ARENA_OBJECT(IdleKick, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    double seconds = 120;  ///< of unscaled time without input; > 0

protected:
    void OnFrame() override;

private:
    struct Seen {
        NetId character = EmptyNetId;
        Vector3 position;
        Quaternion rotation;
        double activeAt = 0;  ///< unscaled time of the last change
    };
    std::map<NetConnectionId, Seen> seen;
};

}  // namespace server
}  // namespace arena
