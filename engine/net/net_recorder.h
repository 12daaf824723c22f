#pragma once
// NetRecorder: records a match as a client sees it. It joins the server of its own process as an
// observer connection (IsObserver: every object is relevant to it, the busy watch lets it in),
// says ready for each scene the server sends it, asks for no player, and writes every packet it
// is sent, with the server's unscaled time, into a recording (net_recording.h).

#include <memory>
#include <string>

#include "engine/net/net_recording.h"
#include "engine/net/transport.h"

namespace arena {

class NetManager;

class NetRecorder {
public:
    NetRecorder();
    ~NetRecorder();
    NetRecorder(const NetRecorder&) = delete;
    NetRecorder& operator=(const NetRecorder&) = delete;

    /// Joins `server` (running) and starts the file; false with `error` when the file cannot be
    /// made. A recording already running is stopped first.
    [[nodiscard]] bool Start(NetManager& server, const std::string& path, const std::string& scene,
                             const std::string& rule, size_t maxBytes, std::string& error);
    /// Once a frame, outside the network slots: answers the server (ready) and notices a drop.
    void Poll();
    /// Leaves the server and closes the file with its end record; false when a write failed.
    /// With tellServer false (the server is gone) the connection is dropped without a word.
    bool Stop(bool tellServer = true);
    bool IsRecording() const { return connection != nullptr; }
    const NetRecordingWriter& Writer() const { return writer; }

private:
    class Connection;
    std::unique_ptr<Connection> connection;
    TransportEvents events;
    NetRecordingWriter writer;
    double startedAt = 0;
};

}  // namespace arena
