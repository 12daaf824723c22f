// The server side of NetManager: connections, the layer's handlers, the ready and add-player
// handshake, players per connection and the connection guard. Objects are NetReplication's.

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/time.h"
#include "engine/net/enet_server.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transform.h"
#include "engine/scene/world.h"

#include <algorithm>

namespace arena {
namespace {

// Gives PlayerControllers something to return by reference when a connection has no server state.
// The vector is static, so the reference stays valid after the call, and const, so callers share
// one list that stays empty.
const std::vector<PlayerController>& NoPlayers() {
    static const std::vector<PlayerController> none;
    return none;
}

}  // namespace

// Ties each of the layer's message ids to the code that handles it, one table per direction.
// Server handlers pass the connection on, because what a client may do depends on its state and
// its faults are charged to it. Client handlers drop it, since their messages come from the one
// server. The lambdas capture this, so the tables must not be used after the manager is gone.
void NetManager::RegisterLayerHandlers() {
    transport.ServerHandlers().Register(LayerMessageId::Ready,
                                        [this](NetConnection& c, NetReader& r) { ServerHandleReady(c, r); });
    transport.ServerHandlers().Register(
        LayerMessageId::AddPlayer, [this](NetConnection& c, NetReader& r) { ServerHandleAddPlayer(c, r); });
    transport.ServerHandlers().Register(
        LayerMessageId::Command, [this](NetConnection& c, NetReader& r) { replication.HandleCommand(c, r); });
    transport.ServerHandlers().Register(LayerMessageId::Transform, [this](NetConnection& c, NetReader& r) {
        NetTransform::HandleServerMessage(*this, c, r);
    });

    transport.ClientHandlers().Register(LayerMessageId::SceneChange,
                                        [this](NetConnection&, NetReader& r) { ClientHandleSceneChange(r); });
    transport.ClientHandlers().Register(LayerMessageId::Spawn,
                                        [this](NetConnection&, NetReader& r) { replication.HandleSpawn(r); });
    transport.ClientHandlers().Register(
        LayerMessageId::Destroy, [this](NetConnection&, NetReader& r) { replication.HandleDestroy(r); });
    transport.ClientHandlers().Register(LayerMessageId::StateUpdate, [this](NetConnection&, NetReader& r) {
        replication.HandleStateUpdate(r);
    });
    // ClientCall and TargetCall share one handler; the kind passed along is what tells them apart.
    transport.ClientHandlers().Register(LayerMessageId::ClientCall, [this](NetConnection&, NetReader& r) {
        replication.HandleCall(r, NetCallKind::ClientCall);
    });
    transport.ClientHandlers().Register(LayerMessageId::TargetCall, [this](NetConnection&, NetReader& r) {
        replication.HandleCall(r, NetCallKind::TargetCall);
    });
    transport.ClientHandlers().Register(LayerMessageId::ListChange, [this](NetConnection&, NetReader& r) {
        replication.HandleListChange(r);
    });
    transport.ClientHandlers().Register(LayerMessageId::Transform, [this](NetConnection&, NetReader& r) {
        NetTransform::HandleClientMessage(*this, r);
    });
}

// Takes in a new connection. Both refusals come before AddConnection, so a refused client gets no
// state, no OnServerConnect and no scene name.
void NetManager::ServerConnected(NetConnection& connection) {
    if (!serverActive) {
        connection.Disconnect(DisconnectReason::ServerStopped);
        return;
    }
    // The host's own client and observers are let in even while the server is refusing others.
    if (refuseNewClients && !IsLocalConnection(connection) && !connection.IsObserver()) {
        Log::Warning("[NetManager] refused {}: server busy", connection.Address());
        connection.Disconnect(DisconnectReason::ServerBusy);
        return;
    }
    transport.AddConnection(connection);
    // The state has to be attached before OnServerConnect runs: SetViewTarget, PlayerControllers
    // and the fault counting all read it, and without it they do nothing or return an empty
    // result.
    auto state = std::make_unique<NetServerConnectionState>();
    state->guard.waitingForReadySince = Time::UnscaledTime();
    state->seesEverything = connection.IsObserver();
    connection.SetState(std::move(state));
    connection.isReady = false;
    Log::Info("[NetManager] client connection {} ({}) connected", connection.Id(), connection.Address());
    OnServerConnect(connection);
    // While the server changes scene, the scene's name goes to everyone once it has loaded.
    if (serverLoadingScene.empty() && connection.IsConnected()) SendSceneName(connection);
}

// Packets can still arrive once the server has stopped or the connection has ended; they are
// dropped here before any handler sees them.
void NetManager::ServerReceived(NetConnection& connection, std::span<const uint8_t> packet) {
    if (!serverActive || !connection.IsConnected()) return;
    transport.DispatchServer(connection, packet);
}

// Runs the end of a connection once: when RemoveConnection finds nothing to remove, the rest is
// skipped, so the hook is not raised again. The state stays attached through OnServerDisconnect,
// which needs its player list.
void NetManager::ServerDisconnected(NetConnection& connection, DisconnectReason reason) {
    if (!transport.RemoveConnection(connection)) return;
    if (auto* state = connection.State<NetServerConnectionState>()) {
        // Stored before the hook so that EndReason answers correctly inside OnServerDisconnect.
        state->endReason = reason;
        // Last chance to report the held-back count, as GuardConnections walks only the open
        // connections.
        if (const int held = state->guard.TakeSuppressed(Time::UnscaledTime(), true))
            Log::Warning("[NetManager] connection {} ({}): {} more log lines were held back", connection.Id(),
                         connection.Address(), held);
    }
    Log::Info("[NetManager] client connection {} ({}) disconnected", connection.Id(), connection.Address());
    // Goes before OwnerLeft, so the game can still deal with the client's objects while they
    // belong to it.
    OnServerDisconnect(connection);
    // What it owned and is left falls back to the server.
    replication.OwnerLeft(connection);
}

void NetManager::OnServerDisconnect(NetConnection& connection) {
    DestroyPlayersForConnection(connection);
}

// Lines over the connection's budget are dropped here and only their number is reported later, by
// GuardConnections. A connection without server state has no budget, so its line is always
// written.
void NetManager::LogFromConnection(const NetConnection& connection, LogLevel level, std::string_view line) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state != nullptr && !state->guard.AllowLogLine(connectionLimits, Time::UnscaledTime())) return;
    Log::Write(level, line);
}

