#pragma once
// A match in one process for the character's life and movement tests: a gameplay manager with
// the default tuning, a game manager that records kill notices, a rule that records respawn
// questions, a character template (identity, rigid body, owner-moved transform sync, character),
// weapon records in the catalog, and servers, hosts and clients over ENet on 127.0.0.1.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_rule.h"
#include "tests/src/combat/combat_records.h"
#include "tests/src/match/match_doubles.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing::life {

/// Answers respawn questions as told and keeps the parameters it was asked with.
class LifeRule : public BaseNetworkGameRule {
    ARENA_OBJECT(LifeRule, BaseNetworkGameRule)
public:
    bool canRespawn = true;
    bool respawn = true;
    std::vector<RespawnParams> asked;     ///< CanCharacterRespawn's parameters, in call order
    std::vector<RespawnParams> respawned;  ///< RespawnCharacter's parameters, in call order

    BaseNetworkGameCharacter* NewBot() override { return nullptr; }
    void EndMatch() override {}
    bool CanCharacterRespawn(BaseNetworkGameCharacter&, const RespawnParams& params) override;
    bool RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams& params) override;
    void InitialClientObjects(NetManager&) override {}
};

/// Records the kill notices its client receives as "killer>victim:weapon".
class LifeGameManager : public TestGameManager {
    ARENA_OBJECT(LifeGameManager, TestGameManager)
public:
    std::vector<std::string> kills;

protected:
    void KillNotify(const std::string& killer, const std::string& victim, const std::string& weapon) override {
        kills.push_back(killer + ">" + victim + ":" + weapon);
    }
};

/// Refuses all damage, as a mode does once its match is over.
class NoDamageGameplay : public GameplayManager {
    ARENA_OBJECT(NoDamageGameplay, GameplayManager)
public:
    bool CanReceiveDamage(CharacterEntity&) override { return false; }
};

class LifeTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The scene's gameplay manager (default tuning unless the test changes it).
    GameplayManager* gameplay = nullptr;
    LifeRule* rule = nullptr;
    SceneObject* characterTemplate = nullptr;

    LifeGameManager* StartHost();
    LifeGameManager* StartServer();
    LifeGameManager* StartClient(const NetManager& server, const std::string& name);
    /// The manager's own player character once it is spawned (alive); null after 5 s.
    CharacterEntity* WaitForLocalCharacter(const NetManager& manager);
    /// A character no client owns (like a bot), spawned on the network and alive.
    CharacterEntity* SpawnCharacter(NetManager& server, const std::string& name);
    /// A weapon record in the catalog for `equipPosition`.
    WeaponData* AddWeapon(const std::string& id, int32_t equipPosition, int32_t maxAmmo, int32_t maxReserveAmmo);
    /// The scene's gameplay manager of type T; the servers below make a default one when none.
    template <typename T = GameplayManager>
    T* MakeGameplay() {
        auto* g = SceneObject::Create("Gameplay")->AddComponent<T>();
        gameplay = g;
        return g;
    }

    /// Frames of 0.02 s for `seconds` of manual time, letting packets arrive.
    static void StepFor(double seconds);
    /// This manager's instance of the character with the id.
    static CharacterEntity* CharacterOf(const NetManager& manager, arena::NetId id);

private:
    LifeGameManager* MakeManager(const std::string& name, const std::function<void(LifeGameManager&)>& configure);
    std::vector<std::unique_ptr<WeaponData>> weapons;
    std::unique_ptr<LifeRule> ownedRule;
};

}  // namespace arena::testing::life
