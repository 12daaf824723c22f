/*
 * Serves small GET and HEAD requests from one thread that polls the listener, a wake pipe and the
 * open connections. A connection goes from Reading to Writing to Draining, and a deadline bounds
 * its stay: one for the request, a new one for the answer. The handler runs on that same thread,
 * so a slow one holds up the other connections. Start opens the descriptors before the thread
 * begins, and Stop closes them after it has ended.
 */
#include "apps/arena-server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/log.h"

namespace arena::server {
namespace {

/// Accepts taken in one round before the open connections get their turn again.
constexpr int kAcceptsPerRound = 512;
/// Seconds at least between two log lines about connections closed without an answer.
constexpr int kLogEverySeconds = 10;

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

std::string Serialized(const HttpResponse& r, bool withBody) {
    // Content-Length gives the body's size even when the body is left out, as HEAD requires; a 405
    // must name the allowed methods.
    std::string out = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\n{}Connection: close\r\n\r\n", r.status,
        Reason(r.status), r.contentType, r.body.size(), r.status == 405 ? "Allow: GET, HEAD\r\n" : "");
    if (withBody) out += r.body;
    return out;
}

HttpResponse Error(int status, std::string body) {
    return HttpResponse{status, "text/plain", std::move(body)};
}

/// The source address's bytes, the key of the per-source bound.
std::string SourceOf(const sockaddr_storage& address) {
    // The port is left out, so connections from one host share a key. Another address family gives
    // the empty key.
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        return std::string(reinterpret_cast<const char*>(&a.sin_addr), sizeof a.sin_addr);
    }
    if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        return std::string(reinterpret_cast<const char*>(&a.sin6_addr), sizeof a.sin6_addr);
    }
    return {};
}

/// Where the header ends (past its blank line); npos while it has not.
size_t HeaderEnd(const std::string& in) {
    const size_t crlf = in.find("\r\n\r\n");
    const size_t lf = in.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos) return std::string::npos;
    // npos is the largest size_t, so the comparison also works when only one form is present. In
    // "GET / HTTP/1.1\r\n\r\n" the blank line is found at 14 and the header ends at 18.
    return crlf < lf ? crlf + 4 : lf + 2;
}

}  // namespace

HttpServer::HttpServer(HttpServerSettings settings, Handler handler)
    : settings(settings), handler(std::move(handler)) {}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Start(const std::string& address, int wanted, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(wanted);
    // An empty address becomes a null host, which with AI_PASSIVE means every local interface.
    if (getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) != 0) {
        error = fmt::format("cannot serve metrics on {}:{} (not an address)", address, wanted);
        return false;
    }
    // The first result that can be both bound and listened on wins; the loop ends once listener is
    // set.
    for (const addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Without SO_REUSEPORT: a second server on the same port must fail instead of quietly
        // sharing the scrapes with this one.
        int yes = 1;
        // Lets a restarted server bind again while old connections on the port are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The whole kernel backlog: a probe waits in the queue behind a crowd instead of being
        // dropped and sent again a second later.
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0)
            listener = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    if (listener < 0) {
        error =
            fmt::format("cannot serve metrics on {}:{} (port in use or address not local)", address, wanted);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // Asks for the port really bound, which differs from the wanted one when that is 0 and the
    // kernel chose.
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = fmt::format("cannot serve metrics: {}", std::strerror(errno));
        close(listener);
        listener = -1;
        return false;
    }
    wakeRead = wake[0];
    wakeWrite = wake[1];
    // Held in reserve for AcceptAll, which gives it up when the process has run out of
    // descriptors.
    spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Started last, because Run reads the listener, the pipe and the spare descriptor without a
    // lock.
    thread = std::thread([this] { Run(); });
    return true;
}

