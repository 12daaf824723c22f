// The relay over real loopback sockets, and its command line.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "tools/udp-fault-proxy/proxy_options.h"
#include "tools/udp-fault-proxy/udp_fault_proxy.h"

namespace arena::tools {
namespace {

// A UDP socket on 127.0.0.1 with a free port.
class Socket {
public:
    // Binds to port 0, which lets the system choose a free port, then reads the chosen one back
    // with getsockname. Tests can so run side by side without agreeing on port numbers.
    Socket() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int size = 1 << 20;  // a burst of released datagrams must all fit
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Socket() { close(fd); }
    void SendTo(uint16_t to, const std::string& text) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    /// The next datagram within `ms` and the port it came from; empty text on timeout.
    std::pair<std::string, uint16_t> Receive(int ms = 1000) const {
        pollfd p{fd, POLLIN, 0};
        // A timeout and a poll error both return empty text and port 0, so tests send only
        // non-empty datagrams.
        if (poll(&p, 1, ms) <= 0) return {};
        char buffer[2048];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
        // recvfrom returns -1 on failure; clamping to 0 makes that an empty string instead of a
        // huge size.
        return {std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0))), ntohs(from.sin_port)};
    }
    int fd = -1;
    uint16_t port = 0;
};

// Opens and starts a proxy towards the given loopback port. If opening fails, the reason is
// recorded as a test failure and null is returned, so callers assert before using it.
std::unique_ptr<UdpFaultProxy> OpenProxy(uint16_t upstream, FaultSettings faults = {}) {
    ProxySettings s;
    s.upstreamPort = upstream;
    s.faults = faults;
    std::string error;
    auto proxy = UdpFaultProxy::Open(s, error);
    EXPECT_TRUE(proxy) << error;
    if (proxy) proxy->Start();
    return proxy;
}

TEST(UdpFaultProxy, RelaysEachClientThroughItsOwnUpstreamSocketAndRepliesBack) {
    Socket server, alice, bob;
    auto proxy = OpenProxy(server.port);
    ASSERT_TRUE(proxy);
    alice.SendTo(proxy->Port(), "from alice");
    // Waiting for Alice's datagram before Bob sends ties each text to the port it arrived from.
    const auto [aliceText, alicePort] = server.Receive();
    bob.SendTo(proxy->Port(), "from bob");
    const auto [bobText, bobPort] = server.Receive();
    EXPECT_EQ(aliceText, "from alice");
    EXPECT_EQ(bobText, "from bob");
    EXPECT_NE(alicePort, bobPort) << "the server sees one peer per client";
    EXPECT_NE(alicePort, proxy->Port());

    // Replies go out in the opposite order to the requests, so they reach the right client only if
    // the proxy routes by upstream port.
    server.SendTo(bobPort, "to bob");
    server.SendTo(alicePort, "to alice");
    const auto [toBob, bobFrom] = bob.Receive();
    const auto [toAlice, aliceFrom] = alice.Receive();
    EXPECT_EQ(toBob, "to bob");
    EXPECT_EQ(toAlice, "to alice");
    EXPECT_EQ(bobFrom, proxy->Port()) << "replies come from the address the client sent to";

    // A clean proxy keeps every datagram and their order.
    for (int i = 0; i < 200; ++i) alice.SendTo(proxy->Port(), std::to_string(i));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(server.Receive().first, std::to_string(i));
    // The counters are read after the relay has stopped, so they no longer change.
    proxy->Stop();
    const ProxyStats stats = proxy->Stats();
    EXPECT_EQ(stats.clients, 2);
    // Two greetings and 200 numbered datagrams.
    EXPECT_EQ(stats.toServer.received, 202u);
    EXPECT_EQ(stats.toServer.sent, 202u);
    EXPECT_EQ(stats.toClient.sent, 2u);
    EXPECT_EQ(stats.toServer.dropped + stats.toServer.duplicated + stats.toServer.reordered, 0u);
}

