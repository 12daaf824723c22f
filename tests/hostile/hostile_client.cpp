/*
 * Plays one client of a game server over a real ENet connection on the loopback address, with its
 * own encoder and decoder for the wire format. WireBytes builds message bodies and SendMessage
 * frames and sends them. In the other direction PumpUntil takes events from ENet and gives packets
 * to Handle, which stores what it parsed in lists that the counting methods search. Packets are
 * taken in only while a caller pumps, so a count reflects the last pump and not the moment of the
 * question. Join depends on order: a connection, then the scene message, then the player's spawn.
 */
#include "tests/hostile/hostile_client.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace arena::hostile {

namespace {

// Message ids of docs/protocol.md section 3.
constexpr uint16_t kSceneChange = 1;
constexpr uint16_t kReady = 2;
constexpr uint16_t kAddPlayer = 3;
constexpr uint16_t kSpawn = 4;
constexpr uint16_t kCommand = 7;
constexpr uint16_t kClientCall = 8;
constexpr uint16_t kTargetCall = 9;
constexpr uint16_t kListChange = 10;
constexpr uint16_t kTransform = 11;

// When this bit is set, a spawn carries one more packed value before its block count.
constexpr uint8_t kSpawnPlayerObject = 2;

// Transform flags.
constexpr uint8_t kPoseVelocity = 1;
constexpr uint8_t kPoseTime = 2;
constexpr uint8_t kPoseCompactPosition = 8;
constexpr uint8_t kPoseYaw = 16;
constexpr uint8_t kPoseCompactRotation = 32;

// Every character template puts its CharacterEntity at this behaviour index
// (assets/templates/Character.json: NetTransform, CharacterEntity, ChatterEntity).
constexpr uint8_t kCharacterBehaviour = 1;

using Clock = std::chrono::steady_clock;

// The static runs enet_initialize once for the process, however many clients are built, and a
// failure is remembered for later ones.
bool EnsureEnet() {
    static const bool ready = enet_initialize() == 0;
    return ready;
}

/// Reads the encoding of docs/protocol.md section 1; a read past the end makes it fail for good.
class WireReader {
public:
    // Borrows the bytes, so the packet must outlive the reader.
    WireReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Ok() const { return ok; }
    size_t Position() const { return at; }
    uint8_t U8() { return Take(1) ? data[at - 1] : 0; }
    uint16_t U16() {
        if (!Take(2)) return 0;
        return static_cast<uint16_t>(data[at - 2] | data[at - 1] << 8);
    }
    uint32_t U32() {
        if (!Take(4)) return 0;
        uint32_t v = 0;
        // The cast comes before the shift because a byte promotes to int, where a top byte of 128
        // or more shifted by 24 would not fit.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at - 4 + i]) << (8 * i);
        return v;
    }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The first byte is the value itself or selects the length. Bytes 241, 10 give 240 + 0 + 10 =
    // 250, and 248, 255 give 240 + 1792 + 255 = 2287. First bytes 252 to 255 have no meaning and
    // fail the reader.
    uint32_t Packed() {
        const uint8_t first = U8();
        if (first <= 240) return first;
        if (first <= 248) return 240 + 256u * (first - 241) + U8();
        if (first == 249) {
            // The high byte is read in its own statement because the operands of + have no fixed
            // order of evaluation.
            const uint32_t high = U8();
            return 2288 + 256 * high + U8();
        }
        if (first == 250) {
            const uint32_t b0 = U8(), b1 = U8(), b2 = U8();
            return b0 | b1 << 8 | b2 << 16;
        }
        if (first == 251) return U32();
        ok = false;
        return 0;
    }
    std::string String() {
        const uint32_t length = Packed();
        // The length is checked against the bytes left before a string is built, so a huge claimed
        // length allocates nothing.
        if (!Take(length)) return {};
        return std::string(reinterpret_cast<const char*>(data + at - length), length);
    }
    // Leaves the failure state as it was: after a failed read it still returns bytes, so callers
    // must check Ok before using them.
    Bytes Rest() {
        Bytes rest(data + std::min(at, size), data + size);
        at = size;
        return rest;
    }

private:
    bool Take(size_t n) {
        // Since at never passes size, size - at cannot wrap, while at + n could for a large n. A
        // failed take does not move the position.
        if (!ok || size - at < n) {
            ok = false;
            return false;
        }
        at += n;
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;
};

}  // namespace

WireBytes& WireBytes::U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}

