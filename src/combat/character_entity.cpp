// CharacterEntity: creation and the three starts, the per-frame and per-physics-step dispatch, the
// clamping setters and the level-up loop, the stat totals, hiding, and the registration of every
// network call of the class.

#include "src/combat/character_entity.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_model.h"
#include "src/combat/effect_entity.h"
#include "src/combat/gameplay_hud.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/player_save.h"
#include "src/input/follow_camera.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

// Runs the core of a fighting character: it starts the copy on server and clients, drives it each
// frame and physics step, and holds the rules for changing hit points, armor and experience. The
// starts run the change hooks by hand, then the owning client's ready command triggers the first
// spawn on the server. From there OnFrame handles timeouts, overhead display, animation and input,
// while OnPhysicsStep moves the character. The setters do nothing off the server and clamp against
// totals summed afresh from the character's own bonuses, head, body and held weapon. Time stamps
// share one unscaled clock, so they may be compared only with Now().
ARENA_REGISTER(CharacterEntity)

// Every call travels on the reliable channel. Commands reach their OnCmd* body only for the
// connection that owns the character: the layer drops (and counts as a fault) any other's.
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
// Spawn and hit effects only show: a lost one is not worth a resend (and a big room makes many).
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcEffect, ::arena::NetChannel::Unreliable)
ARENA_NET_CLIENT_CALL(CharacterEntity, RpcDash)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetDead)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetSpawn)
ARENA_NET_TARGET_CALL(CharacterEntity, TargetRewardCurrency)

namespace {

float Now() {
    return static_cast<float>(Time::UnscaledTime());
}

/// The scene's tuning; the defaults where a scene has no manager (tools, previews).
const GameplayManager& Tuning() {
    // The fallback object is built on the first call without a manager and lives until the process
    // ends, so the returned reference stays valid in both cases.
    if (const GameplayManager* g = GameplayManager::Singleton()) return *g;
    static const GameplayManager defaults;
    return defaults;
}

}  // namespace

// Only the fields authored on the template are listed; synced fields and per-process state stay
// out, so a new authored field needs its own entry here.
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

CharacterEntity* CharacterEntity::PlayerTemplate() {
    const GameInstance* catalog = GameInstance::Singleton();
    BaseNetworkGameCharacter* root = catalog != nullptr ? catalog->characterTemplate.Get() : nullptr;
    auto* character = dynamic_cast<CharacterEntity*>(root);
    // A missing catalog or an empty template reference gives null without a message; only a
    // template whose root is some other character type is logged.
    if (root != nullptr && character == nullptr)
        Log::Error("[GameInstance] character template '{}' carries no CharacterEntity",
                   catalog->characterTemplate.Name());
    return character;
}

// ---- life cycle ----

void CharacterEntity::OnCreate() {
    BotEntity::NoteCharacter(*this);
    // The layer is reported both before and after SetLayer, so the authored layer and the
    // catalog's are each noted; moving either call across SetLayer would lose one of them.
    BotEntity::NoteCharacterLayer(Object().Layer());
    if (const GameInstance* catalog = GameInstance::Singleton()) Object().SetLayer(catalog->characterLayer);
    BotEntity::NoteCharacterLayer(Object().Layer());
    Transform* own = &GetTransform();
    if (!damageLaunchTransform) damageLaunchTransform.Reset(own);
    if (!effectTransform) effectTransform.Reset(own);
    if (!characterModelTransform) characterModelTransform.Reset(own);
    // Hidden on every copy first; OnStartLocalPlayer shows them again on the one copy that belongs
    // to the local player.
    for (const Ref<SceneObject>& o : localPlayerObjects)
        if (SceneObject* obj = o.Get()) obj->SetActive(false);
    // OnFrame counts the leave delay from deathTime. Left at 0, a client process already running
    // for more than 60 seconds would leave in the first frame in which its character had no hit
    // points yet.
    lifeState.deathTime = Now();
    // equippedWeapons belongs to this component from its construction on.
}

