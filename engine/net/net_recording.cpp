/*
 * Turns a recording into bytes on disk and back, with the reader checking what the writer
 * promises. The writer goes through Open, Append for each packet, then Close; its byte total,
 * packet count, last time and the cut and failed flags carry from call to call, and Open resets
 * them. Reading loads the file into memory, then walks it record by record into a local
 * NetRecording, which reaches the caller only once the end record has been checked.
 */
#include "engine/net/net_recording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

namespace arena {

namespace {

constexpr uint8_t kPacketRecord = 1;
constexpr uint8_t kEndRecord = 0xFF;
// Kind, count and cut flag: 6 bytes, which Append keeps free so that the end record still fits
// within the bound.
constexpr size_t kEndRecordBytes = 1 + 4 + 1;
constexpr size_t kMaxNameBytes = 256;

bool Refuse(std::string& error, size_t at, const std::string& what) {
    error = fmt::format("{} at byte {}", what, at);
    return false;
}

}  // namespace

bool ReadNetRecording(std::span<const uint8_t> bytes, NetRecording& out, std::string& error) {
    if (bytes.size() < sizeof(NetRecording::kMagic) ||
        std::memcmp(bytes.data(), NetRecording::kMagic, sizeof(NetRecording::kMagic)) != 0) {
        error = "not a recording (no ARENAREC mark at its start)";
        return false;
    }
    NetReader r(bytes.subspan(sizeof(NetRecording::kMagic)));
    // Offset in the whole file: the reader starts after the 8-byte mark, so its position 2 is byte
    // 10.
    const auto at = [&] { return sizeof(NetRecording::kMagic) + r.Position(); };
    NetRecording read;
    read.version = r.ReadUInt16();
    if (!r.Ok()) return Refuse(error, at(), "cut short in its header");
    // Checked before anything further is read, since the rest can only be understood for this
    // version.
    if (read.version != NetRecording::kVersion) {
        error = fmt::format("made by another version of the game (recording version {}, this build plays {})",
                            read.version, NetRecording::kVersion);
        return false;
    }
    r.SetMaxStringLength(kMaxNameBytes);
    read.scene = r.ReadString();
    read.rule = r.ReadString();
    if (!r.Ok()) return Refuse(error, at(), fmt::format("a bad header ({})", r.Error()));
    uint32_t lastTime = 0;
    while (true) {
        // Taken before the kind byte, so an error points at the start of the bad record rather
        // than at the field where reading stopped.
        const size_t recordAt = at();
        const uint8_t kind = r.ReadUInt8();
        if (!r.Ok()) return Refuse(error, recordAt, "truncated: no end record");
        if (kind == kEndRecord) {
            const uint32_t count = r.ReadUInt32();
            const uint8_t cut = r.ReadUInt8();
            if (!r.Ok()) return Refuse(error, recordAt, "truncated in its end record");
            if (count != read.packets.size())
                return Refuse(error, recordAt,
                              fmt::format("corrupt: the end record counts {} packets, the file holds {}",
                                          count, read.packets.size()));
            if (cut > 1) return Refuse(error, recordAt, "corrupt end record");
            if (r.Remaining() != 0) return Refuse(error, at(), "corrupt: bytes after the end record");
            read.cut = cut == 1;
            out = std::move(read);
            return true;
        }
        if (kind != kPacketRecord)
            return Refuse(error, recordAt, fmt::format("corrupt: record kind {}", kind));
        NetRecordedPacket packet;
        packet.timeMs = r.ReadUInt32();
        const uint8_t channel = r.ReadUInt8();
        const uint32_t length = r.ReadUInt32();
        if (!r.Ok()) return Refuse(error, recordAt, "truncated in a packet record");
        // Equal times pass, as several packets may be sent within one millisecond.
        if (packet.timeMs < lastTime)
            return Refuse(error, recordAt, "corrupt: a packet earlier than the one before");
        if (channel >= NetChannelCount)
            return Refuse(error, recordAt, fmt::format("corrupt: channel {}", channel));
        if (length == 0 || length > MaxNetPacketSize)
            return Refuse(error, recordAt, fmt::format("corrupt: a packet of {} bytes", length));
        // Compared before the body is copied, so a length beyond the end of the data allocates
        // nothing.
        if (length > r.Remaining()) return Refuse(error, recordAt, "truncated in a packet");
        const std::span<const uint8_t> body = r.ReadBytes(length);
        packet.channel = static_cast<NetChannel>(channel);
        packet.bytes.assign(body.begin(), body.end());
        lastTime = packet.timeMs;
        read.packets.push_back(std::move(packet));
    }
}

bool ReadNetRecordingFile(const std::string& path, NetRecording& out, std::string& error,
                          size_t maxFileBytes) {
    // Opened at its end, so that tellg gives the size, which is held against the bound before
    // memory is taken for it.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = fmt::format("cannot read the recording '{}'", path);
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxFileBytes) {
        error = fmt::format("the recording '{}' is larger than {} bytes", path, maxFileBytes);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = fmt::format("cannot read the recording '{}'", path);
        return false;
    }
    if (ReadNetRecording(bytes, out, error)) return true;
    // The inner error becomes part of the new text: format builds its string before the assignment
    // replaces `error`.
    error = fmt::format("the recording '{}' is refused: {}", path, error);
    return false;
}

