#pragma once
// TrapEntity: a hazard trigger that takes triggeredDamage hit points from each character inside
// it, at most once per triggerableDuration per character, and that can patrol back and forth along
// its waypoints. Its logic runs on the server only; clients see it move through the NetTransform
// its object carries (it writes no state of its own).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/vector.h"
#include "engine/net/net_behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class CharacterEntity;
class EffectEntity;
class Rigidbody;

class TrapEntity : public NetBehaviour {
    ARENA_OBJECT(TrapEntity, NetBehaviour)
public:
    static constexpr float ReachedTargetDistance = 0.1f;  ///< world units

    float triggerableDuration = 2.0f;  ///< unscaled seconds before the same character is hurt again
    int32_t triggeredDamage = 5;       ///< hit points per hit
    TemplateRef<EffectEntity> hitEffectTemplate;  ///< played at a character that is hit
    float moveSpeed = 10.0f;  ///< patrol speed; the trap moves moveSpeed * 0.1 world units per second
    float turnSpeed = 5.0f;   ///< share of the remaining turn per second
    std::vector<Ref<Transform>> moveWaypoints;  ///< patrol points, in order

    // Patrol and hit state.
    std::vector<Ref<Transform>> MoveWaypoints;                ///< the set entries of moveWaypoints
    std::unordered_map<arena::NetId, double> TriggerredTime;  ///< unscaled time of each character's last hit
    Vector3 targetPosition;
    int32_t currentWaypoint = 0;
    bool isReversing = false;

    static void Describe(Fields<TrapEntity>& f);

    /// The trap is within ReachedTargetDistance of targetPosition.
    bool IsReachedTargetPosition();
    Transform& TempTransform() { return GetTransform(); }
    Rigidbody* TempRigidbody();

protected:
    void OnCreate() override;
    void OnFrame() override;
    // A character is hurt from its first contact on, then while it stays.
    void OnTriggerEnter(Collider& other) override { HitCharacter(other); }
    void OnTriggerStay(Collider& other) override { HitCharacter(other); }

private:
    bool ServerActive() const;
    void Patrol();
    void HitCharacter(Collider& other);

    Ref<Rigidbody> tempRigidbody;
};

}  // namespace arena