void HttpServer::Stop() {
    // Not started, or already stopped: nothing to do, so the destructor may call this after an
    // explicit Stop.
    if (!thread.joinable()) return;
    const char byte = 0;
    while (write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    // The join comes before the closes; otherwise the thread could poll or accept on a descriptor
    // number already given to something else.
    thread.join();
    for (int fd : {listener, wakeRead, wakeWrite, spareFd})
        if (fd >= 0) close(fd);
    listener = wakeRead = wakeWrite = spareFd = -1;
}

HttpServerCounts HttpServer::Counts() const {
    return HttpServerCounts{late.load(), pushedOut.load(), badRequest.load()};
}

void HttpServer::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        const Clock::time_point before = Clock::now();
        // Rebuilt each round: index 0 is the wake pipe, 1 the listener, and connection i is at i +
        // 2. A connection is polled for writing only while it has an answer to send.
        fds.clear();
        fds.push_back({wakeRead, POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        for (const Connection& c : connections)
            fds.push_back(
                {c.fd, static_cast<short>(c.state == Connection::State::Writing ? POLLOUT : POLLIN), 0});
        if (poll(fds.data(), fds.size(), PollTimeoutMs(before)) < 0 && errno != EINTR) {
            Log::Error("[metrics] poll failed ({}); the endpoint stops", std::strerror(errno));
            break;
        }
        // A byte in the pipe, or any error on it, ends the loop; it is not read, as it means
        // nothing else.
        if (fds[0].revents != 0) break;
        const Clock::time_point now = Clock::now();
        // Nothing is added to or erased from connections inside this loop, as that would break the
        // i + 2 match. Close only sets fd to -1, and the entries are erased afterwards.
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            if (fds[i + 2].revents != 0) Service(c, now);
            if (c.fd < 0 || now < c.deadline) continue;
            // A request that never came whole is cut off; an answer nobody reads is given up.
            if (c.state == Connection::State::Reading) ++late;
            // Only an unfinished request is reset; a connection with an answer under way gets an
            // ordinary close.
            Close(c, c.state == Connection::State::Reading);
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        if ((fds[1].revents & POLLIN) != 0) AcceptAll(now);
        // Admit can close connections too, and a closed entry must not reach the next poll list.
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        LogCounts(now);
    }
    for (Connection& c : connections) Close(c, true);
    connections.clear();
}

void HttpServer::AcceptAll(Clock::time_point now) {
    for (int i = 0; i < kAcceptsPerRound; ++i) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd =
            accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd, SourceOf(from), now);
            continue;
        }
        // One failed attempt, such as a client that left while still in the queue, says nothing
        // about those behind it.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spareFd >= 0) {
            // Out of descriptors: the waiting connection would keep the listener readable and
            // this loop spinning. Take it with the spare descriptor and close it at once.
            close(spareFd);
            const int taken = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken >= 0) {
                close(taken);
                ++pushedOut;
            }
            spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            continue;
        }
        return;  // EAGAIN: the queue is empty
    }
}

void HttpServer::Admit(int fd, std::string source, Clock::time_point now) {
    // May reallocate the vector, so a reference to a connection taken before this call is no
    // longer valid.
    Connection& added = connections.emplace_back();
    added.fd = fd;
    added.source = source;
    added.deadline = now + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(settings.requestSeconds));
    // Close takes this count back, so each admitted connection must be closed through it.
    ++perSource[source];
    // A probe's request is usually there already: it is answered before anything is pushed out.
    Service(connections.back(), now);
    // Already answered or gone: it does not push others out, even over a limit.
    if (connections.back().fd < 0 || connections.back().state != Connection::State::Reading) return;
    const auto isOpen = [](const Connection& c) { return c.fd >= 0; };
    // The new connection is already counted: with a limit of 8, the ninth from one source makes 9
    // > 8.
    const bool sourceFull = perSource[source] > settings.maxPerSource;
    // Closed entries stay in the vector until Run erases them, so the open ones are counted rather
    // than taking its size.
    const bool allFull =
        std::count_if(connections.begin(), connections.end(), isOpen) > settings.maxConnections;
    if (!sourceFull && !allFull) return;
    // The oldest of the crowd goes: a real client sends its request at once, so the connections
    // still waiting for theirs the longest are the ones holding the port.
    if (PushOutOldest(sourceFull ? source : std::string())) return;
    // No other connection fits, for instance because the rest are being answered, so the new one
    // gives way.
    ++pushedOut;
    Close(connections.back(), true);
}

bool HttpServer::PushOutOldest(const std::string& source) {
    // The newest (the one just admitted) is last and never the oldest of a crowd of two or more.
    for (size_t i = 0; i + 1 < connections.size(); ++i) {
        Connection& c = connections[i];
        if (c.fd < 0 || c.state != Connection::State::Reading || (!source.empty() && c.source != source))
            continue;
        ++pushedOut;
        Close(c, true);
        return true;
    }
    return false;
}

