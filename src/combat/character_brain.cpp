#include "src/combat/character_brain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/random.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/line_of_sight.h"
#include "src/combat/pickup_entity.h"
#include "src/data/weapon_data.h"

namespace arena {

namespace {

Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

Vector3 Ground(Vector2 v) {
    return {v.x, 0, v.y};
}

/// A draw in [least, most], or the least without a draw when the range is empty.
float Between(float least, float most) {
    return most > least ? Random::Range(least, most) : least;
}

/// How far a weapon's attack reaches (world units); 0 when it launches nothing. A swing that does
/// not fly reaches from where it starts over the bodies' width.
float Reach(const WeaponData& weapon) {
    constexpr float kSwingReach = 1.0f;
    const SceneObject* templ = weapon.damageTemplate.Get();
    const DamageEntity* entity = templ != nullptr ? templ->GetComponent<DamageEntity>() : nullptr;
    if (entity == nullptr) return 0;
    const float range = entity->GetAttackRange();
    return range > 0 ? range : entity->spawnForwardOffset + kSwingReach;
}

/// Damage a weapon deals per second of attacking, over its attack animations.
float DamagePerSecond(const WeaponData& weapon) {
    float seconds = 0;
    for (const AttackAnimation& a : weapon.attackAnimations)
        seconds += a.animationDuration / std::max(a.speed, 0.01f);
    if (weapon.attackAnimations.empty() || seconds <= 0) return static_cast<float>(weapon.damage);
    return static_cast<float>(weapon.damage) * static_cast<float>(weapon.attackAnimations.size()) / seconds;
}

/// `v` turned by `degrees` about the vertical axis.
Vector2 Turned(Vector2 v, float degrees) {
    const float r = degrees * 0.017453293f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}

}  // namespace

bool WantsPickup(const CharacterEntity& me, const PickupEntity& pickup) {
    if (pickup.isDead || pickup.Object().IsDestroying()) return false;
    switch (pickup.type) {
        case PickupType::Weapon: {
            const WeaponData* offered = pickup.weaponData;
            if (offered == nullptr || offered->equipPosition < 0 ||
                static_cast<size_t>(offered->equipPosition) >= me.equippedWeapons.Count())
                return false;
            const EquippedWeapon slot = me.equippedWeapons[static_cast<size_t>(offered->equipPosition)];
            const WeaponData* held = slot.GetWeaponData();
            return held == nullptr || (held->GetId() != offered->GetId() && offered->damage > held->damage);
        }
        case PickupType::Ammo: {
            // The server fills the weapon in hand, whatever the pickup names.
            const EquippedWeapon slot = me.CurrentEquippedWeapon();
            const WeaponData* held = slot.GetWeaponData();
            return held != nullptr && !held->unlimitAmmo && slot.currentReserveAmmo < held->maxAmmo &&
                   slot.currentReserveAmmo < held->maxReserveAmmo;
        }
    }
    return false;
}

Perception CharacterBrain::NearestEnemy(const CharacterEntity& me) {
    Perception seen;
    const Vector3 position = me.GetTransform().Position();
    float nearest = std::numeric_limits<float>::max();
    for (CharacterEntity* other : World::Get().FindAllOfType<CharacterEntity>()) {
        if (other == &me || other->hp <= 0 || other->IsHidding()) continue;
        const float distance = Flat(other->GetTransform().Position() - position).Magnitude();
        if (distance < nearest) {
            nearest = distance;
            seen.enemy = other;
        }
    }
    if (seen.enemy == nullptr) return seen;
    seen.distance = nearest;
    // Chest high, as a wall hides a body.
    const Vector3 chest{0, 1, 0};
    seen.clearShot = ClearShot(position + chest, seen.enemy->GetTransform().Position() + chest);
    return seen;
}

PickupEntity* CharacterBrain::NearestWantedPickup(const CharacterEntity& me, float radius) {
    const Vector3 position = me.GetTransform().Position();
    PickupEntity* nearest = nullptr;
    float best = radius;
    for (PickupEntity* pickup : World::Get().FindAllOfType<PickupEntity>()) {
        if (pickup->Object().IsTemplate() || !WantsPickup(me, *pickup)) continue;
        const float distance = Flat(pickup->GetTransform().Position() - position).Magnitude();
        if (distance <= best) {
            best = distance;
            nearest = pickup;
        }
    }
    return nearest;
}

bool CharacterBrain::IsReachedTargetPosition(Vector3 position) const {
    const Vector3 to = targetPosition - position;
    return (settings.flatArrival ? Flat(to).Magnitude() : to.Magnitude()) < settings.arriveDistance;
}

Engagement CharacterBrain::Engage(const BrainSettings& settings, float distance, float reach,
                                  bool clearShot) {
    const float standOff = std::min(reach * settings.standOffShare, settings.maxStandOff);
    return {!clearShot || distance > standOff, clearShot && distance <= reach};
}

Intents CharacterBrain::Think(CharacterEntity& me, const Perception& seen, double now,
                              const WanderPicker& pick) {
    Intents out;
    if (seen.aboard) {
        if (!seen.overDropArea) return out;  // the server refuses a drop outside the drop area
        if (dropAt < 0) dropAt = now + Between(settings.dropDelayMin, settings.dropDelayMax);
        out.drop = now >= dropAt;
        return out;
    }
    const Vector3 position = me.GetTransform().Position();
    if (settings.picksUp && seen.offered != nullptr) {
        for (const Ref<PickupEntity>& offered : *seen.offered) {
            PickupEntity* pickup = offered.Get();
            if (pickup == nullptr || !WantsPickup(me, *pickup)) continue;
            out.pickUp = pickup;
            break;
        }
    }
    Sight(seen, now);
    if (settings.slotRule) {
        if (seen.enemy != nullptr && settings.attacks) SlotRule(me, out);
    } else {
        PlayerWeapons(me, out);
        if (settings.choosesWeapon && seen.enemy != nullptr && out.switchTo < 0 &&
            !me.AttackState().isReloading) {
            out.switchTo = BestWeapon(me, seen.distance);
            if (out.switchTo >= 0) out.reload = false;  // the weapon drawn instead fires now
        }
    }
    if (seen.enemy != nullptr) {
        out.lookAt = seen.enemy->GetTransform().Position();
        out.atEnemy = true;
        if (aimError != 0) {
            const Vector2 way = Turned(Flat(out.lookAt - position), aimError);
            out.lookAt = position + Ground(way);
        }
    }
    Intents decided = Decide(me, seen, now, pick, out);
    // Still taking in what it saw: no attack yet.
    if (now < fireFrom && decided.fire == Intents::Fire::Start) decided.fire = Intents::Fire::Stop;
    return decided;
}

Intents CharacterBrain::Decide(CharacterEntity& me, const Perception& seen, double now,
                               const WanderPicker& pick, Intents out) {
    const Transform& transform = me.GetTransform();
    const Vector3 position = transform.Position();
    // A bot's sphere holds no reach: what it sees it fires at. A bot that picks its weapon knows
    // how far a swing reaches.
    const auto reach = [&] {
        const WeaponData* held = me.GetWeaponData();
        const float range = settings.choosesWeapon && held != nullptr ? Reach(*held) : me.GetAttackRange();
        return range > 0 ? range : settings.fallbackReach;
    };

    Vector2 escape = seen.escape;
    if (escape.Magnitude() == 0) escape = FallBack(me, seen, position);
    if (escape.Magnitude() > 0) {
        // Out of danger first, firing at whoever is in reach on the way.
        out.move = Ground(Steer(position, escape, now, out.jump));
        if (!settings.slotRule && settings.attacks && seen.enemy != nullptr && seen.distance <= reach())
            out.fire = Intents::Fire::Start;
        return out;
    }

    if (settings.chases && seen.enemy != nullptr) {
        const float r = reach();
        // Nobody in reach: a better weapon or ammunition first, then the chase.
        if (!(seen.distance > r && seen.hasGoal)) {
            const Engagement engaged = Engage(settings, seen.distance, r, seen.clearShot);
            if (engaged.fire && settings.attacks && !settings.slotRule) out.fire = Intents::Fire::Start;
            const Vector2 toward = Flat(out.lookAt - position).Normalized();
            const float standOff = std::min(r * settings.standOffShare, settings.maxStandOff);
            out.move = Ground(Steer(position, Chase(seen, engaged, toward, standOff, now), now, out.jump));
            return out;
        }
    }
    if (settings.chases) out.atEnemy = false;  // a chaser aims only at what it chases
    if (seen.hasGoal) {
        const Vector2 to = Flat(seen.goal - position);
        // Standing on it: a weapon waits to be chosen, so stop there.
        out.move =
            Ground(Steer(position, to.Magnitude() < 0.3f ? Vector2::Zero() : to.Normalized(), now, out.jump));
        return out;
    }
    if (!settings.wanders) {
        Steer(position, Vector2::Zero(), now, out.jump);
        return out;
    }

    Wander(position, now, pick);
    if (!out.atEnemy) out.lookAt = targetPosition;
    if (settings.detoursWhenStuck) {
        out.move = Ground(Steer(position, Flat(targetPosition - position).Normalized(), now, out.jump));
        return out;
    }
    if (!IsReachedTargetPosition(position)) {
        out.move = (targetPosition - position).Normalized();
    } else {
        // A point just ahead keeps the body facing where it went until the next target.
        targetPosition = position + transform.Forward() * (settings.arriveDistance / 2);
        out.halt = true;
    }
    return out;
}

void CharacterBrain::Sight(const Perception& seen, double now) {
    if (seen.enemy != sighted) {
        sighted = seen.enemy;
        fireFrom = now + settings.reactionSeconds;
    }
    if (seen.enemy == nullptr || settings.aimErrorDegrees <= 0) {
        aimError = 0;
        return;
    }
    if (aimDrawnAt < 0 || now - aimDrawnAt >= settings.aimErrorSeconds) {
        aimDrawnAt = now;
        aimError = Random::Range(-settings.aimErrorDegrees, settings.aimErrorDegrees);
    }
}

int32_t CharacterBrain::BestWeapon(const CharacterEntity& me, float distance) const {
    const int32_t held = me.selectWeaponIndex.Get();
    int32_t best = -1;
    float bestScore = 0;
    float heldScore = 0;
    for (size_t i = 0; i < me.equippedWeapons.Count(); ++i) {
        const EquippedWeapon slot = me.equippedWeapons[i];
        const WeaponData* data = slot.GetWeaponData();
        if (data == nullptr || !(data->unlimitAmmo || slot.CanShoot() || slot.CanReload())) continue;
        const float reach = Reach(*data);
        // Out of reach a weapon is worth little; melee in reach beats a gun's reload.
        float score = DamagePerSecond(*data) * (distance <= reach ? 1.0f : 0.05f);
        if (data->unlimitAmmo && distance <= reach) score *= 1.5f;
        // An empty clip cannot fire now: a loaded side arm beats the reload.
        if (!data->unlimitAmmo && slot.currentAmmo == 0) score *= 0.1f;
        if (static_cast<int32_t>(i) == held) heldScore = score;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int32_t>(i);
        }
    }
    // A clear gain only, so it does not swap back and forth at the edge of a reach.
    if (best < 0 || best == held || bestScore < heldScore * 1.25f) return -1;
    return best;
}

