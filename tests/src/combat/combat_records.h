#pragma once
// Records and look-ups the combat fixtures share: weapon records owned by the test, a catalog of
// them, and the characters a network manager holds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/scene/scene_object.h"
#include "src/catalog/game_instance.h"
#include "src/data/weapon_data.h"

namespace arena::testing {

/// A weapon record for slot `position`, kept in `owned` (records must outlive the objects that
/// point at them).
inline WeaponData* AddWeaponRecord(std::vector<std::unique_ptr<WeaponData>>& owned, const std::string& name,
                                   int32_t position, int32_t maxAmmo, int32_t maxReserve) {
    auto weapon = std::make_unique<WeaponData>();
    weapon->SetName(name);
    weapon->equipPosition = position;
    weapon->maxAmmo = maxAmmo;
    weapon->maxReserveAmmo = maxReserve;
    owned.push_back(std::move(weapon));
    return owned.back().get();
}

/// A catalog with `weapons` as its primary weapons, created as a loaded scene creates it.
inline GameInstance* MakeWeaponCatalog(const std::vector<std::unique_ptr<WeaponData>>& weapons) {
    SceneObject* object = SceneObject::Create("catalog");
    object->SetActive(false);
    auto* catalog = object->AddComponent<GameInstance>();
    for (const auto& w : weapons) catalog->primaryWeapons.push_back(w.get());
    object->SetActive(true);
    return catalog;
}

/// The manager's own (first local) player as T; null until it is spawned.
template <typename T>
T* LocalPlayerAs(const NetManager& manager) {
    const auto players = manager.LocalPlayers();
    return players.empty() ? nullptr : players.front()->GetComponent<T>();
}

/// This manager's instance of the object with the id, as T; null when it has none.
template <typename T>
T* NetObjectAs(const NetManager& manager, arena::NetId id) {
    NetIdentity* identity = manager.FindObject(id);
    return identity != nullptr ? identity->GetComponent<T>() : nullptr;
}

}  // namespace arena::testing
