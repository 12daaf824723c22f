#pragma once
// ReplayServer: plays a recording (engine/net/net_recording.h) to this process's own client. It
// listens on 127.0.0.1 (a free port) and sends the one client that connects every recorded packet
// in order, at the recorded times scaled by the speed; the client builds the match as it did live,
// so its score tables are the live ones. A scene message holds the playback until the client says
// it is ready, as a server would; what else the client sends (its join) is not answered.
// Pause stops the clock, speed scales it. OnFrame sends what is due.

#include <memory>
#include <string>

#include "engine/net/net_recording.h"
#include "engine/net/transport.h"
#include "engine/scene/scene_component.h"

namespace arena {

class EnetServer;

class ReplayServer : public SceneComponent {
    ARENA_OBJECT(ReplayServer, SceneComponent)
public:
    ReplayServer();
    ~ReplayServer() override;

    /// Reads the file and listens; false with `error` (a refused recording says why).
    [[nodiscard]] bool Open(const std::string& path, std::string& error);
    const NetRecording& Recording() const { return recording; }
    /// The port the client connects to; 0 before Open.
    uint16_t Port() const;

    void SetPaused(bool value) { paused = value; }
    bool IsPaused() const { return paused; }
    /// 1 = as recorded; 0.1..16.
    void SetSpeed(double value);
    double Speed() const { return speed; }
    /// Seconds of the recording played so far.
    double PlayedSeconds() const { return playMs / 1000.0; }
    double LengthSeconds() const;
    /// Every packet has been sent.
    bool IsFinished() const { return next >= recording.packets.size(); }

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Received(NetConnection& connection, std::span<const uint8_t> packet);

    NetRecording recording;
    std::unique_ptr<EnetServer> server;
    NetConnectionId client = 0;
    size_t next = 0;        ///< the next packet to send
    double playMs = 0;      ///< the recording's clock
    double lastFrame = -1;  ///< real time of the last step
    bool waitingForReady = false;
    bool paused = false;
    double speed = 1;
};

}  // namespace arena
