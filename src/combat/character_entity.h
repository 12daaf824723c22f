#pragma once
// CharacterEntity: the replicated fighting character, one per participant (players and, through
// BotEntity, bots). The server owns its game state; clients mirror the synced fields and the weapon
// slots and play the same attack and reload routines for presentation.
//
// The class is one type over several files, by concern:
//   character_entity.cpp           creation, start, per-frame and physics dispatch, totals, setters,
//                                  hiding, the registration of every network call
//   character_entity_state.cpp     the replicated state block
//   character_entity_slots.cpp     loadout, weapon and ammunition pickups
//   character_entity_model.cpp     body, head and weapon models, overhead display
//   character_entity_movement.cpp  input, movement, facing, jumping, dash, animator parameters,
//                                  the owner pose bound (with character_pose_check.h)
//   character_entity_attack.cpp    attacks, reloads, weapon switches
//   character_entity_life.cpp      damage, kills, healing, spawning, revive, effects
// Movement, attack and life keep their own state in CharacterMotion, CharacterAttackState and
// CharacterLife, reached through MotionState(), AttackState() and LifeState().
//
// State block, after the base character's: initial, the fifteen fields below in order, no mask.
// Later, this class's dirty mask (packed u32) once, just before its first changed entry, then the
// changed entries in order (the mask is written once at the end when none changed):
//   hp 0x20, armor 0x40, exp 0x80, level 0x100, statPoint 0x200, watchAdsCount 0x400 (int32),
//   selectCharacter 0x800, selectHead 0x1000, selectWeapons 0x2000 (string),
//   selectWeaponIndex 0x4000 (int32), isInvincible 0x8000 (bool), attackingActionId 0x10000 (int32),
//   addStats 0x20000 (stats block), extra 0x40000 (string), equippedWeapons 0x80000 (whole list).
// int32 travels as the packed u32 of its pattern, so -1 survives. A client hands the four hooked
// fields to their hooks (OnCharacterChanged, OnHeadChanged, OnWeaponsChanged, OnWeaponChanged).
//
// Server code writes the four hooked fields through SetSelectCharacter, SetSelectHead,
// SetSelectWeapons and SetSelectWeaponIndex: those run the hook on the server once when the value
// changes (the server keeps its own model and slots in step); plain assignment would not.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/base/vector.h"
#include "engine/net/net_call_budget.h"
#include "engine/net/synced_field.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/combat/character_pose_check.h"
#include "src/combat/equipped_weapon.h"
#include "src/data/character_stats.h"
#include "src/match/base_network_game_character.h"

namespace arena {

class Camera;
class CharacterData;
class CharacterModel;
class HeadData;
class Image;
class Rigidbody;
class Text;
class WeaponData;
class PickupEntity;

template <>
struct NetCodec<CharacterStats> {
    static void Write(NetWriter& w, const CharacterStats& v) { WriteCharacterStats(w, v); }
    static void Read(NetReader& r, CharacterStats& out) { (void)ReadCharacterStats(r, out); }
};

class CharacterEntity;

/// One hit a character took on the server, as the damage event reports it.
struct DamageNote {
    const CharacterEntity* victim = nullptr;
    const CharacterEntity* attacker = nullptr;  ///< null for none
    const WeaponData* weapon = nullptr;         ///< the attacker's weapon in hand at the hit; null for none
    int32_t loss = 0;                           ///< hit points taken
    bool killed = false;
};

/// Movement and dash (character_entity_movement.cpp): per process, not replicated.
struct CharacterMotion {
    bool isGround = false;
    bool isDashing = false;
    Vector2 dashInputMove;  ///< the move the dash keeps while it runs
    float dashingTime = 0;  ///< unscaled seconds the dash began
};

/// Attacks and reloads (character_entity_attack.cpp): the routines and their timers.
struct CharacterAttackState {
    RoutineHandle attackRoutine;
    RoutineHandle reloadRoutine;
    bool isPlayingAttackAnim = false;
    bool isReloading = false;
    bool hasAttackInterruptReload = false;
    float startReloadTime = 0;  ///< unscaled seconds
    float reloadDuration = 0;   ///< seconds
    /// Server: game time before which no new swing starts. A swing interrupted after its launch (a
    /// weapon switch, a pickup) still owes the rest of its recovery, so switching cannot outpace
    /// the weapon.
    double nextAttackTime = 0;
    bool sentAttackSignal = false;  ///< the owner's last CmdSetActiveAim value
};

/// Death, respawn and invincibility (character_entity_life.cpp).
struct CharacterLife {
    bool isDead = false;       ///< latched at death, cleared by revive
    float deathTime = 0;       ///< unscaled seconds of the last death
    float invincibleTime = 0;  ///< unscaled seconds invincibility began
    int32_t spawnsHere = 0;    ///< the owning device: spawn positions the server sent it (TargetSpawn)
};

class CharacterEntity : public BaseNetworkGameCharacter {
    ARENA_OBJECT(CharacterEntity, BaseNetworkGameCharacter)
public:
    using DamageEvent = Event<const DamageNote&>;
    /// Server: every hit a character takes from an attack, after its loss, for tools that watch a
    /// whole match. Handlers must not damage, spawn or destroy characters.
    static DamageEvent& onServerDamage();

