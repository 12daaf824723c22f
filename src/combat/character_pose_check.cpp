#include "src/combat/character_pose_check.h"

#include <algorithm>
#include <cmath>

#include "engine/base/time.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/transform.h"
#include "src/combat/character_entity.h"

namespace arena {

namespace {

/// Share of the capsule's radius the ground probe keeps: nearly all of it, so that a character
/// resting on an edge with its middle over the drop still stands (a wall it leans on does not hold
/// it up: the probe slides down along it).
constexpr float kProbeRadiusShare = 0.95f;

}  // namespace

float CharacterPoseCheck::Reach(float upSpeed, float g, double seconds, float slackHeight) {
    const float top = upSpeed / g;
    const float height = upSpeed * upSpeed / (2 * g) + slackHeight;
    const float falling = static_cast<float>(seconds) - top - kAirSlackSeconds;
    return falling > 0 ? height - g * falling * falling / 2 : height;
}

const char* CharacterPoseCheck::Refusal(CharacterEntity& character, Vector3 from, Vector3 to) {
    const double now = Time::UnscaledTime();
    // Elsewhere than the last pose taken: the server put it there (a spawn, the drop, a teleport).
    if (!hasTaken || from != taken) start = {from.y, now, true};
    const auto* capsule = character.GetComponent<CapsuleCollider>();
    if (capsule == nullptr || !capsule->Enabled()) {
        Remember(to, false, now);
        return nullptr;
    }
    // The capsule upright over the pose, as the physics world builds it.
    const Vector3 scale = character.GetTransform().LossyScale();
    const float radius = capsule->Radius() * std::max(std::abs(scale.x), std::abs(scale.z));
    const float height = std::max(capsule->Height() * std::abs(scale.y), 2 * radius);
    const float bottom = capsule->Center().y * scale.y - height / 2;
    const uint32_t layers = Physics::CollisionMask(character.Object().Layer());
    PhysicsHit hit;

    const float sweepRadius = radius * kSweepRadiusShare;
    const float sweepBottom = bottom + kStepHeight;
    const float sweepTop = bottom + height - (radius - sweepRadius);
    if (sweepTop - sweepBottom >= 2 * sweepRadius) {
        const Vector3 lift{0, (sweepBottom + sweepTop) / 2, 0};
        if (Physics::SweepCapsule(from + lift, to + lift, sweepRadius, sweepTop - sweepBottom, hit, layers)) {
            if (hit.normal.y > 0.7f) return "through the floor";
            return hit.normal.y < -0.7f ? "through a ceiling" : "through a wall";
        }
    }

    const Rigidbody* body = character.TempRigidbody();
    const float g = -Physics::Gravity().y;
    if (body == nullptr || !body->UseGravity() || !(g > 0)) {
        // Carried (aboard the spawner): wherever gravity takes over again, the jump counts from there.
        Remember(to, true, now);
        return nullptr;
    }
    // The bottom of the capsule dropped by the clearance: on the ground when it meets something.
    const float probeRadius = radius * kProbeRadiusShare;
    const Vector3 rest = to + Vector3{0, bottom + probeRadius, 0};
    const bool onGround = Physics::SweepCapsule(rest, rest - Vector3{0, kGroundClearance, 0}, probeRadius,
                                                2 * probeRadius, hit, layers);
    if (!onGround) {
        const float reach =
            start.jumps ? Reach(character.CalculateJumpVerticalSpeed(), g, now - start.at, kAirSlackHeight)
                        : Reach(0, g, now - start.at, 0);
        if (to.y > start.y + reach) {
            // Coming down from the server's pose, it is put back there and falls from it; staying up
            // or climbing, it is measured from where it was.
            if (to.y < from.y && (start.jumps || start.y != from.y)) start = {from.y, now, false};
            return "in the air";
        }
    }
    Remember(to, onGround, now);
    return nullptr;
}

void CharacterPoseCheck::Remember(Vector3 to, bool onGround, double now) {
    taken = to;
    hasTaken = true;
    if (onGround) start = {to.y, now, true};
}

}  // namespace arena
