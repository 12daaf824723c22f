/*
 * Every process numbers the behaviours of one object by their component order, looks its owner up
 * by connection id, and tells the manager's spawn registry when the object is destroyed.
 */
#include "engine/net/net_identity.h"

#include "engine/net/net_behaviour.h"
#include "engine/net/net_manager.h"
#include "engine/reflect/field_traits.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void NetIdentity::Describe(Fields<NetIdentity>& f) {
    f("sceneId", &NetIdentity::sceneId);
    f("templateId", &NetIdentity::templateId);
    f("alwaysRelevant", &NetIdentity::alwaysRelevant);
}

ARENA_REGISTER(NetIdentity)

NetConnection* NetIdentity::ConnectionToClient() const {
    NetManager* m = state.manager.Get();
    return m != nullptr && state.isServer ? m->FindConnection(state.ownerConnection) : nullptr;
}

void NetIdentity::CollectBehaviours() {
    behaviours.clear();
    for (NetBehaviour* b : Object().GetComponents<NetBehaviour>()) {
        // The index is the list's size before the append, so the first behaviour gets 0 and the
        // next 1.
        b->AssignBehaviourIndex(static_cast<int>(behaviours.size()));
        behaviours.emplace_back(b);
    }
}

void NetIdentity::OnDestroy() {
    if (NetManager* m = state.manager.Get()) m->SpawnRegistry().IdentityDestroyed(*this);
}

}  // namespace arena