Vector2 CharacterBrain::FallBack(const CharacterEntity& me, const Perception& seen, Vector3 position) const {
    if (seen.enemy == nullptr) return Vector2::Zero();
    const bool hurt =
        settings.retreatHpShare > 0 &&
        static_cast<float>(me.Hp()) < settings.retreatHpShare * static_cast<float>(me.TotalHp());
    const bool reloading = settings.takesCover && me.AttackState().isReloading && seen.clearShot;
    if (!hurt && !reloading) return Vector2::Zero();
    const auto toward = [&](Vector3 at) {
        const Vector2 to = Flat(at - position);
        return to.Magnitude() < 0.5f ? Vector2::Zero() : to.Normalized();
    };
    if (hurt && seen.hasHeal) return toward(seen.heal);
    if (settings.takesCover && seen.hasCover) return toward(seen.cover);
    // Nowhere better: away from the enemy.
    return hurt ? Flat(position - seen.enemy->GetTransform().Position()).Normalized() : Vector2::Zero();
}

void CharacterBrain::Wander(Vector3 position, double now, const WanderPicker& pick) {
    const bool holdDrawn = settings.wanderSecondsMax > settings.wanderSecondsMin;
    const float hold = holdDrawn ? wanderHold : settings.wanderSecondsMin;
    // In the character's own float seconds, as the timer was always kept.
    const bool due = static_cast<float>(now) - lastUpdateMovementTime >= hold;
    const bool arrived = !settings.parkOnArrival && (!hasTargetPosition || IsReachedTargetPosition(position));
    if (!isWallHit && !due && !arrived) return;
    lastUpdateMovementTime = static_cast<float>(now);
    targetPosition = pick ? pick(position) : position;
    hasTargetPosition = true;
    if (holdDrawn) wanderHold = Random::Range(settings.wanderSecondsMin, settings.wanderSecondsMax);
    isWallHit = false;
}

