/*
 * Decides relevance by distance, in 3D, from the object to each live player object of the
 * connection, stopping at the first one in reach.
 */
#include "engine/net/net_relevance.h"

#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/scene/scene_object.h"

namespace arena {

bool NetDistanceRelevance::operator()(const NetRelevanceQuery& query) const {
    const float reach = query.visible ? radius + hysteresis : radius;
    const Vector3 at = query.object.Object().GetTransform().Position();
    for (const PlayerController& player : query.manager.PlayerControllers(query.connection)) {
        const SceneObject* viewer = player.object.Get();
        if (viewer == nullptr) continue;
        const Vector3 d = viewer->GetTransform().Position() - at;
        // Squared lengths are compared; with the defaults, 62 m keeps an object but does not bring
        // one.
        if (d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach) return true;
    }
    return false;
}

}  // namespace arena
