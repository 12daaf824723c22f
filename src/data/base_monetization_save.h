#pragma once
// BaseMonetizationSave: the persistent store of currency balances and bought product ids.
// Reached through MonetizationManager::Save(); the component authored on the manager's object
// decides which store is used (KeyValueMonetizationSave, the plain one, is the default).
//
// Every currency operation first looks the id up in MonetizationManager::Currencies(): an
// unregistered id reads 0, is never written, and AddCurrency refuses it. Nothing is cached:
// each read goes to PrefsStore::Default(), each write flushes it.
//
// Unreadable stored values (corrupt text, bad cipher text, a changed key, a value of another type)
// are never rewritten by a read: the read logs an error naming the key, once until a write replaces
// the value, and gives the fallback of its operation. The read-modify-write operations (AddCurrency,
// AddPurchasedItem, RemovePurchasedItem) keep such a value as text under "<key>.unreadable"
// (".unreadable.2", ... when taken) in the same flush as the value that replaces it and only once that
// value is ready, so writes that keep failing copy nothing, and a value already kept is not copied
// again.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <string_view>

#include "engine/scene/scene_component.h"
#include "src/data/purchased_items.h"

namespace arena {

struct InGameCurrencySetting;

class BaseMonetizationSave : public SceneComponent {
    ARENA_OBJECT(BaseMonetizationSave, SceneComponent)
public:
    using PurchasedItems = arena::PurchasedItems;

    /// Copies of unreadable values kept per key (".unreadable" up to ".unreadable.32").
    static constexpr int MaxKeptUnreadable = 32;

    /// Balance of currency `name`: its start amount while nothing is stored, 0 when unregistered.
    virtual int32_t GetCurrency(const std::string& name) const = 0;
    /// Overwrites the balance (unregistered ids are ignored).
    virtual void SetCurrency(const std::string& name, int32_t amount) = 0;
    /// Adds a signed amount. False, writing nothing, for an unregistered id, a result below zero or
    /// a failed write. A result of exactly zero is allowed.
    virtual bool AddCurrency(const std::string& name, int32_t amount) = 0;
    /// A fresh copy of the bought-items record (empty when nothing is stored or it is unreadable).
    virtual PurchasedItems GetPurchasedItems() const = 0;
    virtual void SetPurchasedItems(const PurchasedItems& purchasedItems) = 0;
    /// Appends a product id unless it is already there; the record is written back either way.
    virtual void AddPurchasedItem(const std::string& itemName) = 0;
    /// Removes the first occurrence of a product id; the record is written back either way.
    virtual void RemovePurchasedItem(const std::string& itemName) = 0;

    /// A record kept in the store beside the balances, sealed as they are (plain here; the
    /// encrypted save encrypts it), so that what is waiting to be credited cannot be edited into
    /// more. None when it cannot be sealed (with an error line naming `what`).
    virtual std::optional<std::string> SealRecord(std::string_view what, const std::string& plain) const {
        (void)what;
        return plain;
    }
    /// The record `SealRecord` made; none when it does not open (edited, or sealed otherwise).
    virtual std::optional<std::string> OpenRecord(const std::string& sealed) const { return sealed; }

protected:
    /// A balance as read from the store; `readable` is false when a stored value had to be ignored.
    struct StoredBalance {
        int32_t value = 0;
        bool readable = true;
    };

    /// The registered currency `name`, or null.
    static const InGameCurrencySetting* FindCurrency(const std::string& name);
    /// Logs `line` as an error about the unreadable value under `key`, unless that key was already
    /// reported and has not been written since: a read that runs every frame logs it once.
    static void ReportUnreadable(std::string_view key, std::string_view line);
    /// Before a write replaces unreadable values: copies what is stored under `keys` (of any type, as
    /// text) to "<key>.unreadable", or to the first of ".unreadable.2" ... ".unreadable.N" free for
    /// all of them, so a cipher text and its IV stay together. Nothing is copied when an earlier copy
    /// already holds the same values. Nothing is flushed: the caller writes the new value and flushes
    /// both at once. False (with an error line, nothing copied) when every place holds other values;
    /// the caller must then leave the stored value alone. `tag` starts the log lines.
    [[nodiscard]] static bool SetAsideUnreadable(std::string_view tag,
                                                 std::initializer_list<std::string_view> keys);
    /// Flushes the writes just made under `written`; true when they are on disk.
    [[nodiscard]] static bool FlushWritten(std::initializer_list<std::string_view> written);
};

}  // namespace arena
