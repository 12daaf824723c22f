#pragma once
// BotEntity: a computer-controlled character. The server moves and fights it through its own
// decision step in place of input; clients see it through the ordinary character replication.

#include <cstdint>
#include <vector>

#include "src/combat/character_brain.h"
#include "src/combat/character_entity.h"
#include "src/data/bot_data.h"

namespace arena {

class Collider;

/// What a skill level changes in a bot's play. Normal changes nothing: it is the plain bot.
struct BotSkillSettings {
    float reactionSeconds = 0;  ///< from first seeing an enemy to the first shot at it
    float aimErrorDegrees = 0;  ///< most the aim misses by, either way
    float turnSpeedRate = 1;    ///< times the bot's turnSpeed
    bool hunts = false;         ///< seeks the nearest enemy in sight (else fights whoever enters its sphere)
    float sightDistance = 0;    ///< world units a hunter sees
    bool strafes = false;
    bool takesCover = false;     ///< behind a "Wall" while reloading or backing off
    float pickupSeekRadius = 0;  ///< world units it walks for a better weapon or ammunition; 0 never
    float retreatHpShare = 0;    ///< backs off to heal below this share of its hit points; 0 never
    bool choosesWeapon = false;  ///< melee up close, else the best weapon for the distance
    bool plansZone = false;      ///< (battle royale) walks into the coming circle before it closes

    static const BotSkillSettings& Of(BotSkill skill);
};

class BotEntity : public CharacterEntity {
    ARENA_OBJECT(BotEntity, CharacterEntity)
public:
    enum class Characteristic : int32_t {
        Normal = 0,      ///< fights
        NoneAttack = 1,  ///< never attacks; still turns to face enemies
    };

    static constexpr float ReachedTargetDistance = 0.1f;  ///< world units

    float updateMovementDuration = 2.0f;  ///< seconds between wander targets
    float attackDuration = 0.0f;          ///< seconds of the attack gate
    float randomMoveDistance = 5.0f;      ///< half-width of the wander square, world units
    float detectEnemyDistance = 2.0f;     ///< radius of the enemy search, world units
    float turnSpeed = 5.0f;               ///< share of the remaining turn per second
    Characteristic characteristic = Characteristic::Normal;
    CharacterStats startAddStats;  ///< added at every spawn
    BotSkill skill = BotSkill::Normal;  ///< the preset's; a server-wide choice overrides it

    static void Describe(Fields<BotEntity>& f);

    /// Bots play on with no player connected (bot-only fast matches); off by default, when bots
    /// stand still until a player is back.
    static bool FightsWithoutPlayers();
    static void SetFightsWithoutPlayers(bool value);
    /// The server's skill choice: empty keeps each preset's; otherwise the n-th bot to start plays
    /// at skills[n % size] (one entry: every bot).
    static const std::vector<BotSkill>& SkillOverride();
    static void SetSkillOverride(std::vector<BotSkill> skills);

    /// Told by every character as it is created, before it moves to the catalog's character
    /// layer: its colliders may be filed under either until the next physics step.
    static void NoteCharacterLayer(int layer);
    /// Told by every character as it is created: the enemy search looks at these.
    static void NoteCharacter(CharacterEntity& character);

    /// The first living other character near the bot; null when none.
    CharacterEntity* FindEnemy() const;
    bool IsReachedTargetPosition() const;
    /// The current wander target (server).
    Vector3 TargetPosition() const { return brain.TargetPosition(); }

    /// The decision step (server only): the brain decides, the bot carries its intents out
    /// through the character's server operations.
    void UpdateMovements() override;
    void OnCollisionStay(const Contact& contact) override;
    void OnSpawn() override;

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

    /// The catalog's bot template as a bot; null (logged) when unset or of another type.
    static BotEntity* BotTemplate();

protected:
    void OnStartServer() override;
    void OnStartLocalPlayer() override {}
    /// The next wander target from `position`: a random point of the wander square. A mode may
    /// steer its bots elsewhere (toward a safe zone).
    virtual Vector3 PickWanderTarget(Vector3 position);
    /// The way (world x, z) into where the play area will be, for a bot that plans it; zero when
    /// it is there or the mode has no such area.
    virtual Vector2 PlannedZoneWay(Vector3 position) const;

    /// The wander target, its timer and the wall contact live in the brain.
    CharacterBrain brain;
    float lastAttackTime = 0;  ///< unscaled seconds

private:
    /// Zeroes the rigid body's horizontal velocity; the vertical part (falling) stays.
    void StopHorizontalVelocity();
    /// Fire, reload or move on to the next slot, as the brain chose.
    void UpdateWeapon(const Intents& intents);
    /// Turns part of the way to face `lookAt` about the vertical axis.
    void TurnTowards(Vector3 lookAt, float rate);
    /// What a skilled bot sees: the nearest enemy in sight, pickups, healing and cover.
    Perception Look(const BotSkillSettings& play) const;

    mutable std::vector<Collider*> overlapScratch;  ///< reused by FindEnemy
};

}  // namespace arena
