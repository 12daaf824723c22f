#pragma once
// HostileClient: a raw client of arena-server for tests of what the server must refuse. It shares
// no code with the game's networking layer: it speaks ENet itself and writes and reads the bytes
// of docs/protocol.md by hand, so a fault in the layer's encoding cannot hide behind the same fault
// in the test. It reads only what a test needs to see: its own player object, every spawned
// object's id, the calls and messages that arrive, and why the connection ended.
//
// A case is a few lines:
//
//   HostileClient mallory(port);
//   ASSERT_TRUE(mallory.Join(JoinRequest::Named("mallory", "Rifle|Pistol")));
//   mallory.SendCommand(kCharacter, "CharacterEntity::OnCmdDash", {});
//   mallory.Pump(0.5);
//   EXPECT_EQ(observer.Calls("CharacterEntity::RpcDash", mallory.PlayerNetId()), 1);
//
// It connects to 127.0.0.1 only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace arena::hostile {

using Bytes = std::vector<uint8_t>;

/// The value encoding of docs/protocol.md section 1, appended to a byte vector.
class WireBytes {
public:
    WireBytes& U8(uint8_t v);
    WireBytes& U16(uint16_t v);
    WireBytes& U32(uint32_t v);
    WireBytes& F32(float v);
    WireBytes& Bool(bool v);
    /// The layer's variable-length integer (1 to 5 bytes, the shortest form).
    WireBytes& Packed(uint32_t v);
    /// A game int32 "written as packed u32": the bit pattern, not zig-zag (-1 takes 5 bytes).
    WireBytes& Int32(int32_t v) { return Packed(static_cast<uint32_t>(v)); }
    /// Packed byte length, then the bytes.
    WireBytes& String(std::string_view v);
    WireBytes& Raw(const Bytes& v);
    WireBytes& Vector3(float x, float y, float z) { return F32(x).F32(y).F32(z); }

    const Bytes& Get() const { return bytes; }
    operator const Bytes&() const { return bytes; }

private:
    Bytes bytes;
};

/// FNV-1a 32-bit of `name`, 0 mapped to 1: how templates ("Character") and calls
/// ("CharacterEntity::OnCmdDash") are named on the wire.
uint32_t NameHash(std::string_view name);

/// The join message of the add-player request (docs/protocol.md, "Join request").
struct JoinRequest {
    std::string name = "hostile";
    std::string head;
    std::string character;
    std::string weapons;  ///< weapon ids joined with '|'
    int32_t level = 1;
    int32_t exp = 0;
    std::string extra;

    /// A player named `name` with that loadout and the rest left to the server's defaults.
    static JoinRequest Named(std::string name, std::string weapons = {});
    Bytes Encode() const;
};

/// A call (ClientCall 8 or TargetCall 9) as it arrived.
struct ReceivedCall {
    uint16_t messageId = 0;
    uint32_t netId = 0;
    uint8_t behaviourIndex = 0;
    uint32_t callId = 0;
    Bytes arguments;
};

/// One pose of a Transform (11) message as it arrived.
struct ReceivedPose {
    uint32_t netId = 0;
    uint8_t behaviourIndex = 0;
    uint8_t flags = 0;    ///< 1 velocity, 2 time, 4 correction, 64 snap (and the form bits 8, 16, 32)
    uint8_t channel = 0;  ///< 0 reliable, 1 unreliable
    float position[3] = {0, 0, 0};
};

/// A Spawn (4) as it arrived, up to its blocks.
struct ReceivedSpawn {
    uint32_t netId = 0;
    uint8_t flags = 0;  ///< 1 owned by this client, 2 its player object, 4 a scene id
    uint32_t templateOrSceneId = 0;
    float position[3] = {0, 0, 0};
    uint8_t blockCount = 0;
};

class HostileClient {
public:
    /// A client of the server on 127.0.0.1:`port`; nothing is sent before Connect.
    explicit HostileClient(uint16_t port);
    ~HostileClient();
    HostileClient(const HostileClient&) = delete;
    HostileClient& operator=(const HostileClient&) = delete;

