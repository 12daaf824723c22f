/*
 * Relays datagrams between local clients and one server through a queue ordered by release time. A
 * single loop polls the sockets, asks the flow's schedule for each datagram's fate, queues the
 * surviving copies and sends those that are due. Sockets, clients and queue belong to the thread
 * in that loop and have no lock; the counters are shared with other threads under a mutex. Open
 * must succeed before anything runs, and the loop should run on one thread at a time, either the
 * caller's or the proxy's own.
 */
#include "tools/udp-fault-proxy/udp_fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <queue>
#include <vector>

namespace arena::tools {
namespace {

using Clock = std::chrono::steady_clock;
// Larger than any UDP payload over IPv4, so a read never cuts a datagram short.
constexpr size_t kMaxDatagram = 65536;

// Gives the address in network byte order, ready for bind or connect, or nothing when the host
// isn't a dotted 127.x.x.x address. Names such as "localhost" are not resolved.
std::optional<sockaddr_in> LoopbackAddress(const std::string& host, uint16_t port) {
    if (!IsLoopbackIpv4(host)) return std::nullopt;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return std::nullopt;
    return a;
}

// Non-blocking because the read loops call recv until it fails; a blocking socket would hang the
// relay thread once it was drained.
int NonBlockingUdpSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Bursts of a match's frames must not be lost in the proxy's own buffers.
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

uint64_t AddressKey(const sockaddr_in& a) {
    return (uint64_t{ntohl(a.sin_addr.s_addr)} << 16) | ntohs(a.sin_port);
}

}  // namespace

bool IsLoopbackIpv4(const std::string& host) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

struct UdpFaultProxy::Impl {
    struct Client {
        int id = 0;
        sockaddr_in address{};
        int upstream = -1;
        FaultSchedule toServer;
        FaultSchedule toClient;
        double lastHeardMs = 0;
    };
    // Holds its own copy of the bytes, since the read buffer is reused for the next datagram. The
    // client is named by id rather than by pointer because it may expire while the datagram waits.
    struct Queued {
        double releaseMs = 0;
        uint64_t order = 0;  // keeps datagrams of equal release time in arrival order
        int client = 0;
        bool toServer = true;
        std::vector<uint8_t> bytes;
        // With std::greater this makes the priority queue a min-heap, so top() is the earliest
        // release. Of two entries due at 30 ms, the one with the lower order leaves first.
        bool operator>(const Queued& o) const {
            return releaseMs != o.releaseMs ? releaseMs > o.releaseMs : order > o.order;
        }
    };

    ProxySettings settings;
    sockaddr_in upstreamAddress{};
    int listenFd = -1;
    // A std::map keeps its elements in place when others are added, which the Client pointers held
    // during a pass of Run rely on.
    std::map<uint64_t, Client> clients;  // by address
    std::priority_queue<Queued, std::vector<Queued>, std::greater<>> queue;
    uint64_t nextOrder = 0;
    int nextClientId = 0;
    // Zero for all times in milliseconds here: release times, idle times and the duration limit
    // count from the creation of this object.
    Clock::time_point start = Clock::now();

    // Guards stats alone. Stats() may be called from another thread while the relay runs.
    mutable std::mutex statsMutex;
    ProxyStats stats;

    ~Impl() {
        for (auto& [key, c] : clients) close(c.upstream);
        if (listenFd >= 0) close(listenFd);
    }

    double NowMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

    // Returns null when the client table is full or a socket can't be set up; the caller then
    // counts the datagram as refused. An address that returns after expiring is a new client, with
    // a new id and fresh schedules.
    Client* FindOrAdd(const sockaddr_in& from, double now) {
        const uint64_t key = AddressKey(from);
        if (auto found = clients.find(key); found != clients.end()) return &found->second;
        if (static_cast<int>(clients.size()) >= settings.maxClients) return nullptr;
        const int fd = NonBlockingUdpSocket();
        if (fd < 0) return nullptr;
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Local port 0 lets the system choose a free one, which is how the server tells clients
        // apart. Connecting the UDP socket limits what it receives to the upstream address and
        // lets send() go without a destination.
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(fd, reinterpret_cast<const sockaddr*>(&upstreamAddress), sizeof upstreamAddress) != 0) {
            close(fd);
            return nullptr;
        }
        const int id = ++nextClientId;
        // Even streams go to the server and odd ones to the client: client 1 uses 2 and 3, client
        // 2 uses 4 and 5, so no two flows share a stream number.
        Client c{id,
                 from,
                 fd,
                 FaultSchedule(settings.faults, uint64_t(id) * 2),
                 FaultSchedule(settings.faults, uint64_t(id) * 2 + 1),
                 now};
        {
            std::lock_guard lock(statsMutex);
            ++stats.clients;
        }
        return &clients.emplace(key, std::move(c)).first->second;
    }

