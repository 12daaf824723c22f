#pragma once
// PickupEntity: a weapon or an ammunition refill lying in the match, taken by walking into its
// trigger. Ammunition, and weapons for bots or with the gameplay manager's autoPickup, are taken by
// the server on contact; otherwise a weapon waits in the local player's PickableEntities until the
// player chooses it (CmdPickup). A taken pickup is destroyed on every process and, when the manager
// says so, replaced at a new random pickup position.

#include <cstdint>
#include <string>

#include "engine/net/net_behaviour.h"
#include "engine/reflect/data_asset.h"
#include "engine/scene/template_ref.h"

namespace arena {

class CharacterEntity;
class EffectEntity;
class WeaponData;

enum class PickupType : int32_t { Weapon = 0, Ammo = 1 };

class PickupEntity : public NetBehaviour {
    ARENA_OBJECT(PickupEntity, NetBehaviour)
public:
    std::string templateName;  ///< the template it was cloned from; set by the gameplay manager
    PickupType type = PickupType::Weapon;
    WeaponData* weaponData = nullptr;          ///< the weapon given, or whose ammunition is refilled
    int32_t ammoAmount = 0;                    ///< ammunition passed with the weapon or refill
    TemplateRef<EffectEntity> pickupUpEffect;  ///< played at the taker when taken
    /// World units: how far from the pickup a character choosing it (CmdPickup) may stand. The
    /// choice comes from a client, so the server checks it is within reach.
    float chooseReach = 3.0f;
    bool isDead = false;  ///< taken on this process; later contacts are ignored

    static void Describe(Fields<PickupEntity>& f);

    // For the HUD, from weaponData (empty without one).
    AssetPath IconTexture() const;
    AssetPath PreviewTexture() const;
    std::string Title() const;
    std::string Description() const;

    /// Server: gives the pickup to `character`; true when it was used (and is now going away).
    /// False leaves it in the world untouched.
    bool Pickup(CharacterEntity& character);
    /// Server, for a character that chose the pickup: Pickup when the character is alive and within
    /// chooseReach; false (logged) otherwise.
    bool PickupChosen(CharacterEntity& character);

protected:
    void OnCreate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDestroy() override;

private:
    void RemoveFromLocalPlayers();
};

}  // namespace arena
