#pragma once
// WeaponData: a weapon for one equip position. How attacks, reloads and ammunition use these
// fields is the combat code's; models, clips and templates may be empty until combat authors them.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/attack_animation.h"
#include "src/data/item_data.h"
#include "src/data/ordered_map.h"

namespace arena {

class WeaponData : public ItemData {
    ARENA_OBJECT(WeaponData, ItemData)
public:
    int32_t equipPosition = 0;                 ///< weapon slot; a loadout holds one weapon per position
    TemplateRef<SceneObject> rightHandObject;  ///< model in the right hand, or none
    TemplateRef<SceneObject> leftHandObject;   ///< model in the left hand, or none
    TemplateRef<SceneObject> shieldObject;     ///< shield model, or none
    std::vector<AttackAnimation> attackAnimations;
    TemplateRef<SceneObject> damageTemplate;  ///< what an attack launches (a damage entity)
    int32_t damage = 0;                       ///< per attack, shared out over the spread
    bool reloadOneAmmoAtATime = false;        ///< a reload cycle loads one unit at a time
    float reloadDuration = 0;                 ///< seconds per reload
    bool unlimitAmmo = false;                 ///< ammunition is never consumed
    int32_t maxAmmo = 0;                      ///< magazine size
    int32_t maxReserveAmmo = 0;               ///< reserve ammunition limit
    int32_t spread = 0;                       ///< damage entities launched per attack
    float staggerX = 0;                       ///< random yaw range per launched entity, degrees
    float staggerY = 0;                       ///< random pitch range per launched entity, degrees
    std::vector<AssetPath> attackFx;          ///< one is played per attack
    AssetPath clipOutFx;                      ///< magazine-out sound
    AssetPath clipInFx;                       ///< magazine-in sound
    AssetPath emptyFx;                        ///< empty-magazine sound
    int32_t weaponAnimId = 0;                 ///< animation set id given to the animator

    /// attackAnimations by actionId, in first-insertion order; filled by SetupAnimations.
    OrderedMap<int32_t, AttackAnimation> AttackAnimations;

    /// Rebuilds AttackAnimations from attackAnimations: a later animation with the same actionId
    /// replaces the earlier one in its place. The catalog runs it once per weapon at start-up.
    void SetupAnimations();
    /// One of AttackAnimations, uniformly at random; none when there is none.
    std::optional<AttackAnimation> GetRandomAttackAnimation() const;

    static void Describe(Fields<WeaponData>& f);
};

}  // namespace arena
