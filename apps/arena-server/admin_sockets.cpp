/*
 * Serves line-based admin sessions over a Unix socket and a TCP port, using non-blocking
 * descriptors. Poll drives it: it accepts waiting connections, then for each session reads what
 * has arrived, runs the complete lines and sends the pending replies. Unfinished lines and unsent
 * output stay in the session's buffers until the next poll. Setting `closing` stops further
 * reading; Write closes the descriptor once the output is gone, and Poll then drops the session. A
 * network session has to pass SignIn before its lines reach the runner.
 */
#include "apps/arena-server/admin_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "apps/arena-server/server_reporter.h"
#include "engine/base/log.h"
#include "engine/base/time.h"

namespace arena::server {
namespace {

constexpr double kFirstWait = 1;  ///< seconds after a source's first failed sign-in
constexpr double kLongestWait = 60;

// Accept and Read loop until a call would block, so a descriptor left blocking would stall the
// frame. Close-on-exec keeps a program started by the server from inheriting it.
bool NonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// Cuts "ip:port" down to "ip". Failed sign-ins are counted under this key, since a new connection
// usually has a new port and would otherwise start with no failures.
std::string HostOf(const std::string& from) {
    return from.substr(0, from.rfind(':'));
}

}  // namespace

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    // Every byte of the longer one is looked at, whether or not an earlier one differed.
    const size_t n = std::max(a.size(), b.size());
    // Different lengths settle the result here, but the loop still runs: for "ab" and "abc" diff
    // starts at 1 and the third byte is compared with 0.
    unsigned diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff |= x ^ y;
    }
    return diff == 0;
}

AdminSockets::~AdminSockets() {
    Close();
}

bool AdminSockets::ListenLocal(const std::string& path, std::string& error) {
    sockaddr_un address{};
    // One byte is kept for the terminating zero, which the zeroed `address` supplies after the
    // memcpy. With Linux's 108-byte sun_path the longest path is 107 bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = fmt::format("--admin-socket needs a path of 1-{} bytes", sizeof address.sun_path - 1);
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    struct stat existing {};
    // A socket left by a server that was killed is taken over; any other file is not touched.
    if (lstat(path.c_str(), &existing) == 0) {
        // lstat looks at the name itself, so a symbolic link is refused here even if it points to
        // a socket.
        if (!S_ISSOCK(existing.st_mode)) {
            error = "--admin-socket " + path + " exists and is not a socket";
            return false;
        }
        // bind fails when the name already exists, so the old socket file has to go first.
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // The mode is set while binding, so the socket is never open to others, not even briefly.
    const mode_t old = umask(0177);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The mask 0177 leaves 0600 of 0777. It belongs to the whole process, so it is put back
    // whether or not bind worked.
    umask(old);
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0 || !NonBlocking(fd)) {
        // Composed before close, which may change errno.
        error = "cannot listen on the admin socket " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    localFd = fd;
    localPath = path;
    return true;
}

bool AdminSockets::ListenNetwork(const std::string& address, int port, std::string secret,
                                 std::string& error) {
    sockaddr_in bindTo{};
    bindTo.sin_family = AF_INET;
    bindTo.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &bindTo.sin_addr) != 1) {
        error = "the admin port needs an IPv4 bind address, got '" + address + "'";
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // Lets a restarted server bind the port while connections of the previous run are still in
    // TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // getsockname is asked because with port 0 the system picks the number, and NetworkPort has to
    // report the real one.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&bindTo), sizeof bindTo) != 0 || listen(fd, 8) != 0 ||
        !NonBlocking(fd) || getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = fmt::format("cannot listen on the admin port {}:{}: {}", address, port, std::strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    tcpFd = fd;
    tcpPort = ntohs(bound.sin_port);
    password = std::move(secret);
    return true;
}

void AdminSockets::Poll(const Runner& run) {
    // Accepting appends to `sessions`, which may move its elements, so it is done before the loop
    // takes references to them.
    if (localFd >= 0) Accept(localFd, false);
    if (tcpFd >= 0) Accept(tcpFd, true);
    const double now = Time::RealTimeSinceStartup();
    for (Session& s : sessions) {
        if (!s.closing) Read(s, run);
        // Tested after Read, so a valid sign-in picked up by this same poll still counts.
        if (s.network && !s.signedIn && !s.closing && now - s.openedAt > kAuthSeconds) {
            s.out += "error sign in with 'auth <password>' first\n";
            s.closing = true;
        }
        Write(s);
    }
    // Write marks a closed session with fd -1. Removal waits until here because erasing inside the
    // loop would invalidate its iterators.
    std::erase_if(sessions, [](const Session& s) { return s.fd < 0; });
}

std::vector<int> AdminSockets::Handles() const {
    std::vector<int> handles;
    for (int fd : {localFd, tcpFd})
        if (fd >= 0) handles.push_back(fd);
    for (const Session& s : sessions) handles.push_back(s.fd);
    return handles;
}

// A second call does nothing, as the list is empty and the descriptors are -1 by then. The socket
// file is removed only if this object was listening on it.
void AdminSockets::Close() {
    for (Session& s : sessions) close(s.fd);
    sessions.clear();
    if (localFd >= 0) {
        close(localFd);
        unlink(localPath.c_str());
    }
    if (tcpFd >= 0) close(tcpFd);
    localFd = tcpFd = -1;
    tcpPort = 0;
}

void AdminSockets::Accept(int listener, bool network) {
    while (true) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept(listener, network ? reinterpret_cast<sockaddr*>(&peer) : nullptr,
                              network ? &length : nullptr);
        // With nobody left waiting, accept fails on the non-blocking listener and the loop ends.
        if (fd < 0) return;
        // Each kind has its own room: a crowd at the network port does not lock the local socket.
        const auto sameKind = std::count_if(sessions.begin(), sessions.end(),
                                            [network](const Session& s) { return s.network == network; });
        if (static_cast<size_t>(sameKind) >= kMaxSessions || !NonBlocking(fd)) {
            close(fd);
            continue;
        }
        Session s;
        s.fd = fd;
        s.network = network;
        s.signedIn = !network;
        s.openedAt = Time::RealTimeSinceStartup();
        if (network) {
            char ip[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
            s.from = fmt::format("{}:{}", ip, ntohs(peer.sin_port));
        } else {
            s.from = "socket";
        }
        sessions.push_back(std::move(s));
    }
}

void AdminSockets::Read(Session& s, const Runner& run) {
    char buffer[4096];
    while (true) {
        const ssize_t n = recv(s.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            s.in.append(buffer, static_cast<size_t>(n));
            // Limits what one session can take in per poll: reading stops above 16384 bytes, at
            // 20480 at most, and the rest stays in the kernel for a later poll.
            if (s.in.size() > kMaxLine * 4) break;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) s.closing = true;
        break;
    }
    size_t end;
    while (!s.closing && (end = s.in.find('\n')) != std::string::npos) {
        std::string line = s.in.substr(0, end);
        s.in.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLine) {
            s.out += "error line too long\n";
            s.closing = true;
            break;
        }
        if (!s.signedIn) {
            SignIn(s, line);
            // Lines already buffered are handled next, so a sign-in and a command sent together
            // both work. A failed sign-in sets `closing`, which ends the loop before the next
            // line.
            continue;
        }
        if (!line.empty()) s.out += run(s.from, line);
    }
    // What is left has no newline yet; without this limit an endless line would grow the buffer on
    // every poll.
    if (!s.closing && s.in.size() > kMaxLine) {
        s.out += "error line too long\n";
        s.closing = true;
    }
}

