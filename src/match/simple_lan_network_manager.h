#pragma once
// SimpleLanNetworkManager: the NetManager the match spine builds on. It adds the three ways a
// process starts networking (LAN host, dedicated server, client) and LAN discovery through the
// SimpleLanNetworkDiscovery on the same object: a LAN host broadcasts its room as a
// NetworkDiscoveryData record, and a device looking for games listens for those broadcasts.

#include <cstdint>
#include <string>

#include "engine/net/net_manager.h"
#include "src/match/network_discovery_data.h"

namespace arena {

class SimpleLanNetworkDiscovery;

class SimpleLanNetworkManager : public NetManager {
    ARENA_OBJECT(SimpleLanNetworkManager, NetManager)
public:
    /// Seconds the discovery component rests between stopping and starting again.
    static constexpr float kDiscoveryRestartDelay = 0.5f;

    std::string roomName;         ///< authored room name put into the broadcast
    bool isLanHost = false;       ///< hosting a LAN game: set by StartLanHost, cleared when the server stops
    int32_t dirtyNumPlayers = 0;  ///< the player count last written into the broadcast

    static void Describe(Fields<SimpleLanNetworkManager>& f);

    /// The global manager when it is a SimpleLanNetworkManager, else null.
    static SimpleLanNetworkManager* Singleton();
    /// The discovery component of this object, looked up on first use; null when there is none.
    SimpleLanNetworkDiscovery* Discovery();

    /// The room's join password: a server refuses a join without it (DisconnectReason::
    /// WrongPassword), a client sends it. "" = an open room. Kept out of every log line.
    void SetRoomPassword(std::string password) { roomPassword = std::move(password); }
    bool RoomNeedsPassword() const { return !roomPassword.empty(); }

    /// The room as it stands now (see NetworkDiscoveryData for where each field comes from).
    NetworkDiscoveryData MakeBroadcastData() const;
    /// Puts MakeBroadcastData() into the discovery component as its custom broadcast text.
    virtual void WriteBroadcastData();

    /// Server plus own client; then broadcasts the room (after the discovery restart delay).
    bool StartLanHost();
    /// Server only: no own client and no broadcast.
    bool StartDedicateServer();
    /// Client of networkAddress:networkPort.
    bool StartGameClient();
    /// Stops the discovery, waits the restart delay, then listens; each broadcast heard is raised
    /// on SimpleLanNetworkDiscovery::onReceivedBroadcast.
    void FindLanHosts();
    /// As StartHost, quitting the application (exit code 1) when it cannot start.
    bool StartHostAndQuitIfCannotListen();
    /// As StartServer, quitting the application (exit code 1) when it cannot start.
    bool StartServerAndQuitIfCannotListen();

    /// The application is quitting: a connected client leaves its server. Programs call it once,
    /// after the frame loop has ended.
    virtual void OnApplicationQuit();

protected:
    /// Rewrites the broadcast on the first frame after the LAN host's player count changes.
    void OnFrame() override;
    void OnStopServer() override;

    TimedRoutine StopDiscoveryRoutine();
    TimedRoutine RestartBroadcastRoutine();
    TimedRoutine FindHostsRoutine();
    const std::string& RoomPassword() const { return roomPassword; }

private:
    /// One discovery routine at a time: a later start replaces an earlier one still waiting, so a
    /// pending listen cannot take over from a broadcast started after it.
    void RunDiscoveryRoutine(TimedRoutine routine);

    Ref<SimpleLanNetworkDiscovery> networkDiscovery;
    RoutineHandle discoveryRoutine;
    std::string roomPassword;
};

}  // namespace arena
