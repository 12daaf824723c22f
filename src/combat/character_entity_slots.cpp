// CharacterEntity: the weapon slots. The loadout fills them, weapon and ammunition pickups change
// them; every change is made on the server to a copy that is then written back, which sends it.

#include <limits>
#include <string_view>

#include "engine/base/log.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"

namespace arena {

namespace {

bool IsSlotIndex(int32_t index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

void CharacterEntity::WriteSlot(int32_t index, const EquippedWeapon& slot) {
    if (!IsSlotIndex(index, equippedWeapons.Count())) return;
    // The list's own change message carries the slot; the whole-list entry of the state block is
    // for the first replication only.
    equippedWeapons.Set(static_cast<size_t>(index), slot);
}

void CharacterEntity::OnWeaponsChanged(const std::string& value) {
    IsServer() ? selectWeapons.Set(value) : selectWeapons.Store(value);
    if (!IsServer()) return;
    int32_t lowest = std::numeric_limits<int32_t>::max();
    std::string_view rest = value;
    while (true) {
        const size_t bar = rest.find('|');
        const std::string_view id = rest.substr(0, bar);
        if (WeaponData* record = GameInstance::GetWeapon(id)) {
            const int32_t position = record->equipPosition;
            if (!IsSlotIndex(position, equippedWeapons.Count())) {
                Log::Warning(
                    "[CharacterEntity] loadout weapon '{}' has equip position {} outside the slots; skipped",
                    record->GetId(), position);
            } else {
                if (position < lowest) {
                    defaultWeaponIndex = position;
                    lowest = position;
                }
                EquippedWeapon slot;
                slot.defaultId = slot.weaponId = record->GetId();
                slot.SetMaxAmmo();
                WriteSlot(position, slot);
            }
        }
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    SetSelectWeaponIndex(defaultWeaponIndex);
}

bool CharacterEntity::ServerChangeSelectWeapon(WeaponData* weaponData, int32_t ammoAmount) {
    if (!RequireServer("CharacterEntity::ServerChangeSelectWeapon")) return false;
    if (weaponData == nullptr || weaponData->GetId().empty()) return false;
    const int32_t position = weaponData->equipPosition;
    if (!IsSlotIndex(position, equippedWeapons.Count())) return false;
    EquippedWeapon slot = equippedWeapons[static_cast<size_t>(position)];
    if (!slot.ChangeWeaponId(weaponData->GetId(), ammoAmount)) return false;
    // Whichever slot changed: the held weapon may be the one replaced.
    InterruptAttack();
    InterruptReload();
    ClientCall(&CharacterEntity::RpcInterruptAttack);
    ClientCall(&CharacterEntity::RpcInterruptReload);
    WriteSlot(position, slot);
    if (position == selectWeaponIndex.Get()) {
        // The index did not change, so its hook would not run by itself.
        OnWeaponChanged(position);
        ClientCall(&CharacterEntity::RpcWeaponChanged, selectWeaponIndex.Get());
    }
    return true;
}

bool CharacterEntity::ServerFillWeaponAmmo(WeaponData* /*weaponData*/, int32_t /*ammoAmount*/) {
    if (!RequireServer("CharacterEntity::ServerFillWeaponAmmo")) return false;
    // Always one clip of the weapon in hand, whatever the pickup says.
    const WeaponData* record = GetWeaponData();
    if (record == nullptr) return false;
    const int32_t position = record->equipPosition;
    if (!IsSlotIndex(position, equippedWeapons.Count())) return false;
    EquippedWeapon slot = equippedWeapons[static_cast<size_t>(position)];
    if (slot.weaponId.empty() || slot.weaponId != record->GetId()) return false;
    if (!slot.AddReserveAmmo(record->maxAmmo)) return false;
    WriteSlot(position, slot);
    return true;
}

void CharacterEntity::OnCmdPickup(NetId netId) {
    const NetManager* net = NetBehaviour::Manager();
    NetIdentity* identity = net != nullptr ? net->FindObject(netId) : nullptr;
    if (identity != nullptr) PickupObject(identity->Object());
}

void CharacterEntity::PickupObject(SceneObject& object) {
    // The choice comes from the owner's client: the pickup checks the taker is alive and in reach.
    if (auto* pickup = object.GetComponent<PickupEntity>()) pickup->PickupChosen(*this);
}

}  // namespace arena