    // Null means the client has expired since the datagram was queued. Ids aren't reused, so an
    // old datagram can't reach a newer client.
    Client* FindById(int id) {
        for (auto& [key, c] : clients)
            if (c.id == id) return &c;
        return nullptr;
    }

    void Schedule(Client& c, bool toServer, const uint8_t* data, size_t size, double now) {
        FaultSchedule& schedule = toServer ? c.toServer : c.toClient;
        const FaultDecision d = schedule.Next(now);
        // Set before the drop check, so a client whose datagrams are all dropped still counts as
        // active.
        c.lastHeardMs = now;
        std::lock_guard lock(statsMutex);
        FlowStats& s = toServer ? stats.toServer : stats.toClient;
        ++s.received;
        if (d.dropped) {
            ++s.dropped;
            return;
        }
        s.duplicated += d.duplicated;
        s.reordered += d.reordered;
        // Room is checked per copy. With one place left, a duplicated datagram has its first copy
        // queued and its second counted as overflow, while duplicated still rises by one.
        for (double release : d.releaseMs) {
            if (queue.size() >= settings.maxQueued) {
                ++s.overflow;
                continue;
            }
            if (release > now) ++s.delayed;
            queue.push(Queued{release, nextOrder++, c.id, toServer, std::vector<uint8_t>(data, data + size)});
        }
    }

    void ReadClients(double now, std::vector<uint8_t>& buffer) {
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(listenFd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &length);
            // A negative result ends the drain, normally because the socket is empty. Zero is a
            // valid empty datagram and is relayed like any other.
            if (n < 0) return;
            Client* c = nullptr;
            if ((ntohl(from.sin_addr.s_addr) >> 24) == 127) c = FindOrAdd(from, now);
            if (c == nullptr) {
                std::lock_guard lock(statsMutex);
                ++stats.refused;
                continue;
            }
            Schedule(*c, true, buffer.data(), static_cast<size_t>(n), now);
        }
    }

    void ReadUpstream(Client& c, double now, std::vector<uint8_t>& buffer) {
        for (;;) {
            const ssize_t n = recv(c.upstream, buffer.data(), buffer.size(), 0);
            if (n < 0) return;  // EAGAIN, or the server's port is not open (yet)
            Schedule(c, false, buffer.data(), static_cast<size_t>(n), now);
        }
    }

    // Sends what is due, earliest first. With no delay the release time can equal this pass's
    // `now`, so a datagram leaves in the pass that read it. A vanished client or a failed send
    // counts as overflow.
    void Release(double now) {
        while (!queue.empty() && queue.top().releaseMs <= now) {
            const Queued& q = queue.top();
            bool sent = false;
            if (Client* c = FindById(q.client)) {
                const ssize_t n =
                    q.toServer ? send(c->upstream, q.bytes.data(), q.bytes.size(), 0)
                               : sendto(listenFd, q.bytes.data(), q.bytes.size(), 0,
                                        reinterpret_cast<const sockaddr*>(&c->address), sizeof c->address);
                sent = n == static_cast<ssize_t>(q.bytes.size());
            }
            {
                std::lock_guard lock(statsMutex);
                FlowStats& s = q.toServer ? stats.toServer : stats.toClient;
                ++(sent ? s.sent : s.overflow);
            }
            // Popped last, because q refers to the entry inside the queue.
            queue.pop();
        }
    }

    // Erasing a client invalidates pointers to it, so this runs after the pass has finished with
    // its owners list, which is rebuilt on the next pass.
    void ExpireIdle(double now) {
        for (auto it = clients.begin(); it != clients.end();) {
            if (now - it->second.lastHeardMs > settings.idleSeconds * 1000) {
                close(it->second.upstream);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Run(const std::atomic<bool>& stop) {
        std::vector<uint8_t> buffer(kMaxDatagram);
        std::vector<pollfd> fds;
        std::vector<Client*> owners;
        double nextExpiry = 1000;
        while (!stop.load()) {
            double now = NowMs();
            if (settings.durationSeconds > 0 && now >= settings.durationSeconds * 1000) return;
            // The cap of 50 ms bounds how long a stop request or the duration limit can go
            // unnoticed on a quiet network.
            double wait = 50;
            if (!queue.empty()) wait = std::min(wait, std::max(0.0, queue.top().releaseMs - now));
            // fds and owners run in parallel: index 0 is the listening socket, which has no owner,
            // and the rest pair a client's socket with that client.
            fds.assign(1, pollfd{listenFd, POLLIN, 0});
            owners.assign(1, nullptr);
            for (auto& [key, c] : clients) {
                fds.push_back(pollfd{c.upstream, POLLIN, 0});
                owners.push_back(&c);
            }
            // Rounded up, so a datagram is never sent before its time.
            poll(fds.data(), fds.size(), static_cast<int>(wait + 0.999));
            // Read again because poll may have slept; the reads, releases and expiry of this pass
            // then share one time.
            now = NowMs();
            if (fds[0].revents & POLLIN) ReadClients(now, buffer);
            // POLLERR is handled by reading too: recv reports the pending error and clears it,
            // where leaving it would make poll return at once on each pass.
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLERR)) ReadUpstream(*owners[i], now, buffer);
            Release(now);
            if (now >= nextExpiry) {
                ExpireIdle(now);
                nextExpiry = now + 1000;
            }
        }
    }
};