// Takes the connection as far as it can go without blocking. It may close it, so callers check fd
// before using it further.
void HttpServer::Service(Connection& c, Clock::time_point now) {
    char buffer[4096];
    if (c.state == Connection::State::Writing) {
        while (!c.out.empty()) {
            const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // The kernel's buffer is full; what is left stays in out until poll reports the socket
            // writable.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                Close(c, false);
                return;
            }
            c.out.erase(0, static_cast<size_t>(n));
        }
        // Answered: let the client read it and close its end; closing with unread request bytes
        // would reset the connection under the answer.
        shutdown(c.fd, SHUT_WR);
        // From here input is read and dropped until the client closes or the answer's deadline
        // passes.
        c.state = Connection::State::Draining;
        return;
    }
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            Close(c, false);  // the client is gone
            return;
        }
        if (c.state == Connection::State::Draining) continue;
        c.in.append(buffer, static_cast<size_t>(n));
        // An oversized header stops the reading as well, which bounds the memory held; Answer then
        // turns it into a 431.
        if (HeaderEnd(c.in) != std::string::npos || c.in.size() > settings.maxRequestBytes) {
            Answer(c, now);
            return;
        }
    }
}

void HttpServer::Answer(Connection& c, Clock::time_point now) {
    HttpResponse response;
    bool withBody = true;
    const size_t end = HeaderEnd(c.in);
    // The second test catches a header whose end came in the same read that took it over the
    // limit.
    if (end == std::string::npos || end > settings.maxRequestBytes) {
        response = Error(431, "request header too large\n");
    } else {
        const std::string_view request(c.in);
        std::string_view line = request.substr(0, request.find('\n'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // For "GET /metrics?x=1 HTTP/1.1" the spaces are at 3 and 16: the target is
        // "/metrics?x=1", the version starts at 17 and the handler sees "/metrics".
        const size_t first = line.find(' ');
        const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        const std::string_view method = line.substr(0, first);
        const std::string_view target = second == std::string_view::npos
                                            ? std::string_view()
                                            : line.substr(first + 1, second - first - 1);
        const std::string_view version =
            second == std::string_view::npos ? std::string_view() : line.substr(second + 1);
        if (target.empty() || target.front() != '/' || version.substr(0, 7) != "HTTP/1.") {
            response = Error(400, "bad request\n");
        } else if (method != "GET" && method != "HEAD") {
            response = Error(405, "only GET and HEAD are served\n");
        } else {
            response = handler(target.substr(0, target.find('?')));
            // HEAD runs the handler like GET, so its headers match, and only the body is dropped.
            withBody = method == "GET";
        }
    }
    if (response.status == 400 || response.status == 405 || response.status == 431) ++badRequest;
    // The views of the request line point into this buffer, so it is cleared only after the
    // handler has returned.
    c.in.clear();
    c.in.shrink_to_fit();
    c.out = Serialized(response, withBody);
    c.state = Connection::State::Writing;
    // The new deadline covers both sending and draining.
    c.deadline = now + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(settings.answerSeconds));
    // Tries to send at once rather than waiting for the next poll; a short answer usually leaves
    // in this call.
    Service(c, now);
}

void HttpServer::Close(Connection& c, bool reset) {
    // Makes a second Close harmless, so the source's count is not lowered twice.
    if (c.fd < 0) return;
    if (reset) {
        // No FIN handshake and no TIME_WAIT for a connection that is cut off.
        linger abort{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(c.fd);
    c.fd = -1;
    const auto count = perSource.find(c.source);
    // Dropping a source at zero keeps the map from growing with every address ever seen.
    if (count != perSource.end() && --count->second <= 0) perSource.erase(count);
}

int HttpServer::PollTimeoutMs(Clock::time_point now) const {
    // Capped at one second, so LogCounts gets its turn even when nothing happens.
    Clock::time_point next = now + std::chrono::seconds(1);
    for (const Connection& c : connections) next = std::min(next, c.deadline);
    // Rounded up: 0.4 ms left becomes 1, where 0 would make poll return at once and spin until the
    // deadline. A deadline already past gives 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::max<int64_t>(ms, 0));
}

void HttpServer::LogCounts(Clock::time_point now) {
    // The time moves on only after a line is written, so the first trouble after a quiet spell is
    // logged without delay.
    if (now < nextLogAt) return;
    const HttpServerCounts counts = Counts();
    if (counts.late == logged.late && counts.pushedOut == logged.pushedOut &&
        counts.badRequest == logged.badRequest)
        return;
    Log::Warning(
        "[metrics] since the last line: {} connections cut off without a whole request in time, {} "
        "pushed out by newer ones, {} bad requests",
        counts.late - logged.late, counts.pushedOut - logged.pushedOut,
        counts.badRequest - logged.badRequest);
    // The counters only grow, so the next line reports differences: 5 late now against 2 logged
    // gives 3.
    logged = counts;
    nextLogAt = now + std::chrono::seconds(kLogEverySeconds);
}

}  // namespace arena::server
