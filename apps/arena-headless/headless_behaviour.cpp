#include "apps/arena-headless/headless_behaviour.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "apps/arena-headless/headless_client.h"
#include "src/client/line_of_sight.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/data/weapon_data.h"
#include "src/input/input_manager.h"
#include "src/match/chatter_entity.h"

namespace arena::headless {

ARENA_REGISTER(HeadlessBehaviour)

namespace {

constexpr float kDegrees = 180.0f / 3.14159265358979f;
/// Reach assumed for a weapon whose damage template gives none.
constexpr float kFallbackRange = 6;
/// A body that moved less than this in a second while walking counts as stuck.
constexpr float kStuckDistance = 0.3f;
/// Seconds between presses of the weapon button while the server has not switched yet.
constexpr double kSwitchRepeat = 1.0;

const std::array kChatLines = {"gg", "nice shot", "over here!", "reloading", "watch the traps", "one more"};

Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

float CameraYaw(const CharacterEntity& me) {
    const Camera* camera = me.targetCamera.Get();
    return camera != nullptr ? camera->GetTransform().EulerAngles().y : 0.0f;
}

CharacterEntity* LocalCharacter() {
    return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

}  // namespace

Vector2 ScreenAim(Vector3 worldDirection, float cameraYawDegrees) {
    const Vector2 flat = Flat(worldDirection);
    if (flat.Magnitude() == 0) return Vector2::Zero();
    // The character faces (stick yaw + camera yaw); the stick's yaw is measured from screen up
    // towards screen right, so undo the camera's share.
    const float yaw = (std::atan2(flat.x, flat.y) * kDegrees - cameraYawDegrees) / kDegrees;
    return {std::sin(yaw), std::cos(yaw)};
}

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

CharacterEntity* HeadlessBehaviour::Played() const {
    CharacterEntity* me = LocalCharacter();
    return me != nullptr && me->hp > 0 ? me : nullptr;
}

void HeadlessBehaviour::OnFrame() {
    ReleaseTapped();
    CharacterEntity* me = LocalCharacter();
    if (me == nullptr) {
        Release();
        ReportSittingOut();
        return;
    }
    const double now = Time::UnscaledTime();
    if (me->hp <= 0) {
        WhileDead(*me, now);
        return;
    }
    deadSince = -1;
    if (RideSpawner(*me, now)) return;
    switch (behaviour) {
        case Behaviour::Idle:
            Idle(*me);
            break;
        case Behaviour::Wander:
            PickUp(*me, now);
            Roam(*me, now);
            break;
        case Behaviour::Fight:
            Fight(*me, now);
            break;
    }
}

void HeadlessBehaviour::Release() {
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) InputManager::SetAxisZero(axis);
}

void HeadlessBehaviour::Idle(CharacterEntity&) {
    Release();
}

void HeadlessBehaviour::Wander(CharacterEntity& me, double now) {
    const Vector3 position = me.TempTransform().Position();
    const Vector2 to = Flat(wanderTarget - position);
    if (!hasWanderTarget || to.Magnitude() < 0.5f || now >= wanderUntil) {
        const Vector2 offset = Random::InsideUnitCircle() * wanderRadius;
        wanderTarget = position + Vector3{offset.x, 0, offset.y};
        hasWanderTarget = true;
        wanderUntil = now + Random::Range(3.0f, 6.0f);
    }
    Walk(me, Flat(wanderTarget - position).Normalized(), now);
    InputManager::SetAxisZero("Mouse X");
    InputManager::SetAxisZero("Mouse Y");
}

void HeadlessBehaviour::Fight(CharacterEntity& me, double now) {
    const Vector3 position = me.TempTransform().Position();
    CharacterEntity* target = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (CharacterEntity* other : World::Get().FindAllOfType<CharacterEntity>()) {
        if (other == &me || other->hp <= 0 || other->IsHidding()) continue;
        const float distance = Flat(other->TempTransform().Position() - position).Magnitude();
        if (distance < nearest) {
            nearest = distance;
            target = other;
        }
    }
    ReloadWhenEmpty(me);
    SwitchWhenDry(me, now);
    SpendStatPoints(me, now);
    PickUp(me, now);
    Chat(now);
    if (const Vector2 escape = ZoneEscape(me); escape.Magnitude() > 0) {
        // The zone hurts more than any fight: head in, firing at whoever is in reach.
        Walk(me, escape, now);
        const bool inReach =
            target != nullptr && nearest <= (me.GetAttackRange() > 0 ? me.GetAttackRange() : kFallbackRange);
        Aim(me, inReach ? target->TempTransform().Position() - position : Vector3::Zero());
        return;
    }
    if (target == nullptr) {
        Roam(me, now);
        return;
    }
    const Vector3 toTarget = target->TempTransform().Position() - position;
    const float reach = me.GetAttackRange() > 0 ? me.GetAttackRange() : kFallbackRange;
    // Nobody in reach: a better weapon or ammunition first, then the chase.
    if (nearest > reach && WalkToPickup(me, now)) {
        Aim(me, Vector3::Zero());
        return;
    }
    const Vector2 toward = Flat(toTarget).Normalized();
    // Chest high, as a wall hides a body: a shot into cover is wasted, so walk round or in.
    const Vector3 chest{0, 1, 0};
    const bool clearShot = client::ClearShot(position + chest, target->TempTransform().Position() + chest);
    Vector2 move;
    if (!clearShot || nearest > reach * preferredRangeShare) {
        move = toward;
    } else {
        // In reach: circle the target so it is harder to hit, now and then the other way round.
        if (now >= strafeFlipAt) {
            strafeSign = Random::Value() < 0.5f ? -1.0f : 1.0f;
            strafeFlipAt = now + Random::Range(1.0f, 3.0f);
        }
        move = Vector2{-toward.y, toward.x} * strafeSign;
        if (nearest < reach * preferredRangeShare * 0.5f) move = (move - toward).Normalized();
    }
    Walk(me, move, now);
    if (clearShot && nearest <= reach)
        Aim(me, toTarget);
    else
        Aim(me, Vector3::Zero());
}

void HeadlessBehaviour::WhileDead(CharacterEntity& me, double now) {
    Release();
    hasWanderTarget = false;
    if (deadSince < 0) deadSince = now;
    // The HUD's respawn button, pressed again while the rule still says no.
    if (now - deadSince >= respawnDelay && now - respawnPressedAt >= respawnDelay) {
        respawnPressedAt = now;
        me.CmdRespawn(false);
    }
}

void HeadlessBehaviour::Chat(double now) {
    if (nextChatAt < 0)
        nextChatAt =
            now + Random::Range(static_cast<float>(chatIntervalMin), static_cast<float>(chatIntervalMax));
    if (now < nextChatAt) return;
    nextChatAt =
        now + Random::Range(static_cast<float>(chatIntervalMin), static_cast<float>(chatIntervalMax));
    if (ChatterEntity* chatter = ChatterEntity::Local())
        chatter->CmdSendChat(kChatLines[Random::Range(0, static_cast<int>(kChatLines.size()))]);
}

void HeadlessBehaviour::ReloadWhenEmpty(CharacterEntity& me) {
    const EquippedWeapon slot = me.CurrentEquippedWeapon();
    if (me.isReloading || slot.currentAmmo > 0 || !slot.CanReload()) return;
    Tap("Reload");
}

void HeadlessBehaviour::SwitchWhenDry(CharacterEntity& me, double now) {
    if (me.CurrentEquippedWeapon().CanShoot() || me.CurrentEquippedWeapon().CanReload()) return;
    // The server answers within a round trip; pressing again before that would skip a slot.
    if (now - switchPressedAt < kSwitchRepeat) return;
    const size_t count = me.equippedWeapons.Count();
    const size_t held = me.selectWeaponIndex.Get() >= 0 ? static_cast<size_t>(me.selectWeaponIndex.Get()) : 0;
    for (size_t step = 1; step < count; ++step) {
        const size_t index = (held + step) % count;
        const EquippedWeapon slot = me.equippedWeapons[index];
        if (slot.IsEmpty() || !(slot.CanShoot() || slot.CanReload())) continue;
        switchPressedAt = now;
        me.CmdChangeWeapon(static_cast<int32_t>(index));
        return;
    }
}

void HeadlessBehaviour::Roam(CharacterEntity& me, double now) {
    if (!WalkToPickup(me, now)) {
        Wander(me, now);
        return;
    }
    InputManager::SetAxisZero("Mouse X");
    InputManager::SetAxisZero("Mouse Y");
}

void HeadlessBehaviour::PickUp(CharacterEntity& me, double now) {
    ReportAmmoTaken(me, now);
    if (now >= nextPickupAt) {
        for (const Ref<PickupEntity>& offered : me.PickableEntities) {
            PickupEntity* pickup = offered.Get();
            if (pickup == nullptr || !WantsPickup(me, *pickup)) continue;
            // The HUD's pick-up button for this entry; the server checks reach and takes it.
            me.CmdPickup(pickup->GetNetId());
            nextPickupAt = now + pickupRetryDelay;
            Emit(fmt::format("event=pickup name={} item={} netid={}", Token(me.playerName.Get()),
                             Token(pickup->weaponData != nullptr ? pickup->weaponData->GetId() : ""),
                             pickup->GetNetId()));
            break;
        }
    }
    const Vector3 position = me.TempTransform().Position();
    PickupEntity* nearest = nullptr;
    float best = pickupSeekRadius;
    for (PickupEntity* pickup : World::Get().FindAllOfType<PickupEntity>()) {
        if (pickup->Object().IsTemplate() || !WantsPickup(me, *pickup)) continue;
        const float distance = Flat(pickup->GetTransform().Position() - position).Magnitude();
        if (distance <= best) {
            best = distance;
            nearest = pickup;
        }
    }
    pickupGoal = Ref<PickupEntity>(nearest);
    if (nearest != nullptr && nearest->type == PickupType::Ammo && ammoGoal.Get() != nearest && ammoGoneAt < 0) {
        ammoGoal = Ref<PickupEntity>(nearest);
        reserveAtAmmoGoal = me.CurrentEquippedWeapon().currentReserveAmmo;
    }
}

void HeadlessBehaviour::ReportAmmoTaken(CharacterEntity& me, double now) {
    if (ammoGoal.IsUnset() || ammoGoal) return;
    // Ammunition is taken by the server on contact: the pickup is gone, and the slot's new reserve
    // may come a little after the destroy.
    if (ammoGoneAt < 0) ammoGoneAt = now;
    const EquippedWeapon slot = me.CurrentEquippedWeapon();
    const bool grew = slot.currentReserveAmmo > reserveAtAmmoGoal;
    if (grew)
        Emit(fmt::format("event=pickup name={} item=ammo weapon={} reserve={}", Token(me.playerName.Get()),
                         Token(slot.weaponId), slot.currentReserveAmmo));
    if (grew || now - ammoGoneAt > 1.0) {
        ammoGoal = Ref<PickupEntity>();
        ammoGoneAt = -1;
    }
}

bool HeadlessBehaviour::WalkToPickup(CharacterEntity& me, double now) {
    PickupEntity* goal = pickupGoal.Get();
    if (goal == nullptr || !WantsPickup(me, *goal)) return false;
    const Vector2 to = Flat(goal->GetTransform().Position() - me.TempTransform().Position());
    // Standing on it: a weapon waits to be chosen, so stop there.
    Walk(me, to.Magnitude() < 0.3f ? Vector2::Zero() : to.Normalized(), now);
    return true;
}

void HeadlessBehaviour::Walk(CharacterEntity& me, Vector2 direction, double now) {
    const Vector3 position = me.TempTransform().Position();
    if (Flat(position - lastPosition).Magnitude() >= kStuckDistance || direction.Magnitude() == 0) {
        lastPosition = position;
        lastMovedAt = now;
    } else if (now - lastMovedAt > 1.0 && now >= detourUntil) {
        // Against a wall or another body: a short walk in some other direction, with a jump.
        const float angle = Random::Range(0.0f, 6.2831853f);
        detour = {std::cos(angle), std::sin(angle)};
        detourUntil = now + 0.8;
        lastMovedAt = now;
        Tap("Jump");
    }
    if (now < detourUntil) direction = detour;
    InputManager::SetAxis("Horizontal", direction.x);
    InputManager::SetAxis("Vertical", direction.y);
}

void HeadlessBehaviour::Aim(CharacterEntity& me, Vector3 worldDirection) {
    const Vector2 aim = ScreenAim(worldDirection, CameraYaw(me));
    InputManager::SetAxis("Mouse X", aim.x);
    InputManager::SetAxis("Mouse Y", aim.y);
}

void HeadlessBehaviour::Tap(const std::string& button) {
    if (!tapped.empty()) return;
    InputManager::SetButtonDown(button);
    tapped = button;
}

void HeadlessBehaviour::ReleaseTapped() {
    if (tapped.empty()) return;
    InputManager::SetButtonUp(tapped);
    tapped.clear();
}

}  // namespace arena::headless
