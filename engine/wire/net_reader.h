#pragma once
// Bounds-checked reader of the formats NetWriter writes.
//
// Any fault (reading past the end, an over-long or malformed length, a bad prefix byte) puts the
// reader in a sticky error state: that read and every later one return a zero value, Ok() turns
// false and Error() names the first fault at Position(). Callers read a whole block and check
// Ok() once at the end.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/wire/net_id.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace arena {

class NetReader {
public:
    /// Longest string accepted unless SetMaxStringLength says otherwise, in bytes.
    static constexpr size_t DefaultMaxStringLength = 32 * 1024;

    /// Reads from bytes the caller keeps alive for the reader's lifetime.
    explicit NetReader(std::span<const uint8_t> bytes) : data(bytes.data()), end(bytes.size()) {}
    NetReader(const uint8_t* bytes, size_t count) : data(bytes), end(count) {}

    bool Ok() const { return error == nullptr; }
    /// Bytes left to read; 0 after a fault.
    size_t Remaining() const { return end - position; }
    /// Bytes read so far; after a fault, where the faulty read started.
    size_t Position() const { return position; }
    /// The first fault, or "" while Ok().
    const char* Error() const { return error ? error : ""; }
    /// Marks the input bad (for checks the caller makes on values read); the first reason wins.
    void Fail(const char* reason);

    void SetMaxStringLength(size_t bytes) { maxStringLength = bytes; }
    size_t MaxStringLength() const { return maxStringLength; }

    uint8_t ReadUInt8() {
        if (position >= end) return Fail("read past the end"), 0;
        return data[position++];
    }
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    float ReadFloat();
    /// A byte other than 0 or 1 is a fault.
    bool ReadBool();

    uint32_t ReadPackedUInt32() {
        if (position < end && data[position] <= 240) return data[position++];
        return ReadPackedUInt32Long();
    }
    int32_t ReadPackedInt32();

    /// A length over MaxStringLength() or past the end is a fault.
    std::string ReadString();
    /// The next count bytes, as a view into the input; empty on a fault.
    std::span<const uint8_t> ReadBytes(size_t count);
    /// Packed-u32 count, then that many bytes (a view into the input).
    std::span<const uint8_t> ReadBytesAndSize();

    Vector2 ReadVector2();
    Vector3 ReadVector3();
    Quaternion ReadQuaternion();
    NetId ReadNetId() { return ReadPackedUInt32(); }

private:
    uint32_t ReadPackedUInt32Long();
    /// Position of `count` readable bytes, or nullptr (and the reader failed).
    const uint8_t* Take(size_t count);

    const uint8_t* data;
    // Shrinks to `position` on a fault, so every later read fails its bounds check.
    size_t end;
    size_t position = 0;
    size_t maxStringLength = DefaultMaxStringLength;
    const char* error = nullptr;
};

}  // namespace arena
