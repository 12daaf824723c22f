// CharacterEntity: what the server decides about a character's life: damage, kills, healing,
// spawning and revive with invincibility, and the calls that tell clients about them.

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "engine/base/static_reset.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transform.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity.h"
#include "src/combat/effect_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/trap_entity.h"
#include "src/data/base_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

namespace {

std::unique_ptr<Event<CharacterEntity&>>& LocalPlayerHitSlot() {
    static auto event = std::make_unique<Event<CharacterEntity&>>();
    return event;
}

/// Damage, rewards and leech round up. Kept in float: the rates are floats, and a product such as
/// 0.3f * 40 must stay exactly 12 rather than become 12.0000005 in double and round up to 13.
int32_t CeilToInt(float value) {
    return static_cast<int32_t>(std::ceil(value));
}

/// The effect a weapon's damage template plays at launch (spawn) or on the character it hits.
const SceneObject* DamageEffectTemplate(const SceneObject& damageTemplate, uint8_t effectType) {
    const auto* damage = damageTemplate.GetComponent<DamageEntity>();
    if (damage == nullptr) return nullptr;
    const TemplateRef<EffectEntity>& effect =
        effectType == CharacterEntity::RPC_EFFECT_DAMAGE_SPAWN ? damage->spawnEffectTemplate : damage->hitEffectTemplate;
    return effect ? &effect->Object() : nullptr;
}

/// The trap's hit effect; none when the object is no trap or has no effect.
const SceneObject* TrapHitEffectTemplate(const SceneObject& trap) {
    const auto* entity = trap.GetComponent<TrapEntity>();
    const EffectEntity* effect = entity != nullptr ? entity->hitEffectTemplate.Get() : nullptr;
    return effect != nullptr ? &effect->Object() : nullptr;
}

std::unique_ptr<CharacterEntity::DamageEvent>& DamageSlot() {
    static auto event = std::make_unique<CharacterEntity::DamageEvent>();
    return event;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    DamageSlot() = std::make_unique<CharacterEntity::DamageEvent>();
    LocalPlayerHitSlot() = std::make_unique<Event<CharacterEntity&>>();
});

}  // namespace

CharacterEntity::DamageEvent& CharacterEntity::onServerDamage() {
    return *DamageSlot();
}

void CharacterEntity::ReceiveDamage(CharacterEntity* attacker, int32_t damage) {
    if (!RequireServer("ReceiveDamage")) return;
    if (hp <= 0 || isInvincible) return;
    // The hit shows even when the damage is refused below (after the match has ended, say).
    ClientCall(&CharacterEntity::RpcEffect, attacker != nullptr ? attacker->GetNetId() : EmptyNetId,
               RPC_EFFECT_DAMAGE_HIT);
    if (GameplayManager* gameplay = GameplayManager::Singleton();
        gameplay != nullptr && !gameplay->CanReceiveDamage(*this))
        return;

    int32_t loss = damage - CeilToInt(TotalReduceDamageRate() * static_cast<float>(damage));
    // Armour is spent point for point; it shields hit points only by its share of what it took.
    if (armor > 0) {
        if (armor >= damage) {
            loss -= CeilToInt(TotalArmorReduceDamage() * static_cast<float>(damage));
            SetArmor(armor - damage);
        } else {
            loss -= CeilToInt(TotalArmorReduceDamage() * static_cast<float>(armor.Get()));
            SetArmor(0);
        }
    }
    loss = std::max(loss, 0);
    SetHp(hp - loss);

    if (attacker != nullptr && attacker->hp > 0)
        attacker->SetHp(attacker->hp + CeilToInt(attacker->TotalDamageRateLeechHp() * static_cast<float>(loss)));
    onServerDamage().Raise(
        DamageNote{this, attacker, attacker != nullptr ? attacker->GetWeaponData() : nullptr, loss, hp <= 0});

    if (hp > 0) return;
    onDead.Raise();
    // The death bookkeeping (SetHp) stopped the attack and the reload already.
    if (attacker != nullptr) attacker->KilledTarget(this);
    dieCount = dieCount + 1;
}

