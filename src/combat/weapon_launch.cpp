#include "src/combat/weapon_launch.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/base/random.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/transform.h"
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

}  // namespace

void LaunchWeapon(const WeaponData& weapon, CharacterEntity* attacker, bool isLeftHandWeapon) {
    NetManager* manager = NetManager::Singleton();
    if (!attacker || !manager || !manager->IsServerActive()) return;
    const SceneObject* templObject = weapon.damageTemplate.Get();
    const DamageEntity* templ = templObject ? templObject->GetComponent<DamageEntity>() : nullptr;
    const Vector3 attackerPosition = attacker->GetTransform().Position();

    // Who hears of the attack: the client of every player character near it, once each.
    static std::vector<Collider*> found;
    static std::vector<NetConnection*> receivers;
    receivers.clear();
    if (templ) {
        Physics::OverlapSphere(attackerPosition, templ->GetAttackRange() + kAttackMessageMargin, found,
                               CharacterLayerMask());
        for (Collider* c : found) {
            const CharacterEntity* character = c->Object().GetComponentInParent<CharacterEntity>();
            if (!character || IsBot(*character)) continue;
            NetConnection* connection = character->ConnectionToClient();
            if (connection && std::find(receivers.begin(), receivers.end(), connection) == receivers.end())
                receivers.push_back(connection);
        }
    }

    const int32_t share = weapon.spread > 0 ? weapon.damage / weapon.spread : 0;
    OpMsgCharacterAttack message;
    message.weaponId = weapon.GetId();
    message.isLeftHandWeapon = isLeftHandWeapon;
    message.attackerNetId = attacker->GetNetId();
    for (int32_t i = 0; i < weapon.spread; ++i) {
        const Transform* launch = attacker->GetDamageLaunchTransform(isLeftHandWeapon);
        message.addRotationX = Random::Range(-weapon.staggerY, weapon.staggerY);
        message.addRotationY = Random::Range(-weapon.staggerX, weapon.staggerX);
        message.position = (launch ? launch : &attacker->GetTransform())->Position();
        message.direction = attacker->GetTransform().Forward();
        if (DamageEntity* entity = DamageEntity::InstantiateNewEntity(
                templ, isLeftHandWeapon, message.position, message.direction, message.attackerNetId,
                message.addRotationX, message.addRotationY))
            entity->weaponDamage = share;
        for (NetConnection* connection : receivers)
            manager->SendToClient(*connection, static_cast<MessageId>(OpMsgCharacterAttack::kOpId), message);
    }
    attacker->SendRpcEffect(attacker->GetNetId(), CharacterEntity::RPC_EFFECT_DAMAGE_SPAWN);
}

}  // namespace arena
