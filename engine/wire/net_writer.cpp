#include "engine/wire/net_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace arena {

void NetWriter::GrowBuffer(size_t needed) {
    buffer.resize(std::max({needed, buffer.size() * 2, size_t{64}}));
}

void NetWriter::WritePackedUInt32Long(uint32_t value) {
    if (value <= 2287) {
        uint8_t* p = Grow(2);
        p[0] = static_cast<uint8_t>(241 + (value - 240) / 256);
        p[1] = static_cast<uint8_t>((value - 240) % 256);
    } else if (value <= 67823) {
        uint8_t* p = Grow(3);
        p[0] = 249;
        p[1] = static_cast<uint8_t>((value - 2288) / 256);
        p[2] = static_cast<uint8_t>((value - 2288) % 256);
    } else {
        // 250: three bytes of the value, 251: four; both little endian.
        const size_t bytes = value <= 0xFFFFFF ? 3 : 4;
        uint8_t* p = Grow(1 + bytes);
        p[0] = static_cast<uint8_t>(247 + bytes);
        for (size_t i = 0; i < bytes; ++i) p[1 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void NetWriter::WriteUInt16(uint16_t value) {
    uint8_t* p = Grow(2);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void NetWriter::WriteUInt32(uint32_t value) {
    uint8_t* p = Grow(4);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void NetWriter::WriteUInt64(uint64_t value) {
    uint8_t* p = Grow(8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void NetWriter::WriteFloat(float value) {
    WriteUInt32(std::bit_cast<uint32_t>(value));
}

void NetWriter::WriteString(std::string_view text) {
    WritePackedUInt32(static_cast<uint32_t>(text.size()));
    if (!text.empty()) std::memcpy(Grow(text.size()), text.data(), text.size());
}

void NetWriter::WriteBytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(Grow(bytes.size()), bytes.data(), bytes.size());
}

void NetWriter::WriteBytesAndSize(std::span<const uint8_t> bytes) {
    WritePackedUInt32(static_cast<uint32_t>(bytes.size()));
    WriteBytes(bytes);
}

void NetWriter::WriteVector2(const Vector2& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
}

void NetWriter::WriteVector3(const Vector3& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void NetWriter::WriteQuaternion(const Quaternion& q) {
    WriteFloat(q.x);
    WriteFloat(q.y);
    WriteFloat(q.z);
    WriteFloat(q.w);
}

}  // namespace arena
