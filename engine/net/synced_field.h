#pragma once
// SyncedField<T>: a replicated member of a NetBehaviour with its dirty bit and an optional change
// hook. Setting a new value marks the bit; WriteSyncedFields / ReadSyncedFields put it on the wire.
//
//   SyncedField<int32_t> hp{this, 0x20};
//   SyncedField<std::string> selectHead{this, 0x1000, [this](const std::string& v) { OnHeadChanged(v); }};
//
// A hook receives each value read from a delta block instead of the field: it stores it itself
// (Store) when it wants to keep it. The initial block stores every value without hooks.

#include "engine/net/net_behaviour.h"
#include "engine/reflect/fields.h"

#include <concepts>
#include <functional>
#include <utility>

namespace arena {

template <typename T, typename Codec = NetCodec<T>>
class SyncedField {
public:
    using Hook = std::function<void(const T&)>;

    SyncedField(NetBehaviour* owner, uint32_t dirtyBit, T initial = T{}, Hook hook = {})
        : owner(owner), bit(dirtyBit), value(std::move(initial)), hook(std::move(hook)) {}
    SyncedField(NetBehaviour* owner, uint32_t dirtyBit, Hook hook)
        : SyncedField(owner, dirtyBit, T{}, std::move(hook)) {}
    SyncedField(const SyncedField&) = delete;
    SyncedField& operator=(const SyncedField&) = delete;

    const T& Get() const { return value; }
    operator const T&() const { return value; }
    const T* operator->() const { return &value; }

    /// Stores the value and marks the dirty bit when it differs (always, for types without ==).
    void Set(T newValue) {
        if constexpr (std::equality_comparable<T>) {
            if (value == newValue) return;
        }
        value = std::move(newValue);
        owner->SetDirtyBit(bit);
    }
    SyncedField& operator=(T newValue) {
        Set(std::move(newValue));
        return *this;
    }
    /// Stores without marking: for change hooks and local-only values.
    void Store(T newValue) { value = std::move(newValue); }

    uint32_t Bit() const { return bit; }
    void SetHook(Hook h) { hook = std::move(h); }

    void Write(NetWriter& writer) const { Codec::Write(writer, value); }
    /// Reads one value; hands it to the hook when `runHook` and there is one, else stores it.
    /// Nothing changes when the reader fails.
    void Read(NetReader& reader, bool runHook) {
        T received{};
        Codec::Read(reader, received);
        if (!reader.Ok()) return;
        if (runHook && hook)
            hook(received);
        else
            value = std::move(received);
    }

private:
    NetBehaviour* owner;  // the component this field is a member of
    uint32_t bit;
    T value;
    Hook hook;
};

/// Authored and cloned like the plain value; loading and cloning do not mark the field dirty.
template <typename T, typename Codec>
struct FieldTraits<SyncedField<T, Codec>> {
    static bool Read(SyncedField<T, Codec>& out, const Json& j, ReadContext& ctx) {
        T v = out.Get();
        if (!FieldTraits<T>::Read(v, j, ctx)) return false;
        out.Store(std::move(v));
        return true;
    }
    static void Write(const SyncedField<T, Codec>& v, Json& j) { FieldTraits<T>::Write(v.Get(), j); }
    static void Copy(SyncedField<T, Codec>& d, const SyncedField<T, Codec>& s, CloneContext& ctx) {
        T v = d.Get();
        FieldTraits<T>::Copy(v, s.Get(), ctx);
        d.Store(std::move(v));
    }
};

}  // namespace arena