void CharacterEntity::KilledTarget(CharacterEntity* target) {
    if (!RequireServer("KilledTarget") || target == nullptr) return;
    const GameplayManager* gameplay = GameplayManager::Singleton();
    const int32_t targetLevel = target->level;
    const int32_t maxLevel = gameplay != nullptr ? gameplay->maxLevel : targetLevel;

    SetExp(Exp() + CeilToInt(TotalExpRate() * static_cast<float>(target->RewardExp())));
    score = score + CeilToInt(TotalScoreRate() * static_cast<float>(target->KillScore()));
    // Bots have no client to be paid.
    if (NetConnection* connection = ConnectionToClient(); connection != nullptr && gameplay != nullptr) {
        for (const RewardCurrency& reward : gameplay->rewardCurrencies)
            TargetCall(connection, &CharacterEntity::TargetRewardCurrency, reward.currencyId,
                       reward.amount.Calculate(targetLevel, maxLevel));
    }
    killCount = killCount + 1;

    BaseNetworkGameManager* manager = BaseNetworkGameCharacter::Manager();
    if (manager == nullptr) manager = BaseNetworkGameManager::Singleton();
    if (manager != nullptr) {
        const WeaponData* weapon = GetWeaponData();
        manager->SendKillNotify(playerName, target->playerName, weapon != nullptr ? weapon->GetId() : std::string());
    }
}

void CharacterEntity::StopAttackAndReload() {
    InterruptAttack();
    InterruptReload();
    ClientCall(&CharacterEntity::RpcInterruptAttack);
    ClientCall(&CharacterEntity::RpcInterruptReload);
}

void CharacterEntity::Heal(int32_t amount) {
    if (!RequireServer("Heal")) return;
    if (hp > 0) SetHp(hp + amount);
}

void CharacterEntity::ServerInvincible() {
    if (!RequireServer("ServerInvincible")) return;
    lifeState.invincibleTime = static_cast<float>(Time::UnscaledTime());
    isInvincible = true;
}

void CharacterEntity::ServerSpawn(bool isWatchedAds) {
    if (!RequireServer("ServerSpawn")) return;
    InstallPoseBound();
    if (!Respawn(RespawnParams{isWatchedAds})) return;
    ServerInvincible();
    OnSpawn();
    const Vector3 position = GetSpawnPosition();
    // Through the transform sync, so that the owner's next pose is measured from here and the owner
    // is put here too; a character without one is just placed.
    if (NetTransform* sync = GetComponent<NetTransform>())
        sync->ServerTeleport(position, TempTransform().Rotation());
    else
        TempTransform().SetPosition(position);
    if (NetConnection* connection = ConnectionToClient())
        TargetCall(connection, &CharacterEntity::TargetSpawn, position);
    ServerRevive();
    EffectEntity::PlayTemplate(respawnEffect.Get(), effectTransform ? *effectTransform.Get() : TempTransform());
}

void CharacterEntity::ServerRespawn(bool isWatchedAds) {
    if (!RequireServer("ServerRespawn")) return;
    // Only the dead come back: for the living a respawn would be a teleport with full hit points,
    // refilled weapons and invincibility, and no death counted. (A character not yet spawned is
    // not dead either: its first spawn comes with its ready.)
    if (!lifeState.isDead) return;
    if (CanRespawn(RespawnParams{isWatchedAds})) ServerSpawn(isWatchedAds);
}

