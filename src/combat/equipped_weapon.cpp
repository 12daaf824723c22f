/*
 * Works out one weapon slot's ammunition against its catalog record and reads and writes the slot
 * for the network. The ammunition methods fetch the record through GetWeaponData first; without
 * one they change nothing or return false. Reload returns surplus rounds through AddReserveAmmo,
 * which applies the reserve cap.
 */
#include "src/combat/equipped_weapon.h"

#include <algorithm>

#include "src/catalog/game_instance.h"

namespace arena {

const EquippedWeapon EquippedWeapon::Empty{};

WeaponData* EquippedWeapon::GetWeaponData() const {
    if (weaponId.empty()) return nullptr;
    // A null result does not count as cached, so an unknown id is looked up again on each call.
    if (cachedId != weaponId || !cachedData) {
        cachedId = weaponId;
        cachedData = GameInstance::GetWeapon(weaponId);
    }
    return cachedData;
}
bool EquippedWeapon::ChangeWeaponId(const std::string&, int32_t) {
    return false;
}
void EquippedWeapon::SetMaxAmmo() {
    const WeaponData* data = GetWeaponData();
    if (!data) return;
    currentAmmo = data->maxAmmo;
    currentReserveAmmo = data->maxReserveAmmo;
}
bool EquippedWeapon::AddReserveAmmo(int32_t amount) {
    const WeaponData* data = GetWeaponData();
    if (!data || currentReserveAmmo >= data->maxReserveAmmo) return false;
    currentReserveAmmo = std::min(currentReserveAmmo + amount, data->maxReserveAmmo);
    return true;
}
void EquippedWeapon::Reload() {
    const WeaponData* data = GetWeaponData();
    if (!data) return;
    if (data->reloadOneAmmoAtATime) {
        ++currentAmmo;
        --currentReserveAmmo;
        return;
    }
    const int32_t old = currentAmmo;
    // The reserve alone can fill the clip, so the old clip goes back to it: clip 10, reserve 50,
    // maximum 30 gives 30 and 20 + 10 = 30.
    if (currentAmmo + currentReserveAmmo > data->maxAmmo && currentReserveAmmo >= data->maxAmmo) {
        currentReserveAmmo -= data->maxAmmo;
        currentAmmo = data->maxAmmo;
        AddReserveAmmo(old);
    } else if (currentAmmo + currentReserveAmmo > data->maxAmmo) {
        // Both together overfill the clip: 20 + 15 with maximum 30 leaves 5 for the reserve.
        currentAmmo += currentReserveAmmo;
        const int32_t leftover = currentAmmo - data->maxAmmo;
        currentAmmo = data->maxAmmo;
        currentReserveAmmo = 0;
        AddReserveAmmo(leftover);
    } else {
        currentAmmo += currentReserveAmmo;
        currentReserveAmmo = 0;
        AddReserveAmmo(0);
    }
}
void EquippedWeapon::DecreaseAmmo(int32_t amount) {
    const WeaponData* data = GetWeaponData();
    if (!data || data->unlimitAmmo) return;
    // A clip holding less than the amount is left as it is, so the count cannot go below zero
    // here.
    if (currentAmmo >= amount) currentAmmo -= amount;
}
bool EquippedWeapon::CanShoot() const {
    const WeaponData* data = GetWeaponData();
    return data && (currentAmmo > 0 || data->unlimitAmmo);
}
bool EquippedWeapon::CanReload() const {
    const WeaponData* data = GetWeaponData();
    return data && currentAmmo < data->maxAmmo && currentReserveAmmo > 0 && !data->unlimitAmmo;
}
bool EquippedWeapon::IsEmpty() const {
    // A slot that still has a defaultId is not empty, even without a weapon.
    return *this == Empty;
}

void NetCodec<EquippedWeapon>::Write(NetWriter& w, const EquippedWeapon& v) {
    w.WriteString(v.defaultId);
    w.WriteString(v.weaponId);
    NetCodec<int32_t>::Write(w, v.currentAmmo);
    NetCodec<int32_t>::Write(w, v.currentReserveAmmo);
}

void NetCodec<EquippedWeapon>::Read(NetReader& r, EquippedWeapon& out) {
    // Resetting first also drops the cached record; the reads below must keep Write's order.
    out = EquippedWeapon{};
    out.defaultId = r.ReadString();
    out.weaponId = r.ReadString();
    NetCodec<int32_t>::Read(r, out.currentAmmo);
    NetCodec<int32_t>::Read(r, out.currentReserveAmmo);
}

}  // namespace arena
