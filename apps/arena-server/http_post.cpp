/*
 * Does one POST over a non-blocking loopback socket: connect, send, read, then judge the answer. A
 * step that would block waits in poll, and these waits share one deadline, so a slow step leaves
 * less time for the next. Failures come back as status 0 with a reason; an answer with a nonzero
 * status code is returned as it is, for the caller to judge.
 */
#include "apps/arena-server/http_post.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace arena::server {
namespace {

using Clock = std::chrono::steady_clock;

// Owns the descriptor, so every early return of HttpPost closes it. It is not copyable because two
// owners would close the same number twice.
class Socket {
public:
    Socket() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    const int fd;
};

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    // The time left is worked out anew on each turn, so signals that interrupt poll cannot stretch
    // the deadline. Readiness may also mean an error on the socket; the caller's next socket call
    // reports it.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

HttpPostResult Failed(std::string why) {
    return HttpPostResult{0, std::move(why)};
}

// "HTTP/1.1 200 OK" -> 200; 0 when the line is not a status line.
int StatusOf(std::string_view head) {
    // The shortest match is 12 characters, as in "HTTP/1.1 200": the minor version is at index 7,
    // the space at 8 and the three digits at 9 to 11.
    if (head.size() < 12 || head.substr(0, 7) != "HTTP/1." || head[8] != ' ') return 0;
    int status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (head[i] < '0' || head[i] > '9') return 0;
        status = status * 10 + (head[i] - '0');
    }
    return status;
}

// The Content-Length field of a header block, or -1 without one.
long ContentLength(std::string_view head) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
        // The search starts at the first line break, so the status line itself is never compared
        // with the name.
        at += 2;
        constexpr std::string_view kName = "content-length:";
        // Too little text is left for the name, so no later line can match either.
        if (head.size() - at < kName.size()) break;
        bool same = true;
        // Field names ignore case in HTTP; the cast to unsigned char is needed because tolower is
        // undefined for negative values.
        for (size_t i = 0; i < kName.size() && same; ++i)
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(head[at + i]))) == kName[i];
        if (!same) continue;
        size_t i = at + kName.size();
        while (i < head.size() && head[i] == ' ') ++i;
        long length = 0;
        bool digits = false;
        // Digits stop counting once the value reaches 2^30, which keeps the multiplication far
        // from overflowing a 64-bit long.
        for (; i < head.size() && head[i] >= '0' && head[i] <= '9' && length < (1L << 30); ++i, digits = true)
            length = length * 10 + (head[i] - '0');
        return digits ? length : -1;
    }
    return -1;
}

}  // namespace

HttpPostResult HttpPost(int port, std::string_view path, std::string_view body, std::string_view contentType,
                        std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Socket s;
    if (s.fd < 0) return Failed(std::string("no socket: ") + std::strerror(errno));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) return Failed(std::strerror(errno));
        if (!WaitFor(s.fd, POLLOUT, deadline)) return Failed("no connection in time");
        // Writable only means that the connection attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) return Failed(std::strerror(error));
    }

    std::string request;
    request.reserve(160 + path.size() + body.size());
    request.append("POST ").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1:").append(std::to_string(port));
    request.append("\r\nContent-Type: ").append(contentType);
    request.append("\r\nContent-Length: ").append(std::to_string(body.size()));
    request.append("\r\nConnection: close\r\n\r\n").append(body);
    for (size_t sent = 0; sent < request.size();) {
        // send may take only part of the request, so sent marks where to go on. MSG_NOSIGNAL turns
        // a closed peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return Failed(std::string("cannot send: ") + std::strerror(errno));
        } else if (!WaitFor(s.fd, POLLOUT, deadline)) {
            return Failed("cannot send in time");
        }
    }

    // The answer: its header, then the body by its length (or up to the close).
    constexpr size_t kMaxAnswer = 64 * 1024;
    std::string in;
    size_t headEnd = std::string::npos;
    long length = -1;
    for (;;) {
        // With the blank line at 40 and a length of 2, the answer is whole at 40 + 4 + 2 = 46
        // bytes, without waiting for the peer to close.
        if (headEnd != std::string::npos && length >= 0 &&
            in.size() >= headEnd + 4 + static_cast<size_t>(length))
            break;
        char buffer[4096];
        const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            in.append(buffer, static_cast<size_t>(n));
            if (in.size() > kMaxAnswer) return Failed("answer too long");
            if (headEnd == std::string::npos && (headEnd = in.find("\r\n\r\n")) != std::string::npos)
                length = ContentLength(std::string_view(in).substr(0, headEnd + 2));
        } else if (n == 0) {
            // The peer closed. Without a length this is the normal end of the body; otherwise the
            // checks below find out what is lacking.
            break;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return Failed(std::string("cannot read the answer: ") + std::strerror(errno));
        } else if (!WaitFor(s.fd, POLLIN, deadline)) {
            return Failed("no answer in time");
        }
    }
    if (headEnd == std::string::npos)
        return Failed(in.empty() ? "closed without an answer" : "answer cut short");
    const int status = StatusOf(in);
    if (status == 0) return Failed("not an HTTP answer");
    if (length >= 0 && in.size() < headEnd + 4 + static_cast<size_t>(length))
        return Failed("answer cut short");
    return HttpPostResult{status, {}};
}

}  // namespace arena::server
