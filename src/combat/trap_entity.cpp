/*
 * On an active server each frame steers the trap towards targetPosition, and each contact may cost
 * a character hit points; elsewhere both return early. OnCreate prepares the waypoint list, and
 * Patrol walks it up and down with currentWaypoint and isReversing, picking a new target only on
 * arrival. First and lasting contacts share HitCharacter, which spaces the hits through
 * TriggerredTime.
 */
#include "src/combat/trap_entity.h"

#include "engine/base/math_util.h"
#include "engine/base/quaternion.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "src/combat/character_contact.h"
#include "src/combat/character_entity.h"
#include "src/combat/effect_entity.h"

namespace arena {

ARENA_REGISTER(TrapEntity)

void TrapEntity::Describe(Fields<TrapEntity>& f) {
    f("triggerableDuration", &TrapEntity::triggerableDuration);
    f("triggeredDamage", &TrapEntity::triggeredDamage);
    f("hitEffectTemplate", &TrapEntity::hitEffectTemplate);
    f("moveSpeed", &TrapEntity::moveSpeed)("turnSpeed", &TrapEntity::turnSpeed);
    f("moveWaypoints", &TrapEntity::moveWaypoints);
}

// Looked up on first use and then kept. While there is none, each call searches again, so a body
// added later is found.
Rigidbody* TrapEntity::TempRigidbody() {
    if (!tempRigidbody) tempRigidbody.Reset(GetComponent<Rigidbody>());
    return tempRigidbody.Get();
}

bool TrapEntity::ServerActive() const {
    const NetManager* net = Manager();
    return IsServer() && net != nullptr && net->IsServerActive();
}

void TrapEntity::OnCreate() {
    if (auto* collider = GetComponent<Collider>()) collider->SetIsTrigger(true);
    MoveWaypoints.clear();
    // Unset entries are dropped here so that the patrol's indices run over real waypoints. Later
    // edits to moveWaypoints do not reach the patrol by themselves.
    for (const Ref<Transform>& waypoint : moveWaypoints)
        if (waypoint) MoveWaypoints.push_back(waypoint);
    currentWaypoint = 0;
    if (!MoveWaypoints.empty()) targetPosition = MoveWaypoints[0]->Position();
}

// Height counts here, although Patrol steers only along x and z, so waypoints need to lie at the
// height the trap travels at.
bool TrapEntity::IsReachedTargetPosition() {
    return (targetPosition - TempTransform().Position()).Magnitude() < ReachedTargetDistance;
}

void TrapEntity::OnFrame() {
    // A single waypoint is not walked to: the patrol needs two ends.
    if (ServerActive() && MoveWaypoints.size() >= 2) Patrol();
}

void TrapEntity::Patrol() {
    const auto count = static_cast<int32_t>(MoveWaypoints.size());
    if (IsReachedTargetPosition()) {
        // At either end the trap first re-targets the end it stands on and turns back a frame later.
        if (!isReversing) {
            // With 3 waypoints the index runs 0, 1, 2, 2, 1, 0, 0, 1. The increment is undone at
            // the end of the list, so the index stays valid for the lookup below.
            if (++currentWaypoint == count) {
                currentWaypoint = count - 1;
                isReversing = true;
            }
        } else if (currentWaypoint == 0) {
            isReversing = false;
        } else {
            --currentWaypoint;
        }
        // Read now, so that a waypoint that moves is followed.
        if (const Transform* waypoint = MoveWaypoints[static_cast<size_t>(currentWaypoint)].Get())
            targetPosition = waypoint->Position();
    }
    Transform& transform = TempTransform();
    const Vector3 toTarget = targetPosition - transform.Position();
    // Normalized over all three axes while only x and z are used, so a target above or below slows
    // the trap along the ground.
    const Vector3 heading = toTarget.Normalized() * (moveSpeed * 0.1f);
    if (Rigidbody* body = TempRigidbody()) {
        // The body keeps its own vertical velocity, so falling is not cancelled by the patrol.
        body->SetVelocity({heading.x, body->Velocity().y, heading.z});
    } else {
        // No body to carry it: move the transform itself by the same velocity.
        transform.SetPosition(transform.Position() + Vector3{heading.x, 0, heading.z} * Time::DeltaTime());
    }
    const Vector3 flat{toTarget.x, 0, toTarget.z};
    // Straight above or below the target there is no direction to face, so the rotation is left
    // alone.
    if (flat.SqrMagnitude() > 0) {
        // At turnSpeed 5, a frame of 0.02 seconds closes a tenth of the remaining turn. A frame of
        // 0.5 seconds would give 2.5 and is clamped to 1, the full turn.
        const float t = math::Clamp01(Time::DeltaTime() * turnSpeed);
        transform.SetRotation(Quaternion::Slerp(transform.Rotation(), Quaternion::LookRotation(flat), t));
    }
}

void TrapEntity::HitCharacter(Collider& other) {
    if (!ServerActive()) return;
    CharacterEntity* character = CharacterOfCollider(other);
    if (character == nullptr) return;
    const double now = Time::UnscaledTime();
    const arena::NetId id = character->GetNetId();
    // A character without an entry is hit at once. With a duration of 2 and a hit at 10.0, contact
    // at 11.9 is ignored and contact at 12.0 hits again, however many colliders touch.
    if (auto last = TriggerredTime.find(id);
        last != TriggerredTime.end() && now - last->second < triggerableDuration)
        return;
    TriggerredTime[id] = now;
    // Straight to the hit points: armour, invincibility and the permission checks do not apply,
    // and nobody is credited with the kill.
    character->SetHp(character->Hp() - triggeredDamage);
    character->SendRpcEffect(GetNetId(), CharacterEntity::RPC_EFFECT_TRAP_HIT);
}

}  // namespace arena
