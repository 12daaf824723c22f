#include "src/combat/bot_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/math_util.h"
#include "engine/base/random.h"
#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/data/weapon_data.h"

namespace arena {

ARENA_REGISTER(BotEntity)

namespace {

float Now() {
    return static_cast<float>(Time::UnscaledTime());
}

bool fightsWithoutPlayers = false;
std::vector<BotSkill> skillOverride;
size_t botsStarted = 0;  ///< bots given a skill by the override so far

// The layers a character's collider can be filed under in the physics world: those every
// character was created on and every layer seen since on a character or one of its ancestors (a
// body on an ancestor files the collider under the ancestor's layer). It only grows, so a layer
// the physics world still has from before a change stays covered.
uint32_t characterLayers = 0;
int64_t characterLayersFrame = -1;
double characterLayersStep = -1;

// Every character made so far with the colliders on its own object (looked up again when its
// components change). The destroyed read as empty and are dropped when the placed list below is
// built again; those marked for destruction stay until they go, as their colliders do.
struct KnownCharacter {
    Ref<CharacterEntity> character;
    size_t componentCount = SIZE_MAX;
    std::vector<Ref<Collider>> colliders;
    bool firstOnObject = false;  ///< the first character among its object's components
};
std::vector<KnownCharacter> characters;
uint64_t charactersVersion = 0;  ///< grows with every character made

// The characters' colliders where the physics world has them, by the x of their centres. It
// holds while the physics world's placements, the characters and the layers searched stay.
struct PlacedCollider {
    Vector3 center;
    float bound = 0;  ///< bounding radius
    uint64_t order = 0;
    Ref<Collider> collider;
    Ref<CharacterEntity> character;
};
struct PlacedColliders {
    uint64_t placementVersion = UINT64_MAX;
    uint64_t charactersVersion = UINT64_MAX;
    uint32_t mask = 0;
    float largestBound = 0;
    std::vector<PlacedCollider> list;
};
PlacedColliders placed;

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    fightsWithoutPlayers = false;
    skillOverride.clear();
    botsStarted = 0;
    characterLayers = 0;
    characterLayersFrame = -1;
    characterLayersStep = -1;
    characters.clear();
    charactersVersion = 0;
    placed = PlacedColliders{};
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

void BotEntity::NoteCharacter(CharacterEntity& character) {
    // Before the list grows, the gone go (a server without bots never searches).
    if (characters.size() == characters.capacity())
        std::erase_if(characters, [](const KnownCharacter& k) { return k.character.Get() == nullptr; });
    characters.push_back({Ref<CharacterEntity>(&character), SIZE_MAX, {}});
    ++charactersVersion;
}

bool BotEntity::FightsWithoutPlayers() {
    return fightsWithoutPlayers;
}

void BotEntity::SetFightsWithoutPlayers(bool value) {
    fightsWithoutPlayers = value;
}

const BotSkillSettings& BotSkillSettings::Of(BotSkill skill) {
    static const BotSkillSettings normal;
    // Slow to see, slow to turn and wide of the mark, but the same wander-and-fire play.
    static const BotSkillSettings easy{.reactionSeconds = 0.8f, .aimErrorDegrees = 20, .turnSpeedRate = 0.6f};
    // A player's play: it hunts what it sees, circles in reach, and fights with its head.
    static const BotSkillSettings hard{.reactionSeconds = 0.25f,
                                       .aimErrorDegrees = 4,
                                       .turnSpeedRate = 3,
                                       .hunts = true,
                                       .sightDistance = 30,
                                       .strafes = true,
                                       .takesCover = true,
                                       .pickupSeekRadius = 12,
                                       .retreatHpShare = 0.35f,
                                       .choosesWeapon = true,
                                       .plansZone = true};
    switch (skill) {
        case BotSkill::Easy:
            return easy;
        case BotSkill::Hard:
            return hard;
        case BotSkill::Normal:
            break;
    }
    return normal;
}

const std::vector<BotSkill>& BotEntity::SkillOverride() {
    return skillOverride;
}

void BotEntity::SetSkillOverride(std::vector<BotSkill> skills) {
    skillOverride = std::move(skills);
    botsStarted = 0;
}

void BotEntity::Describe(Fields<BotEntity>& f) {
    f("updateMovementDuration", &BotEntity::updateMovementDuration);
    f("attackDuration", &BotEntity::attackDuration);
    f("randomMoveDistance", &BotEntity::randomMoveDistance);
    f("detectEnemyDistance", &BotEntity::detectEnemyDistance);
    f("turnSpeed", &BotEntity::turnSpeed);
    f("characteristic", &BotEntity::characteristic);
    f("startAddStats", &BotEntity::startAddStats);
    f("skill", &BotEntity::skill);
}

void BotEntity::OnStartServer() {
    CharacterEntity::OnStartServer();
    if (!skillOverride.empty()) skill = skillOverride[botsStarted++ % skillOverride.size()];
    ServerSpawn(false);
    const float now = Now();
    // Back-dated so that the first decision step picks a wander target at once.
    brain.settings.wanderSecondsMin = brain.settings.wanderSecondsMax = updateMovementDuration;
    brain.Rewander(now);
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

namespace {

float BoundingRadius(const Collider& collider, Vector3 scale) {
    return collider.Shape().BoundingRadius(scale);
}

const PlacedColliders& PlacedCharacterColliders(uint32_t mask) {
    if (placed.placementVersion == Physics::PlacementVersion() &&
        placed.charactersVersion == charactersVersion && placed.mask == mask)
        return placed;
    placed.placementVersion = Physics::PlacementVersion();
    placed.charactersVersion = charactersVersion;
    placed.mask = mask;
    placed.largestBound = 0;
    placed.list.clear();
    std::erase_if(characters, [](const KnownCharacter& k) { return k.character.Get() == nullptr; });
    for (KnownCharacter& known : characters) {
        CharacterEntity* character = known.character.Get();
        const SceneObject& object = character->Object();
        const auto& components = object.Components();
        if (known.componentCount != components.size()) {
            known.componentCount = components.size();
            // The query's result names the first character on the collider's object.
            known.firstOnObject = object.GetComponent<CharacterEntity>() == character;
            known.colliders.clear();
            for (const auto& component : components)
                if (auto* collider = dynamic_cast<Collider*>(component.get()))
                    known.colliders.emplace_back(collider);
        }
        if (!known.firstOnObject) continue;
        for (const Ref<Collider>& ref : known.colliders) {
            Collider* collider = ref.Get();
            Collider::Placement at;
            if (collider == nullptr || !collider->PlacementInPhysicsWorld(at) || !(mask & LayerBit(at.layer)))
                continue;
            const float bound = BoundingRadius(*collider, at.builtScale);
            placed.largestBound = std::max(placed.largestBound, bound);
            placed.list.push_back({at.center, bound, collider->CreationOrder(), ref, known.character});
        }
    }
    std::sort(placed.list.begin(), placed.list.end(),
              [](const PlacedCollider& a, const PlacedCollider& b) { return a.center.x < b.center.x; });
    return placed;
}

}  // namespace

CharacterEntity* BotEntity::FindEnemy() const {
    // The answer is the sphere query's: the living other character owning the first collider in
    // creation order that touches the sphere. Colliders well inside or well clear are told from
    // their placed centres and bounds; the query runs only when one near the edge could come first.
    const Vector3 center = GetTransform().Position();
    const float radius = detectEnemyDistance;
    if (!(radius >= 0)) return nullptr;  // the query finds nothing either
    const uint32_t mask = EnemyLayers();
    const PlacedColliders& all = PlacedCharacterColliders(mask);
    // Well beyond the query's touch distance and its shapes' precision.
    const float edge = 0.01f + radius * 1e-4f;
    const float reach = radius + all.largestBound + edge;
    auto first = std::lower_bound(all.list.begin(), all.list.end(), center.x - reach,
                                  [](const PlacedCollider& p, float x) { return p.center.x < x; });
    CharacterEntity* best = nullptr;
    uint64_t bestOrder = UINT64_MAX;
    uint64_t unsureOrder = UINT64_MAX;  // the first edge collider
    auto it = first;
    for (; it != all.list.end() && it->center.x <= center.x + reach; ++it) {
        if (it->order >= bestOrder || it->order >= unsureOrder) continue;
        const float d = (it->center - center).Magnitude();
        if (d - it->bound > radius + edge) continue;
        CharacterEntity* other = it->character.Get();
        const Collider* collider = it->collider.Get();
        if (other == nullptr || collider == nullptr || other == this || &collider->Object() == &Object() ||
            other->Hp() <= 0)
            continue;
        // The centre lies inside the shape: within the sphere, they overlap.
        if (d <= radius - edge) {
            best = other;
            bestOrder = it->order;
        } else {
            unsureOrder = it->order;
        }
    }
    if (!(unsureOrder < bestOrder)) return best;
    const auto last = it;  // the slice within reach is [first, last)
    Physics::OverlapSphere(center, radius, overlapScratch, mask);
    for (Collider* collider : overlapScratch) {
        if (&collider->Object() == &Object()) continue;  // its own body
        // A character's collider is in the slice with its character; anything else is asked.
        const auto known = std::find_if(first, last, [&](const PlacedCollider& p) { return p.collider == collider; });
        CharacterEntity* other = known != last ? known->character.Get() : nullptr;
        if (other == nullptr) other = collider->Object().GetComponent<CharacterEntity>();
        if (other != nullptr && other != this && other->Hp() > 0) return other;
    }
    return nullptr;
}

bool BotEntity::IsReachedTargetPosition() const {
    return brain.IsReachedTargetPosition(GetTransform().Position());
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

    const float now = Now();
    const BotSkillSettings& play = BotSkillSettings::Of(skill);
    BrainSettings& settings = brain.settings;
    settings.wanderSecondsMin = settings.wanderSecondsMax = updateMovementDuration;
    settings.arriveDistance = ReachedTargetDistance;
    // lastAttackTime is only set at start, so the gate stays open and attackDuration paces nothing.
    settings.attacks = characteristic == Characteristic::Normal && attackDuration <= now - lastAttackTime;
    settings.reactionSeconds = play.reactionSeconds;
    settings.aimErrorDegrees = play.aimErrorDegrees;
    settings.strafes = play.hunts && play.strafes;
    settings.chases = play.hunts;
    settings.slotRule = !play.hunts;
    settings.detoursWhenStuck = play.hunts;
    settings.choosesWeapon = play.choosesWeapon;
    settings.retreatHpShare = play.retreatHpShare;
    settings.takesCover = play.takesCover;
    Perception seen;
    if (play.hunts)
        seen = Look(play);
    else
        seen.enemy = FindEnemy();
    const Intents intents =
        brain.Think(*this, seen, now, [this](Vector3 at) { return PickWanderTarget(at); });

    UpdateWeapon(intents);
    if (intents.move.Magnitude() > 0) Move(intents.move);
    if (intents.halt) StopHorizontalVelocity();
    TurnTowards(intents.lookAt, turnSpeed * play.turnSpeedRate);
}

namespace {

/// A point behind the nearest cover (a "Wall" small enough to walk round) from `enemy`, within
/// `radius` of `position`.
bool CoverFrom(Vector3 position, Vector3 enemy, float radius, Vector3& cover) {
    constexpr float kLargestCover = 6;  // half extent, world units; longer walls are the arena's edge
    float best = radius;
    bool found = false;
    for (BoxCollider* box : World::Get().FindAllOfType<BoxCollider>()) {
        const SceneObject& object = box->Object();
        if (!object.CompareTag("Wall") || object.IsTemplate()) continue;
        const Vector3 scale = object.GetTransform().LossyScale();
        const float half = std::max(std::abs(box->Size().x * scale.x), std::abs(box->Size().z * scale.z)) / 2;
        if (half > kLargestCover) continue;
        const Vector3 centre = object.GetTransform().Position();
        Vector3 away{centre.x - enemy.x, 0, centre.z - enemy.z};
        if (away.Magnitude() < 0.01f) continue;
        const Vector3 spot = centre + away.Normalized() * (half + 1.0f);
        const float distance = Vector3{spot.x - position.x, 0, spot.z - position.z}.Magnitude();
        if (distance < best) {
            best = distance;
            cover = {spot.x, 0, spot.z};
            found = true;
        }
    }
    return found;
}

/// The nearest power-up that gives hit points back, within `radius` of `position`.
bool NearestHeal(Vector3 position, float radius, Vector3& heal) {
    float best = radius;
    bool found = false;
    for (PowerUpEntity* powerUp : World::Get().FindAllOfType<PowerUpEntity>()) {
        if (powerUp->hp <= 0 || powerUp->isDead || powerUp->Object().IsTemplate()) continue;
        const Vector3 at = powerUp->GetTransform().Position();
        const float distance = Vector3{at.x - position.x, 0, at.z - position.z}.Magnitude();
        if (distance < best) {
            best = distance;
            heal = at;
            found = true;
        }
    }
    return found;
}

}  // namespace

Perception BotEntity::Look(const BotSkillSettings& play) const {
    Perception seen = CharacterBrain::NearestEnemy(*this);
    if (seen.enemy != nullptr && seen.distance > play.sightDistance) seen = Perception{};
    const Vector3 position = GetTransform().Position();
    if (play.pickupSeekRadius > 0) {
        if (const PickupEntity* pickup = CharacterBrain::NearestWantedPickup(*this, play.pickupSeekRadius)) {
            seen.hasGoal = true;
            seen.goal = pickup->GetTransform().Position();
        }
    }
    if (seen.enemy != nullptr) {
        const bool hurt = static_cast<float>(Hp()) < play.retreatHpShare * static_cast<float>(TotalHp());
        if (hurt) seen.hasHeal = NearestHeal(position, play.sightDistance, seen.heal);
        if (play.takesCover && (hurt || AttackState().isReloading))
            seen.hasCover =
                CoverFrom(position, seen.enemy->GetTransform().Position(), play.sightDistance, seen.cover);
    }
    if (play.plansZone) seen.escape = PlannedZoneWay(position);
    return seen;
}

Vector2 BotEntity::PlannedZoneWay(Vector3) const {
    return Vector2::Zero();
}

Vector3 BotEntity::PickWanderTarget(Vector3 position) {
    const float dx = Random::Range(-randomMoveDistance, randomMoveDistance);
    const float dz = Random::Range(-randomMoveDistance, randomMoveDistance);
    return {position.x + dx, 0, position.z + dz};
}

void BotEntity::UpdateWeapon(const Intents& intents) {
    if (intents.reload) ServerReload();
    if (intents.switchTo >= 0) ServerChangeWeapon(intents.switchTo);
    switch (intents.fire) {
        case Intents::Fire::Start:
            // An attack already under way is left alone.
            if (attackingActionId.Get() >= 0) break;
            if (const WeaponData* data = GetWeaponData())
                if (const auto animation = data->GetRandomAttackAnimation())
                    attackingActionId = animation->actionId;
            break;
        case Intents::Fire::Stop:
            if (attackingActionId.Get() >= 0) attackingActionId = -1;
            break;
        case Intents::Fire::Keep:
            break;
    }
}

void BotEntity::TurnTowards(Vector3 lookAt, float rate) {
    Transform& transform = TempTransform();
    const Vector3 direction = lookAt - transform.Position();
    // Straight above or below the look point there is no heading to turn to.
    if (direction.x == 0 && direction.z == 0) return;
    const float yaw = std::atan2(direction.x, direction.z) * math::kRad2Deg;
    const float t = math::Clamp01(Time::FixedDeltaTime() * rate);
    transform.SetRotation(Quaternion::Slerp(transform.Rotation(), Quaternion::Euler(0, yaw, 0), t));
}

void BotEntity::OnCollisionStay(const Contact& contact) {
    CharacterEntity::OnCollisionStay(contact);
    if (contact.collider != nullptr && contact.collider->Object().CompareTag("Wall")) brain.WallHit();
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
