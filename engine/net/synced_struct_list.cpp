/*
 * Sends single list changes from the server: the typed list alters its elements, BeginChange
 * writes the header, the list adds the operation's body, and SendChange hands the bytes to the
 * manager's sink.
 */
#include "engine/net/synced_struct_list.h"

#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/scene/scene_object.h"

namespace arena {

// The index follows construction order, so reordering an owner's list members changes what
// ListChange messages name. The derived list is not yet built here, so AddList must not call its
// virtuals.
SyncedListBase::SyncedListBase(NetBehaviour* owner, uint32_t dirtyBit)
    : owner(owner), bit(dirtyBit), listIndex(owner->AddList(this)) {}

NetWriter* SyncedListBase::BeginChange(SyncedListOp op) {
    NetIdentity* identity = owner->Identity();
    NetManager* manager = identity != nullptr ? identity->Manager() : nullptr;
    // Before the spawn is sent the spawn itself carries the list.
    if (manager == nullptr || !identity->IsServer() || identity->NetworkState().spawning ||
        !manager->IsServerActive())
        return nullptr;
    // The sink's writer is shared: finish one change with SendChange before beginning another, or
    // Reset discards it.
    NetWriter& w = manager->ListChangeSink().ListChangeWriter();
    w.Reset();
    w.WriteUInt16(LayerMessageId::ListChange);
    ListChangeHeader{identity->GetNetId(), static_cast<uint8_t>(owner->BehaviourIndex()), listIndex,
                     static_cast<uint8_t>(op)}
        .Write(w);
    return &w;
}

// Call only after BeginChange returned a writer; nothing is checked again here.
void SyncedListBase::SendChange() {
    NetListChangeSink& sink = owner->Manager()->ListChangeSink();
    sink.SendListChange(*owner->Identity(), sink.ListChangeWriter().Bytes());
}

bool SyncedListBase::NotifiesLocally() const {
    return owner->IsServer() && owner->IsClient();
}

namespace detail {

void LogSyncedListIndex(const NetBehaviour* owner, size_t index, size_t count) {
    Log::Error("[SyncedStructList] index {} is out of range (count {}) on '{}'", index, count,
               owner->Object().Name());
}

void LogSyncedListFull(const NetBehaviour* owner) {
    Log::Error("[SyncedStructList] list on '{}' is full ({} elements)", owner->Object().Name(),
               SyncedListBase::MaxCount);
}

}  // namespace detail
}  // namespace arena
