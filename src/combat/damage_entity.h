#pragma once
// DamageEntity: what a weapon launches (a bullet, a pellet, a rocket, a melee swing). A plain
// component with a trigger collider and a rigid body, never replicated: the server creates the
// real one at the launch and each nearby player's client a visible copy from the attack message.
// Every copy flies and collides the same way; only the server's deals damage.
//
// It stops at the first wall, floor or living character it touches, and passes through its
// attacker, pickups, power-ups, other damage entities and dead characters. At an impact it damages
// the character it touched and, within `radius`, every other living character on the character
// layer (one sphere query). It expires after lifeTime seconds, playing its explosion effect when it
// never hit.
//
// A launched entity that hit or expired leaves at the end of the frame into DamageEntityPool,
// from which the next launch of the same template takes it back as new.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/template_ref.h"
#include "engine/wire/net_id.h"
#include "src/combat/effect_entity.h"

namespace arena {

class CharacterEntity;
class Collider;
class OpMsgCharacterAttack;
class Rigidbody;

/// The bit of the catalog's character layer (the catalog's default layer when there is none).
uint32_t CharacterLayerMask();

class DamageEntity : public SceneComponent {
    ARENA_OBJECT(DamageEntity, SceneComponent)
public:
    TemplateRef<EffectEntity> spawnEffectTemplate;    ///< played at the attacker at the launch
    TemplateRef<EffectEntity> explodeEffectTemplate;  ///< played where it expires without a hit
    TemplateRef<EffectEntity> hitEffectTemplate;      ///< played on a character it damaged
    std::vector<AssetPath> hitFx;                     ///< impact sounds
    float radius = 0;                                 ///< splash radius at impact
    float lifeTime = 0;                               ///< seconds before it destroys itself
    float spawnForwardOffset = 0;  ///< distance in front of the launch point where it starts
    float speed = 0;               ///< tenths of a world unit per second
    bool relateToAttacker = false;  ///< stays at the attacker's launch point (melee swings, beams)
    int32_t weaponDamage = 0;       ///< before rates and variance; set by the launch

    // Per copy.
    bool isDead = false;  ///< it has hit and is being destroyed
    bool isLeftHandWeapon = false;
    NetId attackerNetId = EmptyNetId;
    float addRotationX = 0;  ///< degrees of pitch added to the launch direction
    float addRotationY = 0;  ///< degrees of yaw added to the launch direction

    static void Describe(Fields<DamageEntity>& f);

    /// The attacker's character, looked up by attackerNetId once (server objects where a server
    /// runs, else the client's); null when it has left.
    CharacterEntity* Attacker();
    void InitAttackData(bool isLeftHandWeapon, NetId attackerNetId, float addRotationX, float addRotationY);
    /// Attached entities: parents it to the attacker's launch point and turns it with the attacker.
    void InitTransform();
    /// Forward direction × speed × 0.1.
    Vector3 GetForwardVelocity() const;
    /// How far it can reach: speed × lifeTime × 0.1 + radius × 0.5.
    float GetAttackRange() const;
    /// Waiting in the pool for its next launch (parked out of the way; it does nothing).
    bool InPool() const { return parked; }
    /// The damage one hit of this entity deals: ceil(r·d + r·d·v) with the attacker's weapon
    /// damage rate r, weaponDamage d and a uniform variance v of the gameplay tuning.
    int32_t RollDamage(const CharacterEntity& attacker) const;

    /// Impacts pass through objects carrying a component of this class (or one derived from it);
    /// damage entities, pickups and power-ups always.
    static void PassThrough(const TypeInfo& type);

    /// A visible copy from an attack message (clients).
    static DamageEntity* InstantiateNewEntity(const OpMsgCharacterAttack& message);
    /// The weapon's damageTemplate; null for an id the catalog does not hold.
    static DamageEntity* InstantiateNewEntity(const std::string& weaponId, bool isLeftHandWeapon, Vector3 position,
                                              Vector3 direction, NetId attackerNetId, float addRotationX,
                                              float addRotationY);
    /// Clones `templ` at the attacker's launch point (at `position` when the attacker is unknown)
    /// facing `direction` turned by the added angles; null for a missing template.
    static DamageEntity* InstantiateNewEntity(const DamageEntity* templ, bool isLeftHandWeapon, Vector3 position,
                                              Vector3 direction, NetId attackerNetId, float addRotationX,
                                              float addRotationY);

    /// Where the entities of one launch start, and the Euler angles they face before their added
    /// pitch and yaw: the same for every entity of the launch, so worked out once.
    struct LaunchStart {
        Vector3 position;
        Vector3 lookAngles;
        CharacterEntity* attacker = nullptr;  ///< found by the attacker's NetId; for this call only
    };
    static LaunchStart StartOf(const DamageEntity& templ, bool isLeftHandWeapon, Vector3 position,
                               Vector3 direction, NetId attackerNetId);
    /// One entity of a launch from `start` (as InstantiateNewEntity with the same arguments).
    static DamageEntity* Launch(const DamageEntity& templ, const LaunchStart& start, bool isLeftHandWeapon,
                                NetId attackerNetId, float addRotationX, float addRotationY);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDestroy() override;

    /// Where a new entity would start (its OnStart; the first step of a reused one): its life time
    /// counts from here.
    virtual void BeginLife();

    /// Server only, with the attacker known: the damage of one hit on `target`.
    void ApplyDamage(CharacterEntity& target);
    /// Where a rolled hit reaches the character (its damage intake).
    virtual void DealDamage(CharacterEntity& target, CharacterEntity& attacker, int32_t damage);

private:
    /// The attacker's launch point for this entity's hand (null without an attacker).
    Transform* LaunchPoint();
    /// Rotation of an attached entity: the attacker's Euler angles plus the added pitch and yaw.
    Quaternion AttachedRotation(const CharacterEntity& attacker) const;
    void PlayHitSound();
    /// The catalog's layer and a trigger collider (a new entity's OnCreate; a reused one's reset).
    void PrepareForFlight();
    /// A new entity's own state, before a reused one is activated.
    void ResetLaunchState();
    /// Hit or expired: leaves at the end of the frame.
    void Release();
    /// The end of the frame after Release or expiry: the explosion when it never hit, then the pool.
    void FinishRelease();

    friend class DamageEntityPool;
    Ref<CharacterEntity> attacker;
    Ref<Rigidbody> tempRigidbody;
    Ref<const DamageEntity> source;  ///< the template it came from (not set: never pooled)
    double expireAt = 0;             ///< game time its life time runs out, once begun
    bool lifeBegun = false;
    bool tracked = false;    ///< the pool looks at it every end of frame
    bool releasing = false;  ///< leaves at the end of this frame
    bool released = false;   ///< has left: idle in the pool or being destroyed
    bool parked = false;     ///< idle in the pool
    double parkedAt = 0;     ///< fixed-step time when it was parked
    struct PoolMapping;
    std::shared_ptr<PoolMapping> poolMapping;  ///< the pool's pairing of the template's parts with its own
};

}  // namespace arena
