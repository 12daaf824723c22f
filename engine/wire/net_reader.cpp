#include "engine/wire/net_reader.h"

#include "engine/wire/net_writer.h"

#include <array>
#include <bit>
#include <cstring>

namespace arena {

void NetReader::Fail(const char* reason) {
    if (error == nullptr) error = reason;
    end = position;
}

const uint8_t* NetReader::Take(size_t count) {
    if (count > Remaining()) {
        Fail("read past the end");
        return nullptr;
    }
    const uint8_t* at = data + position;
    position += count;
    return at;
}

uint16_t NetReader::ReadUInt16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t NetReader::ReadUInt32() {
    const uint8_t* p = Take(4);
    if (!p) return 0;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t NetReader::ReadUInt64() {
    const uint8_t* p = Take(8);
    if (!p) return 0;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{p[i]} << (8 * i);
    return value;
}

float NetReader::ReadFloat() {
    return std::bit_cast<float>(ReadUInt32());
}

bool NetReader::ReadBool() {
    if (position < end && data[position] > 1) return Fail("bool byte is neither 0 nor 1"), false;
    return ReadUInt8() == 1;
}

namespace {

// Encoded width by prefix byte; 0 for the unused prefixes 252-255.
constexpr std::array<uint8_t, 256> PackedWidths = [] {
    std::array<uint8_t, 256> widths{};
    for (int b = 0; b < 256; ++b)
        widths[b] = b <= 240 ? 1 : b <= 248 ? 2 : b == 249 ? 3 : b == 250 ? 4 : b == 251 ? 5 : 0;
    return widths;
}();

}  // namespace

uint32_t NetReader::ReadPackedUInt32Long() {
    if (position >= end) return Fail("read past the end"), 0;
    const size_t width = PackedWidths[data[position]];
    if (width == 0) return Fail("packed u32 prefix byte over 251"), 0;
    if (width > Remaining()) return Fail("read past the end"), 0;
    // As in the writer, every width's value is computed and one picked without a branch; near
    // the end of the input the bytes are read from a zero-padded copy.
    uint8_t padded[5] = {};
    const uint8_t* p = data + position;
    if (Remaining() < 5) {
        std::memcpy(padded, p, Remaining());
        p = padded;
    }
    const uint32_t b1 = p[1], b2 = p[2], b3 = p[3], b4 = p[4];
    const uint32_t values[4] = {
        240 + 256 * uint32_t(p[0] - 241) + b1,
        2288 + 256 * b1 + b2,
        b1 | b2 << 8 | b3 << 16,
        b1 | b2 << 8 | b3 << 16 | b4 << 24,
    };
    // Only the shortest form of a value is accepted, so every value has exactly one encoding.
    constexpr uint32_t smallest[4] = {241, 2288, 67824, 0x1000000};
    const uint32_t value = values[width - 2];
    if (value < smallest[width - 2]) return Fail("packed u32 not in its shortest form"), 0;
    position += width;
    return value;
}

int32_t NetReader::ReadPackedInt32() {
    return ZigZagDecode(ReadPackedUInt32());
}

std::string NetReader::ReadString() {
    const size_t start = position;
    const uint32_t length = ReadPackedUInt32();
    if (!Ok()) return {};
    if (length > maxStringLength) {
        position = start;
        Fail("string length over the limit");
        return {};
    }
    if (length > Remaining()) {
        position = start;
        Fail("string length past the end");
        return {};
    }
    const uint8_t* p = data + position;
    position += length;
    return std::string(reinterpret_cast<const char*>(p), length);
}

std::span<const uint8_t> NetReader::ReadBytes(size_t count) {
    const uint8_t* p = Take(count);
    return p ? std::span<const uint8_t>(p, count) : std::span<const uint8_t>();
}

std::span<const uint8_t> NetReader::ReadBytesAndSize() {
    const size_t start = position;
    const uint32_t count = ReadPackedUInt32();
    if (!Ok()) return {};
    if (count > Remaining()) {
        position = start;
        Fail("byte count past the end");
        return {};
    }
    return ReadBytes(count);
}

Vector2 NetReader::ReadVector2() {
    Vector2 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    return Ok() ? v : Vector2();
}

Vector3 NetReader::ReadVector3() {
    Vector3 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return Ok() ? v : Vector3();
}

Quaternion NetReader::ReadQuaternion() {
    Quaternion q;
    q.x = ReadFloat();
    q.y = ReadFloat();
    q.z = ReadFloat();
    q.w = ReadFloat();
    return Ok() ? q : Quaternion(0, 0, 0, 0);
}

}  // namespace arena
