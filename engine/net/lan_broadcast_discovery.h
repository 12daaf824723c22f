#pragma once
// LanBroadcastDiscovery: finds games on the local network. A host broadcasts a small datagram (key,
// version, sub-version, data string) at an interval; a client listens and hears every broadcast
// of its key and version. ARENA_LAN_BROADCAST_ADDRESS overrides the broadcast address.

#include "engine/base/event.h"
#include "engine/net/lan_broadcaster.h"
#include "engine/net/lan_listener.h"
#include "engine/scene/scene_component.h"

#include <cstdint>
#include <string>

namespace arena {

class LanBroadcastDiscovery : public SceneComponent {
    ARENA_OBJECT(LanBroadcastDiscovery, SceneComponent)
public:
    int32_t broadcastPort = 47777;      ///< UDP port, 1-65535; a listener given 0 binds a free one
    int32_t broadcastKey = 0x414E5241;  ///< tells this game's broadcasts from others on the port
    int32_t broadcastVersion = 1;       ///< 0-65535; listeners drop other versions
    int32_t broadcastSubVersion = 0;    ///< 0-65535; passed on, never filtered on
    float broadcastInterval = 1;        ///< seconds (unscaled) between broadcasts
    std::string broadcastAddress = "255.255.255.255";  ///< numeric IPv4 destination
    std::string broadcastData = "HELLO";               ///< what a server broadcasts, at most 1200 bytes
    /// Broadcast "NetManager:<networkAddress>:<port>" of the global NetManager instead of broadcastData.
    bool useNetManagerData = false;

    static void Describe(Fields<LanBroadcastDiscovery>& f);

    /// Checks the settings; false (with a log line) when they cannot work.
    bool Initialize();
    /// Broadcasts now and then every broadcastInterval; stops a running listener first.
    bool StartAsServer();
    /// Listens on broadcastPort; stops a running broadcast first.
    bool StartAsClient();
    /// Stops broadcasting or listening.
    void StopBroadcast();
    bool IsRunning() const { return running; }
    bool IsServer() const { return running && broadcaster.IsOpen(); }
    bool IsClient() const { return running && listener.IsOpen(); }
    /// The port a listener is bound to (the real one when broadcastPort is 0); 0 when not listening.
    uint16_t ListenPort() const { return listener.Port(); }
    /// What a broadcast sends now.
    std::string CurrentBroadcastData() const;

    /// Raised once per broadcast heard, with the sender's IPv4 address and the data, after
    /// OnReceivedBroadcast. Handlers may stop or restart the discovery.
    Event<const std::string&, const std::string&> broadcastReceived;

protected:
    /// Once per broadcast heard while listening; the base does nothing.
    virtual void OnReceivedBroadcast(const std::string& fromAddress, const std::string& data) {}

    void OnFrame() override;
    void OnDisable() override { StopBroadcast(); }

private:
    LanBroadcastSettings Settings() const;

    LanBroadcaster broadcaster;
    LanListener listener;
    bool running = false;
    double nextBroadcastAt = 0;
};

}  // namespace arena