    /// Opens the ENet connection (2 channels, connect data 0); false when it does not open in time.
    bool Connect(double seconds = 5);
    /// Connect (when not connected yet), then the layer's join: waits for SceneChange, says Ready
    /// for that scene, asks for player 0 with `join` as the extra message, waits for the Spawn of
    /// its player object and, with `ready`, sends the character's CmdReady (its first spawn) and
    /// waits for the TargetSpawn that answers it. False when a step does not come in time.
    bool Join(const JoinRequest& join, bool ready = true, double seconds = 10);

    /// Sends a Command (7) on the reliable channel: `netId`, `behaviourIndex`, `callId` and the
    /// argument bytes as given.
    void SendCommand(uint32_t netId, uint8_t behaviourIndex, uint32_t callId, const Bytes& arguments);
    /// The same for this client's player object and a call named "Class::Method".
    void SendCommand(uint8_t behaviourIndex, std::string_view callName, const Bytes& arguments);
    /// Sends a Transform (11) pose of its player object on channel 1: floats, no time, no velocity.
    void SendPose(uint8_t behaviourIndex, float x, float y, float z, float qx = 0, float qy = 0, float qz = 0,
                  float qw = 1);
    /// Sends a whole message (u16 id, then `body`) on `channel` (0 reliable, 1 unreliable).
    void SendMessage(uint16_t id, const Bytes& body, uint8_t channel = 0);

    /// Serves the connection for `seconds`, reading whatever arrives.
    void Pump(double seconds);
    /// Serves it until `done` holds or `seconds` pass; whether `done` held.
    bool PumpUntil(const std::function<bool()>& done, double seconds);
    /// Serves every client of `clients` in turn for `seconds` (an observer keeps reading while
    /// another sends).
    static void PumpAll(std::initializer_list<HostileClient*> clients, double seconds);
    /// Serves it until the server ends the connection; the reason code it gave (docs/protocol.md
    /// section 4, 0 for a timeout), none when still connected after `seconds`.
    std::optional<uint32_t> WaitDisconnect(double seconds);

    bool Connected() const { return peer != nullptr && connected; }
    /// The NetId of this client's player object; 0 before its Spawn.
    uint32_t PlayerNetId() const { return playerNetId; }
    /// The scene the server named in its last SceneChange.
    const std::string& SceneName() const { return sceneName; }

    /// Messages received with `id`, in all.
    int Messages(uint16_t id) const;
    /// Client and target calls received named "Class::Method" (or by id), for object `netId`
    /// (0 = any object).
    int Calls(std::string_view callName, uint32_t netId = 0) const;
    int Calls(uint32_t callId, uint32_t netId) const;
    const std::vector<ReceivedCall>& ReceivedCalls() const { return calls; }
    const std::vector<ReceivedSpawn>& Spawns() const { return spawns; }
    /// Every pose received, of every Transform message, in order.
    const std::vector<ReceivedPose>& Poses() const { return poses; }
    /// Poses received for object `netId` whose flags include all of `flags`.
    int PosesWith(uint32_t netId, uint8_t flags) const;
    /// ListChange (10) messages received for object `netId`.
    int ListChanges(uint32_t netId) const;
    /// Forgets the counts of calls, messages, poses and list changes (not the spawns).
    void ClearCounts();

private:
    void Handle(const uint8_t* data, size_t size, uint8_t channel);

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    uint16_t port = 0;
    bool connected = false;
    std::optional<uint32_t> disconnectReason;
    uint32_t playerNetId = 0;
    std::string sceneName;
    bool sawSceneChange = false;
    std::vector<std::pair<uint16_t, int>> messageCounts;
    std::vector<ReceivedCall> calls;
    std::vector<ReceivedSpawn> spawns;
    std::vector<ReceivedPose> poses;
    std::vector<uint32_t> listChanges;  ///< object of each ListChange
};

}  // namespace arena::hostile
