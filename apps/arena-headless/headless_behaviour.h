#pragma once
// HeadlessBehaviour: plays the local player's character the way a player's devices would, by
// writing InputManager's simulated axes and buttons (the names the on-screen controls write) and
// pressing what the HUD's buttons press (respawn, pick up, chat). It never writes the character's
// own fields: the character reads its input as it does on a phone.
//
// The process runs as the mobile platform, because the character chooses its input source from
// the platform every frame: there the aim stick ("Mouse X", "Mouse Y") gives a direction in
// screen terms and pushing it fires, which needs no window, pointer or camera projection.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/arena-headless/headless_options.h"
#include "engine/base/vector.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/combat/character_brain.h"
#include "src/data/ordered_map.h"

namespace arena {

class BRGameplayManager;
class CharacterAttributes;
class CharacterEntity;
class PickupEntity;

namespace headless {

/// The aim-stick direction (screen terms: x right, y up) that turns a character to face the world
/// direction (x, z of `worldDirection`) when the view's camera has yaw `cameraYawDegrees`. Zero for
/// a direction without horizontal length.
Vector2 ScreenAim(Vector3 worldDirection, float cameraYawDegrees);

/// The way (world x, z, unit length) from `position` into `zone`'s safe zone, or into the circle it
/// is shrinking to, keeping a margin from the edge; zero inside, and before the first circle.
Vector2 ZoneEscape(const BRGameplayManager& zone, Vector3 position);

/// The HUD's attribute offer: up to `count` different attribute names drawn by weight, without
/// putting one back (so each is offered once); fewer when the table has fewer.
std::vector<std::string> DealAttributeOffers(const OrderedMap<std::string, CharacterAttributes*>& attributes,
                                             size_t count);

class HeadlessBehaviour : public SceneComponent {
    ARENA_OBJECT(HeadlessBehaviour, SceneComponent)
public:
    Behaviour behaviour = Behaviour::Fight;
    double respawnDelay = 2;           ///< seconds dead before pressing respawn (again)
    double chatIntervalMin = 20;       ///< seconds between chat lines, at least
    double chatIntervalMax = 40;       ///< ... and at most
    float wanderRadius = 8;            ///< world units around where the character stood
    float preferredRangeShare = 0.6f;  ///< share of the weapon's reach to keep from the target
    float pickupSeekRadius = 20;       ///< world units: wanted pickups farther than this are ignored
    double pickupRetryDelay = 1;       ///< seconds before choosing a still-offered pickup again
    size_t attributeOffers = 3;        ///< attribute cards dealt for each stat point
    double attributeDelay = 1;         ///< seconds after a purchase before the next offer
    double spectateSwitch = 0;         ///< seconds between presses of "next" while watching; 0 = never

    /// The character that was played this frame (null when none is alive and local).
    CharacterEntity* Played() const;

protected:
    void OnFrame() override;

private:
    void Release();
    void Idle(CharacterEntity& me);
    /// One step of the brain, carried out through the controls: a fighter chases the nearest
    /// enemy, a wanderer walks to wanted pickups and about.
    void Play(CharacterEntity& me, double now, bool fights);
    void WhileDead(CharacterEntity& me, double now);
    void Chat(double now);
    /// A fighter buys one of the attributes offered for each stat point it holds
    /// (headless_attributes.cpp).
    void SpendStatPoints(CharacterEntity& me, double now);
    /// The HUD's weapon button for slot `index` (none when -1), pressed once a round trip.
    void SwitchTo(CharacterEntity& me, int32_t index, double now);
    /// Remembers the nearest wanted pickup in the world as the place to walk to.
    void PickUp(CharacterEntity& me, double now);
    /// The HUD's pick-up button for an offered pickup the brain chose (none when null), pressed
    /// again only after the retry delay.
    void Choose(CharacterEntity& me, PickupEntity* pickup, double now);
    void ReportAmmoTaken(CharacterEntity& me, double now);
    void Aim(CharacterEntity& me, Vector3 worldDirection);
    void Tap(const std::string& button);
    void ReleaseTapped();
    // Battle royale (headless_battle_royale.cpp).
    /// Aboard the spawner: presses the drop once it flies over the drop area. True while aboard.
    bool RideSpawner(CharacterEntity& me, double now);
    /// The way (world x, z) into the safe zone, or the circle it shrinks to; zero when inside.
    Vector2 ZoneEscape(CharacterEntity& me) const;
    /// Prints the server's word that this device came late and watches the match, once a match.
    void ReportSittingOut();
    /// While this device watches a battle royale: `watch_view` once the watched character is
    /// here, and "next" every spectateSwitch seconds.
    void Spectate(double now);

    CharacterBrain brain;
    double deadSince = -1;
    double respawnPressedAt = -1e9;
    double nextChatAt = -1;
    double nextPickupAt = 0;
    Ref<PickupEntity> pickupGoal;  ///< the wanted pickup walked to
    Ref<PickupEntity> ammoGoal;    ///< an ammunition goal, to report it once the server took it
    int32_t reserveAtAmmoGoal = 0;
    double ammoGoneAt = -1;
    std::string tapped;  ///< a button pressed last frame, released this frame
    double dropPressedAt = -1e9;
    double switchPressedAt = -1e9;
    double nextAttributeAt = 0;
    Ref<BRGameplayManager> sittingOutReported;  ///< the match whose sitting out was printed
    uint32_t viewReported = 0;                  ///< NetId of the watched character last reported as here
    double switchedAt = -1;  ///< real time of the last "next" while watching; -1 = not watching
};

}  // namespace headless
}  // namespace arena
