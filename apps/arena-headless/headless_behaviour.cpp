/*
 * Turns one decision of the brain per frame into simulated stick axes, button presses and Cmd
 * calls on the local character. OnFrame picks a path: no local character, dead, aboard the
 * spawner, or playing by the chosen behaviour. In play, perception is gathered first, the brain
 * turns it into intents, and small helpers carry these out, each with its own timer to hold back
 * repeats. The timers share one clock, and a start value of -1 means unset while -1e9 means long
 * ago, so that a first press is not delayed.
 */
#include "apps/arena-headless/headless_behaviour.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "apps/arena-headless/headless_client.h"
#include "src/combat/character_entity.h"
#include "src/combat/pickup_entity.h"
#include "src/data/weapon_data.h"
#include "src/input/input_manager.h"
#include "src/match/chatter_entity.h"

namespace arena::headless {

ARENA_REGISTER(HeadlessBehaviour)

namespace {

// Degrees in one radian, about 57.3: multiply to get degrees, divide to get back to radians.
constexpr float kDegrees = 180.0f / 3.14159265358979f;
/// Seconds between presses of the weapon button while the server has not switched yet.
constexpr double kSwitchRepeat = 1.0;

const std::array kChatLines = {"gg", "nice shot", "over here!", "reloading", "watch the traps", "one more"};

// Drops the height: world z becomes the y of the result, so atan2(x, y) on it measures yaw from
// world +z towards +x.
Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

float CameraYaw(const CharacterEntity& me) {
    const Camera* camera = me.targetCamera.Get();
    return camera != nullptr ? camera->GetTransform().EulerAngles().y : 0.0f;
}

// Null when there is no local character and also when the local one is of another type, so callers
// need a single check.
CharacterEntity* LocalCharacter() {
    return dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
}

}  // namespace

Vector2 ScreenAim(Vector3 worldDirection, float cameraYawDegrees) {
    const Vector2 flat = Flat(worldDirection);
    // A zero direction has to stay a zero stick. Without this, atan2(0, 0) gives 0 and the result
    // would be a full push in some direction, which fires.
    if (flat.Magnitude() == 0) return Vector2::Zero();
    // The character faces (stick yaw + camera yaw); the stick's yaw is measured from screen up
    // towards screen right, so undo the camera's share.
    const float yaw = (std::atan2(flat.x, flat.y) * kDegrees - cameraYawDegrees) / kDegrees;
    // The result has length 1. For world direction (1, 0, 0) the world yaw is 90: with the camera
    // at 0 the stick is (1, 0), screen right, and with the camera at 90 it is (0, 1), straight up.
    return {std::sin(yaw), std::cos(yaw)};
}

CharacterEntity* HeadlessBehaviour::Played() const {
    CharacterEntity* me = LocalCharacter();
    return me != nullptr && me->hp > 0 ? me : nullptr;
}

void HeadlessBehaviour::OnFrame() {
    // Comes before anything that can tap, so a button pressed in one frame is let go at the start
    // of the next, even if the character has died or gone by then.
    ReleaseTapped();
    Spectate(Time::RealTimeSinceStartup());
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
    // Alive again: the next death starts its own respawn delay.
    deadSince = -1;
    if (RideSpawner(*me, now)) return;
    switch (behaviour) {
        case Behaviour::Idle:
            Idle(*me);
            break;
        case Behaviour::Wander:
            Play(*me, now, false);
            break;
        case Behaviour::Fight:
            Play(*me, now, true);
            break;
    }
}

// Centres both sticks. Axis values stay as last written, so without this a character would go on
// walking or firing on the input of an earlier frame. A tapped button is left to ReleaseTapped.
void HeadlessBehaviour::Release() {
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) InputManager::SetAxisZero(axis);
}

void HeadlessBehaviour::Idle(CharacterEntity&) {
    Release();
}

void HeadlessBehaviour::Play(CharacterEntity& me, double now, bool fights) {
    // A player's pace: farther wander targets held for longer, a chase that circles in reach,
    // and a hop with a detour when the body stops.
    brain.settings = {.wanderSecondsMin = 3,
                      .wanderSecondsMax = 6,
                      .arriveDistance = 0.5f,
                      .parkOnArrival = false,
                      .flatArrival = true,
                      .chases = true,
                      .slotRule = false,
                      .standOffShare = preferredRangeShare,
                      .strafes = true,
                      .detoursWhenStuck = true,
                      .picksUp = true};
    // A wanderer leaves the enemy and escape parts of this at their defaults, so the brain gets no
    // target from here.
    Perception seen;
    if (fights) {
        seen = CharacterBrain::NearestEnemy(me);
        SpendStatPoints(me, now);
    }
    // Has to run before pickupGoal is read below, since it chooses this frame's goal.
    PickUp(me, now);
    if (fights) {
        Chat(now);
        seen.escape = ZoneEscape(me);
    }
    seen.offered = &me.PickableEntities;
    if (PickupEntity* goal = pickupGoal.Get(); goal != nullptr && WantsPickup(me, *goal)) {
        seen.hasGoal = true;
        seen.goal = goal->GetTransform().Position();
    }
    const Vector3 position = me.TempTransform().Position();
    // The callback gives the brain a random wander point in a flat disc around the place it passes
    // in, at the same height. With the default radius of 8, the point is at most 8 units away.
    const Intents intents = brain.Think(me, seen, now, [this](Vector3 at) {
        const Vector2 offset = Random::InsideUnitCircle() * wanderRadius;
        return at + Vector3{offset.x, 0, offset.y};
    });
    if (fights) {
        if (intents.reload) Tap("Reload");
        SwitchTo(me, intents.switchTo, now);
    }
    Choose(me, intents.pickUp, now);
    if (intents.jump) Tap("Jump");
    InputManager::SetAxis("Horizontal", intents.move.x);
    InputManager::SetAxis("Vertical", intents.move.z);
    // The aim stick fires as it turns the character: pushed only to shoot.
    Aim(me, intents.fire == Intents::Fire::Start ? intents.lookAt - position : Vector3::Zero());
}