void AdminSockets::SignIn(Session& s, const std::string& line) {
    const double now = Time::RealTimeSinceStartup();
    const std::string host = HostOf(s.from);
    // Many sources must not grow the table without end: those whose wait is long over go.
    if (failures.size() > 4096)
        std::erase_if(failures,
                      [now](const auto& entry) { return entry.second.waitUntil + kLongestWait < now; });
    Failures& f = failures[host];
    s.closing = true;  // unless it signs in
    // During the wait even the right password is refused, and the try does not lengthen the wait.
    // The event is written once per wait, so repeated tries do not fill the log.
    if (now < f.waitUntil) {
        s.out += fmt::format("error too many failed sign-ins; wait {:.0f} s\n", std::ceil(f.waitUntil - now));
        if (!f.toldWaiting)
            Emit(fmt::format("event=admin action=auth_refused from={} wait_s={:.0f}", Token(s.from),
                             std::ceil(f.waitUntil - now)));
        f.toldWaiting = true;
        return;
    }
    // "auth abc" gives "abc". A line without the prefix, or with nothing after it, gives an empty
    // string and counts as a failed sign-in.
    const std::string given = line.rfind("auth ", 0) == 0 ? line.substr(5) : std::string();
    if (!given.empty() && ConstantTimeEquals(given, password)) {
        failures.erase(host);
        s.signedIn = true;
        s.closing = false;
        s.out += "ok\n";
        Emit("event=admin action=auth from=" + Token(s.from) + " ok=yes");
        return;
    }
    ++f.count;
    // The count has gone up already, so failures 1, 2 and 3 wait 1, 2 and 4 seconds; the seventh
    // would be 64 and is cut to 60. The count starts over after a successful sign-in or once the
    // entry is pruned.
    f.waitUntil = now + std::min(kLongestWait, kFirstWait * std::pow(2.0, f.count - 1));
    f.toldWaiting = false;
    s.out += "error wrong password\n";
    // What was sent is not logged: it may be the password with a typo.
    Emit(fmt::format("event=admin action=auth from={} ok=no failures={}", Token(s.from), f.count));
    Log::Warning("[admin] failed sign-in from {} ({} in a row); next try in {:.0f} s", s.from, f.count,
                 f.waitUntil - now);
}

void AdminSockets::Write(Session& s) {
    while (!s.out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t n = send(s.fd, s.out.data(), s.out.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            // Returns before the close below, so a closing session stays open until its last reply
            // has been sent.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            s.out.clear();
            s.closing = true;
            break;
        }
        s.out.erase(0, static_cast<size_t>(n));
    }
    if (s.closing) {
        close(s.fd);
        s.fd = -1;
    }
}

}  // namespace arena::server