void CharacterEntity::OnStartServer() {
    // The slots are added before the hooks below run, so indices 0 to 9 exist by the time the
    // loadout and the selected index are applied.
    for (int32_t i = 0; i < MAX_EQUIPPABLE_WEAPON_AMOUNT; ++i) equippedWeapons.Add(EquippedWeapon::Empty);
    // The hooks are called by hand because the starting values may never count as a change. The
    // loadout comes before the index, which picks one of its slots.
    OnHeadChanged(selectHead);
    OnCharacterChanged(selectCharacter);
    OnWeaponsChanged(selectWeapons);
    OnWeaponChanged(selectWeaponIndex);
    // -1 stands for no attack; the field is declared without a start value of its own, and OnFrame
    // writes the same -1 while the character is dead.
    attackingActionId = -1;
}

void CharacterEntity::OnStartClient() {
    if (IsServer()) return;  // the server start did the same on this shared object
    OnHeadChanged(selectHead);
    OnCharacterChanged(selectCharacter);
    OnWeaponsChanged(selectWeapons);
    OnWeaponChanged(selectWeaponIndex);
}

void CharacterEntity::OnStartLocalPlayer() {
    BaseNetworkGameCharacter::OnStartLocalPlayer();
    // Without a follow camera in the scene, targetCamera stays unset, so its readers must allow
    // for null.
    if (FollowCamera* follow = World::Get().FindFirstOfType<FollowCamera>()) {
        follow->target.Reset(&TempTransform());
        targetCamera.Reset(follow->CacheCamera());
    }
    FadeOutHud();
    for (const Ref<SceneObject>& o : localPlayerObjects)
        if (SceneObject* obj = o.Get()) obj->SetActive(true);
    // Sent last, because a host runs the command directly: the first spawn then happens inside
    // this call and finds the camera and local objects already set up.
    CmdReady();
}

void CharacterEntity::OnFrame() {
    BaseNetworkGameCharacter::OnFrame();
    if (const BaseNetworkGameManager* m = Manager(); m != nullptr && m->IsMatchEnded()) {
        // Play stops at the end, but hit points can still change (a trap, the last zone tick
        // that crossed the end): the bars keep showing them.
        UpdateOverhead();
        return;
    }
    const float now = Now();
    if (hp.Get() <= 0) {
        // Only a pure client leaves by itself, and only for its own character: a host doing so
        // would end the match for everyone. A death at second 100 makes the client leave at second
        // 160 unless hit points rise above 0 before.
        if (!IsServer() && IsLocalPlayer() &&
            now - lifeState.deathTime >= DISCONNECT_WHEN_NOT_RESPAWN_DURATION) {
            LeaveMatch();
            // The rest of the frame is skipped because the session this character belongs to has
            // just been stopped.
            return;
        }
        if (IsServer()) attackingActionId = -1;
    }
    // The server alone ends invincibility; clients see it through the synced field.
    if (IsServer() && isInvincible.Get() && now - lifeState.invincibleTime >= Tuning().invincibleDuration)
        isInvincible = false;
    UpdateOverhead();
    UpdateAnimation();
    UpdateInput();
    // The dash state is not replicated, so each process times out its own copy. With a duration of
    // 1.5, a dash begun at 10.0 still runs at 11.5 and ends in the first frame after that.
    if (motionState.isDashing && now - motionState.dashingTime > dashDuration) motionState.isDashing = false;
    UpdateAttackSignal();
}

void CharacterEntity::UpdateAttackSignal() {
    SceneObject* signal = attackSignalObject.Get();
    if (signal == nullptr) return;
    // The server calls the command's body as a plain function each frame; an owning client sends
    // the command, and other clients do nothing here.
    if (IsServer()) {
        OnCmdSetActiveAim(attackState.isPlayingAttackAnim);
    } else if (IsLocalPlayer() && attackState.sentAttackSignal != attackState.isPlayingAttackAnim) {
        // Sent on change rather than every frame: the server's answer is the same either way.
        attackState.sentAttackSignal = attackState.isPlayingAttackAnim;
        CmdSetActiveAim(attackState.isPlayingAttackAnim);
    }
}