    static constexpr float DISCONNECT_WHEN_NOT_RESPAWN_DURATION =
        60.0f;  ///< seconds dead before a client leaves
    static constexpr uint8_t RPC_EFFECT_DAMAGE_SPAWN = 0;
    static constexpr uint8_t RPC_EFFECT_DAMAGE_HIT = 1;
    static constexpr uint8_t RPC_EFFECT_TRAP_HIT = 2;
    static constexpr int32_t MAX_EQUIPPABLE_WEAPON_AMOUNT = 10;

    static constexpr uint32_t kHpBit = 0x20;
    static constexpr uint32_t kArmorBit = 0x40;
    static constexpr uint32_t kExpBit = 0x80;
    static constexpr uint32_t kLevelBit = 0x100;
    static constexpr uint32_t kStatPointBit = 0x200;
    static constexpr uint32_t kWatchAdsCountBit = 0x400;
    static constexpr uint32_t kSelectCharacterBit = 0x800;
    static constexpr uint32_t kSelectHeadBit = 0x1000;
    static constexpr uint32_t kSelectWeaponsBit = 0x2000;
    static constexpr uint32_t kSelectWeaponIndexBit = 0x4000;
    static constexpr uint32_t kIsInvincibleBit = 0x8000;
    static constexpr uint32_t kAttackingActionIdBit = 0x10000;
    static constexpr uint32_t kAddStatsBit = 0x20000;
    static constexpr uint32_t kExtraBit = 0x40000;
    static constexpr uint32_t kEquippedWeaponsBit = 0x80000;

    // Authored on the template.
    Ref<Transform> damageLaunchTransform;    ///< launch fallback; own transform when unset
    Ref<Transform> effectTransform;          ///< where effects on this character play; own when unset
    Ref<Transform> characterModelTransform;  ///< parent of the body model; own when unset
    std::vector<Ref<SceneObject>> localPlayerObjects;  ///< shown only for the local player's own character
    float jumpHeight = 2.0f;                           ///< world units
    float dashDuration = 1.5f;                         ///< seconds
    float dashMoveSpeedMultiplier = 1.5f;
    Ref<Transform> hpBarContainer;
    Ref<Image> hpFillImage;
    Ref<Text> hpText;
    Ref<Text> nameText;
    Ref<Text> levelText;
    Ref<SceneObject> attackSignalObject;     ///< shown while an attack animation plays
    Ref<SceneObject> invincibleEffect;       ///< shown while isInvincible
    TemplateRef<SceneObject> respawnEffect;  ///< effect played at effectTransform on spawn
    TemplateRef<SceneObject> levelUpEffect;  ///< effect played at effectTransform per level gained

