#pragma once
// CharacterBrain: the one decision loop that plays a character, for the server's bots and for the
// client players (the headless player, the desktop client's autoplay). Each step it takes what
// the character sees, chooses where to walk (a wander target, at the enemy, round it), steps
// aside when the body is stuck, and decides the weapon's use. What it decides comes out as
// Intents; each player turns them into its own input path: the bot into the character's server
// operations, the client players into the simulated controls or the device events a person's
// keyboard and mouse make.

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "engine/base/vector.h"
#include "engine/scene/ref.h"

namespace arena {

class CharacterEntity;
class PickupEntity;

/// Whether a player would go for `pickup`: a weapon that hits harder per attack than the one in
/// its slot (or fills an empty slot), or ammunition while the held weapon has less than one clip
/// in reserve. Taken or leaving pickups are not wanted.
bool WantsPickup(const CharacterEntity& me, const PickupEntity& pickup);

/// What one decision step asks of the character.
struct Intents {
    enum class Fire : uint8_t {
        Stop,   ///< end an attack under way
        Start,  ///< attack; an attack under way goes on
        Keep,   ///< leave the attack as it is (while reloading or switching)
    };
    Vector3 move;          ///< world direction to walk (y 0): unit length, or zero to stand
    bool halt = false;     ///< stand at once, dropping the walk's speed
    Vector3 lookAt;        ///< the world point to face: the enemy, else where the walk goes
    bool atEnemy = false;  ///< `lookAt` is the enemy's position
    Fire fire = Fire::Stop;
    bool reload = false;
    int32_t switchTo = -1;           ///< weapon slot to change to; -1 keeps the weapon
    bool jump = false;               ///< a hop, with a detour round what holds the body
    PickupEntity* pickUp = nullptr;  ///< an offered pickup to choose (valid for this step)
    bool drop = false;               ///< leave the spawner (battle royale)
};

/// How a brain plays. The defaults are a bot's; the client players change the fighting and the
/// stuck rule. Plain data, so a mode or a skill level is a set of values.
struct BrainSettings {
    // Wandering.
    float wanderSecondsMin = 2;   ///< seconds a wander target holds, at least
    float wanderSecondsMax = 2;   ///< ... and at most (drawn only when above the least)
    float arriveDistance = 0.1f;  ///< world units from a wander target that count as there
    bool parkOnArrival = true;    ///< there: stand facing on until the next target, else pick one
    bool flatArrival = false;     ///< the arrival distance along the ground only (else in 3D)
    bool wanders = true;          ///< with nothing to fight or fetch (else stands)
    // Fighting.
    bool attacks = true;          ///< false: faces enemies, never attacks
    bool chases = false;          ///< walks at the enemy seen (else wanders on while fighting)
    bool slotRule = true;         ///< fire, reload or switch by the held slot's ammunition when
                                  ///< an enemy is seen (a bot); else reload an empty clip and
                                  ///< switch from a dry weapon whatever is seen (a player)
    bool switchesWhenDry = true;  ///< a player's rule: put a dry weapon away for one that can hit
    float fallbackReach = 6;      ///< world units, for a weapon whose reach is unknown
    float standOffShare = 0.6f;   ///< share of the reach a chaser stands off at
    float maxStandOff = std::numeric_limits<float>::infinity();  ///< world units
    bool strafes = false;        ///< circles an enemy in reach instead of standing
    float strafeSecondsMin = 1;  ///< seconds before the circling may turn round, at least
    float strafeSecondsMax = 3;  ///< ... and at most
    // Stuck: a walking body that moved less than `stuckDistance` in `stuckSeconds` detours.
    bool detoursWhenStuck = false;  ///< a bot picks a new wander target at a wall instead
    float stuckDistance = 0.3f;     ///< world units
    float stuckSeconds = 1;
    float detourSecondsMin = 0.8f;  ///< seconds of the detour, at least
    float detourSecondsMax = 0.8f;  ///< ... and at most (drawn only when above the least)
    bool detourAlongside = false;   ///< along the obstacle (sideways to the way), else any way
    bool jumpOnDetour = true;
    // Pickups.
    bool picksUp = false;  ///< chooses wanted weapons among those offered (a bot takes them on contact)
    // Skill: how quickly and how well it fights. The defaults fire at once and straight.
    float reactionSeconds = 0;     ///< from first seeing an enemy to the first shot at it
    float aimErrorDegrees = 0;     ///< most the aim misses by, either way, drawn anew now and then
    float aimErrorSeconds = 0.5f;  ///< seconds an aim error holds
    bool choosesWeapon = false;    ///< melee up close, else the slot that hits hardest in reach
    float retreatHpShare = 0;      ///< below this share of its hit points it backs off to heal; 0 never
    bool takesCover = false;       ///< reloading or backing off, it puts a wall between it and the enemy
    // The spawner's flight: a drop once over the drop area, after a look around.
    float dropDelayMin = 0.5f;  ///< seconds over the drop area before the drop, at least
    float dropDelayMax = 4;     ///< ... and at most
};

/// What the character sees this step.
struct Perception {
    CharacterEntity* enemy = nullptr;  ///< valid for this step
    float distance = 0;                ///< world units along the ground
    bool clearShot = true;             ///< no wall between at chest height
    bool hasGoal = false;              ///< a place worth walking to (a wanted pickup)
    Vector3 goal;
    Vector2 escape;  ///< a way (world x, z) out of danger, first of all; zero when safe
    bool hasHeal = false;  ///< a place that gives hit points back (a health power-up)
    Vector3 heal;
    bool hasCover = false;  ///< a place with a wall between it and the enemy
    Vector3 cover;
    const std::vector<Ref<PickupEntity>>* offered = nullptr;  ///< pickups in reach to choose from
    bool aboard = false;        ///< riding the spawner: the drop is the only thing to decide
    bool overDropArea = false;  ///< ... and it flies where a drop is let go
};

/// A chaser's answer to the enemy it sees.
struct Engagement {
    bool approach = false;  ///< walk towards it
    bool fire = false;
};

class CharacterBrain {
public:
    BrainSettings settings;

