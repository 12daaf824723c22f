#include "src/combat/bot_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/math_util.h"
#include "engine/base/random.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/data/weapon_data.h"

namespace arena {

ARENA_REGISTER(BotEntity)

namespace {

float Now() {
    return static_cast<float>(Time::UnscaledTime());
}

bool fightsWithoutPlayers = false;

// The layers a character's collider can be filed under in the physics world: those every
// character was created on and every layer seen since on a character or one of its ancestors (a
// body on an ancestor files the collider under the ancestor's layer). It only grows, so a layer
// the physics world still has from before a change stays covered.
uint32_t characterLayers = 0;
int64_t characterLayersFrame = -1;
double characterLayersStep = -1;

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    fightsWithoutPlayers = false;
    characterLayers = 0;
    characterLayersFrame = -1;
    characterLayersStep = -1;
});

uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < Physics::kLayerCount ? 1u << layer : 0;
}

/// The enemy search's layer mask, brought up to date once per physics step (at every call outside
/// the frame: tools and tests move characters between calls). Other layers (the ground, walls,
/// damage entities) hold no character, and the query returns its colliders in creation order
/// whatever the mask, so the first living character found is the same.
uint32_t EnemyLayers() {
    if (World::Get().InFrame() && characterLayersFrame == Time::FrameCount() &&
        characterLayersStep == Time::FixedTime())
        return characterLayers;
    characterLayersFrame = Time::FrameCount();
    characterLayersStep = Time::FixedTime();
    for (const CharacterEntity* character : World::Get().FindAllOfType<CharacterEntity>(true))
        for (const Transform* t = &character->GetTransform(); t != nullptr; t = t->Parent())
            characterLayers |= LayerBit(t->Object().Layer());
    return characterLayers;
}

/// Players over every connection; bots have none, so they never count.
int HumanPlayerCount() {
    const NetManager* net = NetManager::Singleton();
    return net != nullptr ? net->PlayerCount() : 0;
}

}  // namespace

void BotEntity::NoteCharacterLayer(int layer) {
    characterLayers |= LayerBit(layer);
}

bool BotEntity::FightsWithoutPlayers() {
    return fightsWithoutPlayers;
}

void BotEntity::SetFightsWithoutPlayers(bool value) {
    fightsWithoutPlayers = value;
}

void BotEntity::Describe(Fields<BotEntity>& f) {
    f("updateMovementDuration", &BotEntity::updateMovementDuration);
    f("attackDuration", &BotEntity::attackDuration);
    f("randomMoveDistance", &BotEntity::randomMoveDistance);
    f("detectEnemyDistance", &BotEntity::detectEnemyDistance);
    f("turnSpeed", &BotEntity::turnSpeed);
    f("characteristic", &BotEntity::characteristic);
    f("startAddStats", &BotEntity::startAddStats);
}

void BotEntity::OnStartServer() {
    CharacterEntity::OnStartServer();
    ServerSpawn(false);
    const float now = Now();
    // Back-dated so that the first decision step picks a wander target at once.
    lastUpdateMovementTime = now - updateMovementDuration;
    lastAttackTime = now - attackDuration;
}

BotEntity* BotEntity::BotTemplate() {
    const GameInstance* catalog = GameInstance::Singleton();
    BaseNetworkGameCharacter* root = catalog != nullptr ? catalog->botTemplate.Get() : nullptr;
    auto* bot = dynamic_cast<BotEntity*>(root);
    if (root != nullptr && bot == nullptr)
        Log::Error("[GameInstance] bot template '{}' carries no BotEntity", catalog->botTemplate.Name());
    return bot;
}

CharacterEntity* BotEntity::FindEnemy() const {
    Physics::OverlapSphere(GetTransform().Position(), detectEnemyDistance, overlapScratch, EnemyLayers());
    for (Collider* collider : overlapScratch) {
        if (&collider->Object() == &Object()) continue;  // its own body
        auto* other = collider->Object().GetComponent<CharacterEntity>();
        if (other != nullptr && other != this && other->Hp() > 0) return other;
    }
    return nullptr;
}

bool BotEntity::IsReachedTargetPosition() const {
    return (GetTransform().Position() - targetPosition).Magnitude() < ReachedTargetDistance;
}

void BotEntity::StopHorizontalVelocity() {
    if (Rigidbody* body = TempRigidbody()) body->SetVelocity({0, body->Velocity().y, 0});
}

