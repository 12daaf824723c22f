#pragma once
// Bodies of the layer's own messages (ids in net_message_ids.h). Each format is written and read
// here, side by side, in one field order; docs/protocol.md gives byte examples. Blocks of behaviour
// state are opaque here: the manager frames them, the behaviours fill them.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/wire/net_id.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <span>
#include <string>

namespace arena {

/// Highest player-controller id a client may ask for.
inline constexpr int16_t MaxPlayerControllerId = 31;

/// SceneChange: the online scene the client must hold; "" = none (stay in the current scene).
/// Ready: the scene the client holds, so a ready meant for an earlier scene is recognised.
struct SceneNameMessage {
    std::string sceneName;
    void Write(NetWriter& w) const { w.WriteString(sceneName); }
    [[nodiscard]] bool Read(NetReader& r) {
        sceneName = r.ReadString();
        return r.Ok();
    }
};

/// AddPlayer: the player-controller id (packed u32, 0-31) and the game's extra message (bytes and size).
struct AddPlayerMessage {
    int16_t playerControllerId = 0;
    std::span<const uint8_t> extraMessage;  ///< a view into the writer's or reader's bytes

    void Write(NetWriter& w) const;
    [[nodiscard]] bool Read(NetReader& r);
};

/// What a Spawn's u32 names, and how the receiver sees the object.
namespace SpawnFlags {
inline constexpr uint8_t Owned = 1;        ///< the receiving client owns the object
inline constexpr uint8_t LocalPlayer = 2;  ///< ... and it is that client's player object
inline constexpr uint8_t SceneObject = 4;  ///< the id is a scene id, else a template id
inline constexpr uint8_t Known = Owned | LocalPlayer | SceneObject;
}  // namespace SpawnFlags

/// Spawn, up to the behaviour blocks: NetId, u8 flags, u32 template or scene id, position, rotation,
/// [packed player-controller id, for LocalPlayer], then u8 block count and per behaviour in index
/// order (packed byte length, initial block).
struct SpawnHeader {
    NetId netId = EmptyNetId;
    uint8_t flags = 0;
    uint32_t templateOrSceneId = 0;
    Vector3 position;
    Quaternion rotation;
    int16_t playerControllerId = -1;  ///< sent only with LocalPlayer
    uint8_t blockCount = 0;

    void Write(NetWriter& w) const;
    [[nodiscard]] bool Read(NetReader& r);
};

/// Command, ClientCall and TargetCall, up to the arguments: NetId, u8 behaviour index, u32 call id.
struct CallHeader {
    NetId netId = EmptyNetId;
    uint8_t behaviourIndex = 0;
    uint32_t callId = 0;

    void Write(NetWriter& w) const;
    [[nodiscard]] bool Read(NetReader& r);
};

/// ListChange, up to the operation's own values: NetId, u8 behaviour index, u8 list index, u8 op.
struct ListChangeHeader {
    NetId netId = EmptyNetId;
    uint8_t behaviourIndex = 0;
    uint8_t listIndex = 0;
    uint8_t op = 0;

    void Write(NetWriter& w) const;
    [[nodiscard]] bool Read(NetReader& r);
};

/// Transform: NetId, u8 behaviour index, u8 flags, [u32 time, with HasTime], position, rotation,
/// [velocity, with HasVelocity]. Write picks the smallest form each value fits: centimetre steps
/// for position and velocity, the yaw alone for an upright rotation, three 10-bit components
/// otherwise; the reader takes the full-float forms too. A value that is not finite is a fault.
struct TransformMessage {
    static constexpr uint8_t HasVelocity = 1;
    /// The server's clock in milliseconds when the pose held (the server sends it, clients do not).
    static constexpr uint8_t HasTime = 2;
    /// The server refused the owner's pose: the owner jumps here (sent to the owner only).
    static constexpr uint8_t Correction = 4;
    /// Position (and velocity) as i16 centimetre steps per axis instead of floats.
    static constexpr uint8_t CompactPosition = 8;
    /// Rotation as u16 turns about the vertical axis (65536 a turn) instead of four floats.
    static constexpr uint8_t YawRotation = 16;
    /// Rotation as u32: index of the largest component (2 bits), the other three in 10 bits each.
    static constexpr uint8_t CompactRotation = 32;
    /// The server put the object here (a spawn, a teleport): followers drop the poses up to this
    /// one and show it at once instead of sliding there (sent by the server only).
    static constexpr uint8_t Snap = 64;
    /// Flags the sender states; Write adds the form bits itself.
    static constexpr uint8_t Meaning = HasVelocity | HasTime | Correction | Snap;
    static constexpr uint8_t Known = Meaning | CompactPosition | YawRotation | CompactRotation;

    NetId netId = EmptyNetId;
    uint8_t behaviourIndex = 0;
    uint8_t flags = 0;
    uint32_t timeMs = 0;  ///< with HasTime; wraps after about 49 days
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;  ///< a velocity that rounds to zero is not sent

    void Write(NetWriter& w) const;
    [[nodiscard]] bool Read(NetReader& r);
    /// The pose as a reader gets it (rounded to the steps Write uses).
    TransformMessage AsReceived() const;
};

}  // namespace arena