NetRecordingWriter::~NetRecordingWriter() {
    if (file != nullptr) (void)Close();
}

bool NetRecordingWriter::Open(const std::string& path, const std::string& scene, const std::string& rule,
                              size_t bound, std::string& error) {
    if (file != nullptr) (void)Close();
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = fmt::format("cannot create the recording '{}'", path);
        return false;
    }
    maxBytes = bound;
    written = 0;
    count = 0;
    lastTimeMs = 0;
    cut = false;
    failed = false;
    NetWriter header;
    header.WriteBytes(
        std::span(reinterpret_cast<const uint8_t*>(NetRecording::kMagic), sizeof(NetRecording::kMagic)));
    header.WriteUInt16(NetRecording::kVersion);
    // Cut to the length ReadNetRecording accepts; a longer name would get the whole file refused.
    header.WriteString(scene.substr(0, kMaxNameBytes));
    header.WriteString(rule.substr(0, kMaxNameBytes));
    if (!Write({header.Bytes().begin(), header.Bytes().end()})) {
        error = fmt::format("cannot write the recording '{}'", path);
        (void)Close();
        return false;
    }
    return true;
}

bool NetRecordingWriter::Append(uint32_t timeMs, NetChannel channel, std::span<const uint8_t> bytes) {
    if (file == nullptr || cut || failed || bytes.empty() || bytes.size() > MaxNetPacketSize) return false;
    const size_t recordBytes = 1 + 4 + 1 + 4 + bytes.size();
    // A 100-byte packet takes 110 bytes and the end record 6 more: with 900 written, a bound of
    // 1016 admits it and 1015 does not. Once cut, later packets are refused even if they are small
    // enough to fit, so the bound shortens the recording but leaves no hole in its middle.
    if (written + recordBytes + kEndRecordBytes > maxBytes) {
        cut = true;
        return false;
    }
    // A time that goes back is raised to the last one, 500 after 520 being stored as 520, because
    // the reader refuses decreasing times.
    lastTimeMs = std::max(lastTimeMs, timeMs);
    NetWriter record;
    record.WriteUInt8(kPacketRecord);
    record.WriteUInt32(lastTimeMs);
    record.WriteUInt8(static_cast<uint8_t>(channel));
    record.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    record.WriteBytes(bytes);
    if (!Write({record.Bytes().begin(), record.Bytes().end()})) return false;
    // Counted only after the write succeeded; the reader compares this number with the packets it
    // finds.
    ++count;
    return true;
}

bool NetRecordingWriter::Close() {
    if (file == nullptr) return false;
    NetWriter end;
    end.WriteUInt8(kEndRecord);
    end.WriteUInt32(count);
    end.WriteUInt8(cut ? 1 : 0);
    const bool ok = Write({end.Bytes().begin(), end.Bytes().end()}) && std::fclose(file) == 0 && !failed;
    file = nullptr;
    return ok;
}

// A short write sets `failed` until the next Open: Append then takes nothing more and Close
// returns false, even if later writes succeed.
bool NetRecordingWriter::Write(const std::vector<uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
    written += bytes.size();
    return !failed;
}

}  // namespace arena
