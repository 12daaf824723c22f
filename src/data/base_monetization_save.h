#pragma once
// BaseMonetizationSave: the persistent store of currency balances and bought product ids.
// Reached through MonetizationManager::Save(); the component authored on the manager's object
// decides which store is used (KeyValueMonetizationSave, the plain one, is the default).
//
// Every currency operation first looks the id up in MonetizationManager::Currencies(): an
// unregistered id reads 0, is never written, and AddCurrency refuses it. Nothing is cached:
// each read goes to PrefsStore::Default(), each write flushes it.
//
// Unreadable stored values (corrupt text, bad cipher text, a changed key) are never rewritten by a
// read: the read logs an error naming the key and gives the fallback of its operation. The
// read-modify-write operations (AddCurrency, AddPurchasedItem, RemovePurchasedItem) first copy an
// unreadable value to "<key>.unreadable" (".unreadable.2", ... when taken) before they write.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/scene/scene_component.h"
#include "src/data/purchased_items.h"

namespace arena {

struct InGameCurrencySetting;

class BaseMonetizationSave : public SceneComponent {
    ARENA_OBJECT(BaseMonetizationSave, SceneComponent)
public:
    using PurchasedItems = arena::PurchasedItems;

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

protected:
    /// The registered currency `name`, or null.
    static const InGameCurrencySetting* FindCurrency(const std::string& name);
    /// Copies the strings stored under `keys` to "<key>.unreadable" (or ".unreadable.2", ... the
    /// first suffix free for all of them) so that a following write loses nothing. Returns the
    /// suffix used, "" when none of the keys holds a value. `tag` starts the log line.
    static std::string KeepUnreadable(std::string_view tag, std::initializer_list<std::string_view> keys);
};

}  // namespace arena
