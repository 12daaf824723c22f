#pragma once
// Battle-royale tests: a dedicated server (or a host) with the battle-royale rule, a scene with a
// spawnable area, a flight line, circles and the battle-royale manager, and characters and bots
// that carry the battle-royale part. The default flight runs from x = -100 to x = 100 at height
// 50 in 20 s, over an area that holds it from x = -50 to 50 (5 s to 15 s into the flight).

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/transform.h"
#include "src/battleroyale/battle_royale_network_game_rule.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/data/simple_cube_data.h"
#include "src/data/simple_line_data.h"
#include "src/data/simple_sphere_data.h"
#include "tests/src/combat/match_test.h"

namespace arena::testing {

class BattleRoyaleTest : public MatchCombatTest {
protected:
    static constexpr float kFlight = 20;  ///< seconds

    void SetUp() override {
        MatchCombatTest::SetUp();
        characterTemplate->AddComponent<BRCharacterEntityExtra>();
        botTemplate->AddComponent<BRCharacterEntityExtra>();
        rule = Rule<BattleRoyaleNetworkGameRule>("BattleRoyale");
        rule->fillBots = 0;
        area = Shape<SimpleCubeData>("area", {0, 50, 0});
        area->size = {100, 10, 100};
        line = Shape<SimpleLineData>("line", {0, 50, 0});
        line->fromPoint = {-100, 0, 0};
        line->toPoint = {100, 0, 0};
    }

    template <typename T>
    static T* Shape(const std::string& name, Vector3 position) {
        SceneObject* object = SceneObject::Create(name);
        object->GetTransform().SetPosition(position);
        return object->AddComponent<T>();
    }
    static BRCircle Circle(Vector3 centre, float radius, float delay, float duration, float rate) {
        BRCircle c;
        c.circleData.Reset(Shape<SimpleSphereData>("circle", centre));
        c.circleData.Get()->radius = radius;
        c.shrinkDelay = delay;
        c.shrinkDuration = duration;
        c.hpRateDps = rate;
        return c;
    }

    /// The manager with one pattern of `circles` over the default flight; waits of 1 s each.
    /// Made after the network manager, as a loaded scene does, so its item templates register.
    BRGameplayManager* MakeBR(std::vector<BRCircle> circles,
                              const std::function<void(BRGameplayManager&)>& configure = {}) {
        MakeServer();
        SceneObject* object = SceneObject::Create("gameplay");
        object->SetActive(false);
        object->AddComponent<NetIdentity>();
        br = object->AddComponent<BRGameplayManager>();
        br->waitForPlayersDuration = 1;
        br->waitForFirstCircleDuration = 1;
        br->spawnableArea.Reset(area);
        BRPattern pattern;
        pattern.circles = std::move(circles);
        pattern.spawnerMovement.Reset(line);
        pattern.spawnerMoveDuration = kFlight;
        br->patterns = {pattern};
        if (configure) configure(*br);
        object->SetActive(true);
        return br;
    }

    /// The catalog and the rule's network manager (a room of 8), not started; once.
    GameNetworkManager* MakeServer() {
        if (server != nullptr) return server;
        MakeMatchCatalog();
        server = MakeManager("server", rule);
        server->maxConnections = 8;
        return server;
    }
    /// Starts it as a dedicated server.
    GameNetworkManager* StartServer() {
        EXPECT_TRUE(MakeServer()->StartDedicateServer());
        return server;
    }
    /// A server-owned character (a bot when `bot`) spawned, registered and put into play the
    /// way a ready player is (only while players gather).
    CharacterEntity* AddCharacter(bool bot = false) {
        SceneObject* object = World::Get().Clone(bot ? *botTemplate : *characterTemplate);
        auto* character = object->GetComponent<CharacterEntity>();
        character->playerName = (bot ? "bot" : "player") + std::to_string(++added);
        EXPECT_TRUE(server->Spawn(object));
        server->RegisterCharacter(character);
        if (!bot) character->ServerSpawn(false);
        return character;
    }
    static BRCharacterEntityExtra& Extra(CharacterEntity& c) { return *c.GetComponent<BRCharacterEntityExtra>(); }
    /// Dropped, landed and out of its spawn invincibility: in play.
    static void Land(CharacterEntity& c) {
        Extra(c).ServerCharacterSpawn();
        Extra(c).isGroundOnce = true;
        c.isInvincible = false;
    }

    /// Frames of `dt` (binary fractions keep the clock exact) for `seconds`.
    static void Seconds(double seconds, float dt = 0.25f) {
        FrameLoop::StepFrames(static_cast<int>(std::lround(seconds / dt)), dt);
    }
    /// Frames of `dt` until done() or `seconds` of game time.
    static bool SecondsUntil(const std::function<bool()>& done, double seconds, float dt = 0.25f) {
        for (int i = 0; i < static_cast<int>(seconds / dt) && !done(); ++i) FrameLoop::StepFrames(1, dt);
        return done();
    }

    BattleRoyaleNetworkGameRule* rule = nullptr;
    BRGameplayManager* br = nullptr;
    GameNetworkManager* server = nullptr;
    SimpleCubeData* area = nullptr;
    SimpleLineData* line = nullptr;
    int added = 0;
};

}  // namespace arena::testing
