#pragma once
// NetBehaviour: base of replicated components. It knows where it runs (server, client, the local
// player's object), keeps a dirty mask for its synced fields, writes and reads its own state
// block, and sends commands, client calls and target calls.
//
// A derived class writes its block after its base's, so a chain of classes shares one block. It
// lists its synced fields once, in wire order, and both directions run that list:
//
//   auto CharacterEntity::SyncedFields() { return std::tie(hp, armor, level); }  // in the class
//   bool CharacterEntity::WriteState(NetWriter& w, bool initial) {
//       return WriteSyncedState<BaseNetworkGameCharacter>(*this, w, initial);  // base block first
//   }
//   void CharacterEntity::ReadState(NetReader& r, bool initial) {
//       ReadSyncedState<BaseNetworkGameCharacter>(*this, r, initial);
//   }
//   void CharacterEntity::CmdChangeWeapon(int index) { Command(&CharacterEntity::OnCmdChangeWeapon, index); }
//
// The dirty mask is one u32 per component, shared by the whole class chain (each class uses its
// own bits). The layer calls WriteState(initial = false) only while the mask is not zero, sends the
// block when it returns true, and then clears the mask.

#include "engine/net/net_call_registry.h"
#include "engine/net/transport.h"
#include "engine/scene/scene_component.h"
#include "engine/wire/net_id.h"

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace arena {

class NetIdentity;
class NetManager;
class SyncedListBase;

class NetBehaviour : public SceneComponent {
    ARENA_OBJECT(NetBehaviour, SceneComponent)
public:
    /// This instance is the server's (on a host, also when it is the host client's view).
    bool IsServer() const;
    /// This instance is seen by a client of this process (its copy, or the shared object on a host).
    bool IsClient() const;
    /// The object is this process's client's player object.
    bool IsLocalPlayer() const;
    /// This process owns the object: its owning client, or the server for objects no client owns.
    bool HasAuthority() const;
    /// The object's id, the same in every process; EmptyNetId until spawned.
    /// (Not NetId(): the member would hide the type name NetId in derived classes.)
    arena::NetId GetNetId() const;
    /// On the server: the owning client's connection, null for objects no client owns.
    NetConnection* ConnectionToClient() const;
    /// On a client: its connection to the server.
    NetConnection* ConnectionToServer() const;
    /// The identity of this object, or null when the object has none.
    NetIdentity* Identity() const;
    /// The manager that spawned the object (or holds this client's copy); null before that.
    NetManager* Manager() const;
    /// Position among the object's NetBehaviours (the index the layer sends); -1 before spawning.
    int BehaviourIndex() const { return behaviourIndex; }

    /// Appends this class chain's state block. initial: every synced field in declaration order,
    /// returns true. Otherwise the dirty mask and the dirty fields; returns whether any field was
    /// written. The base writes nothing.
    virtual bool WriteState(NetWriter& writer, bool initial);
    /// Reads what WriteState wrote, in the same order. A bad value is reported with reader.Fail.
    /// Runs on clients inside message dispatch: it may run change hooks, which may change local
    /// state and start routines, but must not destroy the object or send.
    virtual void ReadState(NetReader& reader, bool initial);

    uint32_t DirtyBits() const { return dirtyBits; }
    void SetDirtyBit(uint32_t bits) { dirtyBits |= bits; }
    void ClearDirtyBits() { dirtyBits = 0; }

    /// Synced lists declared in this component, in declaration order.
    const std::vector<SyncedListBase*>& SyncedLists() const { return lists; }

    /// The guard of a server-only operation: true where this instance is the server's and its
    /// server is active; otherwise false, with the layer's warning that names `operation`.
    bool RequireServerActive(std::string_view operation) const;
    /// Server, inside a command's body: the owner may not send this now. `line` is logged within
    /// the owner's log budget and the command counts as a protocol fault of its connection (`what`
    /// names it if the connection is dropped for them); a host's own player only logs.
    void RefuseCommand(std::string_view what, std::string_view line);

    /// NetIdentity numbers its object's behaviours when the object is spawned or copied.
    void AssignBehaviourIndex(int index) { behaviourIndex = index; }
    /// A SyncedList's constructor registers the list with its component; its index on the wire.
    uint8_t AddList(SyncedListBase* list);
    /// The manager runs the start and stop hooks below through these, at the moments they name.
    void RunStartServer() { OnStartServer(); }
    void RunStartClient() { OnStartClient(); }
    void RunStartLocalPlayer() { OnStartLocalPlayer(); }
    void RunStopClient() { OnStopClient(); }

protected:
    /// When the object is spawned on the server, before its spawn is sent (state set here is in it).
    virtual void OnStartServer() {}
    /// When the object starts on a client (after its initial state; on a host, right after the server).
    virtual void OnStartClient() {}
    /// After OnStartClient, on the client whose player object this is.
    virtual void OnStartLocalPlayer() {}
    /// When a client stops seeing the object (destroyed, unspawned, or the client stops).
    virtual void OnStopClient() {}

    /// Runs `method` on the server: directly where this instance is the server's (a host), else
    /// sent when this client owns the object; otherwise not sent, with a warning.
    template <typename Cls, typename... P, typename... A>
    void Command(void (Cls::*method)(P...), A&&... args);
    /// Runs `method` on every ready client (the host's own client included); server only.
    template <typename Cls, typename... P, typename... A>
    void ClientCall(void (Cls::*method)(P...), A&&... args);
    /// Runs `method` on the client of `connection`; server only.
    template <typename Cls, typename... P, typename... A>
    void TargetCall(NetConnection* connection, void (Cls::*method)(P...), A&&... args);

    /// initial: writes every field and returns true. Otherwise writes DirtyBits() as packed u32,
    /// then each field whose bit is set, in argument order; returns whether any was written.
    template <typename... F>
    bool WriteSyncedFields(NetWriter& writer, bool initial, const F&... fields) const;
    /// Reads what WriteSyncedFields wrote. initial: every field is stored plainly; otherwise the
    /// mask is read and each field whose bit is set is read and handed to its change hook (when it
    /// has one) or stored. Returns the mask read (all bits for the initial block).
    template <typename... F>
    uint32_t ReadSyncedFields(NetReader& reader, bool initial, F&... fields);

    /// The state block of a class that lists its synced fields once, as a public
    /// `auto SyncedFields()` returning std::tie of them in wire order: Base's block first (pass
    /// NetBehaviour when the class has no synced base), then WriteSyncedFields over the list.
    template <typename Base, typename Self>
    static bool WriteSyncedState(Self& self, NetWriter& writer, bool initial);
    /// Reads what WriteSyncedState wrote; nothing of Self's is read after a base block that failed.
    template <typename Base, typename Self>
    static void ReadSyncedState(Self& self, NetReader& reader, bool initial);

private:
    /// The shared call writer with the call header written, or null (logged) when the call may
    /// not be sent from here.
    NetWriter* BeginCall(const NetCallInfo& call, NetConnection* target);
    void SendCall(const NetCallInfo& call, NetConnection* target);
    void ReportUnregisteredCall(NetCallKind kind) const;

    mutable Ref<NetIdentity> identity;
    uint32_t dirtyBits = 0;
    int behaviourIndex = -1;
    std::vector<SyncedListBase*> lists;
};

template <typename Cls, typename... P, typename... A>
void NetBehaviour::Command(void (Cls::*method)(P...), A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "a command takes exactly its method's arguments");
    const NetCallInfo* call = NetCallTable<Cls, P...>::Find(method);
    if (call == nullptr || call->kind != NetCallKind::Command)
        return ReportUnregisteredCall(NetCallKind::Command);
    if (IsServer()) {
        if (auto* self = dynamic_cast<Cls*>(this)) (self->*method)(std::forward<A>(args)...);
        return;
    }
    if (NetWriter* w = BeginCall(*call, nullptr)) {
        (NetCodec<std::decay_t<P>>::Write(*w, std::decay_t<P>(std::forward<A>(args))), ...);
        SendCall(*call, nullptr);
    }
}

