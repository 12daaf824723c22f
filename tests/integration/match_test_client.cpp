// match-test-client: a client of arena-server for the match integration tests. It loads the
// shipped assets (scenes, templates, rules), joins with the game's join message and prints one
// line per match message it receives ("event=<name> key=value ...", flushed per line; log lines go
// to stderr).
//
//   match-test-client --port N [--name NAME] [--known-rules A,B | --known-rules none]
//                     [--initial-rule NAME] [--leave-after SECONDS] [--duration SECONDS]
//
// --known-rules limits the rules this client knows (default: every rule asset); --initial-rule
// is its rule before the server names one; --leave-after disconnects that long after joining.
// --duration (default 30) bounds the run.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/scene/world.h"
#include "src/match/base_network_game_instance.h"
#include "src/combat/game_network_manager.h"

namespace arena {
namespace {

void Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Token(std::string text) {
    for (char& c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == ':' || c == ',' || c == '=') c = '_';
    return text.empty() ? "-" : text;
}

class TestClientManager : public GameNetworkManager {
    ARENA_OBJECT(TestClientManager, GameNetworkManager)
public:
    std::string joinName;
    double leaveAfter = 0;

protected:
    void OnStartClient() override {
        GameNetworkManager::OnStartClient();
        // Wrapped so each message is printed as it arrives, then handled as usual.
        RegisterClientMessage<OpMsgGameRule>(
            static_cast<MessageId>(OpMsgGameRule::kOpId), [this](NetConnection&, const OpMsgGameRule& m) {
                const bool known = BaseNetworkGameInstance::GameRules().Contains(m.gameRuleName);
                ReadMsgGameRule(m);
                Emit("event=game_rule name=" + Token(m.gameRuleName) + " known=" + (known ? "1" : "0") +
                     " current=" + Token(gameRule ? gameRule->Name() : ""));
            });
        RegisterClientMessage<OpMsgMatchStatus>(
            static_cast<MessageId>(OpMsgMatchStatus::kOpId),
            [this](NetConnection&, const OpMsgMatchStatus& m) {
                ReadMsgMatchStatus(m);
                Emit(fmt::format("event=match_status remains={:.1f} ended={} latched={}", m.remainsMatchTime,
                                 m.isMatchEnded ? 1 : 0, IsMatchEnded() ? 1 : 0));
            });
    }
    void UpdateScores(const std::vector<NetworkGameScore>& scores) override {
        GameNetworkManager::UpdateScores(scores);
        std::string rows;
        for (const NetworkGameScore& s : scores)
            rows += (rows.empty() ? "" : ",") + fmt::format("{}:{}:{}", s.netId, Token(s.playerName), s.score);
        Emit(fmt::format("event=scores count={} rows={}", scores.size(), rows.empty() ? "-" : rows));
    }
    void OnClientConnect(NetConnection& c) override {
        Emit("event=connected");
        if (!ClientLoadedScene()) JoinWithFullMessage();
    }
    void OnClientSceneChanged(NetConnection&) override {
        Emit("event=client_scene scene=" + Token(NetworkSceneName()));
        JoinWithFullMessage();
    }
    void OnClientError(int code) override {
        GameNetworkManager::OnClientError(code);
        Emit(fmt::format("event=client_error code={}", code));
    }
    void OnStopClient() override {
        GameNetworkManager::OnStopClient();
        Emit("event=client_stopped");
        Application::Quit(0);
    }
    void ClientUpdate() override {
        BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
        // Once per player object: a scene change brings a new one.
        if (local != nullptr && local->GetNetId() != reportedLocalId) {
            if (!reportedLocal) joinedAt = Time::RealTimeSinceStartup();
            reportedLocal = true;
            reportedLocalId = local->GetNetId();
            Emit(fmt::format("event=local_player netid={} name={}", local->GetNetId(),
                             Token(local->playerName)));
        }
        if (reportedLocal && leaveAfter > 0 && Time::RealTimeSinceStartup() - joinedAt >= leaveAfter) {
            leaveAfter = 0;
            Emit("event=leaving");
            StopClient();
        }
    }

private:
    /// The game's join message, under this run's name rather than the profile's (clients of
    /// one test share a store).
    void JoinWithFullMessage() {
        if (!ClientReady() || !LocalPlayers().empty()) return;
        JoinMessage join = MakeJoinMessage();
        join.playerName = joinName;
        ClientAddPlayer(0, &join);
    }
    bool reportedLocal = false;
    NetId reportedLocalId = 0;
    double joinedAt = 0;
};

ARENA_REGISTER(TestClientManager)

/// Ends the run after its time.
class Deadline : public SceneComponent {
    ARENA_OBJECT(Deadline, SceneComponent)
public:
    double duration = 30;

protected:
    void OnFrame() override {
        if (Time::RealTimeSinceStartup() < duration) return;
        Emit("event=timeout");
        Application::Quit(2);
    }
};

ARENA_REGISTER(Deadline)

struct Options {
    int port = 0;
    std::string name = "player";
    std::string knownRules;  ///< "" = all, "none" = none
    std::string initialRule;
    double leaveAfter = 0;
    double duration = 30;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--port")
            o.port = std::atoi(v.c_str());
        else if (a == "--name")
            o.name = v;
        else if (a == "--known-rules")
            o.knownRules = v;
        else if (a == "--initial-rule")
            o.initialRule = v;
        else if (a == "--leave-after")
            o.leaveAfter = std::atof(v.c_str());
        else if (a == "--duration")
            o.duration = std::atof(v.c_str());
        else
            return false;
    }
    return o.port > 0;
}

void FillRules(const Options& o) {
    std::vector<std::string> wanted;
    std::stringstream list(o.knownRules);
    for (std::string name; std::getline(list, name, ',');) wanted.push_back(name);
    for (BaseNetworkGameRule* rule : AssetDatabase::Get().FindAll<BaseNetworkGameRule>()) {
        const bool keep =
            o.knownRules.empty() || std::find(wanted.begin(), wanted.end(), rule->Name()) != wanted.end();
        if (keep) BaseNetworkGameInstance::GameRules().Add(rule->Name(), rule);
    }
}

}  // namespace
}  // namespace arena

int main(int argc, char** argv) {
    using namespace arena;
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: see the top of tests/integration/match_test_client.cpp\n");
        return 64;
    }
    Application::SetCommandLine(argc, argv);
    Application::SetTargetFrameRate(60);
    if (!AssetDatabase::Get().Load(std::filesystem::path(ARENA_SOURCE_DIR) / "assets")) {
        Emit("event=asset_errors");
        return 1;
    }
    FillRules(options);

    SceneObject* root = SceneObject::Create("Client");
    root->SetActive(false);
    auto* manager = root->AddComponent<TestClientManager>();
    manager->networkAddress = "127.0.0.1";
    manager->networkPort = options.port;
    manager->joinName = options.name;
    manager->leaveAfter = options.leaveAfter;
    manager->connectTimeout = 5;
    manager->timeout = 5;
    // The server spawns the catalog's two character templates.
    for (const char* name : {"Character", "Bot"})
        manager->RegisterTemplate(name, AssetDatabase::Get().FindTemplate<SceneObject>(name).Get());
    if (const auto* rule = BaseNetworkGameInstance::GameRules().Find(options.initialRule))
        manager->gameRule = *rule;
    root->AddComponent<Deadline>()->duration = options.duration;
    root->SetActive(true);
    if (!manager->StartGameClient()) {
        Emit("event=start_failed");
        World::Reset();
        return 1;
    }
    const int code = FrameLoop::Run();
    Emit(fmt::format("event=exit code={}", code));
    World::Reset();
    return code;
}
