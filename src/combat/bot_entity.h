#pragma once
// BotEntity: a computer-controlled character. The server moves and fights it through its own
// decision step in place of input; clients see it through the ordinary character replication.

#include <cstdint>
#include <vector>

#include "src/combat/character_brain.h"
#include "src/combat/character_entity.h"

namespace arena {

class Collider;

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

    static void Describe(Fields<BotEntity>& f);

    /// Bots play on with no player connected (bot-only fast matches); off by default, when bots
    /// stand still until a player is back.
    static bool FightsWithoutPlayers();
    static void SetFightsWithoutPlayers(bool value);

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

    /// The wander target, its timer and the wall contact live in the brain.
    CharacterBrain brain;
    float lastAttackTime = 0;  ///< unscaled seconds

private:
    /// Zeroes the rigid body's horizontal velocity; the vertical part (falling) stays.
    void StopHorizontalVelocity();
    /// Fire, reload or move on to the next slot, as the brain chose.
    void UpdateWeapon(const Intents& intents);
    /// Turns part of the way to face `lookAt` about the vertical axis.
    void TurnTowards(Vector3 lookAt);

    mutable std::vector<Collider*> overlapScratch;  ///< reused by FindEnemy
};

}  // namespace arena