    /// The nearest living other character that does not hide, along the ground, with whether a
    /// wall stands between at chest height: the enemy a player on the screen would pick.
    static Perception NearestEnemy(const CharacterEntity& me);
    /// The nearest wanted pickup within `radius` (world units, along the ground); null when none.
    static PickupEntity* NearestWantedPickup(const CharacterEntity& me, float radius);

    /// From the distance to the enemy along the ground, the weapon's reach and whether a wall
    /// stands between: approach until close (the stand-off) and in sight, fire only in reach and
    /// in sight.
    static Engagement Engage(const BrainSettings& settings, float distance, float reach, bool clearShot);

    /// Picks the next wander target around a position.
    using WanderPicker = std::function<Vector3(Vector3)>;

    /// One decision step for `me` (alive) at `now` (seconds), having seen `seen`; `pick` draws
    /// wander targets (null: none, the character stays).
    Intents Think(CharacterEntity& me, const Perception& seen, double now, const WanderPicker& pick);

    /// The body touched a wall: the next step picks a new wander target.
    void WallHit() { isWallHit = true; }
    /// The wander timer runs out at `now` (seconds), so that the next step picks a target.
    void Rewander(float now);
    /// Off the spawner (landed, or a new match): the next flight draws its own drop moment.
    void Landed() { dropAt = -1; }
    /// Forgets the wander target (a death), so the next walk picks one.
    void Forget() { hasTargetPosition = false; }
    Vector3 TargetPosition() const { return targetPosition; }
    bool IsReachedTargetPosition(Vector3 position) const;

private:
    /// Think's choices after the weapon and the aim: where to walk, and whether to fire.
    Intents Decide(CharacterEntity& me, const Perception& seen, double now, const WanderPicker& pick,
                   Intents out);
    void Wander(Vector3 position, double now, const WanderPicker& pick);
    /// A bot's weapon step, by the held slot's ammunition: fire, reload or the next slot.
    void SlotRule(CharacterEntity& me, Intents& out) const;
    /// A player's: reload an empty clip, put a dry weapon away.
    void PlayerWeapons(CharacterEntity& me, Intents& out) const;
    /// The slot best for an enemy `distance` away: melee in reach, else the one that hits hardest
    /// per second in reach; -1 keeps the weapon in hand.
    int32_t BestWeapon(const CharacterEntity& me, float distance) const;
    /// The way (world x, z) to back off along when hurt or reloading, toward healing or cover;
    /// zero when it stands its ground.
    Vector2 FallBack(const CharacterEntity& me, const Perception& seen, Vector3 position) const;
    /// The reaction and the aim error for this step's enemy.
    void Sight(const Perception& seen, double now);
    /// The way (world x, z) to walk at an enemy `engaged`: at it, round it, or none.
    Vector2 Chase(const Perception& seen, const Engagement& engaged, Vector2 toward, float standOff,
                  double now);
    /// `way` (world x, z), or a short detour when the walking body has not moved for a while.
    Vector2 Steer(Vector3 position, Vector2 way, double now, bool& jump);

    Vector3 targetPosition;
    bool hasTargetPosition = false;
    float lastUpdateMovementTime = 0;  ///< seconds, when the target was picked
    float wanderHold = 0;              ///< seconds the drawn target holds
    bool isWallHit = false;
    double dropAt = -1;  ///< seconds; -1 before this flight's is drawn
    double strafeFlipAt = 0;
    float strafeSign = 1;
    Vector3 lastPosition;
    double lastMovedAt = 0;
    double detourUntil = 0;
    Vector2 detour;
    const CharacterEntity* sighted = nullptr;  ///< the enemy seen last step; compared, never read
    double fireFrom = 0;                       ///< seconds; the reaction ends
    double aimDrawnAt = -1;
    float aimError = 0;  ///< degrees
};

}  // namespace arena
