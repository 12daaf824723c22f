#pragma once
// HttpServer: a small HTTP/1.1 server of a few fixed pages (the metrics endpoint's /healthz and
// /metrics) on one thread of its own, over poll() and non-blocking sockets. It keeps answering
// while others hold its port: a request already there when its connection is accepted is answered
// at once; connections per source address and in all are bounded, and a new one pushes out the
// oldest that has not finished its request; a request must arrive whole within a deadline; each
// connection gets one answer and is closed. Nothing a client does blocks the thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace arena::server {

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
};

struct HttpServerSettings {
    int maxConnections = 256;       ///< open at once, all sources together
    int maxPerSource = 16;          ///< open at once from one address
    double requestSeconds = 1;      ///< from the accept to the end of the request's header
    double answerSeconds = 2;       ///< to write the answer and see the client close
    size_t maxRequestBytes = 8192;  ///< request line and header fields
};

/// Connections the server closed without an answer (or with an error answer), by why.
struct HttpServerCounts {
    uint64_t late = 0;        ///< no whole request within requestSeconds
    uint64_t pushedOut = 0;   ///< made room for a newer connection (per source or in all)
    uint64_t badRequest = 0;  ///< answered 400, 405 or 431
};

class HttpServer {
public:
    /// Called on the server's thread with the request's path (without the query) of a GET or
    /// HEAD; must not block.
    using Handler = std::function<HttpResponse(std::string_view path)>;

    HttpServer(HttpServerSettings settings, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds address:port (0 takes a free port), starts the thread; false with `error` set when
    /// the address cannot be bound.
    bool Start(const std::string& address, int port, std::string& error);
    /// The bound port; 0 before Start.
    int Port() const { return port; }
    void Stop();
    /// Safe from any thread.
    HttpServerCounts Counts() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        enum class State { Reading, Writing, Draining };
        int fd = -1;  ///< -1 once closed; removed at the end of the round
        std::string source;
        State state = State::Reading;
        Clock::time_point deadline;
        std::string in;   ///< request bytes so far
        std::string out;  ///< answer bytes still to write
    };

    void Run();
    void AcceptAll(Clock::time_point now);
    void Admit(int fd, std::string source, Clock::time_point now);
    /// Closes the oldest connection still reading its request (of `source`, or of any when empty);
    /// false when there is none.
    bool PushOutOldest(const std::string& source);
    void Service(Connection& c, Clock::time_point now);
    void Answer(Connection& c, Clock::time_point now);
    void Close(Connection& c, bool reset);
    int PollTimeoutMs(Clock::time_point now) const;
    void LogCounts(Clock::time_point now);

    HttpServerSettings settings;
    Handler handler;
    int listener = -1;
    int wakeRead = -1, wakeWrite = -1;
    int spareFd = -1;  ///< given up for a moment to accept and close when out of descriptors
    int port = 0;
    std::thread thread;
    std::vector<Connection> connections;
    std::map<std::string, int> perSource;
    std::atomic<uint64_t> late{0}, pushedOut{0}, badRequest{0};
    HttpServerCounts logged;
    Clock::time_point nextLogAt{};
};

}  // namespace arena::server
