#include "src/combat/equipped_weapon.h"

namespace arena {

const EquippedWeapon EquippedWeapon::Empty{};

WeaponData* EquippedWeapon::GetWeaponData() const {
    return nullptr;
}
bool EquippedWeapon::ChangeWeaponId(const std::string&, int32_t) {
    return false;
}
void EquippedWeapon::SetMaxAmmo() {}
bool EquippedWeapon::AddReserveAmmo(int32_t) {
    return false;
}
void EquippedWeapon::Reload() {}
void EquippedWeapon::DecreaseAmmo(int32_t) {}
bool EquippedWeapon::CanShoot() const {
    return false;
}
bool EquippedWeapon::CanReload() const {
    return false;
}
bool EquippedWeapon::IsEmpty() const {
    return *this == Empty;
}

void NetCodec<EquippedWeapon>::Write(NetWriter& w, const EquippedWeapon& v) {
    w.WriteString(v.defaultId);
    w.WriteString(v.weaponId);
    NetCodec<int32_t>::Write(w, v.currentAmmo);
    NetCodec<int32_t>::Write(w, v.currentReserveAmmo);
}

void NetCodec<EquippedWeapon>::Read(NetReader& r, EquippedWeapon& out) {
    out = EquippedWeapon{};
    out.defaultId = r.ReadString();
    out.weaponId = r.ReadString();
    NetCodec<int32_t>::Read(r, out.currentAmmo);
    NetCodec<int32_t>::Read(r, out.currentReserveAmmo);
}

}  // namespace arena