WireBytes& WireBytes::U16(uint16_t v) {
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

WireBytes& WireBytes::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}

WireBytes& WireBytes::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

WireBytes& WireBytes::Bool(bool v) {
    return U8(v ? 1 : 0);
}

// Picks the shortest form for the value. 2287 gives 241 + 2047 / 256 = 248 and then 255; 2288
// starts the next form as 249, 0, 0; 67823 ends it as 249, 255, 255.
WireBytes& WireBytes::Packed(uint32_t v) {
    if (v <= 240) return U8(static_cast<uint8_t>(v));
    if (v <= 2287)
        return U8(static_cast<uint8_t>(241 + (v - 240) / 256)).U8(static_cast<uint8_t>((v - 240) % 256));
    if (v <= 67823)
        return U8(249).U8(static_cast<uint8_t>((v - 2288) / 256)).U8(static_cast<uint8_t>((v - 2288) % 256));
    if (v <= 16777215)
        return U8(250)
            .U8(static_cast<uint8_t>(v))
            .U8(static_cast<uint8_t>(v >> 8))
            .U8(static_cast<uint8_t>(v >> 16));
    return U8(251).U32(v);
}

// The prefix counts bytes, not characters, and no terminator follows.
WireBytes& WireBytes::String(std::string_view v) {
    Packed(static_cast<uint32_t>(v.size()));
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
}

WireBytes& WireBytes::Raw(const Bytes& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
}

// 32-bit FNV-1a, which xors each byte in before multiplying. The cast keeps characters above 127
// from being sign-extended, and a result of 0 becomes 1, so no name hashes to 0.
uint32_t NameHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

JoinRequest JoinRequest::Named(std::string name, std::string weapons) {
    JoinRequest join;
    join.name = std::move(name);
    join.weapons = std::move(weapons);
    return join;
}

// The fields carry no tags, so their order here is the format.
Bytes JoinRequest::Encode() const {
    return WireBytes()
        .String(name)
        .String(head)
        .String(character)
        .String(weapons)
        .Int32(level)
        .Int32(exp)
        .String(extra);
}

HostileClient::HostileClient(uint16_t port) : port(port) {
    if (!EnsureEnet()) throw std::runtime_error("ENet did not initialise");
}

// The peer lives inside the host, so it must be told goodbye before the host is destroyed. A peer
// still connecting goes without notice.
HostileClient::~HostileClient() {
    if (peer != nullptr && connected) {
        enet_peer_disconnect_now(peer, 1);  // Closed
        enet_host_flush(host);
    }
    if (host != nullptr) enet_host_destroy(host);
}

// Can be called again after a timeout: the host and the pending peer are kept, so it goes on
// waiting for the same attempt. After a disconnect the peer is null and a new attempt starts.
bool HostileClient::Connect(double seconds) {
    if (host == nullptr) {
        host = enet_host_create(nullptr, 1, 2, 0, 0);
        if (host == nullptr) return false;
    }
    if (peer == nullptr) {
        ENetAddress address{};
        if (enet_address_set_host_ip(&address, "127.0.0.1") != 0) return false;
        address.port = port;
        peer = enet_host_connect(host, &address, 2, 0);
        if (peer == nullptr) return false;
    }
    return PumpUntil([this] { return connected; }, seconds);
}

// The time limit applies to each wait, not to the whole, so a full join with ready set can take
// about four times as long.
bool HostileClient::Join(const JoinRequest& join, bool ready, double seconds) {
    if (!Connected() && !Connect(seconds)) return false;
    if (!PumpUntil([this] { return sawSceneChange; }, seconds)) return false;
    SendMessage(kReady, WireBytes().String(sceneName));
    SendMessage(kAddPlayer,
                WireBytes().Packed(0).Packed(static_cast<uint32_t>(join.Encode().size())).Raw(join.Encode()));
    if (!PumpUntil([this] { return playerNetId != 0; }, seconds)) return false;
    if (!ready) return true;
    SendCommand(kCharacterBehaviour, "CharacterEntity::OnCmdReady", {});
    // Searches the calls already stored, so one that arrived during the previous wait still
    // counts.
    return PumpUntil([this] { return Calls("CharacterEntity::TargetSpawn", playerNetId) > 0; }, seconds);
}

