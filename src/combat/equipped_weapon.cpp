/*
 * Fills, spends and reloads one weapon slot's ammunition against the caps in its catalog record.
 * The methods get that record through GetWeaponData, which follows weaponId, and change nothing or
 * answer false without one. DecreaseAmmo spends from the clip, Reload refills it from the reserve,
 * and AddReserveAmmo applies the reserve's cap.
 */
#include "src/combat/equipped_weapon.h"

#include <algorithm>

#include "src/catalog/game_instance.h"

namespace arena {

const EquippedWeapon EquippedWeapon::Empty{};

WeaponData* EquippedWeapon::GetWeaponData() const {
    if (weaponId.empty()) return nullptr;
    // Comparing ids catches a weaponId assigned directly; a null result is looked up again on the
    // next call.
    if (cachedData == nullptr || cachedId != weaponId) {
        cachedData = GameInstance::GetWeapon(weaponId);
        cachedId = weaponId;
    }
    return cachedData;
}

bool EquippedWeapon::ChangeWeaponId(const std::string& id, int32_t ammoAmount) {
    const WeaponData* record = id.empty() ? nullptr : GameInstance::GetWeapon(id);
    if (record == nullptr) return false;
    int32_t incoming = 0;
    if (id == weaponId) {
        if (currentReserveAmmo == record->maxReserveAmmo) return false;
        currentReserveAmmo += ammoAmount;
        incoming = currentAmmo;
    } else {
        currentAmmo = ammoAmount;
        currentReserveAmmo = 0;
        incoming = ammoAmount;
    }
    weaponId = id;  // the cache follows the id (defaultId stays the loadout's)
    if (incoming > record->maxAmmo) {
        // AddReserveAmmo finds its caps through weaponId, so the id must be set before this. With
        // caps 30 and 90, a new weapon given 150 puts 30 in the clip and keeps 90 of the other
        // 120.
        AddReserveAmmo(incoming - record->maxAmmo);
        currentAmmo = record->maxAmmo;
    }
    currentReserveAmmo = std::min(currentReserveAmmo, record->maxReserveAmmo);
    return true;
}

void EquippedWeapon::SetMaxAmmo() {
    const WeaponData* record = GetWeaponData();
    if (record == nullptr) return;
    currentAmmo = record->maxAmmo;
    currentReserveAmmo = record->maxReserveAmmo;
}

bool EquippedWeapon::AddReserveAmmo(int32_t amount) {
    const WeaponData* record = GetWeaponData();
    if (record == nullptr || currentReserveAmmo == record->maxReserveAmmo) return false;
    currentReserveAmmo = std::min(currentReserveAmmo + amount, record->maxReserveAmmo);
    return true;
}

void EquippedWeapon::Reload() {
    const WeaponData* record = GetWeaponData();
    if (record == nullptr) return;
    if (record->reloadOneAmmoAtATime) {
        currentAmmo += 1;
        currentReserveAmmo -= 1;
        return;
    }
    const int32_t maxAmmo = record->maxAmmo;
    const int32_t old = currentAmmo;
    // With a clip cap of 30, clip 10 and reserve 50 become 30 and 20, then the old 10 makes the
    // reserve 30.
    if (currentAmmo + currentReserveAmmo > maxAmmo && currentReserveAmmo >= maxAmmo) {
        // A whole clip from the reserve; what the old clip held goes back.
        currentReserveAmmo -= maxAmmo;
        currentAmmo = maxAmmo;
        AddReserveAmmo(old);
    } else if (currentAmmo + currentReserveAmmo > maxAmmo) {
        // The reserve is short of a whole clip but the sum exceeds one: 20 and 15 make 35, leaving
        // 30 and 5.
        currentAmmo += currentReserveAmmo;
        const int32_t leftover = currentAmmo - maxAmmo;
        currentAmmo = maxAmmo;
        currentReserveAmmo = 0;
        AddReserveAmmo(leftover);
    } else {
        currentAmmo += currentReserveAmmo;
        currentReserveAmmo = 0;
        AddReserveAmmo(0);
    }
}

void EquippedWeapon::DecreaseAmmo(int32_t amount) {
    const WeaponData* record = GetWeaponData();
    if (record == nullptr || record->unlimitAmmo) return;
    // All or nothing: a clip of 2 asked for 3 stays at 2.
    if (currentAmmo >= amount) currentAmmo -= amount;
}

bool EquippedWeapon::CanShoot() const {
    const WeaponData* record = GetWeaponData();
    return record != nullptr && (currentAmmo > 0 || record->unlimitAmmo);
}

bool EquippedWeapon::CanReload() const {
    const WeaponData* record = GetWeaponData();
    return record != nullptr && currentAmmo < record->maxAmmo && currentReserveAmmo > 0 &&
           !record->unlimitAmmo;
}

bool EquippedWeapon::IsEmpty() const {
    // A slot with no weapon but a defaultId or leftover ammunition does not count as empty.
    return *this == Empty;
}

}  // namespace arena