    // Synced (the server writes, clients mirror).
    SyncedField<int32_t> hp{this, kHpBit};
    SyncedField<int32_t> armor{this, kArmorBit};
    SyncedField<int32_t> exp{this, kExpBit};
    SyncedField<int32_t> level{this, kLevelBit, 1};
    SyncedField<int32_t> statPoint{this, kStatPointBit};
    SyncedField<int32_t> watchAdsCount{this, kWatchAdsCountBit};
    SyncedField<std::string> selectCharacter{this, kSelectCharacterBit,
                                             [this](const std::string& v) { OnCharacterChanged(v); }};
    SyncedField<std::string> selectHead{this, kSelectHeadBit,
                                        [this](const std::string& v) { OnHeadChanged(v); }};
    SyncedField<std::string> selectWeapons{this, kSelectWeaponsBit,
                                           [this](const std::string& v) { OnWeaponsChanged(v); }};
    SyncedField<int32_t> selectWeaponIndex{this, kSelectWeaponIndexBit, -1,
                                           [this](const int32_t& v) { OnWeaponChanged(v); }};
    SyncedField<bool> isInvincible{this, kIsInvincibleBit};
    SyncedField<int32_t> attackingActionId{this, kAttackingActionIdBit};  ///< -1 once started on the server
    SyncedField<CharacterStats> addStats{this, kAddStatsBit};
    SyncedField<std::string> extra{this, kExtraBit};
    SyncListEquippedWeapon equippedWeapons{this, kEquippedWeaponsBit};
    /// The synced fields in wire order, after the base character's: WriteState and ReadState
    /// both run this one list.
    auto SyncedFields() {
        return std::tie(hp, armor, exp, level, statPoint, watchAdsCount, selectCharacter, selectHead,
                        selectWeapons, selectWeaponIndex, isInvincible, attackingActionId, addStats, extra,
                        equippedWeapons);
    }

    /// Raised on every process that shows a hit (RpcEffect) whose attacker is this process's
    /// local player, with the character hit: the HUD's hit marker. Handlers must not destroy
    /// characters.
    static Event<CharacterEntity&>& onLocalPlayerHit();

    // Per process, not replicated.
    int32_t rank = 0;                                 ///< the local player's place in the last score table
    Event<> onDead;                                   ///< server: raised when damage kills the character
    std::vector<Ref<PickupEntity>> PickableEntities;  ///< weapon pickups in the local player's reach
    Ref<Camera> targetCamera;            ///< the local player's follow camera
    Ref<CharacterModel> characterModel;  ///< the body model clone
    CharacterData* characterData = nullptr;
    HeadData* headData = nullptr;
    int32_t defaultWeaponIndex = -1;  ///< loadout slot with the lowest equip position
    bool isMobileInput = false;
    Vector2 inputMove;
    Vector2 inputDirection;  ///< aim, turned into the camera's yaw (x right, y ahead); zero: none
    bool inputAttack = false;
    bool inputJump = false;
    bool isReady = false;
    bool isHidding = false;

    static void Describe(Fields<CharacterEntity>& f);

    // Each concern's own state, kept apart from the others' (the synced fields above stay where
    // the wire needs them). Read them here; the files named on each struct write them.
    const CharacterMotion& MotionState() const { return motionState; }
    CharacterMotion& MotionState() { return motionState; }
    const CharacterAttackState& AttackState() const { return attackState; }
    CharacterAttackState& AttackState() { return attackState; }
    const CharacterLife& LifeState() const { return lifeState; }
    CharacterLife& LifeState() { return lifeState; }

    // ---- core and totals (character_entity.cpp) ----
    int32_t Hp() const { return hp; }
    /// Server only: clamps to 0 ... TotalHp; the first fall to 0 since revive does the death bookkeeping.
    void SetHp(int32_t value);
    int32_t Armor() const { return armor; }
    /// Server only: clamps to 0 ... TotalArmor.
    void SetArmor(int32_t value);
    virtual int32_t Exp() const { return exp; }
    /// Server only: converts experience into levels and stat points, keeps the remainder.
    virtual void SetExp(int32_t value);
    bool IsDead() const override { return hp.Get() <= 0; }
    /// 0 at the start of a reload, 1 at its planned end.
    float FinishReloadTimeRate() const;
    /// The slot at selectWeaponIndex; EquippedWeapon::Empty outside the list.
    EquippedWeapon CurrentEquippedWeapon() const;
    /// The current slot's record, null for an empty slot.
    WeaponData* GetWeaponData() const;
    bool IsHidding() const { return isHidding; }
    /// Enables (not hidden) or disables (hidden) every renderer and canvas under the character.
    void SetIsHidding(bool value);
    Transform& TempTransform();
    Rigidbody* TempRigidbody();

