/*
 * Decides by straight-line distance to the connection's player objects, then to its view target;
 * the first within reach settles it.
 */
#include "engine/net/net_relevance.h"

#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/scene/scene_object.h"

namespace arena {

bool NetDistanceRelevance::operator()(const NetRelevanceQuery& query) const {
    // With radius 60 and hysteresis 5, an object 63 away stays with a client that has it but is
    // not given to one that lacks it.
    const float reach = query.visible ? radius + hysteresis : radius;
    const Vector3 at = query.object.Object().GetTransform().Position();
    for (const PlayerController& player : query.manager.PlayerControllers(query.connection)) {
        const SceneObject* viewer = player.object.Get();
        if (viewer == nullptr) continue;
        const Vector3 d = viewer->GetTransform().Position() - at;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach) return true;
    }
    const arena::NetId watched = query.manager.ViewTarget(query.connection);
    if (watched == EmptyNetId) return false;
    // Needs no distance: the watched object itself is relevant wherever it is.
    if (watched == query.object.GetNetId()) return true;
    const NetIdentity* target = query.manager.FindObject(watched);
    if (target == nullptr) return false;
    const Vector3 d = target->Object().GetTransform().Position() - at;
    return d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach;
}

}  // namespace arena
