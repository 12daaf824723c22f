// The client side of NetManager: the connection's life, scene changes, ready and the player
// request. The server's object messages are NetReplication's (net_replication_client.cpp).

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/net/net_behaviour.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace arena {

// Follows a client's connection from the opened transport to its end and applies the server's
// messages to the local world. Packets enter through ClientReceived, and clientHandlers passes
// each to its ClientHandle function. The first scene message leads through FinishClientSceneChange
// to OnClientConnect, which says ready and asks for a player; later ones lead to
// OnClientSceneChanged. Copies made by spawn messages live in spawned, while scene objects wait in
// heldSceneObjects until the server spawns them. Malformed data fails the reader, which ends the
// connection, whereas a message for an unknown object is logged and passed over.
void NetManager::ResetClientState() {
    clientConnectReported = false;
    clientLoadedScene = false;
    clientTransportOpened = false;
    clientLoadingScene.clear();
    // On a host the server uses the same networkSceneName, so it is kept while the server runs.
    if (!serverActive) networkSceneName.clear();
}

void NetManager::ClientConnected(NetConnection& connection) {
    // Tells a connection that opened and then ended from an attempt that never opened:
    // ClientDisconnected calls OnClientDisconnect for the first alone, but OnClientError for both.
    clientTransportOpened = true;
    connection.isReady = false;
    // OnClientConnect waits for the server's scene name, the first thing it sends.
    Log::Info("[NetManager] client connected to {}", connection.Address());
}

void NetManager::ClientReceived(NetConnection& connection, std::span<const uint8_t> packet) {
    if (!clientActive || !connection.IsConnected()) return;
    transport.DispatchClient(connection, packet);
}

void NetManager::ClientDisconnected(NetConnection& connection, DisconnectReason reason) {
    if (!clientActive) return;
    Log::Info("[NetManager] client connection to {} ended: {}", connection.Address(),
              DisconnectReasonText(reason));
    OnClientError(static_cast<int>(reason));
    // OnClientError may already have stopped the client, hence the second look at clientActive.
    if (clientActive && clientTransportOpened) OnClientDisconnect(connection);
    StopClient();
}

// Runs once per connection. If joining loaded a scene, it leaves the work to OnClientSceneChanged,
// which FinishClientSceneChange calls right after it; doing it in both would ask for player 0
// twice, as the first one cannot have been spawned yet.
void NetManager::OnClientConnect(NetConnection&) {
    if (clientLoadedScene) return;
    ClientReady();
    if (autoCreatePlayer) ClientAddPlayer(0);
}

void NetManager::OnClientSceneChanged(NetConnection&) {
    // Ready has to go out before the player request, because the server refuses a player for a
    // connection that is not ready and counts it as a fault.
    ClientReady();
    if (autoCreatePlayer && LocalPlayers().empty()) ClientAddPlayer(0);
}

void NetManager::ClientHandleSceneChange(NetReader& reader) {
    SceneNameMessage message;
    if (!message.Read(reader)) return;
    if (NetConnection* c = ClientConnection()) c->isReady = false;
    networkSceneName = message.sceneName;
    const std::string& name = message.sceneName;
    if (serverActive) {
        // A host's own client: the server has loaded the scene already.
        FinishClientSceneChange(false);
    } else if (name.empty() ||
               (name == SceneManager::ActiveSceneName() &&
                (!clientConnectReported || sceneLoads != sceneLoadsAtClientChange))) {
        // Joining a server that runs the scene this client is in, or (a server in this process)
        // one that has loaded it since. Told the scene again with no load since, the server has
        // loaded it afresh elsewhere (its next match), so the client does too (below).
        AssignSceneIds(SceneManager::ActiveSceneName());
        replication.HoldClientSceneObjects();
        FinishClientSceneChange(false);
    } else if (!SceneManager::HasScene(name)) {
        Log::Error("[NetManager] the server runs scene {}, which this client does not have", text::ForLog(name));
        FinishClientSceneChange(false);
    } else {
        clientLoadingScene = name;
        SceneManager::LoadScene(name);  // HandleSceneLoaded finishes the change
    }
}

// Ends a scene change, with loaded telling whether this client loaded a scene for it. The first
// change calls OnClientConnect, followed by OnClientSceneChanged if a scene was loaded; later
// changes call OnClientSceneChanged alone.
void NetManager::FinishClientSceneChange(bool loaded) {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) return;
    // Lets the next change to the same scene be judged. If sceneLoads is 3 here and still 3 when
    // the name comes again, the scene is loaded afresh; if it is 4 by then, the scene now active
    // is used as it is.
    sceneLoadsAtClientChange = sceneLoads;
    if (!clientConnectReported) {
        clientConnectReported = true;
        // Set before the hook, since OnClientConnect reads it to decide whether to act.
        clientLoadedScene = loaded;
        OnClientConnect(*connection);
        if (!loaded) return;
        // Fetched again because OnClientConnect may have stopped the client, and the old pointer
        // might then be stale.
        connection = ClientConnection();
        if (connection == nullptr || !connection->IsConnected()) return;
    } else {
        clientLoadedScene = clientLoadedScene || loaded;
    }
    OnClientSceneChanged(*connection);
}

bool NetManager::ClientReady() {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        Log::Warning("[NetManager] ClientReady called without a connected client");
        return false;
    }
    if (connection->isReady) return true;
    connection->isReady = true;
    WriteMessage(transport.MessageWriter(), LayerMessageId::Ready,
                 [&](NetWriter& w) { SceneNameMessage{networkSceneName}.Write(w); });
    return connection->Send(NetChannel::Reliable, transport.MessageWriter());
}

bool NetManager::ClientAddPlayer(int16_t playerControllerId, const NetMessage* extraMessage) {
    NetConnection* connection = ClientConnection();
    if (connection == nullptr || !connection->IsConnected()) {
        Log::Warning("[NetManager] ClientAddPlayer called without a connected client");
        return false;
    }
    if (playerControllerId < 0 || playerControllerId > MaxPlayerControllerId) {
        Log::Error("[NetManager] player controller id {} is out of range 0-{}", playerControllerId,
                   MaxPlayerControllerId);
        return false;
    }
    extraWriter.Reset();
    if (extraMessage) extraMessage->Serialize(extraWriter);
    WriteMessage(transport.MessageWriter(), LayerMessageId::AddPlayer, [&](NetWriter& w) {
        AddPlayerMessage{playerControllerId, extraWriter.Bytes()}.Write(w);
    });
    return connection->Send(NetChannel::Reliable, transport.MessageWriter());
}

}  // namespace arena