    // Stat totals, recomputed on every query from SumAddStats and the gameplay manager.
    virtual CharacterStats SumAddStats() const;
    virtual int32_t TotalHp() const;
    virtual int32_t TotalArmor() const;
    virtual int32_t TotalMoveSpeed() const;
    virtual float TotalWeaponDamageRate() const;
    virtual float TotalReduceDamageRate() const;
    virtual float TotalArmorReduceDamage() const;
    virtual float TotalExpRate() const;
    virtual float TotalScoreRate() const;
    virtual float TotalHpRecoveryRate() const;
    virtual float TotalArmorRecoveryRate() const;
    virtual float TotalDamageRateLeechHp() const;
    /// Experience this character is worth to its killer.
    virtual int32_t RewardExp() const;
    /// Score this character is worth to its killer.
    virtual int32_t KillScore() const;

    // Server-side writes of the hooked fields (run the hook on the server when the value changes).
    void SetSelectCharacter(const std::string& value);
    void SetSelectHead(const std::string& value);
    void SetSelectWeapons(const std::string& value);
    void SetSelectWeaponIndex(int32_t value);

    // ---- movement and input (character_entity_movement.cpp) ----
    virtual void UpdateAnimation();
    virtual void UpdateInput();
    /// World units per second.
    virtual float GetMoveSpeed() const;
    virtual void Move(Vector3 direction);
    virtual void UpdateMovements();
    void Rotate(Vector2 direction);
    /// Desktop aim from the pointer: the way from the character to the point the pointer shows at
    /// the height its shots fly, turned into the camera's yaw as Rotate reads it; zero on itself.
    Vector2 PointerAim(const Camera& camera);
    float CalculateJumpVerticalSpeed() const;
    virtual void OnCollisionBegin(const Contact& contact);
    virtual void OnCollisionStay(const Contact& contact);

    // ---- model and overhead (character_entity_model.cpp) ----
    virtual void OnCharacterChanged(const std::string& value);
    virtual void OnHeadChanged(const std::string& value);
    virtual void OnWeaponChanged(int32_t value);
    void UpdateCharacterModelHiddingState();
    /// Invincible effect, name, hit-point bar and text, level text.
    void UpdateOverhead();

    // ---- weapon slots (character_entity_slots.cpp) ----
    /// Change hook of selectWeapons: equips the loadout (slot work on the server only).
    virtual void OnWeaponsChanged(const std::string& value);
    /// Weapon pickup; false when it cannot be taken.
    bool ServerChangeSelectWeapon(WeaponData* weaponData, int32_t ammoAmount);
    /// Ammunition pickup: one clip of the held weapon into its reserve; false when it cannot be taken.
    bool ServerFillWeaponAmmo(WeaponData* weaponData, int32_t ammoAmount);
    /// Writes a changed slot copy back so that it travels.
    void WriteSlot(int32_t index, const EquippedWeapon& slot);

    // ---- attacks and reloads (character_entity_attack.cpp) ----
    void Attack();
    void StopAttack();
    void Reload();
    void InterruptAttack();
    void InterruptReload();
    TimedRoutine AttackRoutine(int32_t actionId);
    TimedRoutine ReloadRoutine();
    void ServerReload();
    void ServerChangeWeapon(int32_t index);
    /// The shortest swing (seconds at its speed) of the weapons in the slots, at most 1 (a loadout
    /// that cannot swing, or only slowly, still switches once a second).
    float QuickestSwingSeconds() const;
    Transform* GetDamageLaunchTransform(bool isLeftHandWeapon);
    float GetAttackRange() const;

