/*
 * Starts hosting, serving or joining through the base manager and drives the discovery component
 * on the same object. A LAN host writes its room text, then runs a routine that stops discovery,
 * waits and starts it as a server; a search does the same stop and wait, then starts it as a
 * client. Both share one routine slot, so the later request wins. While a LAN host runs, OnFrame
 * keeps the text in step with the connection count.
 */
#include "src/match/simple_lan_network_manager.h"

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/data/player_save.h"
#include "src/match/simple_lan_network_discovery.h"

namespace arena {

void SimpleLanNetworkManager::Describe(Fields<SimpleLanNetworkManager>& f) {
    f("roomName", &SimpleLanNetworkManager::roomName);
}

ARENA_REGISTER(SimpleLanNetworkManager)

SimpleLanNetworkManager* SimpleLanNetworkManager::Singleton() {
    return dynamic_cast<SimpleLanNetworkManager*>(NetManager::Singleton());
}

SimpleLanNetworkDiscovery* SimpleLanNetworkManager::Discovery() {
    // Only a found component is remembered; while there is none, each call looks again.
    if (!networkDiscovery) networkDiscovery.Reset(Object().GetComponent<SimpleLanNetworkDiscovery>());
    return networkDiscovery.Get();
}

NetworkDiscoveryData SimpleLanNetworkManager::MakeBroadcastData() const {
    NetworkDiscoveryData data;
    data.roomName = roomName;
    data.playerName = PlayerSave::GetPlayerName();
    data.sceneName = onlineScene;
    data.networkAddress = networkAddress;
    // A server started on port 0 listens on a port of its own choosing; clients need that one.
    data.networkPort = IsServerActive() ? Port() : networkPort;
    data.numPlayers = ConnectionCount();
    data.maxPlayers = maxConnections;
    data.needsPassword = RoomNeedsPassword();
    return data;
}

void SimpleLanNetworkManager::WriteBroadcastData() {
    SimpleLanNetworkDiscovery* discovery = Discovery();
    if (discovery == nullptr) {
        Log::Warning("[SimpleLanNetworkManager] '{}' has no discovery component; the room is not broadcast",
                     Object().Name());
        return;
    }
    discovery->useNetManagerData = false;
    discovery->broadcastData = MakeBroadcastData().ToBroadcastText();
}

bool SimpleLanNetworkManager::StartLanHost() {
    if (!StartHost()) return false;
    // Set only after the host has started, so a failed start leaves the flag as it was.
    isLanHost = true;
    WriteBroadcastData();
    RunDiscoveryRoutine(RestartBroadcastRoutine());
    return true;
}

bool SimpleLanNetworkManager::StartDedicateServer() {
    return StartServer();
}

bool SimpleLanNetworkManager::StartGameClient() {
    return StartClient();
}

void SimpleLanNetworkManager::FindLanHosts() {
    RunDiscoveryRoutine(FindHostsRoutine());
}

bool SimpleLanNetworkManager::StartHostAndQuitIfCannotListen() {
    if (StartHost()) return true;
    Log::Error("[SimpleLanNetworkManager] cannot host on port {}; quitting", networkPort);
    Application::Quit(1);
    return false;
}

bool SimpleLanNetworkManager::StartServerAndQuitIfCannotListen() {
    if (StartServer()) return true;
    Log::Error("[SimpleLanNetworkManager] cannot serve on port {}; quitting", networkPort);
    Application::Quit(1);
    return false;
}

void SimpleLanNetworkManager::OnApplicationQuit() {
    if (IsClientConnected()) StopClient();
}

void SimpleLanNetworkManager::OnFrame() {
    if (!IsServerActive() || !isLanHost) return;
    const int count = ConnectionCount();
    // StartLanHost writes the text without updating dirtyNumPlayers. With a count of 1 and a
    // stored 0, the next frame therefore writes once more, and later frames stop here until the
    // count changes.
    if (count == dirtyNumPlayers) return;
    WriteBroadcastData();
    dirtyNumPlayers = count;
}

void SimpleLanNetworkManager::OnStopServer() {
    NetManager::OnStopServer();
    // Without this, a dedicated server started later on this manager would pass the check in
    // OnFrame and rewrite the broadcast.
    isLanHost = false;
}

void SimpleLanNetworkManager::RunDiscoveryRoutine(TimedRoutine routine) {
    // A routine still resting in its delay would otherwise wake and start discovery in its own
    // mode.
    if (discoveryRoutine) StopRoutine(discoveryRoutine);
    discoveryRoutine = StartRoutine(std::move(routine));
}

TimedRoutine SimpleLanNetworkManager::StopDiscoveryRoutine() {
    SimpleLanNetworkDiscovery* discovery = Discovery();
    // With nothing running there is nothing to rest from, so the caller goes on without the delay.
    if (discovery == nullptr || !discovery->IsRunning()) co_return;
    discovery->StopBroadcast();
    co_await WaitSeconds(kDiscoveryRestartDelay);
}

TimedRoutine SimpleLanNetworkManager::RestartBroadcastRoutine() {
    co_await StopDiscoveryRoutine();
    // Looked up after the wait, not carried across it, because the component may have gone in the
    // meantime.
    SimpleLanNetworkDiscovery* discovery = Discovery();
    // A failure here ends only the broadcast; StartLanHost does not wait for this routine, and the
    // host keeps running.
    if (discovery == nullptr || !discovery->Initialize()) co_return;
    discovery->StartAsServer();
}

TimedRoutine SimpleLanNetworkManager::FindHostsRoutine() {
    co_await StopDiscoveryRoutine();
    SimpleLanNetworkDiscovery* discovery = Discovery();
    // Logged here because a search never calls WriteBroadcastData, which gives the warning on the
    // host's path.
    if (discovery == nullptr) {
        Log::Warning("[SimpleLanNetworkManager] '{}' has no discovery component; cannot look for hosts",
                     Object().Name());
        co_return;
    }
    if (!discovery->Initialize()) co_return;
    discovery->StartAsClient();
}

}  // namespace arena
