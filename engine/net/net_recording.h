#pragma once
// A recording: every packet a server sent one watching client during a match, with the time it
// was sent, so that a client fed the same packets in the same order builds the same match.
//
// File, in order (integers little-endian; strings as NetWriter writes them):
//   "ARENAREC" (8 bytes), u16 version, string scene, string rule;
//   records: u8 1, u32 timeMs (since the recording began, never decreasing), u8 channel (0, 1),
//            u32 length (1..MaxNetPacketSize), the packet's bytes;
//   the end: u8 0xFF, u32 packet count, u8 cut (1: the size bound stopped the recording early),
//            and nothing after it.
// A file that is not this, was written by another version, or ends before its end record is
// refused whole with what is wrong and where: nothing of it is played.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "engine/net/transport.h"

namespace arena {

struct NetRecordedPacket {
    uint32_t timeMs = 0;
    NetChannel channel = NetChannel::Reliable;
    std::vector<uint8_t> bytes;
};

struct NetRecording {
    /// Bumped with every change of a replicated format: another build's packets would be misread.
    static constexpr uint16_t kVersion = 1;
    static constexpr char kMagic[8] = {'A', 'R', 'E', 'N', 'A', 'R', 'E', 'C'};

    uint16_t version = kVersion;
    std::string scene;  ///< the map the match was played on
    std::string rule;   ///< the rule asset's name; "" without one
    std::vector<NetRecordedPacket> packets;
    bool cut = false;  ///< the server's size bound ended it before the match did
};

/// Reads a whole recording; false with `error` saying what is wrong and at which byte.
[[nodiscard]] bool ReadNetRecording(std::span<const uint8_t> bytes, NetRecording& out, std::string& error);
/// ReadNetRecording of a file (at most maxFileBytes); false with `error` naming the file.
[[nodiscard]] bool ReadNetRecordingFile(const std::string& path, NetRecording& out, std::string& error,
                                        size_t maxFileBytes = size_t{1} << 31);

/// Writes a recording as the packets come. Not copyable: it owns the open file.
class NetRecordingWriter {
public:
    NetRecordingWriter() = default;
    ~NetRecordingWriter();
    NetRecordingWriter(const NetRecordingWriter&) = delete;
    NetRecordingWriter& operator=(const NetRecordingWriter&) = delete;

    /// Creates the file with its header; false with `error` when it cannot be written. The file
    /// stays at most maxBytes long (the end record included).
    [[nodiscard]] bool Open(const std::string& path, const std::string& scene, const std::string& rule,
                            size_t maxBytes, std::string& error);
    bool IsOpen() const { return file != nullptr; }
    /// Adds a packet; false (and nothing more is added) once it would pass the bound.
    bool Append(uint32_t timeMs, NetChannel channel, std::span<const uint8_t> bytes);
    /// Writes the end record and closes the file; false when a write failed.
    bool Close();
    bool IsCut() const { return cut; }
    size_t Bytes() const { return written; }
    uint32_t PacketCount() const { return count; }

private:
    bool Write(const std::vector<uint8_t>& bytes);

    std::FILE* file = nullptr;
    size_t maxBytes = 0;
    size_t written = 0;
    uint32_t count = 0;
    uint32_t lastTimeMs = 0;
    bool cut = false;
    bool failed = false;
};

}  // namespace arena
