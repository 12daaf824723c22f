#pragma once
// A clean process for every match test: world, scenes, frame loop on the manual clock, net
// manager slot, game statics and an empty key-value store; plus a rule and a manager that record
// what reaches them, and servers and clients over ENet on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/net/net_identity.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_rule.h"
#include "tests/src/match/match_doubles.h"
#include "tests/support/engine_test.h"
#include "tests/support/frame_steps.h"

namespace arena::testing {

/// A rule whose options, answers and bots are set by the test, counting its calls.
class RecordingRule : public BaseNetworkGameRule {
    ARENA_OBJECT(RecordingRule, BaseNetworkGameRule)
public:
    bool optionBotCount = false, optionMatchTime = false, optionMatchKill = false, optionMatchScore = false;
    bool zeroScore = false, zeroKills = false, zeroAssists = false, zeroDeaths = false;
    bool respawnAnswer = true;
    /// One entry per NewBot call: make a bot (true) or return none; past the end, bots are made.
    std::vector<bool> botPlan;
    int newBotCalls = 0;
    int endMatchCalls = 0;
    int initialClientObjectsCalls = 0;

    BaseNetworkGameCharacter* NewBot() override;
    void EndMatch() override { ++endMatchCalls; }
    bool HasOptionBotCount() const override { return optionBotCount; }
    bool HasOptionMatchTime() const override { return optionMatchTime; }
    bool HasOptionMatchKill() const override { return optionMatchKill; }
    bool HasOptionMatchScore() const override { return optionMatchScore; }
    bool ShowZeroScoreWhenDead() const override { return zeroScore; }
    bool ShowZeroKillCountWhenDead() const override { return zeroKills; }
    bool ShowZeroAssistCountWhenDead() const override { return zeroAssists; }
    bool ShowZeroDieCountWhenDead() const override { return zeroDeaths; }
    bool CanCharacterRespawn(BaseNetworkGameCharacter&, const RespawnParams&) override {
        return respawnAnswer;
    }
    bool RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams&) override { return respawnAnswer; }
    void InitialClientObjects(NetManager&) override { ++initialClientObjectsCalls; }
};

/// A TestGameManager that records, in arrival order, the match messages its client gets.
class RecordingManager : public TestGameManager {
    ARENA_OBJECT(RecordingManager, TestGameManager)
public:
    std::vector<std::string> received;  ///< "scores:<rows>", "rule:<name>", "status:<ended>", "kill:<...>"
    std::vector<OpMsgMatchStatus> statuses;
    std::vector<int> clientErrors;
    bool failNewCharacter = false;

    int Count(const std::string& prefix) const;
    /// The last entry received that starts with `prefix`; "" when none.
    std::string LastOf(const std::string& prefix) const;

protected:
    BaseNetworkGameCharacter* NewCharacter(NetReader& reader) override;
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override;
    void KillNotify(const std::string& killer, const std::string& victim, const std::string& weapon) override;
    void OnStartClient() override;
    void OnClientError(int code) override;
};

class MatchTest : public EngineTest {
protected:
    void SetUp() override;

    /// A rule asset owned by the test.
    template <typename R = RecordingRule>
    R* MakeRule(const std::string& name) {
        auto rule = std::make_unique<R>();
        rule->SetName(name);
        R* raw = rule.get();
        rules.push_back(std::move(rule));
        return raw;
    }
    /// A manager (not started) on its own object, fields set before it is created.
    RecordingManager* MakeManager(const std::string& name, BaseNetworkGameRule* rule = nullptr,
                                  const std::function<void(RecordingManager&)>& configure = {});
    RecordingManager* StartServer(BaseNetworkGameRule* rule = nullptr, int maxConnections = 8);
    RecordingManager* StartHost(BaseNetworkGameRule* rule = nullptr);
    RecordingManager* StartClient(const NetManager& server, const std::string& name = "player");
    /// Starts a client and waits until it has its own player.
    RecordingManager* JoinClient(const NetManager& server, const std::string& name = "player");
    /// A character cloned from the player template and spawned by `server` (it gets a NetId).
    TestScoredCharacter* SpawnCharacter(NetManager& server, const std::string& name,
                                               int32_t score = 0);

    /// Frames of 0.02 s for `seconds` of manual time, letting packets arrive.
    static void StepFor(double seconds);
    static TestScoredCharacter* LocalCharacter(const NetManager& client);

    SceneObject* playerTemplate = nullptr;
    std::vector<std::unique_ptr<BaseNetworkGameRule>> rules;
};

}  // namespace arena::testing
