#include "src/combat/weapon_launch.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/base/random.h"
#include "engine/base/static_reset.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/data/weapon_data.h"
#include "src/match/op_msgs.h"

namespace arena {

namespace {

/// Bots are built on this folder's character: found by class name.
bool IsBot(const CharacterEntity& character) {
    for (const TypeInfo* t = &character.GetType(); t; t = t->Base())
        if (t->name == std::string_view("BotEntity")) return true;
    return false;
}

/// As the physics world builds the shape, at the transform's scale.
float BoundingRadius(const Collider& collider) {
    return collider.Shape().BoundingRadius(collider.GetTransform().LossyScale());
}

enum class Reach { Outside, Unsure, Inside };

/// A collider of a player character, on whatever layer it has.
struct PlayerCollider {
    Ref<Collider> collider;
    uint32_t player = 0;  ///< index into KnownPlayers::players
};

/// The player characters (never bots) and their colliders, kept while the players and the
/// physics world's colliders stay the same: walking every character's objects for every attack
/// cost the most of a big room's frame. The colliders come from the scene's index, each going to
/// the nearest character above it (a character under another owns its own; a collider moved
/// under another character without joining the world anew keeps its owner). Layers, membership
/// and poses are read at each attack.
struct KnownPlayers {
    uint64_t colliderSet = UINT64_MAX;        ///< Physics::ColliderSetVersion when the list was made
    std::vector<const SceneObject*> objects;  ///< the players' objects then, in connection order
    std::vector<Ref<CharacterEntity>> players;
    std::vector<PlayerCollider> colliders;  ///< each player's together, in the order of `players`
};
KnownPlayers known;
std::vector<const SceneObject*> playerObjects;  ///< scratch: the players' objects now

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    known = KnownPlayers{};
    playerObjects.clear();
});

void CollectPlayers() {
    known.players.clear();
    known.colliders.clear();
    std::vector<std::pair<const CharacterEntity*, uint32_t>> byAddress;
    for (const SceneObject* object : known.objects) {
        CharacterEntity* character = object->GetComponent<CharacterEntity>();
        if (!character || IsBot(*character)) continue;
        byAddress.emplace_back(character, static_cast<uint32_t>(known.players.size()));
        known.players.emplace_back(character);
    }
    if (known.players.empty()) return;
    std::sort(byAddress.begin(), byAddress.end());
    for (Collider* collider : World::Get().FindAllOfType<Collider>(true)) {
        if (!collider->IsInPhysicsWorld()) continue;
        const CharacterEntity* owner = collider->Object().GetComponentInParent<CharacterEntity>();
        if (owner == nullptr) continue;
        const auto found = std::lower_bound(byAddress.begin(), byAddress.end(),
                                            std::pair<const CharacterEntity*, uint32_t>{owner, 0});
        if (found != byAddress.end() && found->first == owner)
            known.colliders.push_back({Ref<Collider>(collider), found->second});
    }
    std::stable_sort(known.colliders.begin(), known.colliders.end(),
                     [](const PlayerCollider& a, const PlayerCollider& b) { return a.player < b.player; });
}

const KnownPlayers& Players(const NetManager& manager) {
    playerObjects.clear();
    for (NetConnection* connection : manager.Connections())
        for (const PlayerController& player : manager.PlayerControllers(*connection))
            if (const SceneObject* object = player.object.Get()) playerObjects.push_back(object);
    // A player gone and another made in its place changes the colliders too.
    if (known.colliderSet == Physics::ColliderSetVersion() && known.objects == playerObjects) return known;
    known.colliderSet = Physics::ColliderSetVersion();
    known.objects = playerObjects;
    CollectPlayers();
    return known;
}

/// Where a collider on the character layers lies against the sphere, told from its centre and
/// bounds. Unsure is one near the sphere's edge: the physics query decides those, so that the
/// answer is the query's.
Reach ReachOf(const Collider& collider, Vector3 center, float radius, uint32_t mask) {
    // Well beyond the query's touch distance and its shapes' precision.
    constexpr float kEdge = 0.01f;
    if (!collider.IsInPhysicsWorld()) return Reach::Outside;
    // A body's colliders are on its object's layer.
    const Rigidbody* body = collider.AttachedRigidbody();
    const int layer = (body ? body->Object() : collider.Object()).Layer();
    if (!(mask & (1u << layer))) return Reach::Outside;
    const Vector3 c = collider.GetTransform().TransformPoint(collider.Shape().center);
    const float d = (c - center).Magnitude();
    const float edge = kEdge + radius * 1e-4f;
    // The centre lies inside the shape: within the sphere, they overlap.
    if (d <= radius - edge) return Reach::Inside;
    return d - BoundingRadius(collider) <= radius + edge ? Reach::Unsure : Reach::Outside;
}

