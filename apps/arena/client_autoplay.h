#pragma once
// ClientAutoplay: a built-in player for tests and demos that plays through the same device path a
// person does. Each frame the character brain decides like a simple fighter (walk towards the
// nearest living enemy until it is close and in sight, aim at it, fire while it is in reach and in
// sight, reload an empty clip), and the autoplay pushes the matching key, mouse and button events
// (WASD, the pointer, the left button, R; Space to respawn; F to drop from a battle royale's
// spawner once the brain chooses to) into SDL's queue, which SdlInput then reads as it reads a
// real keyboard and mouse. With --mobile it plays the touch controls instead,
// by the finger events a touch screen sends (client_autoplay_touch.cpp): one finger on the
// movement stick, one on the aim stick while it fires, taps on Reload, on the respawn panel's
// button to respawn and on the DROP button to leave the spawner.

#include <array>
#include <cstdint>

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"
#include "src/combat/character_brain.h"

namespace arena {
class Camera;
class CharacterEntity;
class RectTransform;
}

namespace arena::client {

/// The WASD keys (W, A, S, D order) to hold for a walk along `screenDirection` (x right, y up,
/// which the keys turn into the ground's x and z): a key for each component of at least 0.38 of
/// the length, so eight directions.
std::array<bool, 4> WalkKeys(Vector2 screenDirection);

/// What the built-in player does about its nearest enemy this frame (CharacterBrain::Engage with
/// its settings): from the flat distance, the weapon's reach (world units) and whether a wall
/// stands between them.
Engagement Engage(float distance, float reach, bool clearShot);

/// Where to put the pointer for a shot from `self` at `target`: on the target at `shotHeight`,
/// the height the character's shots fly at (which is where the character aims the pointer's ray),
/// or on the way to it at the window's edge when the target is out of view.
Vector2 AimPointer(const Camera& camera, Vector3 self, Vector3 target, float shotHeight);

class ClientAutoplay : public SceneComponent {
    ARENA_OBJECT(ClientAutoplay, SceneComponent)
public:
    double respawnDelay = 1.5;  ///< seconds dead before pressing Space

    /// How the built-in player plays: a chaser that stands off at most 8 units, never wanders.
    static BrainSettings Settings();

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    /// One finger of the touch path: held on a stick, or a tap on a button.
    struct Finger {
        bool down = false;
        bool pressedThisFrame = false;
        Vector2 origin;  ///< screen pixels where it went down
    };

    void HoldKeys(std::array<bool, 4> keys);
    void SetFire(bool down, Vector2 at);
    void Tap(int scancode);
    /// Aboard a battle royale's spawner: presses the drop key when the brain drops; false when
    /// not aboard (the fight goes on as usual).
    bool RideSpawner(CharacterEntity& me, double now);

    std::array<bool, 4> held{};
    bool fireDown = false;
    int tappedScancode = 0;  ///< a key pressed last frame, released this frame
    Finger moveFinger, aimFinger, tapFinger;

    /// The touch path's frame; false when it does not apply (a desktop run).
    bool PlayByTouch(CharacterEntity* me, double now);
    /// Holds `finger` on the stick writing `axisXName`, pushed along `way` (screen x right, y up);
    /// a zero way lifts it.
    void DriveStick(Finger& finger, int64_t fingerId, const char* axisXName, Vector2 way);
    void LiftFinger(Finger& finger, int64_t fingerId);
    /// Taps the on-screen button of `keyName` (down now, up the next frame).
    void TapButton(const char* keyName);
    /// Taps the middle of `rect` (nothing when empty, or while a tap is still down); with `line`,
    /// prints "event=tap button=<line>".
    void TapAt(const RectTransform* rect, const char* line = nullptr);
    /// The battle-royale HUD's DROP button.
    void TapDropButton();
    double deadSince = -1;
    double dropPressedAt = -1e9;  ///< real seconds of the last drop key press
    CharacterBrain brain;
};

}  // namespace arena::client
