/*
 * Runs LAN discovery as a scene component in one of two roles, through a broadcaster and a
 * listener of which at most one is open. Either start method ends the old role, checks the
 * settings and opens its socket; OnFrame then sends when a broadcast is due or passes on what was
 * heard. `running` is set only once the socket is open, and OnFrame does nothing without it.
 */
#include "engine/net/lan_broadcast_discovery.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/reflect/field_traits.h"

namespace arena {

void LanBroadcastDiscovery::Describe(Fields<LanBroadcastDiscovery>& f) {
    f("broadcastPort", &LanBroadcastDiscovery::broadcastPort)("broadcastKey",
                                                              &LanBroadcastDiscovery::broadcastKey);
    f("broadcastVersion", &LanBroadcastDiscovery::broadcastVersion);
    f("broadcastSubVersion", &LanBroadcastDiscovery::broadcastSubVersion);
    f("broadcastInterval", &LanBroadcastDiscovery::broadcastInterval);
    f("broadcastAddress", &LanBroadcastDiscovery::broadcastAddress);
    f("broadcastData", &LanBroadcastDiscovery::broadcastData);
    f("useNetManagerData", &LanBroadcastDiscovery::useNetManagerData);
}

ARENA_REGISTER(LanBroadcastDiscovery)

LanBroadcastSettings LanBroadcastDiscovery::Settings() const {
    LanBroadcastSettings s;
    // The casts keep the values only because both start methods run Initialize() first; unchecked,
    // 65537 would become port 1.
    s.port = static_cast<uint16_t>(broadcastPort);
    s.key = static_cast<uint32_t>(broadcastKey);
    s.version = static_cast<uint16_t>(broadcastVersion);
    s.subVersion = static_cast<uint16_t>(broadcastSubVersion);
    s.address = broadcastAddress;
    return s;
}

bool LanBroadcastDiscovery::Initialize() {
    auto bad = [](const char* what, auto value) {
        Log::Error("[LanBroadcastDiscovery] {} {} is out of range", what, value);
        return false;
    };
    // Port 0 passes because a listener may bind any free port; StartAsServer refuses it for
    // itself.
    if (broadcastPort < 0 || broadcastPort > 65535) return bad("broadcast port", broadcastPort);
    if (broadcastVersion < 0 || broadcastVersion > 65535) return bad("broadcast version", broadcastVersion);
    if (broadcastSubVersion < 0 || broadcastSubVersion > 65535)
        return bad("broadcast sub-version", broadcastSubVersion);
    // Written as a negation so that NaN fails as well as zero and negative values.
    if (!(broadcastInterval > 0)) return bad("broadcast interval", broadcastInterval);
    return true;
}

std::string LanBroadcastDiscovery::CurrentBroadcastData() const {
    if (!useNetManagerData) return broadcastData;
    const NetManager* manager = NetManager::Singleton();
    if (manager == nullptr) return broadcastData;
    // A running server is asked for its port; otherwise the configured one is announced.
    const int port = manager->IsServerActive() ? manager->Port() : manager->networkPort;
    return "NetManager:" + manager->networkAddress + ":" + std::to_string(port);
}

bool LanBroadcastDiscovery::StartAsServer() {
    StopBroadcast();
    if (!Initialize()) return false;
    if (broadcastPort == 0) {
        Log::Error("[LanBroadcastDiscovery] cannot broadcast to port 0");
        return false;
    }
    if (!broadcaster.Open(Settings())) return false;
    running = true;
    // Due at once, so the next OnFrame sends the first broadcast.
    nextBroadcastAt = Time::UnscaledTime();
    Log::Info("[LanBroadcastDiscovery] broadcasting to {} every {} s", broadcaster.Destination(),
              broadcastInterval);
    return true;
}

bool LanBroadcastDiscovery::StartAsClient() {
    StopBroadcast();
    if (!Initialize() || !listener.Open(Settings())) return false;
    running = true;
    Log::Info("[LanBroadcastDiscovery] listening on UDP port {}", listener.Port());
    return true;
}

void LanBroadcastDiscovery::StopBroadcast() {
    broadcaster.Close();
    listener.Close();
    running = false;
}

void LanBroadcastDiscovery::OnFrame() {
    if (!running) return;
    if (broadcaster.IsOpen()) {
        const double now = Time::UnscaledTime();
        // The small tolerance keeps a rounding error from putting a due broadcast off by a whole
        // frame.
        if (now + 1e-6 >= nextBroadcastAt) {
            broadcaster.Broadcast(CurrentBroadcastData());
            // Counted from now, not from the missed time: after a 5 s stall with an interval of 1
            // s, one broadcast goes out instead of five.
            nextBroadcastAt = now + broadcastInterval;
        }
    } else if (listener.IsOpen()) {
        for (const LanBroadcast& heard : listener.Poll()) {
            OnReceivedBroadcast(heard.fromAddress, heard.data);
            // Still raised when the override above has stopped the discovery; the check that ends
            // the loop comes after it.
            broadcastReceived.Raise(heard.fromAddress, heard.data);
            if (!listener.IsOpen()) break;  // a handler stopped listening
        }
    }
}

}  // namespace arena
