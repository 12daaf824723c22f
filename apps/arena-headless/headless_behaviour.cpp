#include "apps/arena-headless/headless_behaviour.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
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

CharacterEntity* HeadlessBehaviour::Played() const {
    CharacterEntity* me = LocalCharacter();
    return me != nullptr && me->hp > 0 ? me : nullptr;
}

void HeadlessBehaviour::OnFrame() {
    ReleaseTapped();
    CharacterEntity* me = LocalCharacter();
    if (me == nullptr) {
        Release();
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
            Wander(*me, now);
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
        Wander(me, now);
        return;
    }
    const Vector3 toTarget = target->TempTransform().Position() - position;
    const float reach = me.GetAttackRange() > 0 ? me.GetAttackRange() : kFallbackRange;
    const Vector2 toward = Flat(toTarget).Normalized();
    Vector2 move;
    if (nearest > reach * preferredRangeShare) {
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
    if (nearest <= reach)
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

void HeadlessBehaviour::PickUp(CharacterEntity&, double) {}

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
