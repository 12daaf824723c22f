#pragma once
// What the server keeps per connection: its players, the objects it has, its guard and the
// frame's poses for it.

#include "engine/net/net_connection_guard.h"
#include "engine/net/net_view_set.h"
#include "engine/net/transport.h"
#include "engine/scene/ref.h"
#include "engine/wire/net_id.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <vector>

namespace arena {

class SceneObject;

/// One player object of a connection.
struct PlayerController {
    int16_t playerControllerId = -1;
    Ref<SceneObject> object;  ///< empty once the object is destroyed
};

/// What the server keeps per connection (in NetConnection::State).
struct NetServerConnectionState final : NetConnectionState {
    std::vector<PlayerController> players;
    bool warnedTransform = false;  ///< a refused transform was logged once already
    NetViewSet visible;            ///< objects this client has been sent (relevance)
    int refusedPoses = 0;                      ///< owner poses refused by their NetTransform's bound
    int refusedPosesUnlogged = 0;              ///< ... since the last log line (one a second at most)
    double refusedPoseLoggedAt = -1e9;         ///< unscaled time of that line
    NetConnectionGuard guard;      ///< log budget, protocol faults, the wait for ready
    NetWriter poses;               ///< this frame's transforms for the client, one message (NetworkSend sends it)
    uint32_t posesTimeMs = 0;      ///< the time the last of them states
    /// Why the connection ended; None until it has (set before OnServerDisconnect).
    DisconnectReason endReason = DisconnectReason::None;
    /// The object whose surroundings the client watches besides its own players' (a spectator's
    /// camera); EmptyNetId = none.
    NetId viewTarget = EmptyNetId;
    bool seesEverything = false;  ///< an observer: every object is relevant to it
};

}  // namespace arena