// Channel 0 is reliable and other channels are not. Without a peer the message is dropped
// silently. The flush sends it now instead of at the next pump.
void HostileClient::SendMessage(uint16_t id, const Bytes& body, uint8_t channel) {
    if (peer == nullptr) return;
    Bytes packet = WireBytes().U16(id).Raw(body);
    ENetPacket* p =
        enet_packet_create(packet.data(), packet.size(), channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes over the packet only when the send succeeds; otherwise it is still ours to free.
    if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
    enet_host_flush(host);
}

// The object id is the caller's choice and need not be this client's player.
void HostileClient::SendCommand(uint32_t netId, uint8_t behaviourIndex, uint32_t callId,
                                const Bytes& arguments) {
    SendMessage(kCommand, WireBytes().Packed(netId).U8(behaviourIndex).U32(callId).Raw(arguments));
}

void HostileClient::SendCommand(uint8_t behaviourIndex, std::string_view callName, const Bytes& arguments) {
    SendCommand(playerNetId, behaviourIndex, NameHash(callName), arguments);
}

// The flag byte 0 announces the plain layout, with no time or velocity and full floats for
// position and rotation. Values go out bit for bit, NaN included.
void HostileClient::SendPose(uint8_t behaviourIndex, float x, float y, float z, float qx, float qy, float qz,
                             float qw) {
    SendMessage(kTransform,
                WireBytes()
                    .Packed(playerNetId)
                    .U8(behaviourIndex)
                    .U8(0)
                    .Vector3(x, y, z)
                    .F32(qx)
                    .F32(qy)
                    .F32(qz)
                    .F32(qw),
                1);
}

void HostileClient::Pump(double seconds) {
    PumpUntil([] { return false; }, seconds);
}

// The condition is tested before the deadline, so zero seconds still succeeds if it already holds.
// It is tested again after each event, leaving later events queued for the next pump. Each wait
// lasts at most 5 ms, which bounds how late an idle loop notices the deadline.
bool HostileClient::PumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (done()) return true;
        if (host == nullptr || Clock::now() >= deadline) return false;
        ENetEvent event;
        const int got = enet_host_service(host, &event, 5);
        if (got <= 0) continue;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                connected = true;
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                Handle(event.packet->data, event.packet->dataLength, event.channelID);
                // The receiver owns the packet, so Handle has to copy whatever it keeps.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                connected = false;
                disconnectReason = event.data;
                // ENet may reuse the peer after this event. Null makes SendMessage do nothing and
                // lets Connect start afresh.
                peer = nullptr;
                break;
            default:
                break;
        }
    }
}

// Gives the clients turns of 5 ms so that none goes unserviced for long; with four, a round takes
// about 20 ms. The deadline is checked between rounds only.
void HostileClient::PumpAll(std::initializer_list<HostileClient*> clients, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline)
        for (HostileClient* client : clients) client->Pump(0.005);
}

// An empty result means no disconnect has been seen; one recorded earlier returns at once.
std::optional<uint32_t> HostileClient::WaitDisconnect(double seconds) {
    PumpUntil([this] { return disconnectReason.has_value(); }, seconds);
    return disconnectReason;
}