void NetManager::CountProtocolFault(NetConnection& connection, std::string_view what) {
    auto* state = connection.State<NetServerConnectionState>();
    // A connection that has already ended is not charged again, and the host's own client is never
    // dropped for faults.
    if (state == nullptr || !connection.IsConnected() || IsLocalConnection(connection)) return;
    // AddFault returns true once the faults pass what connectionLimits allows; until then the
    // fault is only counted.
    if (!state->guard.AddFault(connectionLimits, Time::UnscaledTime())) return;
    Log::Warning("[NetManager] disconnecting client connection {} ({}): it keeps sending what it may not "
                 "(last: {})",
                 connection.Id(), connection.Address(), what);
    connection.Disconnect(DisconnectReason::BadMessage);
}

void NetManager::GuardConnections() {
    const double now = Time::UnscaledTime();
    // Connections() returns its own vector, so a Disconnect further down that changes the hub's
    // list does not disturb this loop.
    for (NetConnection* c : Connections()) {
        auto* state = c->State<NetServerConnectionState>();
        if (state == nullptr) continue;
        // Comes before the readiness checks so that ready clients get their held-back lines
        // reported too.
        if (const int held = state->guard.TakeSuppressed(now))
            Log::Warning("[NetManager] connection {} ({}): {} more log lines held back in the last second",
                         c->Id(), c->Address(), held);
        // While the server loads a scene nobody can be ready; the wait starts when it is told.
        if (readyTimeout <= 0 || c->isReady || !c->IsConnected() || IsLocalConnection(*c) ||
            !serverLoadingScene.empty() || now - state->guard.waitingForReadySince < readyTimeout)
            continue;
        // With readyTimeout 10 and the scene name sent at 100.0 s, a pass at 109.9 s still skips
        // the client (9.9 < 10), and the first pass at 110.0 s or later drops it.
        Log::Warning("[NetManager] disconnecting client connection {} ({}): not ready within {} s", c->Id(),
                     c->Address(), readyTimeout);
        c->Disconnect(DisconnectReason::ReadyTimeout);
    }
}

void NetManager::SendSceneName(NetConnection& connection) {
    // Restarts the wait set in ServerConnected, so the client has the full readyTimeout from the
    // moment it is told the scene.
    if (auto* state = connection.State<NetServerConnectionState>())
        state->guard.waitingForReadySince = Time::UnscaledTime();
    // The message is built in the hub's shared writer and sent from it, so no other message may be
    // written between these two statements.
    WriteMessage(transport.MessageWriter(), LayerMessageId::SceneChange,
                 [&](NetWriter& w) { SceneNameMessage{networkSceneName}.Write(w); });
    connection.Send(NetChannel::Reliable, transport.MessageWriter());
}

void NetManager::ServerHandleReady(NetConnection& connection, NetReader& reader) {
    SceneNameMessage message;
    if (!message.Read(reader)) return;
    if (connection.isReady) return CountProtocolFault(connection, "ready again");
    // If the server has moved from scene A to B, a late ready for A fails the name check. While a
    // scene is loading, any name is turned away, even the matching one.
    if (!serverLoadingScene.empty() || message.sceneName != networkSceneName) {
        // Meant for a scene the server has left; the client says ready again for the new one.
        // Once in a while that is a race; again and again it is a client that means harm.
        LogFromConnection(connection, LogLevel::Info,
                          fmt::format("[NetManager] connection {} is ready for scene {}, the server runs '{}'; "
                                      "ignored",
                                      connection.Id(), text::ForLog(message.sceneName), networkSceneName));
        return CountProtocolFault(connection, "ready for another scene");
    }
    // Only SetClientReady sets isReady. An override that puts that call off leaves the client
    // unready: the ready timeout keeps running and its player requests are refused.
    OnServerReady(connection);
}

