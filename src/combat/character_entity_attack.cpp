// CharacterEntity: attacks, reloads and weapon switches, split between the owner's intention, the
// server's synced action id and the routines every process plays. Only the server launches damage
// entities, spends and refills ammunition; its clock decides how often a weapon fires, whatever a
// client sends.

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/scene/transform.h"
#include "src/audio/audio_manager.h"
#include "src/combat/character_entity.h"
#include "src/combat/character_model.h"
#include "src/combat/damage_entity.h"
#include "src/combat/weapon_launch.h"
#include "src/data/weapon_data.h"

namespace arena {

namespace {

// A reload past this share of its duration counts as nearly done: attacking then ends a
// one-at-a-time chain instead of queueing the next unit.
constexpr float kNearlyFinishedReloadRate = 0.8f;

/// No swing counts as shorter than this when bounding weapon switches (two server frames).
constexpr float kShortestSwingSeconds = 2.0f / 30.0f;

void PlaySound(const AssetPath& clip, Vector3 position) {
    const AudioManager* audio = AudioManager::Singleton();
    if (!audio || clip.Empty()) return;
    AudioSource::PlayClipAtPoint(clip, position, AudioManager::GetVolumeLevel(audio->sfxVolumeSetting.id));
}

/// One of the clips, never the last unless it is the only one.
void PlayAttackSound(const std::vector<AssetPath>& clips, Vector3 position) {
    if (clips.empty()) return;
    const int count = static_cast<int>(clips.size());
    PlaySound(clips[static_cast<size_t>(count == 1 ? 0 : Random::Range(0, count - 1))], position);
}

Animator* AnimatorOf(const Ref<CharacterModel>& model) {
    CharacterModel* m = model.Get();
    return m ? m->TempAnimator() : nullptr;
}

}  // namespace

void CharacterEntity::Attack() {
    if (IsLocalPlayer() && attackState.isReloading && FinishReloadTimeRate() > kNearlyFinishedReloadRate)
        attackState.hasAttackInterruptReload = true;
    if (attackState.isPlayingAttackAnim || attackState.isReloading) return;
    if (CurrentEquippedWeapon().CanShoot() && attackingActionId < 0 && IsLocalPlayer()) CmdAttack();
}

void CharacterEntity::StopAttack() {
    if (attackingActionId >= 0 && IsLocalPlayer()) CmdStopAttack();
}

void CharacterEntity::Reload() {
    if (attackState.isPlayingAttackAnim || attackState.isReloading) return;
    if (CurrentEquippedWeapon().CanReload() && IsLocalPlayer()) CmdReload();
}

void CharacterEntity::InterruptAttack() {
    if (!attackState.attackRoutine) return;
    StopRoutine(attackState.attackRoutine);
    attackState.attackRoutine = {};
    attackState.isPlayingAttackAnim = false;
    // The swing's last step would have lowered it; the animator should not stay in the action.
    if (Animator* animator = AnimatorOf(characterModel)) animator->SetBool("DoAction", false);
}

void CharacterEntity::InterruptReload() {
    if (!attackState.reloadRoutine) return;
    StopRoutine(attackState.reloadRoutine);
    attackState.reloadRoutine = {};
    attackState.isReloading = false;
}

TimedRoutine CharacterEntity::AttackRoutine(int32_t actionId) {
    if (attackState.isPlayingAttackAnim || attackState.isReloading || !CurrentEquippedWeapon().CanShoot() ||
        hp <= 0)
        co_return;
    if (!AnimatorOf(characterModel)) co_return;
    // A swing cut short after its launch still owes its recovery before the next one.
    if (IsServer() && Time::TimeSinceStart() < attackState.nextAttackTime) co_return;
    attackState.isPlayingAttackAnim = true;

    const WeaponData* weapon = GetWeaponData();
    const AttackAnimation* found = weapon ? weapon->AttackAnimations.Find(actionId) : nullptr;
    if (found) {
        const AttackAnimation anim = *found;
        const float speed = anim.speed > 0 ? anim.speed : 1.0f;
        const float launch = std::min(anim.launchDuration, anim.animationDuration);
        const float recovery = (anim.animationDuration - launch) / speed;
        if (Animator* animator = AnimatorOf(characterModel)) animator->SetBool("DoAction", false);
        co_await EndOfFrame();
        if (Animator* animator = AnimatorOf(characterModel)) {
            animator->SetBool("DoAction", true);
            animator->SetInteger("ActionID", anim.actionId);
        }
        co_await WaitSeconds(launch / speed);
        if (IsServer()) {
            LaunchWeapon(*weapon, this, anim.isAnimationForLeftHandWeapon);
            EquippedWeapon slot = CurrentEquippedWeapon();
            slot.DecreaseAmmo(1);
            WriteSlot(selectWeaponIndex, slot);
            attackState.nextAttackTime = Time::TimeSinceStart() + recovery;
        }
        PlayAttackSound(weapon->attackFx, TempTransform().Position());
        co_await WaitSeconds(recovery);
    }
    if (IsServer() && attackingActionId >= 0) {
        if (const WeaponData* current = GetWeaponData())
            if (std::optional<AttackAnimation> next = current->GetRandomAttackAnimation())
                attackingActionId = next->actionId;
    }
    co_await EndOfFrame();
    if (Animator* animator = AnimatorOf(characterModel)) animator->SetBool("DoAction", false);
    attackState.isPlayingAttackAnim = false;
}

TimedRoutine CharacterEntity::ReloadRoutine() {
    attackState.hasAttackInterruptReload = false;
    if (attackState.isReloading || !CurrentEquippedWeapon().CanReload()) co_return;
    attackState.isReloading = true;
    const WeaponData* weapon = GetWeaponData();
    if (weapon) {
        attackState.reloadDuration = weapon->reloadDuration;
        attackState.startReloadTime = static_cast<float>(Time::UnscaledTime());
        PlaySound(weapon->clipOutFx, TempTransform().Position());
        co_await WaitSeconds(attackState.reloadDuration);
        if (IsServer()) {
            EquippedWeapon slot = CurrentEquippedWeapon();
            slot.Reload();
            WriteSlot(selectWeaponIndex, slot);
        }
        PlaySound(weapon->clipInFx, TempTransform().Position());
    }
    if (IsServer() && attackingActionId >= 0) {
        if (const WeaponData* current = GetWeaponData())
            if (std::optional<AttackAnimation> next = current->GetRandomAttackAnimation())
                attackingActionId = next->actionId;
    }
    co_await EndOfFrame();
    attackState.isReloading = false;
    if (IsLocalPlayer() && weapon && weapon->reloadOneAmmoAtATime && CurrentEquippedWeapon().CanReload()) {
        if (attackState.hasAttackInterruptReload)
            Attack();
        else
            Reload();
    }
}

void CharacterEntity::ServerReload() {
    if (!RequireServer("ServerReload")) return;
    if (!GetWeaponData()) return;
    // A reload already running, or one the slot cannot take, starts nothing and tells no one: the
    // running routine's handle stays the one interrupts stop.
    if (attackState.isReloading || !CurrentEquippedWeapon().CanReload()) return;
    attackState.reloadRoutine = StartRoutine(ReloadRoutine());
    ClientCall(&CharacterEntity::RpcReload);
}

void CharacterEntity::ServerChangeWeapon(int32_t index) {
    if (!RequireServer("ServerChangeWeapon")) return;
    if (index < 0 || index >= MAX_EQUIPPABLE_WEAPON_AMOUNT || static_cast<size_t>(index) >= equippedWeapons.Count())
        return;
    if (equippedWeapons[static_cast<size_t>(index)].IsEmpty()) return;
    // Re-selecting the held slot changes nothing; it must not cut a swing short either.
    if (index == selectWeaponIndex) return;
    SetSelectWeaponIndex(index);
    InterruptAttack();
    InterruptReload();
    ClientCall(&CharacterEntity::RpcInterruptAttack);
    ClientCall(&CharacterEntity::RpcInterruptReload);
}

Transform* CharacterEntity::GetDamageLaunchTransform(bool isLeftHandWeapon) {
    if (const CharacterModel* model = characterModel.Get())
        if (Transform* point = model->TryGetDamageLaunchTransform(isLeftHandWeapon)) return point;
    return damageLaunchTransform ? damageLaunchTransform.Get() : &GetTransform();
}

float CharacterEntity::GetAttackRange() const {
    const WeaponData* weapon = GetWeaponData();
    const SceneObject* templ = weapon ? weapon->damageTemplate.Get() : nullptr;
    const DamageEntity* entity = templ ? templ->GetComponent<DamageEntity>() : nullptr;
    return entity ? entity->GetAttackRange() : 0;
}

void CharacterEntity::SendRpcEffect(NetId triggerId, uint8_t effectType) {
    if (!RequireServer("SendRpcEffect")) return;
    ClientCall(&CharacterEntity::RpcEffect, triggerId, effectType);
}

void CharacterEntity::OnCmdAttack() {
    const WeaponData* weapon = GetWeaponData();
    const std::optional<AttackAnimation> anim = weapon ? weapon->GetRandomAttackAnimation() : std::nullopt;
    attackingActionId = anim ? anim->actionId : -1;
}

void CharacterEntity::OnCmdStopAttack() {
    attackingActionId = -1;
}

void CharacterEntity::OnCmdReload() {
    ServerReload();
}

void CharacterEntity::OnCmdChangeWeapon(int32_t index) {
    // Every switch makes the server tell every client to interrupt. A sweep through all the slots
    // passes at once; after that one switch per quickest swing of the held weapons: switching
    // faster than any of them can swing launches nothing more.
    const float perSecond = 1.0f / QuickestSwingSeconds();
    if (!switchBudget.Take(static_cast<float>(MAX_EQUIPPABLE_WEAPON_AMOUNT), perSecond,
                           Time::UnscaledTime())) {
        RefuseCommand(
            "weapon switches past the bound",
            fmt::format("[CharacterEntity] weapon switch of character {} refused: more than {:.1f} a "
                        "second",
                        GetNetId(), perSecond));
        return;
    }
    ServerChangeWeapon(index);
}

float CharacterEntity::QuickestSwingSeconds() const {
    // A loadout that cannot swing at all still switches once a second.
    float quickest = 1.0f;
    for (size_t i = 0; i < equippedWeapons.Count(); ++i) {
        const WeaponData* weapon = equippedWeapons[i].GetWeaponData();
        if (weapon == nullptr) continue;
        for (const AttackAnimation& anim : weapon->attackAnimations)
            if (anim.animationDuration > 0 && anim.speed > 0)
                quickest = std::min(quickest, anim.animationDuration / anim.speed);
    }
    // Kept above a frame's worth, so an authored zero-length swing does not lift the bound.
    return std::max(quickest, kShortestSwingSeconds);
}

// The server already did the work of these on its own instance.
void CharacterEntity::RpcReload() {
    if (IsServer()) return;
    attackState.reloadRoutine = StartRoutine(ReloadRoutine());
}

void CharacterEntity::RpcInterruptAttack() {
    if (!IsServer()) InterruptAttack();
}

void CharacterEntity::RpcInterruptReload() {
    if (!IsServer()) InterruptReload();
}

void CharacterEntity::RpcWeaponChanged(int32_t index) {
    if (!IsServer()) OnWeaponChanged(index);
}

}  // namespace arena
