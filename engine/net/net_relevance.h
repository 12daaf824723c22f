#pragma once
// Relevance: which clients have which replicated objects. The server asks a hook per connection
// and object; an object that becomes relevant to a client is spawned there with its whole state,
// one that stops being relevant is destroyed there. NetDistanceRelevance is the ready-made policy
// for large maps.

#include <functional>

namespace arena {

class NetConnection;
class NetIdentity;
class NetManager;

/// One question to a relevance hook: should `connection`'s client have `object`?
struct NetRelevanceQuery {
    const NetManager& manager;
    const NetIdentity& object;
    const NetConnection& connection;
    bool visible;  ///< the client has the object now (lets a policy keep it a little longer)
};

/// Answers a NetRelevanceQuery. Runs on the server inside spawning, SetClientReady and the
/// replication pass, for every ready connection and spawned object: keep it cheap, and do not
/// spawn, destroy or send from it.
using NetRelevanceHook = std::function<bool(const NetRelevanceQuery&)>;

/// A client has the objects within `radius` of any of its player objects, and of the object it
/// watches (NetManager::SetViewTarget), which it always has. One it already has stays
/// until it is `hysteresis` farther, so an object moving along the edge is not spawned and
/// destroyed over and over. A connection without a live player object has only what the layer
/// always sends (its own objects and those flagged alwaysRelevant).
struct NetDistanceRelevance {
    float radius = 60;     ///< metres, in the horizontal plane and vertically alike
    float hysteresis = 5;  ///< metres beyond the radius before an object the client has goes

    bool operator()(const NetRelevanceQuery& query) const;
};

}  // namespace arena
