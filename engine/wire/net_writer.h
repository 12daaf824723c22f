#pragma once
// The one encoder of everything the layer sends; NetReader reads the same formats back.
// docs/protocol.md gives every format with byte examples.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/wire/net_id.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace arena {

/// Bytes taken by WritePackedUInt32(value): 1 to 5.
constexpr size_t PackedUInt32Size(uint32_t value) {
    // Written as a sum so that it compiles without branches.
    return size_t{1} + (value > 240) + (value > 2287) + (value > 67823) + (value > 0xFFFFFF);
}

/// Zig-zag mapping of a signed value so that small magnitudes pack small: 0, -1, 1, -2 -> 0, 1, 2, 3.
constexpr uint32_t ZigZagEncode(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
constexpr int32_t ZigZagDecode(uint32_t value) {
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1)));
}

/// Appends values in the wire encoding. Reset() keeps the buffer, so one writer serves many packets.
class NetWriter {
public:
    NetWriter() = default;
    explicit NetWriter(size_t reserveBytes) { buffer.resize(reserveBytes); }

    const uint8_t* Data() const { return buffer.data(); }
    size_t Size() const { return size; }
    std::span<const uint8_t> Bytes() const { return {buffer.data(), size}; }
    /// Empties the writer without freeing its buffer.
    void Reset() { size = 0; }

    void WriteUInt8(uint8_t value) { *Grow(1) = value; }
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    /// Fixed four bytes, two's complement.
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteFloat(float value);
    /// One byte: 1 or 0.
    void WriteBool(bool value) { WriteUInt8(value ? 1 : 0); }

    /// The layer's variable-length integer: 1 byte up to 240, at most 5 bytes.
    void WritePackedUInt32(uint32_t value) {
        if (value <= 240) {
            *Grow(1) = static_cast<uint8_t>(value);
        } else {
            WritePackedUInt32Long(value);
        }
    }
    /// Zig-zag then packed: for signed values that are usually small.
    void WritePackedInt32(int32_t value) { WritePackedUInt32(ZigZagEncode(value)); }

    /// Packed-u32 byte length, then the UTF-8 bytes as given (no terminator).
    void WriteString(std::string_view text);
    /// The bytes as they are, without a length.
    void WriteBytes(std::span<const uint8_t> bytes);
    /// Packed-u32 byte count, then the bytes.
    void WriteBytesAndSize(std::span<const uint8_t> bytes);

    void WriteVector2(const Vector2& v);
    void WriteVector3(const Vector3& v);
    /// x, y, z, w.
    void WriteQuaternion(const Quaternion& q);
    /// Packed u32 of the id.
    void WriteNetId(NetId id) { WritePackedUInt32(id); }

private:
    uint8_t* Grow(size_t bytes) {
        if (size + bytes > buffer.size()) GrowBuffer(size + bytes);
        uint8_t* at = buffer.data() + size;
        size += bytes;
        return at;
    }
    void GrowBuffer(size_t needed);
    void WritePackedUInt32Long(uint32_t value);

    // buffer.size() is the capacity; `size` counts the bytes written.
    std::vector<uint8_t> buffer;
    size_t size = 0;
};

}  // namespace arena
