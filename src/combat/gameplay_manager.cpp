/*
 * Holds one live manager in a static slot, turns its authored lists into tables keyed by name, and
 * puts power-ups and pickups into the match from them. OnCreate claims the slot and fills the
 * tables; OnStartServer depends on both, because spawning looks templates up by name. The spawn
 * calls all end in SpawnFromTable, which acts only on an active server and tells the clone which
 * name it came from. The level curves and permission checks are plain queries over the authored
 * values and the match state.
 */
#include "src/combat/gameplay_manager.h"

#include <algorithm>

#include "engine/base/random.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void RewardCurrency::Describe(Fields<RewardCurrency>& f) {
    f("currencyId", &RewardCurrency::currencyId)("amount", &RewardCurrency::amount);
}

ARENA_REGISTER(RewardCurrency)

void PowerUpSpawnData::Describe(Fields<PowerUpSpawnData>& f) {
    f("powerUpTemplate", &PowerUpSpawnData::powerUpTemplate)("amount", &PowerUpSpawnData::amount);
}

ARENA_REGISTER(PowerUpSpawnData)

void PickupSpawnData::Describe(Fields<PickupSpawnData>& f) {
    f("pickupTemplate", &PickupSpawnData::pickupTemplate)("amount", &PickupSpawnData::amount);
}

ARENA_REGISTER(PickupSpawnData)
ARENA_REGISTER(GameplayManager)

namespace {

// Built on first use, so it is ready whether a manager or the reset callback asks for it first.
SingletonSlot<GameplayManager>& Slot() {
    static SingletonSlot<GameplayManager> slot;
    return slot;
}

// The initializer runs for its side effect: it adds a callback that resets the slot, so a claim
// does not outlive a static reset. Nothing reads the bool itself.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Slot().Reset(); });

Vector3 PickSpawnPosition(const std::vector<Ref<SpawnArea>>& areas) {
    if (areas.empty()) return {};
    // The draw is over list entries, not over surface: a small area counts as much as a large one,
    // and an area listed twice holds two of the indexes.
    const SpawnArea* area =
        areas[static_cast<size_t>(Random::Range(0, static_cast<int>(areas.size())))].Get();
    // An area destroyed since authoring places at the origin, like having none.
    return area != nullptr ? area->GetSpawnPosition() : Vector3{};
}

bool MatchEnded() {
    // Without a network manager the match counts as not ended, so the permission checks below
    // answer true.
    const BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    return manager != nullptr && manager->IsMatchEnded();
}

/// Makes the template spawnable on clients (once) and indexes it under its name unless taken.
void RegisterTemplate(OrderedMap<std::string, TemplateRef<SceneObject>>& table,
                      const TemplateRef<SceneObject>& templ) {
    if (!templ) return;
    // The lookup goes by the hash of the name, so a template already known under that hash is not
    // registered again. Without a network manager this step is skipped and only the local table is
    // filled.
    if (NetManager* net = NetManager::Singleton();
        net != nullptr && net->FindTemplate(NetNameHash(templ.Name())) == nullptr)
        net->RegisterTemplate(templ);
    table.Add(templ.Name(), templ);
}

}  // namespace

// The three tables keyed by name are left out, since OnCreate rebuilds them from the lists
// described here.
void GameplayManager::Describe(Fields<GameplayManager>& f) {
    f("maxLevel", &GameplayManager::maxLevel)("exp", &GameplayManager::exp);
    f("rewardExp", &GameplayManager::rewardExp)("rewardCurrencies", &GameplayManager::rewardCurrencies);
    f("killScore", &GameplayManager::killScore);
    f("baseMaxHp", &GameplayManager::baseMaxHp)("baseMaxArmor", &GameplayManager::baseMaxArmor);
    f("baseMoveSpeed", &GameplayManager::baseMoveSpeed);
    f("baseWeaponDamageRate", &GameplayManager::baseWeaponDamageRate);
    f("baseReduceDamageRate", &GameplayManager::baseReduceDamageRate);
    f("baseArmorReduceDamage", &GameplayManager::baseArmorReduceDamage);
    f("maxWeaponDamageRate", &GameplayManager::maxWeaponDamageRate);
    f("maxReduceDamageRate", &GameplayManager::maxReduceDamageRate);
    f("maxArmorReduceDamage", &GameplayManager::maxArmorReduceDamage);
    f("addingStatPoint", &GameplayManager::addingStatPoint);
    f("minAttackVaryRate", &GameplayManager::minAttackVaryRate);
    f("maxAttackVaryRate", &GameplayManager::maxAttackVaryRate);
    f("availableAttributes", &GameplayManager::availableAttributes);
    f("watchAdsRespawnAvailable", &GameplayManager::watchAdsRespawnAvailable);
    f("respawnDuration", &GameplayManager::respawnDuration);
    f("invincibleDuration", &GameplayManager::invincibleDuration);
    f("autoReload", &GameplayManager::autoReload)("autoPickup", &GameplayManager::autoPickup);
    f("respawnPickedupItems", &GameplayManager::respawnPickedupItems);
    f("characterSpawnAreas", &GameplayManager::characterSpawnAreas);
    f("powerUpSpawnAreas", &GameplayManager::powerUpSpawnAreas);
    f("pickupSpawnAreas", &GameplayManager::pickupSpawnAreas);
    f("powerUps", &GameplayManager::powerUps)("pickups", &GameplayManager::pickups);
}

GameplayManager* GameplayManager::Singleton() {
    return Slot().Get();
}

