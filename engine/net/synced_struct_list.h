#pragma once
// SyncedStructList<T>: a replicated list member of a NetBehaviour. Changes made on the server after
// the object has been spawned travel as ListChange messages, one per operation, to every ready
// client; the whole list (u16 count, then the elements) is written inside the owner's state block,
// by WriteSyncedFields under the list's dirty bit or by hand with Write / Read.
//
//   SyncedStructList<EquippedWeapon> equippedWeapons{this, 0x80000};
//
// Elements travel through Codec (NetCodec<T> unless given). `changed` is raised on clients for each
// change received and on a host for each change made, after the change.

#include "engine/base/event.h"
#include "engine/net/net_behaviour.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace arena {

enum class SyncedListOp : uint8_t {
    Add = 0,       ///< element appended at `index`
    Set = 1,       ///< element at `index` replaced (also sent by MarkDirty)
    RemoveAt = 2,  ///< element at `index` removed
    Clear = 3,     ///< every element removed; index -1
    Replaced = 4,  ///< local only: the whole list was read from a state block; index -1
};

/// The untyped part: ownership, sending and receiving.
class SyncedListBase {
public:
    /// Longest list the whole-list form can carry (its count is a u16).
    static constexpr size_t MaxCount = 0xFFFF;

    /// `dirtyBit` is the owner's bit that puts the whole list into the state block; 0 for none.
    SyncedListBase(NetBehaviour* owner, uint32_t dirtyBit);
    virtual ~SyncedListBase() = default;
    SyncedListBase(const SyncedListBase&) = delete;
    SyncedListBase& operator=(const SyncedListBase&) = delete;

    uint32_t Bit() const { return bit; }
    /// Position among the owner's lists (what ListChange messages name).
    uint8_t ListIndex() const { return listIndex; }

    /// The whole list: u16 count, then every element.
    virtual void Write(NetWriter& writer) const = 0;
    /// Replaces the list with a whole list read (raising `Replaced` when `notify`); unchanged when
    /// the reader fails.
    virtual void Read(NetReader& reader, bool notify) = 0;

    /// Applies one received ListChange body (after the header); false when it does not fit the list.
    virtual bool ApplyChange(SyncedListOp op, NetReader& reader) = 0;

protected:
    /// The writer for one change with its header written, or null when the change goes to nobody
    /// (not on the server, not yet spawned, no ready client).
    NetWriter* BeginChange(SyncedListOp op);
    void SendChange();
    /// A change made here is seen by a client of this process (a host).
    bool NotifiesLocally() const;

    NetBehaviour* owner;  // the component this list is a member of

private:
    uint32_t bit;
    uint8_t listIndex;
};

template <typename T, typename Codec = NetCodec<T>>
class SyncedStructList final : public SyncedListBase {
public:
    /// Raised with the operation and the index it touched.
    Event<SyncedListOp, int> changed;

    explicit SyncedStructList(NetBehaviour* owner, uint32_t dirtyBit = 0) : SyncedListBase(owner, dirtyBit) {}

    size_t Count() const { return items.size(); }
    bool Empty() const { return items.empty(); }
    const T& operator[](size_t index) const { return items[index]; }
    const std::vector<T>& Items() const { return items; }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    void Add(T item) {
        if (items.size() >= MaxCount) return LogFull();
        items.push_back(std::move(item));
        const auto index = static_cast<uint32_t>(items.size() - 1);
        if (NetWriter* w = BeginChange(SyncedListOp::Add)) {
            Codec::Write(*w, items.back());
            SendChange();
        }
        Notify(SyncedListOp::Add, static_cast<int>(index));
    }
    /// An index past the end is logged and ignored.
    void Set(size_t index, T item) {
        if (index >= items.size()) return LogIndex(index);
        items[index] = std::move(item);
        SendElement(index);
        Notify(SyncedListOp::Set, static_cast<int>(index));
    }
    /// Sends the element at `index` again (after it was changed in place through Mutable).
    void MarkDirty(size_t index) {
        if (index >= items.size()) return LogIndex(index);
        SendElement(index);
        Notify(SyncedListOp::Set, static_cast<int>(index));
    }
    /// For changes in place; call MarkDirty(index) afterwards so they travel.
    T& Mutable(size_t index) { return items[index]; }
    void RemoveAt(size_t index) {
        if (index >= items.size()) return LogIndex(index);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
        if (NetWriter* w = BeginChange(SyncedListOp::RemoveAt)) {
            w->WritePackedUInt32(static_cast<uint32_t>(index));
            SendChange();
        }
        Notify(SyncedListOp::RemoveAt, static_cast<int>(index));
    }
    void Clear() {
        items.clear();
        if (BeginChange(SyncedListOp::Clear)) SendChange();
        Notify(SyncedListOp::Clear, -1);
    }

    void Write(NetWriter& writer) const override {
        writer.WriteUInt16(static_cast<uint16_t>(items.size()));
        for (const T& item : items) Codec::Write(writer, item);
    }
    void Read(NetReader& reader, bool notify) override {
        const uint16_t count = reader.ReadUInt16();
        std::vector<T> received;
        // Each element takes at least a byte, so a count past the end fails before it allocates much.
        received.reserve(std::min<size_t>(count, reader.Remaining()));
        for (uint16_t i = 0; i < count && reader.Ok(); ++i) Codec::Read(reader, received.emplace_back());
        if (!reader.Ok()) return;
        items = std::move(received);
        if (notify) changed.Raise(SyncedListOp::Replaced, -1);
    }

    bool ApplyChange(SyncedListOp op, NetReader& reader) override {
        int index = -1;
        switch (op) {
            case SyncedListOp::Add: {
                T item{};
                Codec::Read(reader, item);
                if (!reader.Ok() || items.size() >= MaxCount) return false;
                items.push_back(std::move(item));
                index = static_cast<int>(items.size() - 1);
                break;
            }
            case SyncedListOp::Set: {
                const uint32_t at = reader.ReadPackedUInt32();
                T item{};
                Codec::Read(reader, item);
                if (!reader.Ok() || at >= items.size()) return false;
                items[at] = std::move(item);
                index = static_cast<int>(at);
                break;
            }
            case SyncedListOp::RemoveAt: {
                const uint32_t at = reader.ReadPackedUInt32();
                if (!reader.Ok() || at >= items.size()) return false;
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
                index = static_cast<int>(at);
                break;
            }
            case SyncedListOp::Clear:
                items.clear();
                break;
            default:
                return false;
        }
        changed.Raise(op, index);
        return true;
    }

private:
    void SendElement(size_t index) {
        if (NetWriter* w = BeginChange(SyncedListOp::Set)) {
            w->WritePackedUInt32(static_cast<uint32_t>(index));
            Codec::Write(*w, items[index]);
            SendChange();
        }
    }
    void Notify(SyncedListOp op, int index) {
        if (NotifiesLocally()) changed.Raise(op, index);
    }
    void LogIndex(size_t index) const;
    void LogFull() const;

    std::vector<T> items;
};

namespace detail {
void LogSyncedListIndex(const NetBehaviour* owner, size_t index, size_t count);
void LogSyncedListFull(const NetBehaviour* owner);
}  // namespace detail

template <typename T, typename Codec>
void SyncedStructList<T, Codec>::LogIndex(size_t index) const {
    detail::LogSyncedListIndex(owner, index, items.size());
}

template <typename T, typename Codec>
void SyncedStructList<T, Codec>::LogFull() const {
    detail::LogSyncedListFull(owner);
}

}  // namespace arena
