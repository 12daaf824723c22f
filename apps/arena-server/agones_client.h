#pragma once
// AgonesClient: tells the fleet's local SDK endpoint (HTTP on 127.0.0.1) where this game server
// is in its life: ready once it accepts players, a health ping every few seconds, shutdown after
// its last match. Requests go out on a worker thread, so a slow or missing endpoint never holds a
// frame; a failure is logged once (and once more when the endpoint answers again) and the match
// goes on.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace arena::server {

class AgonesClient {
public:
    static constexpr int kDefaultPort = 9358;

    /// The SDK's port: AGONES_SDK_HTTP_PORT when it holds one, else the default (with a log line
    /// for a value that is not a port).
    static int PortFromEnvironment();

    AgonesClient(int port, std::chrono::milliseconds healthInterval);
    ~AgonesClient();
    AgonesClient(const AgonesClient&) = delete;
    AgonesClient& operator=(const AgonesClient&) = delete;

    /// Once the server accepts players; later calls do nothing. Health pings start after it.
    void Ready();
    /// After the last match: stops the pings and sends shutdown, waiting for it a short while.
    void Shutdown();

private:
    void Run();
    bool Post(const char* path);

    const int port;
    const std::chrono::milliseconds healthInterval;
    std::mutex mutex;
    std::condition_variable wake;
    bool readyAsked = false;
    bool stopping = false;
    bool failing = false;  ///< the last request failed (and that was logged)
    std::thread worker;
};

}  // namespace arena::server