void CharacterEntity::ServerRevive() {
    if (!RequireServer("ServerRevive")) return;
    // A reload still running (asked for while dead) would finish after the refill below and put a
    // round over the clip; a swing would launch from the spawn point.
    if (attackState.isPlayingAttackAnim || attackState.isReloading) StopAttackAndReload();
    // The loadout weapon of each slot comes back full; a picked-up weapon in a slot the loadout
    // leaves empty stays, refilled.
    // Only the slots that change travel: each is a message to every client that sees this one.
    for (size_t i = 0; i < equippedWeapons.Count(); ++i) {
        EquippedWeapon slot = equippedWeapons[i];
        (void)slot.ChangeWeaponId(slot.defaultId, 0);
        slot.SetMaxAmmo();
        if (!(slot == equippedWeapons[i])) WriteSlot(static_cast<int32_t>(i), slot);
    }
    selectWeaponIndex = defaultWeaponIndex;
    OnWeaponChanged(selectWeaponIndex);
    ClientCall(&CharacterEntity::RpcWeaponChanged, selectWeaponIndex.Get());
    attackState.isPlayingAttackAnim = false;
    attackState.isReloading = false;
    lifeState.isDead = false;
    SetHp(TotalHp());
}

Vector3 CharacterEntity::GetSpawnPosition() {
    const GameplayManager* gameplay = GameplayManager::Singleton();
    return gameplay != nullptr ? gameplay->GetCharacterSpawnPosition() : Vector3{};
}

void CharacterEntity::OnSpawn() {}

void CharacterEntity::OnCmdRespawn(bool isWatchedAds) {
    if (!lifeState.isDead) {
        RefuseCommand("respawn of a living character",
                      fmt::format("[CharacterEntity] respawn of a living character {} refused", GetNetId()));
        return;
    }
    ServerRespawn(isWatchedAds);
}

void CharacterEntity::OnCmdAddAttribute(std::string name) {
    if (statPoint <= 0) return;
    const GameplayManager* gameplay = GameplayManager::Singleton();
    if (gameplay == nullptr) return;
    CharacterAttributes* const* attribute = gameplay->attributes.Find(name);
    if (attribute == nullptr || *attribute == nullptr) return;
    addStats = addStats.Get() + (*attribute)->stats;
    statPoint = statPoint - 1;
}

Event<CharacterEntity&>& CharacterEntity::onLocalPlayerHit() {
    return *LocalPlayerHitSlot();
}

void CharacterEntity::RpcEffect(NetId triggerId, uint8_t effectType) {
    // The manager this copy belongs to: the server's objects on a server or host, else the client's.
    NetManager* net = NetBehaviour::Manager();
    NetIdentity* trigger = net != nullptr ? net->FindObject(triggerId) : nullptr;
    if (trigger == nullptr) return;
    const SceneObject* effect = nullptr;
    switch (effectType) {
        case RPC_EFFECT_TRAP_HIT:
            effect = TrapHitEffectTemplate(trigger->Object());
            break;
        case RPC_EFFECT_DAMAGE_SPAWN:
        case RPC_EFFECT_DAMAGE_HIT: {
            // The attacker's weapon as it is now, not as it was at the hit.
            const auto* attacker = trigger->GetComponent<CharacterEntity>();
            if (effectType == RPC_EFFECT_DAMAGE_HIT && attacker != nullptr && attacker == Local())
                onLocalPlayerHit().Raise(*this);
            const WeaponData* weapon = attacker != nullptr ? attacker->GetWeaponData() : nullptr;
            const SceneObject* damageTemplate = weapon != nullptr ? weapon->damageTemplate.Get() : nullptr;
            if (damageTemplate == nullptr) return;
            effect = DamageEffectTemplate(*damageTemplate, effectType);
            break;
        }
        default:
            return;
    }
    EffectEntity::PlayTemplate(effect, effectTransform ? *effectTransform.Get() : TempTransform());
}

void CharacterEntity::TargetDead() {
    lifeState.deathTime = static_cast<float>(Time::UnscaledTime());
}

void CharacterEntity::TargetSpawn(Vector3 position) {
    TempTransform().SetPosition(position);
    lifeState.spawnsHere = lifeState.spawnsHere + 1;
}

void CharacterEntity::TargetRewardCurrency(std::string currencyId, int32_t amount) {
    if (BaseMonetizationSave* save = MonetizationManager::Save()) (void)save->AddCurrency(currencyId, amount);
}

}  // namespace arena
