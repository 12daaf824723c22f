// ClientAutoplay on a phone (--mobile): the brain's intents played through the on-screen touch
// controls and the HUD's buttons, as the SDL finger events a touch screen sends, so the run takes
// the path a person's thumbs take: SdlInput, the event system, the sticks and buttons, the
// simulated axes.

#include <SDL.h>
#include <fmt/format.h>

#include <string>

#include "apps/arena/client_autoplay.h"
#include "engine/app/application.h"
#include "engine/base/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/battleroyale/ui_br_gameplay.h"
#include "src/client/event_line.h"
#include "src/combat/character_entity.h"
#include "src/hud/ui_gameplay.h"
#include "src/input/mobile_input_button.h"
#include "src/input/mobile_movement_joystick.h"

namespace arena::client {

namespace {

// Device finger ids, as a touch screen's driver numbers them.
constexpr SDL_FingerID kMoveFinger = 101;
constexpr SDL_FingerID kAimFinger = 102;
constexpr SDL_FingerID kTapFinger = 103;
/// Share of a stick's range the thumb pushes: past the dead zone, short of the rim.
constexpr float kStickPush = 0.9f;

/// Screen pixels (origin bottom-left) as SDL's 0-1 fractions of the window, y down.
void PushFinger(Uint32 type, SDL_FingerID id, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = screen.x / static_cast<float>(Screen::Width());
    e.tfinger.y = 1 - screen.y / static_cast<float>(Screen::Height());
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

/// The first live button under `container`: the respawn panel's own one comes before the ad's.
const RectTransform* FindButton(const SceneObject* container) {
    if (container == nullptr || !container->ActiveInHierarchy()) return nullptr;
    for (const Button* button : container->GetComponentsInChildren<Button>())
        if (button->IsActiveAndEnabled() && button->IsInteractable())
            return button->GetComponent<RectTransform>();
    return nullptr;
}

MobileMovementJoystick* FindStick(const char* axisXName) {
    for (MobileMovementJoystick* stick : World::Get().FindAllOfType<MobileMovementJoystick>())
        if (stick->axisXName == axisXName && stick->IsActiveAndEnabled()) return stick;
    return nullptr;
}

}  // namespace

bool ClientAutoplay::PlayByTouch(CharacterEntity* me, double now) {
    if (!Application::IsMobilePlatform()) return false;
    if (tapFinger.down && !tapFinger.pressedThisFrame) {
        PushFinger(SDL_FINGERUP, kTapFinger, tapFinger.origin);
        tapFinger.down = false;
    }
    tapFinger.pressedThisFrame = false;
    if (me == nullptr || me->hp <= 0) {
        // Back in the menu, or dead: no thumb stays on the glass.
        LiftFinger(moveFinger, kMoveFinger);
        LiftFinger(aimFinger, kAimFinger);
    }
    if (me == nullptr) return true;
    if (me->hp <= 0) {
        if (deadSince < 0) deadSince = now;
        if (now - deadSince >= respawnDelay) {
            // The touch controls step aside for the respawn panel, whose button respawns.
            const UIGameplay* hud = World::Get().FindFirstOfType<UIGameplay>();
            TapAt(FindButton(hud != nullptr ? hud->respawnButtonContainer.Get() : nullptr), "respawn");
            deadSince = now;
        }
        return true;
    }
    deadSince = -1;
    if (RideSpawner(*me, now)) {
        LiftFinger(moveFinger, kMoveFinger);
        LiftFinger(aimFinger, kAimFinger);
        return true;
    }
    const Perception seen = CharacterBrain::NearestEnemy(*me);
    const Camera* camera = me->targetCamera.Get();
    if (seen.enemy == nullptr || camera == nullptr) {
        LiftFinger(moveFinger, kMoveFinger);
        LiftFinger(aimFinger, kAimFinger);
        return true;
    }
    brain.settings = Settings();
    const Intents intents = brain.Think(*me, seen, now, nullptr);
    if (intents.reload) TapButton("Reload");
    // The movement stick walks along the ground's own axes, as the keys do.
    DriveStick(moveFinger, kMoveFinger, "Horizontal", {intents.move.x, intents.move.z});
    if (intents.fire == Intents::Fire::Start) {
        // The character adds the camera's yaw to the stick's way, so take it off first.
        const Vector3 way = intents.lookAt - me->TempTransform().Position();
        const float cameraYaw = camera->GetTransform().EulerAngles().y;
        const Vector3 onStick = Quaternion::Euler(0, -cameraYaw, 0) * Vector3{way.x, 0, way.z};
        DriveStick(aimFinger, kAimFinger, "Mouse X", {onStick.x, onStick.z});
    } else if (intents.fire == Intents::Fire::Stop) {
        LiftFinger(aimFinger, kAimFinger);
    }
    return true;
}

void ClientAutoplay::DriveStick(Finger& finger, int64_t fingerId, const char* axisXName, Vector2 way) {
    MobileMovementJoystick* stick = FindStick(axisXName);
    const RectTransform* knob = stick != nullptr ? stick->movementController.Get() : nullptr;
    if (knob == nullptr || way.Magnitude() == 0) {
        LiftFinger(finger, fingerId);
        return;
    }
    if (!finger.down) {
        // Down this frame, pushed the next: both in one input slot would land the knob under the
        // pushed place and read no travel.
        finger.origin = knob->ScreenRect().Center();
        finger.down = true;
        PushFinger(SDL_FINGERDOWN, fingerId, finger.origin);
        return;
    }
    const Canvas* canvas = knob->RootCanvas();
    const float range =
        static_cast<float>(stick->movementRange) * (canvas != nullptr ? canvas->ScaleFactor() : 1.0f);
    PushFinger(SDL_FINGERMOTION, fingerId, finger.origin + way.Normalized() * range * kStickPush);
}

void ClientAutoplay::LiftFinger(Finger& finger, int64_t fingerId) {
    if (!finger.down) return;
    finger.down = false;
    PushFinger(SDL_FINGERUP, fingerId, finger.origin);
}

void ClientAutoplay::TapButton(const char* keyName) {
    for (MobileInputButton* button : World::Get().FindAllOfType<MobileInputButton>())
        if (button->keyName == keyName && button->IsActiveAndEnabled()) {
            TapAt(button->GetComponent<RectTransform>());
            return;
        }
}

void ClientAutoplay::TapAt(const RectTransform* rect, const char* line) {
    if (tapFinger.down || rect == nullptr) return;
    if (line != nullptr) Emit(fmt::format("event=tap button={}", line));
    tapFinger.origin = rect->ScreenRect().Center();
    tapFinger.down = true;
    tapFinger.pressedThisFrame = true;
    PushFinger(SDL_FINGERDOWN, kTapFinger, tapFinger.origin);
}

void ClientAutoplay::TapDropButton() {
    const UIBRGameplay* hud = World::Get().FindFirstOfType<UIBRGameplay>();
    TapAt(FindButton(hud != nullptr ? hud->uiSpawn.Get() : nullptr), "drop");
}

}  // namespace arena::client
