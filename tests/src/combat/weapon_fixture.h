#pragma once
// A host (server and its own client in one process, on the manual clock) with a small catalog,
// characters that fight and damage entities that report what they deal.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/app/frame_loop.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/character_model.h"
#include "src/combat/damage_entity.h"
#include "src/data/weapon_data.h"
#include "src/match/op_msgs.h"
#include "tests/src/combat/combat_records.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {

/// A character driven by the test's commands rather than its input, whose weapon damage rate is
/// set by the test.
class TestCharacter : public CharacterEntity {
    ARENA_OBJECT(TestCharacter, CharacterEntity)
public:
    float damageRate = 1;
    float TotalWeaponDamageRate() const override { return damageRate; }
    static void Describe(Fields<TestCharacter>& f) { f("damageRate", &TestCharacter::damageRate); }

protected:
    // The tests drive the host's own player through its commands; its empty input would stop
    // the attack every physics step.
    void UpdateMovements() override {}
};

/// One hit that reached a character's damage intake.
struct DealtHit {
    CharacterEntity* target;
    CharacterEntity* attacker;
    int32_t damage;
};

/// A damage entity that notes what it deals and how many were launched (new or reused).
class RecordingDamageEntity : public DamageEntity {
    ARENA_OBJECT(RecordingDamageEntity, DamageEntity)
public:
    static void Describe(Fields<RecordingDamageEntity>&) {}
    static std::vector<DealtHit>& Hits();
    static std::vector<RecordingDamageEntity*>& Started();

protected:
    void BeginLife() override {
        DamageEntity::BeginLife();
        Started().push_back(this);
    }
    void DealDamage(CharacterEntity& target, CharacterEntity& attacker, int32_t damage) override {
        Hits().push_back({&target, &attacker, damage});
        DamageEntity::DealDamage(target, attacker, damage);
    }
};

class WeaponFixture : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A weapon record of the catalog-to-be (MakeCatalog indexes every one made before it).
    WeaponData* Weapon(const std::string& name, int32_t position, std::vector<AttackAnimation> animations,
                       int32_t maxAmmo = 30, int32_t maxReserve = 90);
    void MakeCatalog();
    /// A damage template (a recording one) flying at `speed` tenths per second.
    TemplateRef<SceneObject> DamageTemplate(const std::string& name, float speed, float lifeTime, float radius = 0,
                                            bool relateToAttacker = false);
    /// Starts the host and waits for its own player.
    void StartHost();
    /// The host's own player character.
    TestCharacter* Player() const;
    /// A server-owned character (no client of its own, like a bot) at `position` with 100 hp.
    TestCharacter* SpawnCharacter(Vector3 position);
    /// Puts `weapon` into its slot with that ammunition and selects it.
    static void Give(CharacterEntity& c, const WeaponData& weapon, int32_t clip, int32_t reserve);
    static EquippedWeapon SlotOf(const CharacterEntity& c, const WeaponData& weapon) {
        return c.equippedWeapons[static_cast<size_t>(weapon.equipPosition)];
    }
    /// A static box (a wall) centred at `position`.
    static SceneObject* Wall(Vector3 position, Vector3 size);

    static void Frames(int n, float dt = 0.02f) { FrameLoop::StepFrames(n, dt); }

    /// Attack messages the host's own client received (the game's manager ignores them on a host).
    std::vector<OpMsgCharacterAttack> hostAttackMessages;
    std::vector<std::unique_ptr<WeaponData>> weapons;
    GameInstance* catalog = nullptr;
    NetManager* host = nullptr;
    SceneObject* characterTemplate = nullptr;
};

}  // namespace arena::testing
