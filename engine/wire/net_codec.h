#pragma once
// How one value type travels: NetCodec<T>::Write appends it, NetCodec<T>::Read reads it back in the
// same format. Synced fields, synced lists and call arguments all encode through it, so a game type
// gets all three by specialising it once:
//
//   template <> struct NetCodec<CharacterStats> {
//       static void Write(NetWriter& w, const CharacterStats& v) { ... }
//       static void Read(NetReader& r, CharacterStats& v) { ... }
//   };
//
// Read leaves `out` unspecified when the reader fails; callers check the reader before using it.

#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace arena {

template <typename T, typename Enable = void>
struct NetCodec;

template <>
struct NetCodec<bool> {
    static void Write(NetWriter& w, bool v) { w.WriteBool(v); }
    static void Read(NetReader& r, bool& out) { out = r.ReadBool(); }
};

/// The game's int32: the packed u32 of its 32-bit pattern (not zig-zag), so -1 takes 5 bytes.
template <>
struct NetCodec<int32_t> {
    static void Write(NetWriter& w, int32_t v) { w.WritePackedUInt32(static_cast<uint32_t>(v)); }
    static void Read(NetReader& r, int32_t& out) { out = static_cast<int32_t>(r.ReadPackedUInt32()); }
};

/// Unsigned integers up to 32 bits (NetId included) travel packed; a value over the type's range
/// is a fault.
template <typename T>
struct NetCodec<T, std::enable_if_t<std::is_unsigned_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4>> {
    static void Write(NetWriter& w, T v) { w.WritePackedUInt32(v); }
    static void Read(NetReader& r, T& out) {
        const uint32_t v = r.ReadPackedUInt32();
        if (v > std::numeric_limits<T>::max()) r.Fail("integer out of range");
        out = static_cast<T>(v);
    }
};

template <>
struct NetCodec<uint64_t> {
    static void Write(NetWriter& w, uint64_t v) { w.WriteUInt64(v); }
    static void Read(NetReader& r, uint64_t& out) { out = r.ReadUInt64(); }
};

template <>
struct NetCodec<int64_t> {
    static void Write(NetWriter& w, int64_t v) { w.WriteUInt64(static_cast<uint64_t>(v)); }
    static void Read(NetReader& r, int64_t& out) { out = static_cast<int64_t>(r.ReadUInt64()); }
};

template <>
struct NetCodec<float> {
    static void Write(NetWriter& w, float v) { w.WriteFloat(v); }
    static void Read(NetReader& r, float& out) { out = r.ReadFloat(); }
};

template <>
struct NetCodec<std::string> {
    static void Write(NetWriter& w, const std::string& v) { w.WriteString(v); }
    static void Read(NetReader& r, std::string& out) { out = r.ReadString(); }
};

template <>
struct NetCodec<Vector2> {
    static void Write(NetWriter& w, const Vector2& v) { w.WriteVector2(v); }
    static void Read(NetReader& r, Vector2& out) { out = r.ReadVector2(); }
};

template <>
struct NetCodec<Vector3> {
    static void Write(NetWriter& w, const Vector3& v) { w.WriteVector3(v); }
    static void Read(NetReader& r, Vector3& out) { out = r.ReadVector3(); }
};

template <>
struct NetCodec<Quaternion> {
    static void Write(NetWriter& w, const Quaternion& v) { w.WriteQuaternion(v); }
    static void Read(NetReader& r, Quaternion& out) { out = r.ReadQuaternion(); }
};

/// Enums travel as their underlying value.
template <typename T>
struct NetCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Write(NetWriter& w, T v) { NetCodec<U>::Write(w, static_cast<U>(v)); }
    static void Read(NetReader& r, T& out) {
        U v{};
        NetCodec<U>::Read(r, v);
        out = static_cast<T>(v);
    }
};

/// A codec exists for T.
template <typename T>
concept NetEncodable = requires(NetWriter& w, NetReader& r, const T& in, T& out) {
    NetCodec<T>::Write(w, in);
    NetCodec<T>::Read(r, out);
};

}  // namespace arena
