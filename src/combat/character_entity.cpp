#include "src/combat/character_entity.h"

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/combat/character_model.h"

namespace arena {

ARENA_REGISTER(CharacterEntity)

ARENA_NET_COMMAND(CharacterEntity, OnCmdReady)
ARENA_NET_COMMAND(CharacterEntity, OnCmdSetActiveAim)
ARENA_NET_COMMAND(CharacterEntity, OnCmdRespawn)
ARENA_NET_COMMAND(CharacterEntity, OnCmdAttack)
ARENA_NET_COMMAND(CharacterEntity, OnCmdStopAttack)
ARENA_NET_COMMAND(CharacterEntity, OnCmdReload)
ARENA_NET_COMMAND(CharacterEntity, OnCmdAddAttribute)
ARENA_NET_COMMAND(CharacterEntity, OnCmdChangeWeapon)
ARENA_NET_COMMAND(CharacterEntity, OnCmdDash)
ARENA_NET_COMMAND(CharacterEntity, OnCmdPickup)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcReload)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcInterruptAttack)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcInterruptReload)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcWeaponChanged)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcEffect)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcDash)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetDead)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetSpawn)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetRewardCurrency)

void CharacterEntity::Describe(Fields<CharacterEntity>& f) {
    f("damageLaunchTransform", &CharacterEntity::damageLaunchTransform);
    f("effectTransform", &CharacterEntity::effectTransform);
    f("characterModelTransform", &CharacterEntity::characterModelTransform);
    f("localPlayerObjects", &CharacterEntity::localPlayerObjects);
    f("jumpHeight", &CharacterEntity::jumpHeight)("dashDuration", &CharacterEntity::dashDuration);
    f("dashMoveSpeedMultiplier", &CharacterEntity::dashMoveSpeedMultiplier);
    f("hpBarContainer", &CharacterEntity::hpBarContainer)("hpFillImage", &CharacterEntity::hpFillImage);
    f("hpText", &CharacterEntity::hpText)("nameText", &CharacterEntity::nameText);
    f("levelText", &CharacterEntity::levelText);
    f("attackSignalObject", &CharacterEntity::attackSignalObject);
    f("invincibleEffect", &CharacterEntity::invincibleEffect);
    f("respawnEffect", &CharacterEntity::respawnEffect)("levelUpEffect", &CharacterEntity::levelUpEffect);
}

