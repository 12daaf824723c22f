// Fuzzes every NetReader primitive, the message framing, the transform message, the LAN
// broadcast packet and the match recording reader.
//
// Input: byte 0 gives how many op bytes follow (mod 32); each op byte picks the next primitive to
// read from the rest. Every successful read must re-encode to exactly the bytes it consumed
// (each value has one encoding), and a failed reader must stay failed and return zeros. The
// whole input is also dispatched as one packet and read as one broadcast datagram.

#include "engine/base/log.h"
#include "engine/net/lan_broadcast_packet.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/message_handlers.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_recording.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace arena;

void Check(bool condition) {
    if (!condition) std::abort();
}

/// Reads one primitive chosen by op and writes it back to w.
void ReadAndRewrite(uint8_t op, NetReader& r, NetWriter& w) {
    switch (op % 16) {
        case 0:
            w.WriteUInt8(r.ReadUInt8());
            break;
        case 1:
            w.WriteUInt16(r.ReadUInt16());
            break;
        case 2:
            w.WriteUInt32(r.ReadUInt32());
            break;
        case 3:
            w.WriteUInt64(r.ReadUInt64());
            break;
        case 4:
            w.WriteInt32(r.ReadInt32());
            break;
        case 5:
            w.WriteFloat(r.ReadFloat());
            break;
        case 6:
            w.WriteBool(r.ReadBool());
            break;
        case 7:
            w.WritePackedUInt32(r.ReadPackedUInt32());
            break;
        case 8:
            w.WritePackedInt32(r.ReadPackedInt32());
            break;
        case 9:
            w.WriteString(r.ReadString());
            break;
        case 10:
            w.WriteBytesAndSize(r.ReadBytesAndSize());
            break;
        case 11:
            w.WriteBytes(r.ReadBytes(op >> 4));
            break;
        case 12:
            w.WriteVector2(r.ReadVector2());
            break;
        case 13:
            w.WriteVector3(r.ReadVector3());
            break;
        case 14:
            w.WriteQuaternion(r.ReadQuaternion());
            break;
        default:
            w.WriteNetId(r.ReadNetId());
            break;
    }
}

void FuzzPrimitives(std::span<const uint8_t> input) {
    if (input.empty()) return;
    const size_t opCount = std::min<size_t>(input[0] % 32, input.size() - 1);
    const auto ops = input.subspan(1, opCount);
    const auto payload = input.subspan(1 + opCount);
    NetReader r(payload);
    r.SetMaxStringLength(64);
    NetWriter w;
    for (uint8_t op : ops) {
        const size_t before = r.Position();
        const bool wasOk = r.Ok();
        w.Reset();
        ReadAndRewrite(op, r, w);
        if (r.Ok()) {
            const size_t used = r.Position() - before;
            Check(used == w.Size());
            // An empty payload has no data pointer; memcmp must not see it.
            Check(used == 0 || std::memcmp(payload.data() + before, w.Data(), used) == 0);
        } else {
            Check(r.Remaining() == 0);
            Check(r.Position() <= payload.size());
            Check(*r.Error() != '\0');
            if (!wasOk) Check(r.Position() == before);
        }
    }
    if (!r.Ok()) {
        Check(r.ReadUInt32() == 0 && r.ReadPackedUInt32() == 0 && r.ReadString().empty());
        Check(r.ReadBytes(1).empty());
    }
}

// Bodies in the shapes the layer's messages will take: ids, counts, nested strings.
MessageHandlers& Handlers() {
    static MessageHandlers handlers = [] {
        MessageHandlers h;
        h.Register(1, [](NetConnection&, NetReader& r) { r.ReadString(); });
        h.Register(4, [](NetConnection&, NetReader& r) {
            r.ReadNetId();
            r.ReadPackedUInt32();
            r.ReadVector3();
            r.ReadQuaternion();
            r.ReadBytesAndSize();
        });
        h.Register(6, [](NetConnection&, NetReader& r) {
            const uint32_t count = r.ReadPackedUInt32();
            for (uint32_t i = 0; i < count && r.Ok(); ++i) {
                r.ReadNetId();
                r.ReadUInt8();
                r.ReadBytesAndSize();
            }
        });
        h.Register(10001, [](NetConnection&, NetReader& r) {
            const uint16_t count = r.ReadUInt16();
            for (uint32_t i = 0; i < count && r.Ok(); ++i) {
                r.ReadNetId();
                r.ReadString();
                for (int k = 0; k < 4; ++k) r.ReadPackedUInt32();
            }
        });
        h.Register(10003, [](NetConnection&, NetReader& r) {
            r.ReadFloat();
            r.ReadBool();
        });
        return h;
    }();
    return handlers;
}

void FuzzFraming(std::span<const uint8_t> input) {
    static LocalConnectionPair pair;
    const DispatchResult result = Handlers().Dispatch(pair.ServerSide(), input);
    Check((result.status == DispatchStatus::Truncated) == (input.size() < 2));
    if (input.size() >= 2) Check(result.id == (input[0] | input[1] << 8));
}

void FuzzBroadcast(std::span<const uint8_t> input) {
    NetReader r(input);
    LanBroadcastPacket packet;
    if (!packet.Read(r)) return;
    NetWriter w;
    packet.Write(w);
    Check(w.Size() == input.size() && std::memcmp(w.Data(), input.data(), input.size()) == 0);
}

}  // namespace

// A transform read in any form writes back in the smallest one, which reads again to the same
// values and writes the same bytes (rounding happens once).
void FuzzTransform(std::span<const uint8_t> input) {
    NetReader r(input);
    TransformMessage first;
    if (!first.Read(r)) {
        Check(*r.Error() != '\0');
        return;
    }
    NetWriter once;
    first.Write(once);
    NetReader again(once.Bytes());
    TransformMessage second;
    Check(second.Read(again) && again.Remaining() == 0);
    NetWriter twice;
    second.Write(twice);
    if (second.flags & TransformMessage::CompactRotation) {
        // Three 10-bit components rebuilt to unit length may round to a neighbouring step.
        Check(second.position == first.position || !(first.flags & TransformMessage::CompactPosition));
        Check(Quaternion::Angle(second.rotation, first.rotation) < 0.3f);
    } else {
        Check(twice.Size() == once.Size() && std::memcmp(twice.Data(), once.Data(), once.Size()) == 0);
    }
}

/// The input after a valid mark and version, so the records are reached; a read recording keeps
/// its invariants.
void FuzzRecording(std::span<const uint8_t> input) {
    std::vector<uint8_t> file(std::begin(NetRecording::kMagic), std::end(NetRecording::kMagic));
    file.push_back(static_cast<uint8_t>(NetRecording::kVersion & 0xFF));
    file.push_back(static_cast<uint8_t>(NetRecording::kVersion >> 8));
    file.insert(file.end(), input.begin(), input.end());
    for (const std::span<const uint8_t> bytes : {std::span<const uint8_t>(file), input}) {
        NetRecording recording;
        std::string error;
        if (!ReadNetRecording(bytes, recording, error)) {
            Check(!error.empty());
            continue;
        }
        uint32_t last = 0;
        for (const NetRecordedPacket& p : recording.packets) {
            Check(p.timeMs >= last && !p.bytes.empty() && p.bytes.size() <= MaxNetPacketSize);
            last = p.timeMs;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Log::SetConsoleLevel(LogLevel::Error), true);
    (void)quiet;
    const std::span<const uint8_t> input(data, size);
    FuzzPrimitives(input);
    FuzzFraming(input);
    FuzzTransform(input);
    FuzzBroadcast(input);
    FuzzRecording(input);
    return 0;
}
