#include "apps/arena/client_autoplay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "apps/arena/sdl_events.h"
#include "engine/app/application.h"
#include "engine/base/time.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/combat/character_entity.h"

namespace arena::client {

ARENA_REGISTER(ClientAutoplay)

namespace {

constexpr SDL_Scancode kWalkScancodes[4] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D};
constexpr float kFallbackReach = 6;
/// The farthest the player stands off to shoot: a long weapon's spread misses a moving body at
/// two thirds of its reach, and bots only answer within a couple of units.
constexpr float kMaxStandOff = 8;
/// Seconds between presses of the drop key while the server has not let the character go.
constexpr double kDropRepeat = 1.0;

}  // namespace

std::array<bool, 4> WalkKeys(Vector2 screenDirection) {
    const float length = screenDirection.Magnitude();
    if (length == 0) return {};
    const Vector2 d = screenDirection / length;
    constexpr float kShare = 0.38f;
    return {d.y >= kShare, d.x <= -kShare, d.y <= -kShare, d.x >= kShare};
}

BrainSettings ClientAutoplay::Settings() {
    // A chaser that never wanders or switches; stuck after half a second, it detours along the
    // obstacle without a hop.
    return {.wanders = false,
            .chases = true,
            .slotRule = false,
            .switchesWhenDry = false,
            .fallbackReach = kFallbackReach,
            .maxStandOff = kMaxStandOff,
            .detoursWhenStuck = true,
            .stuckDistance = 0.1f,
            .stuckSeconds = 0.5f,
            .detourSecondsMin = 1,
            .detourSecondsMax = 2.5f,
            .detourAlongside = true,
            .jumpOnDetour = false};
}

Engagement Engage(float distance, float reach, bool clearShot) {
    return CharacterBrain::Engage(ClientAutoplay::Settings(), distance, reach, clearShot);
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
    const double now = Time::RealTimeSinceStartup();
    if (PlayByTouch(me, now)) return;
    if (me == nullptr) {
        // Back in the menu (or between lives of the match): nothing stays held.
        HoldKeys({});
        SetFire(false, {});
        return;
    }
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
    if (RideSpawner(*me, now)) return;

    const Perception seen = CharacterBrain::NearestEnemy(*me);
    const Camera* camera = me->targetCamera.Get();
    if (seen.enemy == nullptr || camera == nullptr) {
        HoldKeys({});
        SetFire(false, {});
        return;
    }
    brain.settings = Settings();
    const Vector3 position = me->TempTransform().Position();
    const Intents intents = brain.Think(*me, seen, now, nullptr);
    if (intents.reload) Tap(SDL_SCANCODE_R);
    // WASD walk along the ground's own axes; a far enemy behind the camera has no way on screen.
    HoldKeys(WalkKeys({intents.move.x, intents.move.z}));
    const Vector2 pointer =
        AimPointer(*camera, position, intents.lookAt, me->GetDamageLaunchTransform(false)->Position().y);
    PushPointer(SDL_MOUSEMOTION, pointer);
    SetFire(intents.fire == Intents::Fire::Start, pointer);
}

bool ClientAutoplay::RideSpawner(CharacterEntity& me, double now) {
    const BRGameplayManager* zone = BRGameplayManager::Singleton();
    const auto* extra = me.GetComponent<BRCharacterEntityExtra>();
    if (zone == nullptr || extra == nullptr || extra->isSpawned.Get() ||
        zone->currentState.Get() == BRState::WaitingForPlayers) {
        brain.Landed();
        return false;
    }
    HoldKeys({});
    SetFire(false, {});
    Perception seen;
    seen.aboard = true;
    seen.overDropArea = zone->IsSpawnerInsideSpawnableArea();
    // The battle-royale HUD's drop key; the server may refuse a press, so it is pressed again.
    if (brain.Think(me, seen, now, nullptr).drop && now - dropPressedAt >= kDropRepeat) {
        dropPressedAt = now;
        if (Application::IsMobilePlatform())
            TapDropButton();
        else
            Tap(SDL_SCANCODE_F);
    }
    return true;
}

void ClientAutoplay::OnDestroy() {
    HoldKeys({});
    SetFire(false, {});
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
