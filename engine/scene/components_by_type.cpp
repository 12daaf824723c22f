#include "engine/scene/components_by_type.h"

#include <cassert>
#include <typeinfo>

namespace arena {

uint64_t ComponentsByType::NewGeneration() {
    static uint64_t next = 1;
    return next++;
}

uint32_t ComponentsByType::GroupOf(const std::type_info& type) {
    // Hashing a type_index hashes the type's name; the address is the quick way in, and the
    // name-based map keeps one group per class even if a class had two type_info objects.
    if (auto quick = groupByAddress.find(&type); quick != groupByAddress.end()) return quick->second;
    auto [it, made] = groupOf.try_emplace(std::type_index(type), static_cast<uint32_t>(groups.size()));
    if (made) groups.emplace_back();
    groupByAddress.emplace(&type, it->second);
    return it->second;
}

void ComponentsByType::Add(SceneComponent& c) {
    const uint32_t g = GroupOf(typeid(c));
    auto& items = groups[g].items;
    // Nearly always the newest object: an append. A component added to an older object goes
    // in front of the newer objects' entries.
    const uint64_t id = c.Object().InstanceId();
    size_t at = items.size();
    while (at > 0 && (!items[at - 1] || items[at - 1]->Object().InstanceId() > id)) --at;
    c.typeGroup = static_cast<int32_t>(g);
    if (at < items.size() && !items[at]) {
        // An empty slot at the insertion point is taken instead of shifting the rest.
        items[at] = &c;
        c.typeSlot = static_cast<int32_t>(at);
        return;
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), &c);
    for (size_t i = at; i < items.size(); ++i)
        if (items[i]) items[i]->typeSlot = static_cast<int32_t>(i);
}

void ComponentsByType::Remove(SceneComponent& c) {
    if (c.typeGroup < 0) return;
    Group& group = groups[static_cast<size_t>(c.typeGroup)];
    assert(group.items[static_cast<size_t>(c.typeSlot)] == &c && "component index out of step");
    group.items[static_cast<size_t>(c.typeSlot)] = nullptr;
    if (!group.holes) {
        group.holes = true;
        withHoles.push_back(static_cast<uint32_t>(c.typeGroup));
    }
    c.typeGroup = -1;
    c.typeSlot = -1;
}

void ComponentsByType::Compact() {
    for (uint32_t g : withHoles) {
        Group& group = groups[g];
        std::erase(group.items, nullptr);
        for (size_t i = 0; i < group.items.size(); ++i) group.items[i]->typeSlot = static_cast<int32_t>(i);
        group.holes = false;
    }
    withHoles.clear();
}

void ComponentsByType::Clear() {
    for (Group& group : groups)
        for (SceneComponent* c : group.items)
            if (c) c->typeGroup = c->typeSlot = -1;
    groupOf.clear();
    groupByAddress.clear();
    groups.clear();
    withHoles.clear();
    generation = NewGeneration();
}

}  // namespace arena
