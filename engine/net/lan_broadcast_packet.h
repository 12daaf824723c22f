#pragma once
// The LAN discovery datagram: who is speaking (key, version) and what they say (a data string).

#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace arena {

/// Settings both ends of LAN discovery must share, except the address.
struct LanBroadcastSettings {
    uint16_t port = 47777;                    ///< UDP port broadcasts go to and listeners bind
    uint32_t key = 0x414E5241;                ///< tells this game's broadcasts from others on the port
    uint16_t version = 1;                     ///< listeners drop broadcasts of another version
    uint16_t subVersion = 0;                  ///< passed to listeners, never filtered on
    std::string address = "255.255.255.255";  ///< broadcast destination; ARENA_LAN_BROADCAST_ADDRESS wins
};

/// One broadcast: u32 key, u16 version, u16 sub-version (all little endian), then the data as a
/// string. Nothing may follow the data.
struct LanBroadcastPacket {
    /// Longest data accepted, in bytes, so a broadcast stays inside one Ethernet frame.
    static constexpr size_t MaxDataLength = 1200;

    uint32_t key = 0;
    uint16_t version = 0;
    uint16_t subVersion = 0;
    std::string data;

    void Write(NetWriter& writer) const;
    /// Reads a whole datagram; false when it is malformed (too short, data too long, trailing bytes).
    [[nodiscard]] bool Read(NetReader& reader);
};

}  // namespace arena