UdpFaultProxy::UdpFaultProxy(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

// The thread must be joined before impl goes, since it uses the sockets and queue held there.
UdpFaultProxy::~UdpFaultProxy() {
    Stop();
}

std::unique_ptr<UdpFaultProxy> UdpFaultProxy::Open(const ProxySettings& settings, std::string& error) {
    const auto listen = LoopbackAddress(settings.listenHost, settings.listenPort);
    const auto upstream = LoopbackAddress(settings.upstreamHost, settings.upstreamPort);
    if (!listen) {
        error = "listen address '" + settings.listenHost + "' is not a loopback IPv4 address (127.x.x.x)";
        return nullptr;
    }
    if (!upstream || settings.upstreamPort == 0) {
        error = "upstream '" + settings.upstreamHost + ":" + std::to_string(settings.upstreamPort) +
                "' is not a loopback IPv4 address (127.x.x.x) with a port";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->upstreamAddress = *upstream;
    impl->listenFd = NonBlockingUdpSocket();
    if (impl->listenFd < 0 ||
        bind(impl->listenFd, reinterpret_cast<const sockaddr*>(&*listen), sizeof *listen) != 0) {
        error = "cannot bind " + settings.listenHost + ":" + std::to_string(settings.listenPort) + ": " +
                std::strerror(errno);
        return nullptr;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks the system for the port actually bound, which matters when the requested one was 0.
    getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    std::unique_ptr<UdpFaultProxy> proxy(new UdpFaultProxy(std::move(impl)));
    proxy->port = ntohs(bound.sin_port);
    return proxy;
}

void UdpFaultProxy::Run(const std::atomic<bool>& stop) {
    impl->Run(stop);
}

void UdpFaultProxy::Start() {
    // Does nothing while an earlier thread is still unjoined, even one whose duration has run out;
    // after Stop() it can start again.
    if (thread.joinable()) return;
    stopFlag = false;
    thread = std::thread([this] { impl->Run(stopFlag); });
}

// Ends the thread made by Start(). A Run() on the caller's thread watches the caller's own flag
// and isn't affected. Calling this twice is harmless, as the second call finds nothing to join.
void UdpFaultProxy::Stop() {
    stopFlag = true;
    if (thread.joinable()) thread.join();
}

ProxyStats UdpFaultProxy::Stats() const {
    std::lock_guard lock(impl->statsMutex);
    return impl->stats;
}

}  // namespace arena::tools
