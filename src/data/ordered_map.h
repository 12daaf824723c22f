#pragma once
// OrderedMap<K, V>: a small map that walks its entries in the order their keys were first
// inserted. Price maps, the currency registry, attack animations and the profile's weapon slots
// all depend on that order (a price walk charges the first currency that covers it).

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace arena {

/// Linear lookups: these maps hold a handful of entries.
template <typename K, typename V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& [k, v] : entries) Set(k, v);
    }

    /// Inserts at the end, or replaces the value of a present key in place (keeping its position).
    void Set(const K& key, V value) {
        if (V* v = Find(key))
            *v = std::move(value);
        else
            entries.emplace_back(key, std::move(value));
    }
    /// Inserts only when the key is absent; returns whether it did.
    bool Add(const K& key, V value) {
        if (Contains(key)) return false;
        entries.emplace_back(key, std::move(value));
        return true;
    }
    /// Removes the key; returns whether it was present.
    bool Remove(const K& key) {
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.first == key; });
        if (it == entries.end()) return false;
        entries.erase(it);
        return true;
    }
    void Clear() { entries.clear(); }

    /// The value of `key`, or null.
    template <typename Q>
    V* Find(const Q& key) {
        for (auto& e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    template <typename Q>
    const V* Find(const Q& key) const {
        for (const auto& e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    template <typename Q>
    bool Contains(const Q& key) const {
        return Find(key) != nullptr;
    }

    size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    const Entry& At(size_t index) const { return entries[index]; }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    std::vector<Entry> entries;
};

}  // namespace arena
