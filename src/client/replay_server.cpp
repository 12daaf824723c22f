/*
 * Streams a recording to one local viewer against a clock of its own. Open loads the packets, sets
 * the connection handlers and listens; from then on each OnFrame polls the server, moves playMs on
 * and sends what has come due. Handlers and OnFrame share client, next, playMs and
 * waitingForReady: a new viewer rewinds them, a scene change holds the clock, and the viewer's
 * Ready lets it go on.
 */
#include "src/client/replay_server.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/enet_server.h"
#include "engine/wire/net_message_ids.h"
#include "engine/wire/net_reader.h"

namespace arena {

ARENA_REGISTER(ReplayServer)

namespace {

// A packet too short to hold the two-byte id gives 0xFFFF.
MessageId IdOf(std::span<const uint8_t> packet) {
    NetReader r(packet);
    const uint16_t id = r.ReadUInt16();
    return r.Ok() ? id : MessageId{0xFFFF};
}

}  // namespace

ReplayServer::ReplayServer() = default;
ReplayServer::~ReplayServer() = default;

bool ReplayServer::Open(const std::string& path, std::string& error) {
    if (!ReadNetRecordingFile(path, recording, error)) return false;
    server = std::make_unique<EnetServer>();
    server->events.onConnected = [this](NetConnection& c) {
        // One viewer: a later one would see the match from the middle.
        if (client != 0) return c.Disconnect(DisconnectReason::ServerFull);
        // Id 0 means no viewer, so one that connects after the last has left gets the recording
        // from its start.
        client = c.Id();
        next = 0;
        playMs = 0;
        waitingForReady = false;
    };
    server->events.onReceived = [this](NetConnection& c, NetChannel, std::span<const uint8_t> b) {
        Received(c, b);
    };
    server->events.onDisconnected = [this](NetConnection& c, DisconnectReason) {
        // The id is compared so that a refused connection going away does not drop the current
        // viewer.
        if (c.Id() == client) client = 0;
    };
    EnetServerSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.port = 0;
    settings.maxConnections = 1;
    if (!server->Start(settings)) {
        error = "cannot listen on 127.0.0.1 for the replay";
        server.reset();
        return false;
    }
    return true;
}

uint16_t ReplayServer::Port() const {
    return server ? server->Port() : 0;
}

void ReplayServer::SetSpeed(double value) {
    speed = std::clamp(value, 0.1, 16.0);
}

double ReplayServer::LengthSeconds() const {
    // Takes the last packet's time as the length, which relies on the packets being in time order,
    // as the send loop does.
    return recording.packets.empty() ? 0 : recording.packets.back().timeMs / 1000.0;
}

void ReplayServer::Received(NetConnection& connection, std::span<const uint8_t> packet) {
    if (connection.Id() != client) return;
    if (IdOf(packet) == LayerMessageId::Ready) waitingForReady = false;
}

void ReplayServer::OnFrame() {
    if (!server) return;
    server->Poll();
    const double now = Time::RealTimeSinceStartup();
    // The first frame counts as no time. lastFrame moves on even without a viewer or while paused,
    // so playback resumes without a jump.
    const double step = lastFrame < 0 ? 0 : now - lastFrame;
    lastFrame = now;
    NetConnection* connection = client != 0 ? server->Find(client) : nullptr;
    if (connection == nullptr || !connection->IsConnected()) return;
    // Real seconds become recorded milliseconds: a 0.02 s frame at speed 2 adds 40.
    if (!paused && !waitingForReady) playMs += step * 1000 * speed;
    while (next < recording.packets.size() && !waitingForReady) {
        const NetRecordedPacket& packet = recording.packets[next];
        if (packet.timeMs > playMs) break;
        connection->Send(packet.channel, packet.bytes);
        ++next;
        // The client loads the scene before it can take the objects in it.
        if (IdOf(packet.bytes) == LayerMessageId::SceneChange) {
            waitingForReady = true;
            // Drops the clock's overshoot: with playMs at 1040 and the scene message at 1000, a
            // packet at 1030 still comes 30 ms after Ready, not at once.
            playMs = packet.timeMs;
        }
    }
    server->Flush();
}

void ReplayServer::OnDestroy() {
    if (server) server->Stop(DisconnectReason::ServerStopped);
    server.reset();
}

}  // namespace arena
