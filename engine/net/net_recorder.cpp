/*
 * Feeds a recording writer from a connection that lives inside the server's own process. Start
 * opens the file, copies the server's transport events and announces the connection through them;
 * from then on what the server sends it lands in Connection::Send, which appends it. Send and
 * Disconnect merely note what must follow, and Poll acts on it: it answers a scene with Ready, or
 * ends the recording after a drop. Stop undoes Start.
 */
#include "engine/net/net_recorder.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/wire/net_message.h"
#include "engine/wire/net_message_ids.h"

namespace arena {

class NetRecorder::Connection final : public NetConnection {
public:
    explicit Connection(NetRecorder& owner) : NetConnection("recorder"), owner(owner) {}

    bool Send(NetChannel channel, std::span<const uint8_t> bytes) override {
        if (closing) return false;
        // Time since Start, rounded to milliseconds below: 12.3456 s is stored as 12346.
        const double seconds = std::max(0.0, Time::UnscaledTime() - owner.startedAt);
        owner.writer.Append(static_cast<uint32_t>(std::llround(seconds * 1000)), channel, bytes);
        // A scene to load: a client says ready once it holds it; this one holds it at once.
        NetReader r(bytes);
        if (r.ReadUInt16() == LayerMessageId::SceneChange) {
            SceneNameMessage scene;
            if (scene.Read(r)) readyFor = scene.sceneName;
        }
        return true;
    }
    // Sets flags instead of stopping: Stop frees this connection, which must not happen while one
    // of its own methods runs. The first reason is the one kept.
    void Disconnect(DisconnectReason reason) override {
        if (closing) return;
        closing = true;
        endReason = reason;
    }
    bool IsConnected() const override { return !closing; }
    bool IsObserver() const override { return true; }

    NetRecorder& owner;
    std::string readyFor;  ///< the scene to say ready for at the next Poll; "" = none
    bool closing = false;
    DisconnectReason endReason = DisconnectReason::None;
};

NetRecorder::NetRecorder() = default;

NetRecorder::~NetRecorder() {
    (void)Stop(false);
}

bool NetRecorder::Start(NetManager& server, const std::string& path, const std::string& scene,
                        const std::string& rule, size_t maxBytes, std::string& error) {
    (void)Stop();
    if (!server.IsServerActive()) {
        error = "no server to record";
        return false;
    }
    // The file and the start time must be in place before onConnected, since Send uses both and
    // the server may send from within that event.
    if (!writer.Open(path, scene, rule, maxBytes, error)) return false;
    startedAt = Time::UnscaledTime();
    events = server.ServerTransportEvents();
    connection = std::make_unique<Connection>(*this);
    events.onConnected(*connection);
    return true;
}

void NetRecorder::Poll() {
    if (connection == nullptr) return;
    if (connection->closing) {
        Log::Warning("[NetRecorder] the server dropped the recorder ({}); the recording ends here",
                     DisconnectReasonText(connection->endReason));
        (void)Stop();
        return;
    }
    if (connection->readyFor.empty()) return;
    NetWriter ready;
    WriteMessage(ready, LayerMessageId::Ready,
                 [&](NetWriter& w) { SceneNameMessage{connection->readyFor}.Write(w); });
    // Cleared before the event: a scene sent while it is handled sets readyFor anew, and clearing
    // later would lose that Ready.
    connection->readyFor.clear();
    events.onReceived(*connection, NetChannel::Reliable, ready.Bytes());
}

bool NetRecorder::Stop(bool tellServer) {
    if (connection == nullptr) return true;
    // The manager lets go of the connection inside this event; it is freed after it.
    std::unique_ptr<Connection> ending = std::move(connection);
    // From here Send refuses packets, so nothing the server sends while handling the disconnect
    // enters the file.
    ending->closing = true;
    if (tellServer && events.onDisconnected) events.onDisconnected(*ending, DisconnectReason::Closed);
    events = {};
    const bool cut = writer.IsCut();
    const bool ok = writer.Close();
    if (cut) Log::Warning("[NetRecorder] the recording reached its size bound and was cut");
    return ok;
}

}  // namespace arena
