#pragma once
// UdpFaultProxy: a loopback UDP relay that spoils traffic on purpose. Clients send to its port;
// each client address gets an upstream socket of its own towards the server, so the server sees
// one peer per client, and replies go back to the client from the proxy's port. Every datagram,
// both ways, goes through a seeded FaultSchedule: dropped, delayed with jitter, duplicated or
// held back so that later ones overtake it.
//
// Loopback only: listen and upstream addresses outside 127.0.0.0/8 are refused, and datagrams from
// elsewhere are ignored. One thread: Run() on the caller's, or Start() on one of its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/udp-fault-proxy/fault_schedule.h"

namespace arena::tools {

struct ProxySettings {
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 0;  ///< 0 picks a free port (see Port())
    std::string upstreamHost = "127.0.0.1";
    uint16_t upstreamPort = 0;
    FaultSettings faults;
    double durationSeconds = 0;  ///< Run() returns after this long; 0 = until stopped
    int maxClients = 64;         ///< addresses beyond this many are ignored
    double idleSeconds = 60;     ///< a client silent both ways this long loses its upstream socket
    size_t maxQueued = 20000;    ///< datagrams waiting for their release; more are dropped
};

/// Counts for one direction.
struct FlowStats {
    uint64_t received = 0;    ///< datagrams that reached the proxy
    uint64_t sent = 0;        ///< copies sent on (duplicates count twice)
    uint64_t dropped = 0;     ///< by the schedule
    uint64_t delayed = 0;     ///< copies held for any time before sending
    uint64_t duplicated = 0;  ///< datagrams sent twice
    uint64_t reordered = 0;   ///< datagrams held back past later ones
    uint64_t overflow = 0;    ///< dropped because the queue was full or the socket refused them
};

struct ProxyStats {
    FlowStats toServer;
    FlowStats toClient;
    int clients = 0;       ///< client addresses seen
    uint64_t refused = 0;  ///< datagrams from outside loopback or beyond maxClients
};

/// True for a dotted IPv4 address in 127.0.0.0/8.
bool IsLoopbackIpv4(const std::string& host);

class UdpFaultProxy {
public:
    /// Binds the listening socket; null with `error` set when an address is not loopback or the
    /// socket cannot be made.
    static std::unique_ptr<UdpFaultProxy> Open(const ProxySettings& settings, std::string& error);
    ~UdpFaultProxy();
    UdpFaultProxy(const UdpFaultProxy&) = delete;
    UdpFaultProxy& operator=(const UdpFaultProxy&) = delete;

    /// The port clients send to.
    uint16_t Port() const { return port; }

    /// Relays until `stop` turns true or the duration is over; releases nothing still queued.
    void Run(const std::atomic<bool>& stop);
    /// Run() on a thread of the proxy's own; Stop() or the destructor ends it.
    void Start();
    void Stop();

    /// A copy of the counts so far (safe from any thread).
    ProxyStats Stats() const;

private:
    struct Impl;
    explicit UdpFaultProxy(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
    uint16_t port = 0;
    std::atomic<bool> stopFlag{false};
    std::thread thread;
};

}  // namespace arena::tools