void CharacterBrain::Rewander(float now) {
    lastUpdateMovementTime = now - settings.wanderSecondsMin;
}

void CharacterBrain::SlotRule(CharacterEntity& me, Intents& out) const {
    out.fire = Intents::Fire::Keep;
    const EquippedWeapon weapon = me.CurrentEquippedWeapon();
    const WeaponData* data = me.GetWeaponData();
    // An unlimited weapon (melee) keeps no reserve and never needs one: it swings.
    const bool unlimited = data != nullptr && data->unlimitAmmo;
    if (weapon.currentReserveAmmo >= 1 || unlimited) {
        if (weapon.currentAmmo == 0 && !unlimited)
            out.reload = true;
        else if (data != nullptr)
            out.fire = Intents::Fire::Start;
        return;
    }
    // Out of reserve: move on to the next slot rather than empty the clip.
    if (data == nullptr) {
        out.switchTo = me.selectWeaponIndex.Get() + 1;
        return;
    }
    const int32_t next = data->equipPosition + 1;
    if (next >= 0 && static_cast<size_t>(next) < me.equippedWeapons.Count() &&
        !me.equippedWeapons[static_cast<size_t>(next)].IsEmpty())
        out.switchTo = next;
}

void CharacterBrain::PlayerWeapons(CharacterEntity& me, Intents& out) const {
    const EquippedWeapon held = me.CurrentEquippedWeapon();
    if (!me.AttackState().isReloading && held.currentAmmo == 0 && held.CanReload()) out.reload = true;
    if (!settings.switchesWhenDry || held.CanShoot() || held.CanReload()) return;
    // A weapon with nothing left to fire is put away for the next slot that can still hit.
    const size_t count = me.equippedWeapons.Count();
    const size_t from = me.selectWeaponIndex.Get() >= 0 ? static_cast<size_t>(me.selectWeaponIndex.Get()) : 0;
    for (size_t step = 1; step < count; ++step) {
        const size_t index = (from + step) % count;
        const EquippedWeapon slot = me.equippedWeapons[index];
        if (slot.IsEmpty() || !(slot.CanShoot() || slot.CanReload())) continue;
        out.switchTo = static_cast<int32_t>(index);
        return;
    }
}