void NetManager::OnServerReady(NetConnection& connection) {
    SetClientReady(connection);
}

// Does nothing for a connection that is already ready, so the objects are not sent to it twice.
void NetManager::SetClientReady(NetConnection& connection) {
    if (!serverActive || connection.isReady) return;
    connection.isReady = true;
    // A client that was not ready holds none of the server's objects (it changed scene).
    if (auto* state = connection.State<NetServerConnectionState>()) state->visible.Clear();
    replication.SendObjectsTo(connection);
}

// Checks a player request in order: ready, below the limit, id not in use. Each refusal also
// counts as a protocol fault, so a client that keeps asking is dropped in the end.
void NetManager::ServerHandleAddPlayer(NetConnection& connection, NetReader& reader) {
    AddPlayerMessage message;
    if (!message.Read(reader)) return;
    if (!connection.isReady) {
        LogFromConnection(connection, LogLevel::Warning,
                          fmt::format("[NetManager] connection {} asked for a player before it was ready; ignored",
                                      connection.Id()));
        return CountProtocolFault(connection, "player before ready");
    }
    // Checked before the game makes anything, so a repeated request costs no clone.
    const std::vector<PlayerController>& players = PlayerControllers(connection);
    // Entries whose object is gone do not count. With a limit of 3 and three entries, one of them
    // destroyed, live is 2 and the request passes.
    const auto live = std::count_if(players.begin(), players.end(), [](const PlayerController& p) { return p.object; });
    if (live >= maxPlayersPerConnection) {
        auto* state = connection.State<NetServerConnectionState>();
        // The warning is written once per connection, but every further request is still charged
        // as a fault.
        if (state != nullptr && !state->guard.warnedPlayerLimit) {
            state->guard.warnedPlayerLimit = true;
            LogFromConnection(connection, LogLevel::Warning,
                              fmt::format("[NetManager] connection {} asked for player {} beyond its {} "
                                          "player(s); refused, and so are its further requests",
                                          connection.Id(), message.playerControllerId, maxPlayersPerConnection));
        }
        return CountProtocolFault(connection, "more players");
    }
    for (const PlayerController& p : players) {
        // An id is taken only while its object exists, so a client can ask for the same id again
        // after that player was destroyed.
        if (p.object && p.playerControllerId == message.playerControllerId) {
            LogFromConnection(connection, LogLevel::Warning,
                              fmt::format("[NetManager] connection {} asked again for player {}; ignored",
                                          connection.Id(), message.playerControllerId));
            return CountProtocolFault(connection, "player it has");
        }
    }
    // The hook gets a reader over the extra bytes alone, so it cannot read into the rest of the
    // packet. Do not use players after the hook, which may change that list.
    NetReader extra(message.extraMessage);
    OnServerAddPlayer(connection, message.playerControllerId, extra);
    // Passes a failed read on to the packet's own reader, which is how the dispatcher learns that
    // the message was bad.
    if (!extra.Ok()) reader.Fail(extra.Error());
}

// The default leaves the extra message unread, which is not a failure. A missing template is
// logged within the connection's budget but is no fault of the client, so it is not charged.
void NetManager::OnServerAddPlayer(NetConnection& connection, int16_t playerControllerId, NetReader&) {
    if (!playerTemplate) {
        LogFromConnection(connection, LogLevel::Error,
                          fmt::format("[NetManager] connection {} asked for a player, but no player template is set",
                                      connection.Id()));
        return;
    }
    SceneObject* player = World::Get().Clone(*playerTemplate.Get());
    AddPlayerForConnection(connection, player, playerControllerId);
}

void NetManager::Destroy(SceneObject* object) {
    World::Get().Destroy(object);
}

// Objects already gone resolve to null and are skipped. Clearing the list makes a second call
// harmless and empties PlayerControllers at once, even though the objects last until the end of
// the frame.
void NetManager::DestroyPlayersForConnection(NetConnection& connection) {
    auto* state = connection.State<NetServerConnectionState>();
    if (state == nullptr) return;
    for (const PlayerController& p : state->players)
        if (SceneObject* object = p.object.Get()) World::Get().Destroy(object);
    state->players.clear();
}

// Gives None for a connection without server state.
DisconnectReason NetManager::EndReason(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->endReason : DisconnectReason::None;
}

// The id is stored as given, with no check that such an object exists; without server state the
// call is ignored.
void NetManager::SetViewTarget(NetConnection& connection, arena::NetId target) {
    if (auto* state = connection.State<NetServerConnectionState>()) state->viewTarget = target;
}

arena::NetId NetManager::ViewTarget(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->viewTarget : EmptyNetId;
}

// Returns the connection's live list, not a copy, so do not hold the reference across calls that
// add or destroy players.
const std::vector<PlayerController>& NetManager::PlayerControllers(const NetConnection& connection) const {
    const auto* state = connection.State<NetServerConnectionState>();
    return state ? state->players : NoPlayers();
}

}  // namespace arena