void BotEntity::UpdateMovements() {
    if (!IsServer()) return;
    if (!fightsWithoutPlayers && HumanPlayerCount() <= 0) {
        // Nobody to play for: stand still and hold fire until a player is back.
        StopHorizontalVelocity();
        attackingActionId = -1;
        return;
    }
    if (Hp() <= 0) {
        ServerRespawn(false);  // the rule says when; asked again every step until it agrees
        StopHorizontalVelocity();
        return;
    }

    Transform& transform = TempTransform();
    const float now = Now();
    if (isWallHit || now - lastUpdateMovementTime >= updateMovementDuration) {
        lastUpdateMovementTime = now;
        targetPosition = PickWanderTarget(transform.Position());
        isWallHit = false;
    }
    Vector3 lookAt = targetPosition;

    if (CharacterEntity* enemy = FindEnemy()) {
        // lastAttackTime is only set at start, so the gate stays open and attackDuration paces nothing.
        const bool gateOpen = attackDuration <= now - lastAttackTime;
        if (characteristic == Characteristic::Normal && gateOpen)
            UpdateWeapon();
        else if (attackingActionId.Get() >= 0)
            attackingActionId = -1;
        lookAt = enemy->GetTransform().Position();
    } else if (attackingActionId.Get() >= 0) {
        attackingActionId = -1;
    }

    if (!IsReachedTargetPosition()) Move((targetPosition - transform.Position()).Normalized());
    if (IsReachedTargetPosition()) {
        // A point just ahead keeps the bot facing where it went until the next target.
        targetPosition = transform.Position() + transform.Forward() * (ReachedTargetDistance / 2);
        StopHorizontalVelocity();
    }
    TurnTowards(lookAt);
}

Vector3 BotEntity::PickWanderTarget(Vector3 position) {
    const float dx = Random::Range(-randomMoveDistance, randomMoveDistance);
    const float dz = Random::Range(-randomMoveDistance, randomMoveDistance);
    return {position.x + dx, 0, position.z + dz};
}

void BotEntity::UpdateWeapon() {
    const EquippedWeapon weapon = CurrentEquippedWeapon();
    WeaponData* data = GetWeaponData();
    // An unlimited weapon (melee) keeps no reserve and never needs one: it swings.
    const bool unlimited = data != nullptr && data->unlimitAmmo;
    if (weapon.currentReserveAmmo >= 1 || unlimited) {
        if (weapon.currentAmmo == 0 && !unlimited) {
            ServerReload();
        } else if (attackingActionId.Get() < 0 && data != nullptr) {
            if (const auto animation = data->GetRandomAttackAnimation()) attackingActionId = animation->actionId;
        }
        return;
    }
    // Out of reserve: move on to the next slot rather than empty the clip.
    if (data == nullptr) {
        ServerChangeWeapon(selectWeaponIndex.Get() + 1);
        return;
    }
    const int32_t next = data->equipPosition + 1;
    if (next >= 0 && static_cast<size_t>(next) < equippedWeapons.Count() &&
        !equippedWeapons[static_cast<size_t>(next)].IsEmpty())
        ServerChangeWeapon(next);
}

void BotEntity::TurnTowards(Vector3 lookAt) {
    Transform& transform = TempTransform();
    const Vector3 direction = lookAt - transform.Position();
    // Straight above or below the look point there is no heading to turn to.
    if (direction.x == 0 && direction.z == 0) return;
    const float yaw = std::atan2(direction.x, direction.z) * math::kRad2Deg;
    const float t = math::Clamp01(Time::FixedDeltaTime() * turnSpeed);
    transform.SetRotation(Quaternion::Slerp(transform.Rotation(), Quaternion::Euler(0, yaw, 0), t));
}

void BotEntity::OnCollisionStay(const Contact& contact) {
    CharacterEntity::OnCollisionStay(contact);
    if (contact.collider != nullptr && contact.collider->Object().CompareTag("Wall")) isWallHit = true;
}

void BotEntity::OnSpawn() {
    // Added again at every spawn, so the bonus grows over respawns.
    addStats = addStats.Get() + startAddStats;
    SetHp(TotalHp());
}

bool BotEntity::WriteState(NetWriter& writer, bool initial) {
    return CharacterEntity::WriteState(writer, initial);
}

void BotEntity::ReadState(NetReader& reader, bool initial) {
    CharacterEntity::ReadState(reader, initial);
}

}  // namespace arena