Vector2 CharacterBrain::Chase(const Perception& seen, const Engagement& engaged, Vector2 toward,
                              float standOff, double now) {
    if (engaged.approach) return toward;
    if (!settings.strafes) return Vector2::Zero();
    // In reach: circle the target so it is harder to hit, now and then the other way round.
    if (now >= strafeFlipAt) {
        strafeSign = Random::Value() < 0.5f ? -1.0f : 1.0f;
        strafeFlipAt = now + Random::Range(settings.strafeSecondsMin, settings.strafeSecondsMax);
    }
    Vector2 move = Vector2{-toward.y, toward.x} * strafeSign;
    if (seen.distance < standOff * 0.5f) move = (move - toward).Normalized();
    return move;
}

Vector2 CharacterBrain::Steer(Vector3 position, Vector2 way, double now, bool& jump) {
    if (Flat(position - lastPosition).Magnitude() >= settings.stuckDistance || way.Magnitude() == 0) {
        lastPosition = position;
        lastMovedAt = now;
    } else if (now - lastMovedAt > settings.stuckSeconds && now >= detourUntil) {
        // Against a wall or another body: a short walk some other way.
        if (settings.detourAlongside) {
            // Sideways to the way wanted, to one side or the other, which gets round a wall where
            // a step back and the same way again does not.
            const Vector2 side = Vector2{-way.y, way.x}.Normalized();
            detour = Random::Value() < 0.5f ? side : side * -1.0f;
        } else {
            const float angle = Random::Range(0.0f, 6.2831853f);
            detour = {std::cos(angle), std::sin(angle)};
        }
        detourUntil = now + Between(settings.detourSecondsMin, settings.detourSecondsMax);
        lastMovedAt = now;
        jump = settings.jumpOnDetour;
    }
    return now < detourUntil ? detour : way;
}

}  // namespace arena
