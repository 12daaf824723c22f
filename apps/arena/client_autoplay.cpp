#include "apps/arena/client_autoplay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"

namespace arena::client {

ARENA_REGISTER(ClientAutoplay)

namespace {

constexpr SDL_Scancode kWalkScancodes[4] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D};
constexpr float kFallbackReach = 6;
/// The farthest the player stands off to shoot: a long weapon's spread misses a moving body at
/// two thirds of its reach, and bots only answer within a couple of units.
constexpr float kMaxStandOff = 8;
/// Height above the feet that a shot is checked at: a body's chest, under the cover's top.
constexpr float kShotHeight = 1;

void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

/// Screen pixels (origin bottom-left) to window coordinates (y down), as SDL reports them.
void PushPointer(Uint32 type, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(std::lround(screen.x));
    const int y = static_cast<int>(std::lround(static_cast<float>(Screen::Height()) - screen.y));
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

}  // namespace

std::array<bool, 4> WalkKeys(Vector2 screenDirection) {
    const float length = screenDirection.Magnitude();
    if (length == 0) return {};
    const Vector2 d = screenDirection / length;
    constexpr float kShare = 0.38f;
    return {d.y >= kShare, d.x <= -kShare, d.y <= -kShare, d.x >= kShare};
}

Engagement Engage(float distance, float reach, bool clearShot) {
    const float standOff = std::min(reach * 0.6f, kMaxStandOff);
    return {!clearShot || distance > standOff, clearShot && distance <= reach};
}

Vector2 AimPointer(const Camera& camera, Vector3 self, Vector3 target, float shotHeight) {
    const Vector3 from{self.x, shotHeight, self.z};
    const Vector3 way = Vector3{target.x, shotHeight, target.z} - from;
    const Rect view = camera.PixelRect();
    const auto shown = [&](float along) {
        const Vector3 p = camera.WorldToScreenPoint(from + way * along);
        return p.z > 0 && view.Contains({p.x, p.y});
    };
    // A line on the shots' plane stays a line on screen, so any point of it between the two aims
    // the same way: the farthest one the window shows.
    float along = 1;
    if (!shown(along)) {
        float lo = 0;
        for (int i = 0; i < 20; ++i) {
            const float mid = (lo + along) / 2;
            (shown(mid) ? lo : along) = mid;
        }
        along = lo;
    }
    const Vector3 p = camera.WorldToScreenPoint(from + way * along);
    return {p.x, p.y};
}

void ClientAutoplay::OnFrame() {
    if (tappedScancode != 0) {
        PushKey(static_cast<SDL_Scancode>(tappedScancode), false);
        tappedScancode = 0;
    }
    auto* me = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    if (me == nullptr) return;
    const double now = Time::RealTimeSinceStartup();
    if (me->hp <= 0) {
        HoldKeys({});
        SetFire(false, {});
        if (deadSince < 0) deadSince = now;
        if (now - deadSince >= respawnDelay) {
            Tap(SDL_SCANCODE_SPACE);
            deadSince = now;
        }
        return;
    }
    deadSince = -1;

    const Vector3 position = me->TempTransform().Position();
    CharacterEntity* target = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (CharacterEntity* other : World::Get().FindAllOfType<CharacterEntity>()) {
        if (other == me || other->hp <= 0 || other->IsHidding()) continue;
        const float distance = Flat(other->TempTransform().Position() - position).Magnitude();
        if (distance < nearest) {
            nearest = distance;
            target = other;
        }
    }
    const Camera* camera = me->targetCamera.Get();
    if (target == nullptr || camera == nullptr) {
        HoldKeys({});
        SetFire(false, {});
        return;
    }
    const EquippedWeapon slot = me->CurrentEquippedWeapon();
    if (!me->isReloading && slot.currentAmmo == 0 && slot.CanReload()) Tap(SDL_SCANCODE_R);

    const float reach = me->GetAttackRange() > 0 ? me->GetAttackRange() : kFallbackReach;
    // WASD walk along the ground's own axes; a far enemy behind the camera has no way on screen.
    const Vector2 toTarget = Flat(target->TempTransform().Position() - position);
    const Vector3 up{0, kShotHeight, 0};
    const Engagement engage =
        Engage(nearest, reach, ClearShot(position + up, target->TempTransform().Position() + up));
    if (engage.approach) {
        HoldKeys(Walk(position, toTarget, now));
    } else {
        HoldKeys({});
        lastPosition = position;
        lastMovedAt = now;
    }
    const Vector2 pointer = AimPointer(*camera, position, target->TempTransform().Position(),
                                       me->GetDamageLaunchTransform(false)->Position().y);
    PushPointer(SDL_MOUSEMOTION, pointer);
    SetFire(engage.fire, pointer);
}

void ClientAutoplay::OnDestroy() {
    HoldKeys({});
    SetFire(false, {});
}

std::array<bool, 4> ClientAutoplay::Walk(Vector3 position, Vector2 direction, double now) {
    constexpr float kMovedDistance = 0.1f;
    if (Flat(position - lastPosition).Magnitude() >= kMovedDistance) {
        lastPosition = position;
        lastMovedAt = now;
    } else if (now - lastMovedAt > 0.5 && now >= detourUntil) {
        // Along the obstacle: sideways to the way wanted, to one side or the other, which gets
        // round a wall where a step back and the same way again does not.
        const Vector2 side = Vector2{-direction.y, direction.x}.Normalized();
        detour = Random::Value() < 0.5f ? side : side * -1.0f;
        detourUntil = now + Random::Range(1.0f, 2.5f);
        lastMovedAt = now;
    }
    return WalkKeys(now < detourUntil ? detour : direction);
}

void ClientAutoplay::HoldKeys(std::array<bool, 4> keys) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != held[i]) PushKey(kWalkScancodes[i], keys[i]);
    held = keys;
}

void ClientAutoplay::SetFire(bool down, Vector2 at) {
    if (down == fireDown) return;
    fireDown = down;
    PushPointer(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, at);
}

void ClientAutoplay::Tap(int scancode) {
    if (tappedScancode != 0) return;
    PushKey(static_cast<SDL_Scancode>(scancode), true);
    tappedScancode = scancode;
}

}  // namespace arena::client