void CharacterEntity::SetHp(int32_t) {}
void CharacterEntity::SetArmor(int32_t) {}
void CharacterEntity::SetExp(int32_t) {}
float CharacterEntity::FinishReloadTimeRate() const {
    if (reloadDuration <= 0) return 0;
    return static_cast<float>(Time::UnscaledTime() - startReloadTime) / reloadDuration;
}
EquippedWeapon CharacterEntity::CurrentEquippedWeapon() const {
    const int32_t index = selectWeaponIndex;
    if (index < 0 || static_cast<size_t>(index) >= equippedWeapons.Count()) return EquippedWeapon::Empty;
    return equippedWeapons[static_cast<size_t>(index)];
}
WeaponData* CharacterEntity::GetWeaponData() const {
    return CurrentEquippedWeapon().GetWeaponData();
}
void CharacterEntity::SetIsHidding(bool) {}
Transform& CharacterEntity::TempTransform() {
    return GetTransform();
}
Rigidbody* CharacterEntity::TempRigidbody() {
    if (!tempRigidbody) tempRigidbody = Ref<Rigidbody>(GetComponent<Rigidbody>());
    return tempRigidbody.Get();
}
CharacterStats CharacterEntity::SumAddStats() const {
    return {};
}
int32_t CharacterEntity::TotalHp() const {
    return 0;
}
int32_t CharacterEntity::TotalArmor() const {
    return 0;
}
int32_t CharacterEntity::TotalMoveSpeed() const {
    return 0;
}
float CharacterEntity::TotalWeaponDamageRate() const {
    return 0;
}
float CharacterEntity::TotalReduceDamageRate() const {
    return 0;
}
float CharacterEntity::TotalArmorReduceDamage() const {
    return 0;
}
float CharacterEntity::TotalExpRate() const {
    return 0;
}
float CharacterEntity::TotalScoreRate() const {
    return 0;
}
float CharacterEntity::TotalHpRecoveryRate() const {
    return 0;
}
float CharacterEntity::TotalArmorRecoveryRate() const {
    return 0;
}
float CharacterEntity::TotalDamageRateLeechHp() const {
    return 0;
}
int32_t CharacterEntity::RewardExp() const {
    return 0;
}
int32_t CharacterEntity::KillScore() const {
    return 0;
}
void CharacterEntity::SetSelectCharacter(const std::string&) {}
void CharacterEntity::SetSelectHead(const std::string&) {}
void CharacterEntity::SetSelectWeapons(const std::string&) {}
void CharacterEntity::SetSelectWeaponIndex(int32_t value) {
    if (selectWeaponIndex.Get() == value) return;
    selectWeaponIndex = value;
    OnWeaponChanged(value);
}
void CharacterEntity::OnCharacterChanged(const std::string&) {}
void CharacterEntity::OnHeadChanged(const std::string&) {}
void CharacterEntity::OnWeaponChanged(int32_t) {}
void CharacterEntity::UpdateCharacterModelHiddingState() {}
void CharacterEntity::UpdateOverhead() {}
void CharacterEntity::OnWeaponsChanged(const std::string&) {}
bool CharacterEntity::ServerChangeSelectWeapon(WeaponData*, int32_t) {
    return false;
}
bool CharacterEntity::ServerFillWeaponAmmo(WeaponData*, int32_t) {
    return false;
}
void CharacterEntity::WriteSlot(int32_t index, const EquippedWeapon& slot) {
    if (index < 0 || static_cast<size_t>(index) >= equippedWeapons.Count()) return;
    equippedWeapons.Set(static_cast<size_t>(index), slot);
}
void CharacterEntity::SaveProgress() {}
void CharacterEntity::CmdReady() {
    Command(&CharacterEntity::OnCmdReady);
}
void CharacterEntity::CmdSetActiveAim(bool visible) {
    Command(&CharacterEntity::OnCmdSetActiveAim, visible);
}
void CharacterEntity::CmdRespawn(bool isWatchedAds) {
    Command(&CharacterEntity::OnCmdRespawn, isWatchedAds);
}
void CharacterEntity::CmdAttack() {
    Command(&CharacterEntity::OnCmdAttack);
}
void CharacterEntity::CmdStopAttack() {
    Command(&CharacterEntity::OnCmdStopAttack);
}
void CharacterEntity::CmdReload() {
    Command(&CharacterEntity::OnCmdReload);
}
void CharacterEntity::CmdAddAttribute(const std::string& name) {
    Command(&CharacterEntity::OnCmdAddAttribute, name);
}
void CharacterEntity::CmdChangeWeapon(int32_t index) {
    Command(&CharacterEntity::OnCmdChangeWeapon, index);
}
void CharacterEntity::CmdDash() {
    Command(&CharacterEntity::OnCmdDash);
}
void CharacterEntity::CmdPickup(NetId netId) {
    Command(&CharacterEntity::OnCmdPickup, netId);
}
void CharacterEntity::OnCmdReady() {}
void CharacterEntity::OnCmdSetActiveAim(bool) {}
void CharacterEntity::OnCmdPickup(NetId) {}
bool CharacterEntity::WriteState(NetWriter& writer, bool initial) {
    return BaseNetworkGameCharacter::WriteState(writer, initial);
}
void CharacterEntity::ReadState(NetReader& reader, bool initial) {
    BaseNetworkGameCharacter::ReadState(reader, initial);
}
void CharacterEntity::OnCreate() {
    if (!damageLaunchTransform) damageLaunchTransform = Ref<Transform>(&GetTransform());
    if (!effectTransform) effectTransform = Ref<Transform>(&GetTransform());
    if (!characterModelTransform) characterModelTransform = Ref<Transform>(&GetTransform());
}
void CharacterEntity::OnStartServer() {
    attackingActionId = -1;
    for (int32_t i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) equippedWeapons.Add(EquippedWeapon::Empty);
}
void CharacterEntity::OnStartClient() {}
void CharacterEntity::OnStartLocalPlayer() {}
void CharacterEntity::OnFrame() {}
void CharacterEntity::OnPhysicsStep() {}
bool CharacterEntity::RequireServer(const char* operation) const {
    if (IsServer()) return true;
    Log::Warning("[CharacterEntity] {} called when server is not active", operation);
    return false;
}
void CharacterEntity::LeaveMatch() {}
void CharacterEntity::PickupObject(SceneObject&) {}
void CharacterEntity::RunDeathBookkeeping() {}
void CharacterEntity::UpdateAttackSignal() {}

}  // namespace arena
