#pragma once
// Message ids. Ids 1-999 belong to the layer; the game numbers its own from 10001 up.
// docs/protocol.md lists each message's body.

#include <cstdint>

namespace arena {

/// First two bytes of every packet (little endian).
using MessageId = uint16_t;

namespace LayerMessageId {

inline constexpr MessageId SceneChange = 1;        ///< server -> client: load this online scene
inline constexpr MessageId Ready = 2;              ///< client -> server: scene loaded, send objects
inline constexpr MessageId AddPlayer = 3;          ///< client -> server: add my player (+ extra message)
inline constexpr MessageId Spawn = 4;              ///< server -> client: create a replicated object
inline constexpr MessageId Destroy = 5;            ///< server -> client: remove a replicated object
inline constexpr MessageId StateUpdate = 6;        ///< server -> client: dirty behaviour blocks
inline constexpr MessageId Command = 7;            ///< owning client -> server: run a command
inline constexpr MessageId ClientCall = 8;         ///< server -> every ready client: run a call
inline constexpr MessageId TargetCall = 9;         ///< server -> one client: run a call
inline constexpr MessageId ListChange = 10;        ///< server -> client: synced list operations
inline constexpr MessageId Transform = 11;         ///< either way, unreliable: transform sync
inline constexpr MessageId DisconnectReason = 12;  ///< reserved, never sent: reasons go as disconnect data

}  // namespace LayerMessageId

/// Ids below this are the layer's; an id of 0 is never sent.
inline constexpr MessageId FirstGameMessageId = 1000;

constexpr bool IsLayerMessageId(MessageId id) {
    return id != 0 && id < FirstGameMessageId;
}

}  // namespace arena
