#pragma once
// AdminSockets: where the admin console's commands come in. A local socket (file mode 0600: only
// the server's own user may talk to it) whose sessions are trusted, and optionally a TCP port
// whose sessions must first say "auth <password>". The password is compared in constant time and
// never logged; a source address that fails waits 1 s before its next try, doubling with each
// failure up to a minute. One command a line, each answered by its reply lines and a last line
// "ok" or "error <why>". Everything is non-blocking and served from the frame's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace arena::server {

/// Whether `a` and `b` are equal, in a time that depends on their lengths only.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

class AdminSockets {
public:
    /// Longest command line taken, in bytes; a longer one ends its session.
    static constexpr size_t kMaxLine = 4096;
    /// Sessions of each kind open at once; a connect beyond it is closed at once.
    static constexpr size_t kMaxSessions = 16;
    /// Seconds a network session has to sign in.
    static constexpr double kAuthSeconds = 5;

    AdminSockets() = default;
    ~AdminSockets();
    AdminSockets(const AdminSockets&) = delete;
    AdminSockets& operator=(const AdminSockets&) = delete;

    /// The local socket at `path`; a stale socket file there is replaced. False with `error` set.
    bool ListenLocal(const std::string& path, std::string& error);
    /// TCP on `address`:`port` (0 = a free one) for sessions that sign in with `password`.
    bool ListenNetwork(const std::string& address, int port, std::string password, std::string& error);
    /// The bound TCP port; 0 when not listening.
    int NetworkPort() const { return tcpPort; }

    /// Runs one command line of a signed-in session; returns the reply, its last line "ok" or
    /// "error ...". `from` is "socket" or the network session's "ip:port".
    using Runner = std::function<std::string(const std::string& from, const std::string& line)>;
    /// Accepts, reads and answers whatever is there, without waiting.
    void Poll(const Runner& run);
    /// Descriptors a sleeping server wakes on (the listeners and the open sessions).
    std::vector<int> Handles() const;
    void Close();

private:
    struct Session {
        int fd = -1;
        std::string from;
        bool network = false;
        bool signedIn = false;
        double openedAt = 0;
        std::string in;
        std::string out;
        bool closing = false;  ///< close once `out` is sent
    };
    struct Failures {
        int count = 0;
        double waitUntil = 0;
        bool toldWaiting = false;  ///< the log has the wait already
    };

    void Accept(int listener, bool network);
    void Read(Session& s, const Runner& run);
    void SignIn(Session& s, const std::string& line);
    void Write(Session& s);

    int localFd = -1;
    int tcpFd = -1;
    int tcpPort = 0;
    std::string localPath;
    std::string password;
    std::vector<Session> sessions;
    std::map<std::string, Failures> failures;  ///< by source address
};

}  // namespace arena::server
