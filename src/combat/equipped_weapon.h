#pragma once
// EquippedWeapon: one weapon slot of a character with its ammunition. A value type: a copy changed
// here changes nothing until it is written back into the character's list (Set, which sends it).
//
// Wire form of one slot (Serialize): defaultId (string), weaponId (string), currentAmmo,
// currentReserveAmmo (each the packed u32 of its 32-bit pattern). The record cache does not
// travel; a read slot is a new value and finds its record on first use. The whole list: u16
// count, then each slot in index order.

#include <cstdint>
#include <string>

#include "engine/net/synced_struct_list.h"
#include "engine/wire/net_stream.h"

namespace arena {

class WeaponData;

struct EquippedWeapon {
    std::string defaultId;           ///< the loadout's weapon for this slot; empty when none
    std::string weaponId;            ///< the weapon in the slot now; empty = empty slot
    int32_t currentAmmo = 0;         ///< in the clip
    int32_t currentReserveAmmo = 0;  ///< in reserve

    /// Both ids empty, both counts 0.
    static const EquippedWeapon Empty;

    /// The record of weaponId, looked up once in the catalog; null for an empty slot or unknown id.
    WeaponData* GetWeaponData() const;

    /// Puts weapon `id` into the slot with `ammoAmount` ammunition: a new weapon gets exactly that
    /// (clip first, the rest in reserve, capped); the same weapon only adds it to the reserve and
    /// is refused when the reserve is full. False (slot unchanged) for an unknown id.
    bool ChangeWeaponId(const std::string& id, int32_t ammoAmount);
    /// Full clip and full reserve; nothing without a record.
    void SetMaxAmmo();
    /// Adds to the reserve up to its cap; false without a record or when the reserve is full.
    bool AddReserveAmmo(int32_t amount);
    /// Moves ammunition from the reserve into the clip (one unit for one-at-a-time weapons).
    void Reload();
    /// Spends `amount` from the clip when it holds that much; never for unlimited weapons.
    void DecreaseAmmo(int32_t amount);
    bool CanShoot() const;
    bool CanReload() const;
    /// Equal to Empty (the cache does not count).
    bool IsEmpty() const;

    /// The slot's one wire layout; its NetCodec comes from it.
    template <NetStream Stream>
    bool Serialize(Stream& s) {
        return s.String(defaultId) && s.String(weaponId) && s.Int32(currentAmmo) &&
               s.Int32(currentReserveAmmo);
    }

    friend bool operator==(const EquippedWeapon& a, const EquippedWeapon& b) {
        return a.defaultId == b.defaultId && a.weaponId == b.weaponId && a.currentAmmo == b.currentAmmo &&
               a.currentReserveAmmo == b.currentReserveAmmo;
    }

private:
    // The cache remembers the id it was filled for, so assigning weaponId anywhere empties it.
    mutable std::string cachedId;
    mutable WeaponData* cachedData = nullptr;
};

/// The character's replicated weapon slots.
using SyncListEquippedWeapon = SyncedStructList<EquippedWeapon>;

}  // namespace arena
