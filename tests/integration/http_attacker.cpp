#include "tests/integration/http_attacker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace arena::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// What a slow connection drips, a byte a second; never ends within a run.
constexpr std::string_view kSlowRequest =
    "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: a-very-slow-client-that-takes-its-time\r\n"
    "X-Padding: "
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";

sockaddr_in Loopback(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
        // Nothing here may leave the loopback.
        std::abort();
    }
    return a;
}

struct Held {
    int fd = -1;
    bool slow = false;
    size_t sent = 0;
    Clock::time_point nextByte;
};

}  // namespace

HttpAttacker::HttpAttacker(HttpCrowd crowd) : thread([this, crowd] { Run(crowd); }) {}

HttpAttacker::~HttpAttacker() {
    stop = true;
    Join();
}

void HttpAttacker::Join() {
    if (thread.joinable()) thread.join();
}

void HttpAttacker::Run(HttpCrowd crowd) {
    const sockaddr_in server = Loopback("127.0.0.1", crowd.port);
    const sockaddr_in source = Loopback(crowd.source, 0);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(crowd.seconds));
    std::vector<Held> held(static_cast<size_t>(crowd.idle + crowd.slow));
    for (size_t i = 0; i < held.size(); ++i) held[i].slow = static_cast<int>(i) >= crowd.idle;
    double openBudget = 0;
    auto lastBudgetAt = Clock::now();
    std::vector<pollfd> fds;
    while (!stop && Clock::now() < end) {
        const auto now = Clock::now();
        openBudget = std::min(
            openBudget + std::chrono::duration<double>(now - lastBudgetAt).count() * crowd.opensPerSecond,
            static_cast<double>(crowd.opensPerSecond) / 10);
        lastBudgetAt = now;
        for (Held& h : held) {
            if (h.fd >= 0 || openBudget < 1) continue;
            openBudget -= 1;
            h.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (h.fd < 0) continue;
            int yes = 1;
            setsockopt(h.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            if (bind(h.fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
                (connect(h.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 &&
                 errno != EINPROGRESS)) {
                close(h.fd);
                h.fd = -1;
                continue;
            }
            ++opened;
            h.sent = 0;
            h.nextByte = now + std::chrono::seconds(1);
        }
        for (Held& h : held) {
            if (h.fd < 0 || !h.slow || now < h.nextByte) continue;
            // A byte a second; one that cannot go yet (connect still pending) waits its turn.
            if (send(h.fd, kSlowRequest.data() + h.sent % kSlowRequest.size(), 1, MSG_NOSIGNAL) == 1) {
                ++h.sent;
                ++bytesSent;
            }
            h.nextByte = now + std::chrono::seconds(1);
        }
        fds.clear();
        for (const Held& h : held) fds.push_back({h.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i].fd < 0 || fds[i].revents == 0) continue;
            char sink[512];
            const ssize_t n = recv(held[i].fd, sink, sizeof sink, 0);
            if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR))) continue;
            // Closed or reset by the server (or never connected): open another in its place.
            if (n == 0 || errno == ECONNRESET) ++closedByServer;
            close(held[i].fd);
            held[i].fd = -1;
        }
    }
    for (Held& h : held)
        if (h.fd >= 0) close(h.fd);
}

HttpProbe ProbeHttp(uint16_t port, const std::string& path, double timeout) {
    HttpProbe probe;
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    const auto msLeft = [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(left > 0 ? left : 0);
    };
    const sockaddr_in server = Loopback("127.0.0.1", port);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return probe;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    std::string in;
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        connected = poll(&p, 1, msLeft()) == 1 &&
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (connected &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, msLeft()) != 1) break;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    // Whole: a status line, a header and as many body bytes as it announced.
    const size_t headerEnd = in.find("\r\n\r\n");
    if (in.compare(0, 9, "HTTP/1.1 ") != 0 || headerEnd == std::string::npos) return probe;
    probe.status = std::atoi(in.c_str() + 9);
    probe.body = in.substr(headerEnd + 4);
    const size_t length = in.find("Content-Length: ");
    if (length == std::string::npos || length > headerEnd) return probe;
    probe.answered = probe.body.size() == static_cast<size_t>(std::atol(in.c_str() + length + 16));
    probe.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return probe;
}

}  // namespace arena::testing