void CharacterEntity::OnPhysicsStep() {
    if (const BaseNetworkGameManager* m = Manager(); m != nullptr && m->IsMatchEnded()) return;
    UpdateMovements();
}

void CharacterEntity::LeaveMatch() {
    // The manager that holds this copy: in a process with more than one (a test's server and its
    // clients) the global one may be the server's.
    NetManager* net = NetBehaviour::Manager();
    if (net == nullptr) net = NetManager::Singleton();
    if (net != nullptr) net->StopHost();
}

void CharacterEntity::FadeOutHud() {
    if (GameplayHud* hud = GameplayHud::Find()) hud->FadeOut();
}

bool CharacterEntity::RequireServer(const char* operation) const {
    return RequireServerActive(operation);
}

// ---- commands of this file ----

void CharacterEntity::CmdReady() {
    // This and the wrappers below only pass the call on. On a pure client nothing has happened on
    // the server when they return, so callers must not read a result straight afterwards.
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

void CharacterEntity::OnCmdReady() {
    // A repeated ready command must not spawn the character again. The flag is set here only after
    // ServerSpawn returns.
    if (isReady) return;
    ServerSpawn(false);
    isReady = true;
}

void CharacterEntity::OnCmdSetActiveAim(bool visible) {
    if (SceneObject* signal = attackSignalObject.Get()) signal->SetActive(visible);
}

// ---- setters ----

void CharacterEntity::SetHp(int32_t value) {
    if (!IsServer()) return;
    // Bookkeeping runs before hp is written, so code reached from it still reads the old hit
    // points. The isDead latch keeps a second write of 0 from repeating it, and a later positive
    // value does not clear the latch here.
    if (value <= 0) {
        value = 0;
        if (!lifeState.isDead) RunDeathBookkeeping();
    }
    // With a total of 100, a value of 150 is stored as 100 and -20 as 0. The total depends on the
    // held weapon too, so the ceiling can differ from one call to the next.
    value = std::min(value, TotalHp());
    hp = value;
}

void CharacterEntity::RunDeathBookkeeping() {
    // A character with no client connection has nobody to notify, but the rest of the bookkeeping
    // still applies to it.
    if (NetConnection* owner = ConnectionToClient()) TargetCall(owner, &CharacterEntity::TargetDead);
    lifeState.deathTime = Now();
    lifeState.isDead = true;
    PickableEntities.clear();
    // Whatever killed it (a hit, a trap, the zone): the swing launches nothing more and the reload
    // refills nothing, here and on every client.
    StopAttackAndReload();
}

void CharacterEntity::SetArmor(int32_t value) {
    if (!IsServer()) return;
    // The lower bound is applied first, then the total: with a total of 50, -5 becomes 0 and 70
    // becomes 50.
    armor = std::min(std::max(value, 0), TotalArmor());
}

void CharacterEntity::SetExp(int32_t value) {
    if (!IsServer()) return;
    const GameplayManager& g = Tuning();
    // The value is the new experience amount, not an increase. If level 1 needs 100 and level 2
    // needs 150, a value of 300 at level 1 gives level 3 with 50 left. The need is looked up again
    // on each pass because the level has moved. At maxLevel the loop does not run and experience
    // simply accumulates.
    while (level.Get() < g.maxLevel) {
        const int32_t need = g.GetExp(level);
        if (value < need) break;
        level = level + 1;
        statPoint = statPoint + g.addingStatPoint;
        EffectEntity::PlayTemplate(levelUpEffect.Get(), effectTransform ? *effectTransform.Get() : TempTransform());
        value -= need;
    }
    exp = value;
    // Runs after exp is stored, since SaveProgress reads the fields and not the argument. Only a
    // host's own player passes: bots are excluded so that their progress cannot overwrite the
    // profile.
    if (IsLocalPlayer() && dynamic_cast<BotEntity*>(this) == nullptr) SaveProgress();
}

void CharacterEntity::SaveProgress() {
    PlayerSave::SetLevel(level);
    PlayerSave::SetExp(exp);
}

// ---- queries ----

float CharacterEntity::FinishReloadTimeRate() const {
    // A reload of no length is over as soon as it starts.
    if (attackState.reloadDuration <= 0) return 1;
    // Not clamped: a reload of 2 seconds begun at 10 gives 0.5 at 11 and 1.5 at 13, so a caller
    // wanting at most 1 must limit it.
    return (Now() - attackState.startReloadTime) / attackState.reloadDuration;
}

EquippedWeapon CharacterEntity::CurrentEquippedWeapon() const {
    const int32_t index = selectWeaponIndex;
    // The index starts at -1 and may arrive before the list is filled, so both ends are checked.
    // The result is a copy; changes to it reach the list only through WriteSlot.
    if (index < 0 || static_cast<size_t>(index) >= equippedWeapons.Count()) return EquippedWeapon::Empty;
    return equippedWeapons[static_cast<size_t>(index)];
}

WeaponData* CharacterEntity::GetWeaponData() const {
    // The slot itself, not a copy: its record cache then survives between queries.
    const int32_t index = selectWeaponIndex;
    if (index < 0 || static_cast<size_t>(index) >= equippedWeapons.Count()) return nullptr;
    return equippedWeapons[static_cast<size_t>(index)].GetWeaponData();
}

void CharacterEntity::SetIsHidding(bool value) {
    // Setting the same value again does nothing, so renderers or canvases added since the last
    // change are not reached by repeating the call.
    if (value == isHidding) return;
    isHidding = value;
    for (MeshRenderer* r : Object().GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(!value);
    for (Canvas* c : Object().GetComponentsInChildren<Canvas>(true)) c->SetEnabled(!value);
}

Transform& CharacterEntity::TempTransform() {
    if (!tempTransform) tempTransform.Reset(&GetTransform());
    return *tempTransform;
}

Rigidbody* CharacterEntity::TempRigidbody() {
    // The body is looked up on first use and then kept. Without one the result is null, and the
    // next call looks again.
    if (!tempRigidbody) tempRigidbody.Reset(GetComponent<Rigidbody>());
    return tempRigidbody.Get();
}

// ---- totals: computed on every query so that none goes stale ----

CharacterStats CharacterEntity::SumAddStats() const {
    // Room for exactly the four possible sources: own bonuses, head, body and held weapon. A
    // further source needs a larger array. The pointers are used only within this call.
    const CharacterStats* parts[4] = {&addStats.Get()};
    size_t count = 1;
    if (headData != nullptr) parts[count++] = &headData->stats;
    if (characterData != nullptr) parts[count++] = &characterData->stats;
    // Only the weapon in hand counts, so switching slots changes the totals at once.
    if (const WeaponData* weapon = GetWeaponData()) parts[count++] = &weapon->stats;
    // Summed in locals and stored once: adding part after part into the result block stalled on
    // reading back what the previous part had just stored there.
    uint32_t maxHp = 0, maxArmor = 0, moveSpeed = 0;  // the integers wrap in 32 bits
    // A new stat needs a local here, a line in the loop and a store into the result; missing any
    // of them drops it from the totals.
    float weaponDamage = 0, reduceDamage = 0, armorReduce = 0, expRate = 0, scoreRate = 0, hpRecovery = 0,
          armorRecovery = 0, leech = 0;
    for (size_t i = 0; i < count; ++i) {
        const CharacterStats& p = *parts[i];
        // Unsigned addition keeps overflow defined and still handles penalties: 20 plus -5 is
        // added as 20 plus 4294967291, wraps to 15, and converts back to 15.
        maxHp += static_cast<uint32_t>(p.addMaxHp);
        maxArmor += static_cast<uint32_t>(p.addMaxArmor);
        moveSpeed += static_cast<uint32_t>(p.addMoveSpeed);
        weaponDamage += p.addWeaponDamageRate;
        reduceDamage += p.addReduceDamageRate;
        armorReduce += p.addArmorReduceDamage;
        expRate += p.addExpRate;
        scoreRate += p.addScoreRate;
        hpRecovery += p.addHpRecoveryRate;
        armorRecovery += p.addArmorRecoveryRate;
        leech += p.addDamageRateLeechHp;
    }
    CharacterStats sum;
    sum.addMaxHp = static_cast<int32_t>(maxHp);
    sum.addMaxArmor = static_cast<int32_t>(maxArmor);
    sum.addMoveSpeed = static_cast<int32_t>(moveSpeed);
    sum.addWeaponDamageRate = weaponDamage;
    sum.addReduceDamageRate = reduceDamage;
    sum.addArmorReduceDamage = armorReduce;
    sum.addExpRate = expRate;
    sum.addScoreRate = scoreRate;
    sum.addHpRecoveryRate = hpRecovery;
    sum.addArmorRecoveryRate = armorRecovery;
    sum.addDamageRateLeechHp = leech;
    return sum;
}

int32_t CharacterEntity::TotalHp() const {
    // Each total sums all sources again, so code needing several stats at once is cheaper with one
    // SumAddStats call.
    return Tuning().baseMaxHp + SumAddStats().addMaxHp;
}
int32_t CharacterEntity::TotalArmor() const {
    return Tuning().baseMaxArmor + SumAddStats().addMaxArmor;
}
int32_t CharacterEntity::TotalMoveSpeed() const {
    return Tuning().baseMoveSpeed + SumAddStats().addMoveSpeed;
}

float CharacterEntity::TotalWeaponDamageRate() const {
    const GameplayManager& g = Tuning();
    // Capped only from above: base 1 plus 0.7 under a cap of 1.5 gives 1.5, while negative bonuses
    // may lower the rate without limit. The next two totals follow the same rule.
    return std::min(g.baseWeaponDamageRate + SumAddStats().addWeaponDamageRate, g.maxWeaponDamageRate);
}

float CharacterEntity::TotalReduceDamageRate() const {
    const GameplayManager& g = Tuning();
    return std::min(g.baseReduceDamageRate + SumAddStats().addReduceDamageRate, g.maxReduceDamageRate);
}

float CharacterEntity::TotalArmorReduceDamage() const {
    const GameplayManager& g = Tuning();
    return std::min(g.baseArmorReduceDamage + SumAddStats().addArmorReduceDamage, g.maxArmorReduceDamage);
}

float CharacterEntity::TotalExpRate() const {
    // Bonuses are fractions on top of 1, so 0.25 gives 1.25. This rate and the three after it have
    // no cap.
    return 1 + SumAddStats().addExpRate;
}
float CharacterEntity::TotalScoreRate() const {
    return 1 + SumAddStats().addScoreRate;
}
float CharacterEntity::TotalHpRecoveryRate() const {
    return 1 + SumAddStats().addHpRecoveryRate;
}
float CharacterEntity::TotalArmorRecoveryRate() const {
    return 1 + SumAddStats().addArmorRecoveryRate;
}
float CharacterEntity::TotalDamageRateLeechHp() const {
    // Has neither the base of 1 nor a cap: without a bonus the rate is 0 and nothing is leeched.
    return SumAddStats().addDamageRateLeechHp;
}
int32_t CharacterEntity::RewardExp() const {
    // Depends on the level of this character, the one killed, not on the killer's.
    return Tuning().GetRewardExp(level);
}
int32_t CharacterEntity::KillScore() const {
    return Tuning().GetKillScore(level);
}

}  // namespace arena