void HostileClient::Handle(const uint8_t* data, size_t size, uint8_t channel) {
    WireReader r(data, size);
    const uint16_t id = r.U16();
    if (!r.Ok()) return;
    // Counted before the body is parsed, so a message with a malformed body shows in Messages but
    // not in the lists.
    auto count = std::find_if(messageCounts.begin(), messageCounts.end(),
                              [id](const auto& c) { return c.first == id; });
    if (count == messageCounts.end())
        messageCounts.emplace_back(id, 1);
    else
        ++count->second;

    switch (id) {
        case kSceneChange:
            sceneName = r.String();
            sawSceneChange = r.Ok();
            break;
        case kSpawn: {
            ReceivedSpawn spawn;
            spawn.netId = r.Packed();
            spawn.flags = r.U8();
            spawn.templateOrSceneId = r.U32();
            for (float& p : spawn.position) p = r.F32();
            // The rotation is not kept, but must be read to reach the fields behind it.
            for (int i = 0; i < 4; ++i) (void)r.F32();
            if (spawn.flags & kSpawnPlayerObject) (void)r.Packed();
            spawn.blockCount = r.U8();
            if (!r.Ok()) return;
            spawns.push_back(spawn);
            if (spawn.flags & kSpawnPlayerObject) playerNetId = spawn.netId;
            break;
        }
        case kClientCall:
        case kTargetCall: {
            ReceivedCall call;
            call.messageId = id;
            call.netId = r.Packed();
            call.behaviourIndex = r.U8();
            call.callId = r.U32();
            // Arguments have no length of their own and run to the end of the message.
            call.arguments = r.Rest();
            if (r.Ok()) calls.push_back(std::move(call));
            break;
        }
        case kTransform:
            // Poses back to back until the message ends (docs/protocol.md, "Transform").
            while (r.Ok() && r.Position() < size) {
                ReceivedPose pose;
                pose.channel = channel;
                pose.netId = r.Packed();
                pose.behaviourIndex = r.U8();
                pose.flags = r.U8();
                if (pose.flags & kPoseTime) (void)r.U32();
                const bool compact = (pose.flags & kPoseCompactPosition) != 0;
                // Compact values are signed hundredths: 1250 reads as 12.5 and 0xFF9C, which is
                // -100, as -1. Velocity shares this lambda, so the position flag sets its form
                // too.
                auto vector = [&](float* out) {
                    for (int i = 0; i < 3; ++i)
                        out[i] = compact ? static_cast<int16_t>(r.U16()) / 100.0f : r.F32();
                };
                vector(pose.position);
                // One rotation form is present, of 2, 4 or 16 bytes, and yaw wins if both flags
                // are set. A wrong size here would misalign every pose after it.
                if (pose.flags & kPoseYaw)
                    (void)r.U16();
                else if (pose.flags & kPoseCompactRotation)
                    (void)r.U32();
                else
                    for (int i = 0; i < 4; ++i) (void)r.F32();
                float velocity[3];
                if (pose.flags & kPoseVelocity) vector(velocity);
                // A truncated pose is dropped and ends the loop, while complete ones before it
                // stay.
                if (r.Ok()) poses.push_back(pose);
            }
            break;
        case kListChange: {
            const uint32_t netId = r.Packed();
            if (r.Ok()) listChanges.push_back(netId);
            break;
        }
        default:
            break;
    }
}

int HostileClient::Messages(uint16_t id) const {
    for (const auto& [seen, n] : messageCounts)
        if (seen == id) return n;
    return 0;
}

int HostileClient::Calls(std::string_view callName, uint32_t netId) const {
    return Calls(NameHash(callName), netId);
}

// A netId of 0 matches calls on any object.
int HostileClient::Calls(uint32_t callId, uint32_t netId) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const ReceivedCall& c) {
        return c.callId == callId && (netId == 0 || c.netId == netId);
    }));
}

// Every given bit must be set: asking for 10 matches a pose with flags 11 but not one with 8, and
// asking for 0 matches all poses of the object.
int HostileClient::PosesWith(uint32_t netId, uint8_t flags) const {
    return static_cast<int>(std::count_if(poses.begin(), poses.end(), [&](const ReceivedPose& p) {
        return p.netId == netId && (p.flags & flags) == flags;
    }));
}

int HostileClient::ListChanges(uint32_t netId) const {
    return static_cast<int>(std::count(listChanges.begin(), listChanges.end(), netId));
}

// Spawns, the player id and the connection state are kept, so the client can go on playing while
// counts restart from here.
void HostileClient::ClearCounts() {
    messageCounts.clear();
    calls.clear();
    poses.clear();
    listChanges.clear();
}

}  // namespace arena::hostile