    // ---- damage, death, spawn and progression (character_entity_life.cpp) ----
    void ReceiveDamage(CharacterEntity* attacker, int32_t damage);
    void KilledTarget(CharacterEntity* target);
    void Heal(int32_t amount);
    void ServerInvincible();
    void ServerSpawn(bool isWatchedAds);
    void ServerRespawn(bool isWatchedAds);
    void ServerRevive();
    virtual Vector3 GetSpawnPosition();
    virtual void OnSpawn();
    /// The profile write of a host's own level and experience.
    void SaveProgress();
    /// Server: bounds the owner's poses by this character's current speed (dash included), a
    /// separate rise-and-fall allowance, and `poseCheck` (walls, floors, the height of a jump); run
    /// at every spawn (character_entity_movement.cpp).
    void InstallPoseBound();

    // ---- commands: the Cmd* send from the owning client (run directly on a host); the OnCmd*
    // bodies run on the server for the owner's connection only (the layer drops others').
    void CmdReady();
    void CmdSetActiveAim(bool visible);
    void CmdRespawn(bool isWatchedAds);
    void CmdAttack();
    void CmdStopAttack();
    void CmdReload();
    void CmdAddAttribute(const std::string& name);
    void CmdChangeWeapon(int32_t index);
    void CmdDash();
    void CmdPickup(NetId netId);

    void OnCmdReady();
    void OnCmdSetActiveAim(bool visible);
    void OnCmdRespawn(bool isWatchedAds);
    void OnCmdAttack();
    void OnCmdStopAttack();
    void OnCmdReload();
    void OnCmdAddAttribute(std::string name);
    void OnCmdChangeWeapon(int32_t index);
    void OnCmdDash();
    void OnCmdPickup(NetId netId);

    // ---- client calls (run on every client) and target calls (the owner's client) ----
    void RpcReload();
    void RpcInterruptAttack();
    void RpcInterruptReload();
    void RpcWeaponChanged(int32_t index);
    void RpcEffect(NetId triggerId, uint8_t effectType);
    void RpcDash();
    void TargetDead();
    void TargetSpawn(Vector3 position);
    void TargetRewardCurrency(std::string currencyId, int32_t amount);

    bool WriteState(NetWriter& writer, bool initial) override;
    void ReadState(NetReader& reader, bool initial) override;

    /// The catalog's player template as a character; null (logged) when unset or of another type.
    static CharacterEntity* PlayerTemplate();

    // ---- appended for the weapon launch (character_entity_attack.cpp) ----
    /// Server: sends RpcEffect on this character to every client (the launch lives outside the class).
    void SendRpcEffect(NetId triggerId, uint8_t effectType);

protected:
    void OnCreate() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void OnStartLocalPlayer() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnContactEnter(const Contact& contact) override { OnCollisionBegin(contact); }
    void OnContactStay(const Contact& contact) override { OnCollisionStay(contact); }

    /// False, with the layer's server-function warning naming `operation`, where no server runs.
    bool RequireServer(const char* operation) const;
    /// Leaves the match on a pure client (its client stops).
    virtual void LeaveMatch();
    /// The gameplay HUD's fade-out, once the HUD exists.
    virtual void FadeOutHud();
    /// Takes the pickup with that object (the pickup entity decides).
    virtual void PickupObject(SceneObject& object);

private:
    void RunDeathBookkeeping();
    /// Server: stops the attack and reload routines here and, by their interrupt calls, on clients.
    void StopAttackAndReload();
    void UpdateAttackSignal();

    CharacterMotion motionState;
    CharacterAttackState attackState;
    CharacterLife lifeState;
    Ref<Transform> tempTransform;
    Ref<Rigidbody> tempRigidbody;
    CharacterPoseCheck poseCheck;   ///< server: the owner's poses, beyond their speed
    NetCallBudget switchBudget;     ///< the owner's weapon switches (OnCmdChangeWeapon)
    /// The values the overhead texts show: formatted again only when these or the texts change.
    Ref<Text> shownHpText;
    int32_t shownHp = 0;
    int32_t shownTotalHp = 0;
    Ref<Text> shownLevelText;
    int32_t shownLevel = 0;
};

}  // namespace arena
