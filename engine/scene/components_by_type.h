#pragma once
// The scene's components grouped by their exact class, so a find by type walks only the groups
// whose class is (or derives from) the one asked for instead of every object. Templates are not
// indexed. Owned by the World; main thread only.

#include <algorithm>
#include <cstdint>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/scene/scene_object.h"

namespace arena {

class ComponentsByType {
public:
    /// Indexes a component just attached to a non-template object.
    void Add(SceneComponent& c);
    /// Forgets a component; its slot stays empty until Compact.
    void Remove(SceneComponent& c);
    void Compact();
    void Clear();

    /// The first component of type T in creation order (object, then position on the object).
    template <typename T>
    T* FindFirst(bool includeInactive) const;
    /// Every component of type T, in creation order.
    template <typename T>
    std::vector<T*> FindAll(bool includeInactive) const;

private:
    struct Group {
        /// By (object instance id, position on the object); null = removed.
        std::vector<SceneComponent*> items;
        bool holes = false;
    };
    /// Which groups hold a T, learnt from a sample of each group as it is first seen non-empty.
    struct Matches {
        uint64_t generation = 0;
        size_t seen = 0;
        std::vector<uint32_t> yes;
        std::vector<uint32_t> unknown;  ///< no sample yet
    };
    template <typename T>
    const std::vector<uint32_t>& GroupsOf() const;
    static bool Counts(const SceneComponent& c, bool includeInactive) {
        const SceneObject& o = c.Object();
        return !o.IsDestroying() && (includeInactive || o.ActiveInHierarchy());
    }
    static std::pair<uint64_t, int> OrderKey(const SceneComponent& c) {
        return {c.Object().InstanceId(), c.Object().ComponentIndex(&c)};
    }
    static uint64_t NewGeneration();
    uint32_t GroupOf(const std::type_info& type);

    std::unordered_map<std::type_index, uint32_t> groupOf;
    std::unordered_map<const std::type_info*, uint32_t> groupByAddress;
    std::vector<Group> groups;
    std::vector<uint32_t> withHoles;
    uint64_t generation = NewGeneration();
};

template <typename T>
const std::vector<uint32_t>& ComponentsByType::GroupsOf() const {
    // One cache per queried type; the world is one per process, and the generation tells a
    // cleared index from the one the cache was built for.
    static Matches m;
    if (m.generation != generation) {
        m = Matches{};
        m.generation = generation;
    }
    for (; m.seen < groups.size(); ++m.seen) m.unknown.push_back(static_cast<uint32_t>(m.seen));
    std::erase_if(m.unknown, [&](uint32_t g) {
        const auto& items = groups[g].items;
        auto sample = std::find_if(items.begin(), items.end(), [](SceneComponent* c) { return c != nullptr; });
        if (sample == items.end()) return false;
        // Every member of a group has the same class, so one answers for all.
        if (dynamic_cast<T*>(*sample)) m.yes.push_back(g);
        return true;
    });
    return m.yes;
}

template <typename T>
T* ComponentsByType::FindFirst(bool includeInactive) const {
    SceneComponent* best = nullptr;
    std::pair<uint64_t, int> bestKey{};
    for (uint32_t g : GroupsOf<T>()) {
        for (SceneComponent* c : groups[g].items) {
            if (!c || !Counts(*c, includeInactive)) continue;
            // Groups are in creation order: the first that counts is the group's earliest.
            auto key = OrderKey(*c);
            if (!best || key < bestKey) {
                best = c;
                bestKey = key;
            }
            break;
        }
    }
    return best ? dynamic_cast<T*>(best) : nullptr;
}

template <typename T>
std::vector<T*> ComponentsByType::FindAll(bool includeInactive) const {
    std::vector<SceneComponent*> found;
    int contributing = 0;
    for (uint32_t g : GroupsOf<T>()) {
        const size_t before = found.size();
        for (SceneComponent* c : groups[g].items)
            if (c && Counts(*c, includeInactive)) found.push_back(c);
        contributing += found.size() > before ? 1 : 0;
    }
    if (contributing > 1) {
        std::vector<std::pair<std::pair<uint64_t, int>, SceneComponent*>> keyed;
        keyed.reserve(found.size());
        for (SceneComponent* c : found) keyed.emplace_back(OrderKey(*c), c);
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < found.size(); ++i) found[i] = keyed[i].second;
    }
    std::vector<T*> out;
    out.reserve(found.size());
    for (SceneComponent* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
}

}  // namespace arena