// Drops the brain's memory on each dead frame, so that a new life starts without old plans. With
// the default delay of 2, a death at second 10 presses respawn at 12, then at 14 if the character
// is still dead.
void HeadlessBehaviour::WhileDead(CharacterEntity& me, double now) {
    Release();
    brain.Forget();
    if (deadSince < 0) deadSince = now;
    // The HUD's respawn button, pressed again while the rule still says no.
    if (now - deadSince >= respawnDelay && now - respawnPressedAt >= respawnDelay) {
        respawnPressedAt = now;
        me.CmdRespawn(false);
    }
}

// The first call only sets a due time, so a fighter does not chat the moment it starts. With the
// defaults a line follows 20 to 40 seconds later. The next time is drawn before the chatter is
// looked up, so a line that finds no chatter is skipped, not sent late.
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

void HeadlessBehaviour::SwitchTo(CharacterEntity& me, int32_t index, double now) {
    // The server answers within a round trip; pressing again before that would skip a slot.
    if (index < 0 || now - switchPressedAt < kSwitchRepeat) return;
    switchPressedAt = now;
    me.CmdChangeWeapon(index);
}

// ReportAmmoTaken goes first because it needs the old ammunition goal, which the code below may
// replace.
void HeadlessBehaviour::PickUp(CharacterEntity& me, double now) {
    ReportAmmoTaken(me, now);
    PickupEntity* nearest = CharacterBrain::NearestWantedPickup(me, pickupSeekRadius);
    pickupGoal = Ref<PickupEntity>(nearest);
    // The reserve is noted once, when the goal changes, and not again while the same pickup stays
    // nearest. While a vanished goal still waits for its new reserve (ammoGoneAt set), no other
    // pickup may take its place.
    if (nearest != nullptr && nearest->type == PickupType::Ammo && ammoGoal.Get() != nearest && ammoGoneAt < 0) {
        ammoGoal = Ref<PickupEntity>(nearest);
        reserveAtAmmoGoal = me.CurrentEquippedWeapon().currentReserveAmmo;
    }
}

void HeadlessBehaviour::Choose(CharacterEntity& me, PickupEntity* pickup, double now) {
    if (pickup == nullptr || now < nextPickupAt) return;
    // The HUD's pick-up button for this entry; the server checks reach and takes it.
    me.CmdPickup(pickup->GetNetId());
    // The delay holds for any pickup, not just this one: after a request at second 5, the next can
    // go out at 6 with the default. The event line below tells of the request, not of the server's
    // answer.
    nextPickupAt = now + pickupRetryDelay;
    Emit(fmt::format("event=pickup name={} item={} netid={}", Token(me.playerName.Get()),
                     Token(pickup->weaponData != nullptr ? pickup->weaponData->GetId() : ""),
                     pickup->GetNetId()));
}

void HeadlessBehaviour::ReportAmmoTaken(CharacterEntity& me, double now) {
    // Goes on only for a goal that was set and whose object no longer exists.
    if (ammoGoal.IsUnset() || ammoGoal) return;
    // Ammunition is taken by the server on contact: the pickup is gone, and the slot's new reserve
    // may come a little after the destroy.
    if (ammoGoneAt < 0) ammoGoneAt = now;
    const EquippedWeapon slot = me.CurrentEquippedWeapon();
    const bool grew = slot.currentReserveAmmo > reserveAtAmmoGoal;
    if (grew)
        Emit(fmt::format("event=pickup name={} item=ammo weapon={} reserve={}", Token(me.playerName.Get()),
                         Token(slot.weaponId), slot.currentReserveAmmo));
    // With 30 in reserve at the goal, a later 60 is reported and ends the wait. If nothing has
    // grown after more than a second, the goal is dropped without a line, as when someone else
    // took it.
    if (grew || now - ammoGoneAt > 1.0) {
        ammoGoal = Ref<PickupEntity>();
        ammoGoneAt = -1;
    }
}

void HeadlessBehaviour::Aim(CharacterEntity& me, Vector3 worldDirection) {
    const Vector2 aim = ScreenAim(worldDirection, CameraYaw(me));
    InputManager::SetAxis("Mouse X", aim.x);
    InputManager::SetAxis("Mouse Y", aim.y);
}

// Holds one button at a time. A second tap in the same frame is ignored, so when the brain wants
// both a reload and a jump, the reload wins because Play asks for it first.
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