int32_t GameplayManager::MaxLevel() {
    const GameplayManager* g = Singleton();
    // The floor covers an authored maxLevel of zero or less: 0 gives 1, 50 stays 50, and a scene
    // without a manager gives 1000.
    return std::max(g != nullptr ? g->maxLevel : kDefaultMaxLevel, 1);
}

void GameplayManager::OnCreate() {
    // A manager that does not get the slot stops here with its tables unfilled; OnStartServer
    // turns it away as well.
    if (!Slot().Claim(this)) return;
    // Cleared first because adding gives way to an entry that is already there: a template left
    // from an earlier fill would keep its name against the new one.
    powerUpEntities.Clear();
    for (const PowerUpSpawnData& entry : powerUps) RegisterTemplate(powerUpEntities, entry.powerUpTemplate);
    pickupEntities.Clear();
    for (const PickupSpawnData& entry : pickups) RegisterTemplate(pickupEntities, entry.pickupTemplate);
    attributes.Clear();
    for (CharacterAttributes* attribute : availableAttributes)
        if (attribute != nullptr) attributes.Set(attribute->Name(), attribute);
}

void GameplayManager::OnStartServer() {
    // A duplicate is destroyed only at the end of the frame; it must not place anything first.
    if (Singleton() != this) return;
    SpawnStartItems();
}

void GameplayManager::SpawnStartItems() {
    // Spawning goes by name, so two entries whose templates share a name both place the first
    // one's template: amounts 2 and 3 give five copies of it. Each copy draws its own position.
    for (const PowerUpSpawnData& entry : powerUps) {
        if (!entry.powerUpTemplate) continue;
        // An amount of zero or less places nothing at the start, yet the template stays in the
        // table and can still be spawned by name later.
        for (int32_t i = 0; i < entry.amount; ++i) SpawnPowerUp(entry.powerUpTemplate.Name());
    }
    for (const PickupSpawnData& entry : pickups) {
        if (!entry.pickupTemplate) continue;
        for (int32_t i = 0; i < entry.amount; ++i) SpawnPickup(entry.pickupTemplate.Name());
    }
}

void GameplayManager::SpawnPowerUp(const std::string& templateName) {
    SpawnPowerUp(templateName, GetPowerUpSpawnPosition());
}

void GameplayManager::SpawnPowerUp(const std::string& templateName, Vector3 position) {
    SpawnFromTable(powerUpEntities, templateName, position);
}

void GameplayManager::SpawnPickup(const std::string& templateName) {
    SpawnPickup(templateName, GetPickupSpawnPosition());
}

void GameplayManager::SpawnPickup(const std::string& templateName, Vector3 position) {
    SpawnFromTable(pickupEntities, templateName, position);
}

void GameplayManager::SpawnFromTable(const OrderedMap<std::string, TemplateRef<SceneObject>>& table,
                                     const std::string& templateName, Vector3 position) {
    NetManager* net = NetManager::Singleton();
    // The server alone creates these objects, so a call on a client ends here before anything is
    // cloned.
    if (!IsServer() || net == nullptr || !net->IsServerActive() || templateName.empty()) return;
    const TemplateRef<SceneObject>* templ = table.Find(templateName);
    // Two misses are caught: a name the table does not have, and an entry whose template reference
    // is empty.
    if (templ == nullptr || !*templ) return;
    SceneObject* clone = World::Get().Clone(*templ->Get(), position, Quaternion::Identity());
    // The clone asks for its own replacement by the name it was spawned under.
    if (auto* pickup = clone->GetComponent<PickupEntity>()) pickup->templateName = templateName;
    // Both components are looked for because the table does not tell which kind the template
    // carries; a missing one is simply passed over.
    if (auto* powerUp = clone->GetComponent<PowerUpEntity>()) powerUp->templateName = templateName;
    // Spawning comes last, so the entity already has its templateName when it goes onto the
    // network.
    net->Spawn(clone);
}

Vector3 GameplayManager::GetCharacterSpawnPosition() const {
    return PickSpawnPosition(characterSpawnAreas);
}

Vector3 GameplayManager::GetPowerUpSpawnPosition() const {
    return PickSpawnPosition(powerUpSpawnAreas);
}

Vector3 GameplayManager::GetPickupSpawnPosition() const {
    return PickSpawnPosition(pickupSpawnAreas);
}

// This curve and the two below are evaluated against the same maxLevel, so a change to it can
// shift experience, rewards and kill score together.
int32_t GameplayManager::GetExp(int32_t currentLevel) const {
    return exp.Calculate(currentLevel, maxLevel);
}

int32_t GameplayManager::GetRewardExp(int32_t currentLevel) const {
    return rewardExp.Calculate(currentLevel, maxLevel);
}

int32_t GameplayManager::GetKillScore(int32_t currentLevel) const {
    return killScore.Calculate(currentLevel, maxLevel);
}

// The base answer is the same for every character; the argument is there for overrides that decide
// per character.
bool GameplayManager::CanRespawn(CharacterEntity& /*character*/) {
    return !MatchEnded();
}

bool GameplayManager::CanReceiveDamage(CharacterEntity& /*character*/) {
    return !MatchEnded();
}

bool GameplayManager::CanAttack(CharacterEntity& /*character*/) {
    return !MatchEnded();
}

// Adds nothing to the base state. A value written here would have to be read in ReadState at the
// same place in the order, or the reader would lose its position in the stream.
bool GameplayManager::WriteState(NetWriter& writer, bool initial) {
    return NetBehaviour::WriteState(writer, initial);
}

void GameplayManager::ReadState(NetReader& reader, bool initial) {
    NetBehaviour::ReadState(reader, initial);
}

}  // namespace arena
