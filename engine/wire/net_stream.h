#pragma once
// One declaration per wire format. A message or record lists its fields once, in order:
//
//   template <NetStream Stream>
//   bool Serialize(Stream& s) {
//       return s.Id(netId) && s.String(name, kMaxName) && s.Int32(level, 1, kMaxLevel);
//   }
//
// NetWriteStream runs it to write (through NetWriter), NetReadStream to read (through NetReader)
// and NetMeasureStream to count the bytes it would write, so the three cannot drift apart.
//
// Only a reading stream fails: on a fault of its reader (past the end, a bad length) or on a
// ranged value outside its range, which fails the reader with "value out of range". Every
// operation returns false once the stream has failed, so a Serialize body chains them with &&.
// A handler's reader left failed makes the message malformed, which the layer counts against the
// sender (see MessageHandlers). The writer does not check ranges: what it sends is the program's
// own value.
//
// Encodings are NetWriter's; docs/protocol.md names them.

#include "engine/wire/net_codec.h"
#include "engine/wire/net_message.h"
#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace arena {

class NetWriteStream;
class NetReadStream;
class NetMeasureStream;

/// One of the three streams a Serialize body runs on (and nothing else, so a NetWriter argument
/// never picks a Serialize template by mistake).
template <typename S>
concept NetStream =
    std::same_as<S, NetWriteStream> || std::same_as<S, NetReadStream> || std::same_as<S, NetMeasureStream>;

class NetWriteStream {
public:
    static constexpr bool IsWriting = true;
    static constexpr bool IsReading = false;

    explicit NetWriteStream(NetWriter& writer) : writer(writer) {}

    bool Bool(bool& v) { return writer.WriteBool(v), true; }
    /// Fixed two bytes.
    bool UInt16(uint16_t& v) { return writer.WriteUInt16(v), true; }
    /// Packed u32.
    bool Packed(uint32_t& v, uint32_t = 0, uint32_t = std::numeric_limits<uint32_t>::max()) {
        return writer.WritePackedUInt32(v), true;
    }
    /// The game's int32: the packed u32 of its 32-bit pattern (as NetCodec<int32_t>).
    bool Int32(int32_t& v, int32_t = std::numeric_limits<int32_t>::min(),
               int32_t = std::numeric_limits<int32_t>::max()) {
        return writer.WritePackedUInt32(static_cast<uint32_t>(v)), true;
    }
    bool Float(float& v) { return writer.WriteFloat(v), true; }
    bool Float(float& v, float, float) { return Float(v); }
    bool String(std::string& v, size_t = NetReader::DefaultMaxStringLength) {
        return writer.WriteString(v), true;
    }
    bool Vec3(Vector3& v) { return writer.WriteVector3(v), true; }
    bool Id(NetId& v) { return writer.WriteNetId(v), true; }
    /// Any type with a NetCodec.
    template <NetEncodable T>
    bool Value(T& v) {
        return NetCodec<T>::Write(writer, v), true;
    }
    /// A u16 count (at most maxCount; rows past it are not sent), then each item through `item`.
    /// `minItemBytes` is what the reader checks the count against.
    template <typename T, typename Item>
    bool Array(std::vector<T>& items, size_t maxCount, size_t /*minItemBytes*/, Item&& item) {
        const size_t count = std::min({items.size(), maxCount, size_t{0xFFFF}});
        writer.WriteUInt16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i)
            if (!item(*this, items[i])) return false;
        return true;
    }

private:
    NetWriter& writer;
};

class NetReadStream {
public:
    static constexpr bool IsWriting = false;
    static constexpr bool IsReading = true;

    explicit NetReadStream(NetReader& reader) : reader(reader) {}

    bool Ok() const { return reader.Ok(); }
    /// Bytes not read yet: a format whose newer fields trail the older ones reads them only when
    /// some are left.
    size_t Remaining() const { return reader.Remaining(); }

    bool Bool(bool& v) { return v = reader.ReadBool(), reader.Ok(); }
    bool UInt16(uint16_t& v) { return v = reader.ReadUInt16(), reader.Ok(); }
    bool Packed(uint32_t& v, uint32_t min = 0, uint32_t max = std::numeric_limits<uint32_t>::max()) {
        v = reader.ReadPackedUInt32();
        return InRange(v >= min && v <= max);
    }
    bool Int32(int32_t& v, int32_t min = std::numeric_limits<int32_t>::min(),
               int32_t max = std::numeric_limits<int32_t>::max()) {
        v = static_cast<int32_t>(reader.ReadPackedUInt32());
        return InRange(v >= min && v <= max);
    }
    bool Float(float& v) { return v = reader.ReadFloat(), reader.Ok(); }
    /// A value outside [min, max], NaN included, fails the read.
    bool Float(float& v, float min, float max) {
        v = reader.ReadFloat();
        return InRange(v >= min && v <= max);
    }
    /// A length over maxBytes fails the read ("string length over the limit").
    bool String(std::string& v, size_t maxBytes = NetReader::DefaultMaxStringLength) {
        const size_t limit = reader.MaxStringLength();
        reader.SetMaxStringLength(std::min(limit, maxBytes));
        v = reader.ReadString();
        reader.SetMaxStringLength(limit);
        return reader.Ok();
    }
    bool Vec3(Vector3& v) { return v = reader.ReadVector3(), reader.Ok(); }
    bool Id(NetId& v) { return v = reader.ReadNetId(), reader.Ok(); }
    template <NetEncodable T>
    bool Value(T& v) {
        NetCodec<T>::Read(reader, v);
        return reader.Ok();
    }
    /// Exactly the count's items (none for 0). A count over maxCount, or one whose items could not
    /// fit in what is left at minItemBytes each, fails before anything is reserved.
    template <typename T, typename Item>
    bool Array(std::vector<T>& items, size_t maxCount, size_t minItemBytes, Item&& item) {
        items.clear();
        const uint16_t count = reader.ReadUInt16();
        if (!reader.Ok()) return false;
        if (count > maxCount) return reader.Fail("array count out of range"), false;
        if (static_cast<size_t>(count) * minItemBytes > reader.Remaining())
            return reader.Fail("array longer than its message"), false;
        items.resize(count);
        for (T& each : items)
            if (!item(*this, each)) return false;
        return true;
    }

private:
    bool InRange(bool inRange) {
        if (!reader.Ok()) return false;
        if (!inRange) reader.Fail("value out of range");
        return reader.Ok();
    }

