/*
 * Answers a component's questions about its network role through the object's NetIdentity, and
 * sends its remote calls. Without an identity, the queries fall back to false, null or EmptyNetId.
 * A call goes out in two steps around the header's templates: BeginCall checks the sender and
 * writes the header into the call router's shared writer, the template appends the arguments, and
 * SendCall passes those bytes on. Nothing else may use that writer in between.
 */
#include "engine/net/net_behaviour.h"

#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/scene/scene_object.h"

namespace arena {

ARENA_REGISTER(NetBehaviour)

NetIdentity* NetBehaviour::Identity() const {
    // The lookup result is cached; a null result is not, so an object without an identity searches
    // again at each call.
    if (!identity) identity.Reset(Object().GetComponent<NetIdentity>());
    return identity.Get();
}

void NetBehaviour::RefuseCommand(std::string_view what, std::string_view line) {
    NetManager* manager = Manager();
    NetConnection* owner = ConnectionToClient();
    // With no manager or owning connection there is no log budget to draw on and no one to count
    // the fault against.
    if (manager == nullptr || owner == nullptr) {
        Log::Warning("{}", line);
        return;
    }
    manager->LogFromConnection(*owner, LogLevel::Warning, line);
    manager->CountProtocolFault(*owner, what);
}

bool NetBehaviour::IsServer() const {
    const NetIdentity* id = Identity();
    return id != nullptr && id->IsServer();
}

bool NetBehaviour::IsClient() const {
    const NetIdentity* id = Identity();
    return id != nullptr && id->IsClient();
}

bool NetBehaviour::IsLocalPlayer() const {
    const NetIdentity* id = Identity();
    return id != nullptr && id->IsLocalPlayer();
}

bool NetBehaviour::HasAuthority() const {
    const NetIdentity* id = Identity();
    return id != nullptr && id->HasAuthority();
}

arena::NetId NetBehaviour::GetNetId() const {
    const NetIdentity* id = Identity();
    return id != nullptr ? id->GetNetId() : EmptyNetId;
}

NetConnection* NetBehaviour::ConnectionToClient() const {
    const NetIdentity* id = Identity();
    return id != nullptr ? id->ConnectionToClient() : nullptr;
}

NetConnection* NetBehaviour::ConnectionToServer() const {
    const NetIdentity* id = Identity();
    // The client test comes first, so an instance that is only the server's gets null whatever its
    // manager holds.
    NetManager* m = id != nullptr && id->IsClient() ? id->Manager() : nullptr;
    return m != nullptr ? m->ClientConnection() : nullptr;
}

bool NetBehaviour::RequireServerActive(std::string_view operation) const {
    const NetManager* m = Manager();
    // Both tests are needed: IsServer() speaks for this object, IsServerActive() for the manager
    // behind it.
    if (IsServer() && m != nullptr && m->IsServerActive()) return true;
    Log::Warning("[Server] function '{}' called when the server was not active", operation);
    return false;
}

NetManager* NetBehaviour::Manager() const {
    const NetIdentity* id = Identity();
    return id != nullptr ? id->Manager() : nullptr;
}

// Writes no bytes, matching ReadState below, which reads none; a derived block therefore starts at
// the first byte on both ends.
bool NetBehaviour::WriteState(NetWriter&, bool) {
    return false;
}

void NetBehaviour::ReadState(NetReader&, bool) {}

// The index is the list's position in construction order, so both ends must construct their lists
// in the same order. It travels as one byte, which limits a component to 256 lists.
uint8_t NetBehaviour::AddList(SyncedListBase* list) {
    lists.push_back(list);
    return static_cast<uint8_t>(lists.size() - 1);
}

void NetBehaviour::ReportUnregisteredCall(NetCallKind kind) const {
    Log::Error("[NetBehaviour] a {} on '{}' names a method that is not registered as one",
               NetCallKindName(kind), Object().Name());
}

NetWriter* NetBehaviour::BeginCall(const NetCallInfo& call, NetConnection* target) {
    NetIdentity* id = Identity();
    NetManager* m = id != nullptr ? id->Manager() : nullptr;
    const char* kind = NetCallKindName(call.kind);
    // A non-null `m` implies a non-null `id`, so the code below uses `id` without testing it
    // again.
    if (m == nullptr || !id->IsSpawned()) {
        Log::Warning("[NetBehaviour] {} {} on '{}' not sent: the object is not spawned", kind, call.name,
                     Object().Name());
        return nullptr;
    }
    switch (call.kind) {
        case NetCallKind::Command:
            // A host's own call does not reach this case: Command runs the method directly when
            // IsServer() holds.
            if (!id->IsClient() || !id->HasAuthority() || !m->IsClientConnected()) {
                Log::Warning("[NetBehaviour] command {} on object {} not sent: this client does not own it",
                             call.name, id->GetNetId());
                return nullptr;
            }
            break;
        case NetCallKind::ClientCall:
        case NetCallKind::TargetCall:
            if (!id->IsServer() || !m->IsServerActive()) {
                Log::Warning("[NetBehaviour] {} {} on object {} not sent: only the server sends it", kind,
                             call.name, id->GetNetId());
                return nullptr;
            }
            // ClientCall passes a null target, so the connection is tested for target calls only.
            if (call.kind == NetCallKind::TargetCall && (target == nullptr || !target->IsConnected())) {
                Log::Warning("[NetBehaviour] target call {} on object {} not sent: no open connection given",
                             call.name, id->GetNetId());
                return nullptr;
            }
            break;
    }
    const MessageId messageId = call.kind == NetCallKind::Command      ? LayerMessageId::Command
                                : call.kind == NetCallKind::ClientCall ? LayerMessageId::ClientCall
                                                                       : LayerMessageId::TargetCall;
    NetWriter& w = m->CallRouter().CallWriter();
    // Drops the previous call's bytes. The message id must come first because the receiver's
    // dispatch reads it before choosing a handler.
    w.Reset();
    w.WriteUInt16(messageId);
    // The spawned check above matters for the cast: an unassigned index of -1 would go out as 255.
    CallHeader{id->GetNetId(), static_cast<uint8_t>(behaviourIndex), call.id}.Write(w);
    return &w;
}

// Call only after BeginCall returned a writer for the same call and target; the manager and
// connections are dereferenced here on the strength of its checks.
void NetBehaviour::SendCall(const NetCallInfo& call, NetConnection* target) {
    NetManager* m = Manager();
    const NetWriter& w = m->CallRouter().CallWriter();
    switch (call.kind) {
        case NetCallKind::Command:
            m->ClientConnection()->Send(call.channel, w);
            break;
        case NetCallKind::ClientCall:
            // Only where the object exists: a client without it could not run the call.
            m->CallRouter().SendCallToViewers(*Identity(), w.Bytes(), call.channel);
            break;
        case NetCallKind::TargetCall:
            // Visibility is tested once the arguments are already written; a skipped call simply
            // leaves them in the writer until the next Reset. The host's own connection is exempt.
            if (!m->IsLocalConnection(*target) && !m->IsVisibleTo(*Identity(), *target)) {
                Log::Info("[NetBehaviour] target call {} on object {} not sent: connection {} does not have it",
                          call.name, GetNetId(), target->Id());
                break;
            }
            target->Send(call.channel, w);
            break;
    }
}

}  // namespace arena