template <typename Cls, typename... P, typename... A>
void NetBehaviour::ClientCall(void (Cls::*method)(P...), A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "a client call takes exactly its method's arguments");
    const NetCallInfo* call = NetCallTable<Cls, P...>::Find(method);
    if (call == nullptr || call->kind != NetCallKind::ClientCall)
        return ReportUnregisteredCall(NetCallKind::ClientCall);
    if (NetWriter* w = BeginCall(*call, nullptr)) {
        (NetCodec<std::decay_t<P>>::Write(*w, std::decay_t<P>(std::forward<A>(args))), ...);
        SendCall(*call, nullptr);
    }
}

template <typename Cls, typename... P, typename... A>
void NetBehaviour::TargetCall(NetConnection* connection, void (Cls::*method)(P...), A&&... args) {
    static_assert(sizeof...(P) == sizeof...(A), "a target call takes exactly its method's arguments");
    const NetCallInfo* call = NetCallTable<Cls, P...>::Find(method);
    if (call == nullptr || call->kind != NetCallKind::TargetCall)
        return ReportUnregisteredCall(NetCallKind::TargetCall);
    if (NetWriter* w = BeginCall(*call, connection)) {
        (NetCodec<std::decay_t<P>>::Write(*w, std::decay_t<P>(std::forward<A>(args))), ...);
        SendCall(*call, connection);
    }
}

template <typename... F>
bool NetBehaviour::WriteSyncedFields(NetWriter& writer, bool initial, const F&... fields) const {
    if (initial) {
        (fields.Write(writer), ...);
        return true;
    }
    const uint32_t mask = dirtyBits;
    writer.WritePackedUInt32(mask);
    bool any = false;
    ((mask & fields.Bit() ? (fields.Write(writer), any = true) : false), ...);
    return any;
}

template <typename... F>
uint32_t NetBehaviour::ReadSyncedFields(NetReader& reader, bool initial, F&... fields) {
    if (initial) {
        (fields.Read(reader, false), ...);
        return ~0u;
    }
    const uint32_t mask = reader.ReadPackedUInt32();
    ((mask & fields.Bit() ? (fields.Read(reader, true), 0) : 0), ...);
    return mask;
}

template <typename Base, typename Self>
bool NetBehaviour::WriteSyncedState(Self& self, NetWriter& writer, bool initial) {
    static_assert(std::is_base_of_v<NetBehaviour, Base> && std::is_base_of_v<Base, Self>);
    const bool changed = self.Base::WriteState(writer, initial);
    const bool own =
        std::apply([&](const auto&... fields) { return self.WriteSyncedFields(writer, initial, fields...); },
                   self.SyncedFields());
    return own || changed;
}

template <typename Base, typename Self>
void NetBehaviour::ReadSyncedState(Self& self, NetReader& reader, bool initial) {
    static_assert(std::is_base_of_v<NetBehaviour, Base> && std::is_base_of_v<Base, Self>);
    self.Base::ReadState(reader, initial);
    if (!reader.Ok()) return;
    std::apply([&](auto&... fields) { self.ReadSyncedFields(reader, initial, fields...); },
               self.SyncedFields());
}

}  // namespace arena
