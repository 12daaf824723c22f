#pragma once
// GameplayManager: the one per match scene. It holds the tuning every character reads (level
// curve, base and maximum stats, damage variance, respawn and invincibility times, reload and
// pickup behaviour), the attributes stat points can buy, and places power-ups and pickups at
// random points of its spawn areas. It is replicated so that it has one identity on every
// process, but it has no state of its own on the wire. Game modes change who may respawn, be hurt
// or attack by overriding the three permission checks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/vector.h"
#include "engine/net/net_behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/character_attributes.h"
#include "src/data/int_attribute.h"
#include "src/data/ordered_map.h"
#include "src/data/spawn_area.h"

namespace arena {

class CharacterEntity;

struct RewardCurrency {
    ARENA_RECORD(RewardCurrency, void)
public:
    std::string currencyId;  ///< an in-game currency's id
    IntAttribute amount;     ///< by the victim's level

    static void Describe(Fields<RewardCurrency>& f);
};

// The templates' roots carry a PowerUpEntity or a PickupEntity, which is given the name it was
// spawned under; they are held as plain object templates and found by name.
struct PowerUpSpawnData {
    ARENA_RECORD(PowerUpSpawnData, void)
public:
    TemplateRef<SceneObject> powerUpTemplate;
    int32_t amount = 0;  ///< copies placed when the match starts

    static void Describe(Fields<PowerUpSpawnData>& f);
};

struct PickupSpawnData {
    ARENA_RECORD(PickupSpawnData, void)
public:
    TemplateRef<SceneObject> pickupTemplate;
    int32_t amount = 0;  ///< copies placed when the match starts

    static void Describe(Fields<PickupSpawnData>& f);
};

class GameplayManager : public NetBehaviour {
    ARENA_OBJECT(GameplayManager, NetBehaviour)
public:
    /// World units per second per point of move speed.
    static constexpr float REAL_MOVE_SPEED_RATE = 0.1f;

    static constexpr int32_t kDefaultMaxLevel = 1000;
    int32_t maxLevel = kDefaultMaxLevel;      ///< the last level a character reaches
    IntAttribute exp{20, 1023050, 2.5f};      ///< experience to advance from a level
    IntAttribute rewardExp{8, 409220, 2.5f};  ///< a killer's experience for a victim of a level
    std::vector<RewardCurrency> rewardCurrencies;
    IntAttribute killScore{10, 511525, 1.0f};  ///< a killer's score for a victim of a level
    int32_t baseMaxHp = 100;
    int32_t baseMaxArmor = 100;
    int32_t baseMoveSpeed = 30;
    float baseWeaponDamageRate = 1.0f;
    float baseReduceDamageRate = 0.0f;
    float baseArmorReduceDamage = 0.3f;
    float maxWeaponDamageRate = 2.0f;
    float maxReduceDamageRate = 0.6f;
    float maxArmorReduceDamage = 0.6f;
    int32_t addingStatPoint = 1;  ///< per level gained
    static constexpr float kDefaultMinAttackVaryRate = -0.07f;
    static constexpr float kDefaultMaxAttackVaryRate = 0.07f;
    float minAttackVaryRate = kDefaultMinAttackVaryRate;
    float maxAttackVaryRate = kDefaultMaxAttackVaryRate;
    std::vector<CharacterAttributes*> availableAttributes;
    int32_t watchAdsRespawnAvailable = 2;
    float respawnDuration = 5.0f;     ///< seconds after death before a respawn
    float invincibleDuration = 1.5f;  ///< seconds after each spawn
    bool autoReload = true;
    bool autoPickup = false;
    bool respawnPickedupItems = true;
    std::vector<Ref<SpawnArea>> characterSpawnAreas;
    std::vector<Ref<SpawnArea>> powerUpSpawnAreas;
    std::vector<Ref<SpawnArea>> pickupSpawnAreas;
    std::vector<PowerUpSpawnData> powerUps;
    std::vector<PickupSpawnData> pickups;

    // Filled at creation: templates by name (the first of a name wins), attributes by asset name
    // (the last of a name wins).
    OrderedMap<std::string, TemplateRef<SceneObject>> powerUpEntities;
    OrderedMap<std::string, TemplateRef<SceneObject>> pickupEntities;
    OrderedMap<std::string, CharacterAttributes*> attributes;

    static void Describe(Fields<GameplayManager>& f);

    /// The live manager of the current scene; null when none.
    static GameplayManager* Singleton();
    /// The current scene's maxLevel (at least 1); kDefaultMaxLevel where the scene has no manager.
    static int32_t MaxLevel();

    /// Server only; silent for an unknown name or on a client.
    void SpawnPowerUp(const std::string& templateName);
    void SpawnPowerUp(const std::string& templateName, Vector3 position);
    void SpawnPickup(const std::string& templateName);
    void SpawnPickup(const std::string& templateName, Vector3 position);

    /// A random point of a random area of the kind; the origin when there is none.
    Vector3 GetCharacterSpawnPosition() const;
    Vector3 GetPowerUpSpawnPosition() const;
    Vector3 GetPickupSpawnPosition() const;

    int32_t GetExp(int32_t currentLevel) const;
    int32_t GetRewardExp(int32_t currentLevel) const;
    int32_t GetKillScore(int32_t currentLevel) const;

    /// False for everyone once the match has ended, true otherwise.
    virtual bool CanRespawn(CharacterEntity& character);
    virtual bool CanReceiveDamage(CharacterEntity& character);
    virtual bool CanAttack(CharacterEntity& character);

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

protected:
    void OnCreate() override;
    void OnStartServer() override;
    /// The initial placing of power-ups and pickups (a derived manager may place them later).
    void SpawnStartItems();

private:
    /// Clones the template at `position` and spawns it on the network; server only.
    void SpawnFromTable(const OrderedMap<std::string, TemplateRef<SceneObject>>& table,
                        const std::string& templateName, Vector3 position);
};

}  // namespace arena