void AddOnce(std::vector<NetConnection*>& list, NetConnection* connection) {
    if (connection && std::find(list.begin(), list.end(), connection) == list.end())
        list.push_back(connection);
}

/// The clients of the player characters (never bots) with a collider on the character layers
/// touching the sphere, once each. Only the players are looked at: the server knows them, and
/// the physics query runs only for one near the edge.
void FindReceivers(const NetManager& manager, Vector3 center, float radius,
                   std::vector<NetConnection*>& out) {
    out.clear();
    if (manager.ConnectionCount() == 0) return;
    static std::vector<const CharacterEntity*> unsure;
    unsure.clear();
    const uint32_t mask = CharacterLayerMask();
    const KnownPlayers& all = Players(manager);
    for (size_t i = 0; i < all.colliders.size();) {
        const uint32_t player = all.colliders[i].player;
        Reach reach = Reach::Outside;
        for (; i < all.colliders.size() && all.colliders[i].player == player; ++i) {
            const Collider* collider = all.colliders[i].collider.Get();
            if (!collider || reach == Reach::Inside) continue;
            reach = std::max(reach, ReachOf(*collider, center, radius, mask));
        }
        const CharacterEntity* character = all.players[player].Get();
        if (!character || reach == Reach::Outside) continue;
        if (reach == Reach::Inside)
            AddOnce(out, character->ConnectionToClient());
        else
            unsure.push_back(character);
    }
    if (unsure.empty()) return;
    static std::vector<Collider*> found;
    Physics::OverlapSphere(center, radius, found, mask);
    for (Collider* c : found) {
        const CharacterEntity* character = c->Object().GetComponentInParent<CharacterEntity>();
        if (character && std::find(unsure.begin(), unsure.end(), character) != unsure.end())
            AddOnce(out, character->ConnectionToClient());
    }
}

}  // namespace

void LaunchWeapon(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon) {
    NetManager* manager = NetManager::Singleton();
    if (!attacker || !manager || !manager->IsServerActive()) return;
    const SceneObject* templObject = weapon.damageTemplate.Get();
    const DamageEntity* templ = templObject ? templObject->GetComponent<DamageEntity>() : nullptr;

    // Who hears of the attack: the client of every player character near it, once each.
    static std::vector<NetConnection*> receivers;
    receivers.clear();
    if (templ)
        FindReceivers(*manager, attacker->GetTransform().Position(),
                      templ->GetAttackRange() + kAttackMessageMargin, receivers);

    const int32_t share = weapon.spread > 0 ? weapon.damage / weapon.spread : 0;
    OpMsgCharacterAttack message;
    message.weaponId = weapon.GetId();
    message.isLeftHandWeapon = isLeftHandWeapon;
    message.attackerNetId = attacker->GetNetId();
    // The attacker does not move while its entities are made: one start for all of them.
    const Transform* launch = attacker->GetDamageLaunchTransform(isLeftHandWeapon);
    message.position = (launch ? launch : &attacker->GetTransform())->Position();
    message.direction = attacker->GetTransform().Forward();
    const DamageEntity::LaunchStart start =
        templ ? DamageEntity::StartOf(*templ, isLeftHandWeapon, message.position, message.direction,
                                      message.attackerNetId)
              : DamageEntity::LaunchStart{};
    for (int32_t i = 0; i < weapon.spread; ++i) {
        message.addRotationX = Random::Range(-weapon.staggerY, weapon.staggerY);
        message.addRotationY = Random::Range(-weapon.staggerX, weapon.staggerX);
        if (DamageEntity* entity =
                templ ? DamageEntity::Launch(*templ, start, isLeftHandWeapon, message.attackerNetId,
                                             message.addRotationX, message.addRotationY)
                      : nullptr)
            entity->weaponDamage = share;
        // The copies only show (they deal no damage): a lost one is not worth a resend, and a
        // big room sends many (one per entity and nearby player).
        for (NetConnection* connection : receivers)
            manager->SendToClient(*connection, static_cast<MessageId>(OpMsgCharacterAttack::kOpId), message,
                                  NetChannel::Unreliable);
    }
    attacker->SendRpcEffect(attacker->GetNetId(), CharacterEntity::RPC_EFFECT_DAMAGE_SPAWN);
}

}  // namespace arena