    NetReader& reader;
};

/// Counts the bytes the write stream would append.
class NetMeasureStream {
public:
    static constexpr bool IsWriting = true;
    static constexpr bool IsReading = false;

    size_t Bytes() const { return bytes; }

    bool Bool(bool&) { return Add(1); }
    bool UInt16(uint16_t&) { return Add(2); }
    bool Packed(uint32_t& v, uint32_t = 0, uint32_t = std::numeric_limits<uint32_t>::max()) {
        return Add(PackedUInt32Size(v));
    }
    bool Int32(int32_t& v, int32_t = std::numeric_limits<int32_t>::min(),
               int32_t = std::numeric_limits<int32_t>::max()) {
        return Add(PackedUInt32Size(static_cast<uint32_t>(v)));
    }
    bool Float(float&) { return Add(4); }
    bool Float(float&, float, float) { return Add(4); }
    bool String(std::string& v, size_t = NetReader::DefaultMaxStringLength) {
        return Add(PackedUInt32Size(static_cast<uint32_t>(v.size())) + v.size());
    }
    bool Vec3(Vector3&) { return Add(12); }
    bool Id(NetId& v) { return Add(PackedUInt32Size(v)); }
    /// Codecs have no size of their own: the value is written aside and counted.
    template <NetEncodable T>
    bool Value(T& v) {
        NetWriter scratch;
        NetCodec<T>::Write(scratch, v);
        return Add(scratch.Size());
    }
    template <typename T, typename Item>
    bool Array(std::vector<T>& items, size_t maxCount, size_t, Item&& item) {
        const size_t count = std::min({items.size(), maxCount, size_t{0xFFFF}});
        Add(2);
        for (size_t i = 0; i < count; ++i) item(*this, items[i]);
        return true;
    }

private:
    bool Add(size_t count) {
        bytes += count;
        return true;
    }

    size_t bytes = 0;
};

/// Writes a value through its Serialize template. The write stream leaves the value as it is, so a
/// const value may be written.
template <typename T>
void NetStreamWrite(NetWriter& writer, const T& value) {
    NetWriteStream s(writer);
    (void)const_cast<T&>(value).Serialize(s);
}
/// Reads a value through its Serialize template; false (the reader failed) on bad input.
template <typename T>
[[nodiscard]] bool NetStreamRead(NetReader& reader, T& value) {
    NetReadStream s(reader);
    return value.Serialize(s) && reader.Ok();
}
/// Bytes NetStreamWrite would append.
template <typename T>
size_t NetStreamSize(const T& value) {
    NetMeasureStream s;
    (void)const_cast<T&>(value).Serialize(s);
    return s.Bytes();
}

/// A record with a Serialize template, as the one NetCodec wherever a codec is asked for (synced
/// fields, synced lists, call arguments): a read value replaces `out` whole.
template <typename T>
concept NetStreamRecord = std::default_initializable<T> &&
    requires(T& v, NetWriteStream& w, NetReadStream& r) {
    { v.Serialize(w) } -> std::same_as<bool>;
    { v.Serialize(r) } -> std::same_as<bool>;
};

template <NetStreamRecord T>
struct NetCodec<T> {
    static void Write(NetWriter& w, const T& v) { NetStreamWrite(w, v); }
    static void Read(NetReader& r, T& out) {
        T read{};
        if (NetStreamRead(r, read)) out = std::move(read);
    }
};

/// A NetMessage whose writer and reader both come from Derived's one
/// `template <NetStream S> bool Serialize(S&)`. Derived says `using NetStreamMessage::Serialize;`
/// so that Serialize(NetWriter&) is still found on it.
template <typename Derived, typename Base = NetMessage>
class NetStreamMessage : public Base {
public:
    void Serialize(NetWriter& writer) const final { NetStreamWrite(writer, Self()); }
    [[nodiscard]] bool Deserialize(NetReader& reader) final {
        return NetStreamRead(reader, static_cast<Derived&>(*this));
    }
    /// Bytes of the body Serialize writes.
    size_t BodySize() const { return NetStreamSize(Self()); }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace arena