// Sends 500 datagrams through loss, duplication and delay. About 100 should be lost and about 40
// of the remaining 400 doubled, so some 440 arrive. The exact numbers come from the proxy's
// counters, which must agree with what the server received.
TEST(UdpFaultProxy, SpoilsTrafficAsItsScheduleSaysAndCountsIt) {
    Socket server, client;
    FaultSettings faults;
    faults.loss = 0.2;
    faults.duplicate = 0.1;
    faults.delayMs = 30;
    faults.jitterMs = 10;
    auto proxy = OpenProxy(server.port, faults);
    ASSERT_TRUE(proxy);
    const auto sentAt = std::chrono::steady_clock::now();
    client.SendTo(proxy->Port(), "first");
    constexpr int kCount = 500;
    for (int i = 1; i < kCount; ++i) client.SendTo(proxy->Port(), std::to_string(i));
    // A multiset keeps both copies of a doubled datagram, so its size can be compared with the
    // sent count.
    std::multiset<std::string> got;
    bool firstTimed = false;
    // The first wait is up to a second; after that, 300 ms of silence, well beyond the 40 ms of
    // delay plus jitter, ends the loop.
    for (auto [text, from] = server.Receive(); !text.empty(); std::tie(text, from) = server.Receive(300)) {
        if (!firstTimed) {
            firstTimed = true;
            const auto waited = std::chrono::steady_clock::now() - sentAt;
            // 30 ms of delay less 10 ms of jitter leaves at least 20 ms. The clock started before
            // the first send, so this holds even if "first" itself is dropped and a later datagram
            // arrives first.
            EXPECT_GE(waited, std::chrono::milliseconds(20)) << "nothing leaves before its delay";
        }
        got.insert(text);
    }
    proxy->Stop();
    const FlowStats s = proxy->Stats().toServer;
    EXPECT_EQ(s.received, static_cast<uint64_t>(kCount));
    EXPECT_EQ(s.sent, got.size()) << "the counts are what arrived";
    EXPECT_EQ(s.sent, s.received - s.dropped + s.duplicated);
    // The spread of the loss share over 500 datagrams is about 0.018, so 0.06 allows more than
    // three times that.
    EXPECT_NEAR(static_cast<double>(s.dropped) / kCount, 0.2, 0.06);
    EXPECT_GT(s.duplicated, 0u);
    // With at least 20 ms on everything, each datagram sent counts as delayed, copies included.
    EXPECT_EQ(s.delayed, s.sent);
}

// Either end outside loopback is refused. The name "localhost" is refused as well: the host has to
// be given as a numeric address.
TEST(UdpFaultProxy, RefusesAddressesOutsideLoopback) {
    for (const auto& [listen, upstream] : std::vector<std::pair<std::string, std::string>>{
             {"0.0.0.0", "127.0.0.1"}, {"127.0.0.1", "10.0.0.1"}, {"127.0.0.1", "localhost"}}) {
        ProxySettings s;
        s.listenHost = listen;
        s.upstreamHost = upstream;
        s.upstreamPort = 7770;
        std::string error;
        EXPECT_FALSE(UdpFaultProxy::Open(s, error)) << listen << " " << upstream;
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    }
}

TEST(ProxyOptions, ReadsEveryFlagAndRefusesBadValuesNamingTheFlag) {
    ProxySettings s;
    bool help = false;
    std::string error;
    ASSERT_TRUE(ParseProxyArgs(
        {"--upstream", "127.0.0.1:7770", "--listen", "127.0.0.2:7771", "--loss", "0.05", "--delay-ms", "60",
         "--jitter-ms", "20", "--duplicate", "0.01", "--reorder", "0.02", "--seed", "42", "--duration", "30"},
        s, help, error))
        << error;
    EXPECT_EQ(s.upstreamPort, 7770);
    EXPECT_EQ(s.listenHost, "127.0.0.2");
    EXPECT_EQ(s.listenPort, 7771);
    EXPECT_EQ(s.faults.loss, 0.05);
    EXPECT_EQ(s.faults.delayMs, 60);
    EXPECT_EQ(s.faults.jitterMs, 20);
    EXPECT_EQ(s.faults.duplicate, 0.01);
    EXPECT_EQ(s.faults.reorder, 0.02);
    EXPECT_EQ(s.faults.seed, 42u);
    EXPECT_EQ(s.durationSeconds, 30);

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--loss", "0.1"}, "--upstream HOST:PORT is required"},
        {{"--upstream", "192.168.1.5:7770"}, "--upstream: a loopback"},
        {{"--upstream", "127.0.0.1"}, "--upstream: a loopback"},
        {{"--upstream", "127.0.0.1:0"}, "--upstream: the server's port"},
        {{"--upstream", "127.0.0.1:1", "--loss", "1.5"}, "--loss needs a share 0-1, got '1.5'"},
        {{"--upstream", "127.0.0.1:1", "--reorder", "x"}, "--reorder needs a share"},
        {{"--upstream", "127.0.0.1:1", "--delay-ms", "-1"}, "--delay-ms needs a time >= 0"},
        {{"--upstream", "127.0.0.1:1", "--seed", "-3"}, "--seed needs a whole number"},
        {{"--upstream", "127.0.0.1:1", "--jitter-ms"}, "--jitter-ms needs a value"},
        {{"--upstream", "127.0.0.1:1", "--jitter", "5"}, "unknown argument '--jitter'"},
        {{"--upstream", "127.0.0.1:1", "--lost", "1"}, "unknown argument '--lost'"},
    };
    for (const auto& [args, message] : bad) {
        ProxySettings fresh;
        error.clear();
        EXPECT_FALSE(ParseProxyArgs(args, fresh, help, error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace arena::tools
