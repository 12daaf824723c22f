#pragma once
// A crowd on an HTTP port, for tests and load runs of the metrics endpoint: from a thread of its
// own it holds connections to 127.0.0.1:port that send nothing, and connections that send a
// request one byte a second, opening a new one whenever the server closes one, for a bounded time
// and at a bounded rate. Its connections come from a loopback source address of its choice, so
// a probe from 127.0.0.1 is another source, as a fleet's probe is. Plus a one-shot probe.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace arena::testing {

struct HttpCrowd {
    uint16_t port = 0;
    int idle = 0;  ///< connections that connect and say nothing
    int slow = 0;  ///< connections that send a request header a byte a second
    double seconds = 5;
    std::string source = "127.0.0.2";  ///< a 127.x.y.z address the connections are bound to
    int opensPerSecond = 5000;         ///< new connections at most, reopens included
};

class HttpAttacker {
public:
    explicit HttpAttacker(HttpCrowd crowd);
    ~HttpAttacker();
    HttpAttacker(const HttpAttacker&) = delete;
    HttpAttacker& operator=(const HttpAttacker&) = delete;

    /// Waits until the crowd has gone (its time is up).
    void Join();
    uint64_t Opened() const { return opened.load(); }
    /// Connections the server closed (or reset) while the crowd held them.
    uint64_t ClosedByServer() const { return closedByServer.load(); }
    /// Bytes the slow connections got to send.
    uint64_t BytesSent() const { return bytesSent.load(); }

private:
    void Run(HttpCrowd crowd);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> opened{0}, closedByServer{0}, bytesSent{0};
    std::thread thread;
};

struct HttpProbe {
    bool answered = false;  ///< a whole answer arrived in time
    int status = 0;
    double seconds = 0;  ///< from the connect to the answer's last byte
    std::string body;
};

/// GET `path` from 127.0.0.1:port with "Connection: close", waiting at most `timeout` seconds.
HttpProbe ProbeHttp(uint16_t port, const std::string& path, double timeout);

}  // namespace arena::testing
