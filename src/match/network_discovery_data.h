#pragma once
// NetworkDiscoveryData: the room a LAN host advertises, sent as compact JSON with its seven keys in
// declaration order, and an eighth, needsPassword, only for a room with a join password (so an
// open room's record is what older builds send).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/reflect/fields.h"

namespace arena {

struct NetworkDiscoveryData {
    ARENA_RECORD(NetworkDiscoveryData, void)
public:
    std::string roomName;        ///< the host's authored room name
    std::string playerName;      ///< the host player's profile name
    std::string sceneName;       ///< the online scene (the map being played)
    std::string networkAddress;  ///< the host's configured address
    int32_t networkPort = 0;     ///< the UDP port clients join on
    int32_t numPlayers = 0;      ///< connections the server has now
    int32_t maxPlayers = 0;      ///< the server's connection limit
    bool needsPassword = false;  ///< a join must bring the room's password

    /// The broadcast text: one JSON object, no white space. Bytes that are not UTF-8 (a name typed
    /// on some keyboard, a corrupt profile) become U+FFFD instead of failing the broadcast.
    std::string ToBroadcastText() const;
    /// Reads a received broadcast by key name; false (leaving `out` untouched) when it is not a
    /// JSON object or a key holds the wrong type. Unknown keys are ignored.
    [[nodiscard]] static bool FromBroadcastText(std::string_view text, NetworkDiscoveryData& out);

    static void Describe(Fields<NetworkDiscoveryData>& f);

    friend bool operator==(const NetworkDiscoveryData&, const NetworkDiscoveryData&) = default;
};

}  // namespace arena
