#pragma once
// The benchmarks' protocol-level clients: ENet transports on 127.0.0.1 that say ready (with an
// empty scene name) as soon as they connect and count the state blocks they receive, and the join
// that waits until a server holds them all as ready connections.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/enet_client.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"

namespace arena::bench {

struct RawClient {
    EnetClient transport;
    size_t stateBytes = 0;  ///< of the StateUpdate messages received
    int statePackets = 0;
    bool ready = false;  ///< its ready message went out
};
using RawClients = std::vector<std::unique_ptr<RawClient>>;

/// Reads and sends what every client has.
inline void PumpClients(RawClients& clients) {
    for (auto& c : clients) {
        c->transport.Poll();
        c->transport.Flush();
    }
}

/// Connects `count` clients to `server` and runs it until every one is a ready connection (10 s
/// at most), then 50 more rounds so the first spawns settle. "" when they joined, else why not.
inline std::string JoinRawClients(NetManager& server, int count, RawClients& clients) {
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<RawClient>();
        RawClient* raw = c.get();
        raw->transport.events.onConnected = [raw](NetConnection& conn) {
            NetWriter w;
            WriteMessage(w, LayerMessageId::Ready, [](NetWriter& b) { SceneNameMessage{}.Write(b); });
            conn.Send(NetChannel::Reliable, w);
            raw->ready = true;
        };
        raw->transport.events.onReceived = [raw](NetConnection&, NetChannel, std::span<const uint8_t> bytes) {
            if (bytes.size() >= 2 && (bytes[0] | bytes[1] << 8) == LayerMessageId::StateUpdate) {
                raw->stateBytes += bytes.size();
                ++raw->statePackets;
            }
        };
        if (!raw->transport.Connect("127.0.0.1", server.Port())) return "connect failed";
        clients.push_back(std::move(c));
    }
    auto drain = [&] {
        server.NetworkReceive();
        PumpClients(clients);
    };
    auto allReady = [&] {
        const std::vector<NetConnection*> connections = server.Connections();
        return connections.size() == static_cast<size_t>(count) &&
               std::all_of(connections.begin(), connections.end(),
                           [](NetConnection* c) { return c->isReady; });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!allReady()) {
        drain();
        server.NetworkSend();
        if (std::chrono::steady_clock::now() > deadline) return "clients did not get ready";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 50; ++i) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
}

}  // namespace arena::bench
