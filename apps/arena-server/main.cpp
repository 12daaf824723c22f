// arena-server: the headless dedicated server. Loads the assets and the boot scene (catalog, economy
// and network manager), lets the catalog's dedicated start-up read the match flags and start the
// server, and serves until SIGINT, SIGTERM or SIGHUP: clients are told the server stopped, the
// key-value store is flushed, and the exit code is 0. See --help; event lines on stdout, log lines
// on stderr. Losing either (a closed pipe, a closed terminal) does not end the server.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "apps/arena-server/agones_client.h"
#include "apps/arena-server/frame_watch.h"
#include "apps/arena-server/match_cycle.h"
#include "apps/arena-server/server_metrics.h"
#include "apps/arena-server/server_options.h"
#include "apps/arena-server/server_reporter.h"
#include "apps/arena-server/server_stats.h"
#include "apps/arena-server/zone_reporter.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_folder.h"
#include "engine/base/log.h"
#include "engine/net/net_address.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/catalog/game_startup.h"
#include "src/combat/bot_entity.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/base_network_game_manager.h"

namespace fs = std::filesystem;
using namespace arena;
using server::Emit;
using server::Token;

namespace {

/// Seconds a stop may wait for the clients to acknowledge what was sent to them and the stop.
constexpr float kStopDrainSeconds = 5;

void OnStopSignal(int signal) {
    server::stopSignal = signal;
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) stops the server like an operator's stop does.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A reader of the event lines that went away shows up as a failed write instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

/// Checks what the start-up cannot report itself; false when the server cannot run as asked.
bool CheckConfiguration(const server::ServerOptions& options, const std::vector<std::string>& args,
                        BaseNetworkGameManager& manager) {
    const std::string ruleName = GameArgs::ReadArgs(&args, GameArgs::ARG_SERVER_GAME_RULE).value_or("");
    BaseNetworkGameRule* rule = BaseNetworkGameInstance::FindRule(ruleName);
    if (!ruleName.empty() && rule == nullptr) {
        std::string known;
        for (const auto& [name, r] : BaseNetworkGameInstance::GameRules())
            known += (known.empty() ? "" : ",") + name;
        Emit("event=unknown_rule rule=" + Token(ruleName) + " known=" + Token(known) +
             " running=without_rule");
    }
    if (rule != nullptr && !options.ruleConfigs.empty()) rule->ReadConfigs(options.ruleConfigs);
    for (const std::string& name : options.rules) {
        if (BaseNetworkGameInstance::FindRule(name) != nullptr) continue;
        Emit("event=error reason=unknown_rule rule=" + Token(name) + " flag=--rules");
        return false;
    }
    const std::string scene =
        GameArgs::ReadArgs(&args, GameArgs::ARG_SERVER_GAME_ONLINE_SCENE, manager.onlineScene).value_or("");
    if (!scene.empty() && !SceneManager::HasScene(scene)) {
        Emit("event=error reason=unknown_scene scene=" + Token(scene));
        return false;
    }
    return true;
}

/// Frames of 1/30 s of game time back to back, until something asks to quit.
int RunFast() {
    constexpr float kFrameTime = 1.0f / 30;
    while (!Application::IsQuitRequested()) FrameLoop::StepFrames(1, kFrameTime);
    return Application::ExitCode();
}

int Fail(const std::string& reason, const std::string& detail) {
    Emit("event=error reason=" + reason + " " + detail);
    World::Reset();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Application::SetCommandLine(argc, argv);
    const std::vector<std::string>& args = Application::CommandLineArgs();
    server::ServerOptions options;
    std::string error;
    if (!server::ParseServerOptions(args, options, error)) {
        std::cerr << "arena-server: " << error << "\n" << server::ServerUsage();
        return 2;
    }
    if (options.help) {
        std::cout << server::ServerUsage();
        return 0;
    }
    InstallSignalHandlers();
    for (const std::string& unknown : options.unknownArgs) {
        std::cerr << "arena-server: ignoring unknown argument '" << unknown << "' (see --help)\n";
        Emit("event=unknown_argument arg=" + Token(unknown));
    }
    if (const auto refused = server::FindOutOfRange(args)) {
        std::cerr << "arena-server: " << refused->Message() << "\n";
        Emit(fmt::format("event=error reason=out_of_range flag={} value={} min={} max={}", refused->bounds.flag,
                         Token(refused->value), refused->bounds.min, refused->bounds.max));
        return 2;
    }
    if (!options.dataDir.empty()) setenv("ARENA_DATA_DIR", options.dataDir.c_str(), 1);
    Application::SetHeadless(true);
    // Before anything reads the clock: the match clock starts with the server, in the first frame.
    if (options.fast) FrameLoop::UseManualClock();
    // A bot-only match has nobody to wait for: its bots fight among themselves.
    if (options.fast) BotEntity::SetFightsWithoutPlayers(true);
    if (const auto skill = ParseBotSkill(options.botSkill)) BotEntity::SetSkillOverride({*skill});
    BRGameplayManager::SetTimingScale(static_cast<float>(options.zoneTimeScale));

    const fs::path folder = ResolveAssetsFolder(options.assetsFolder, "scenes/" + options.bootScene + ".json",
                                                ARENA_INSTALLED_ASSETS);
    const BootLoad boot = LoadBootScene(folder, options.bootScene);
    if (boot.assetErrors > 0)
        Emit(fmt::format("event=asset_errors count={} folder={}", boot.assetErrors, Token(folder.string())));
    if (boot.failure == "no_boot_scene")
        return Fail(boot.failure, "scene=" + Token(options.bootScene) + " folder=" + Token(folder.string()));
    BaseNetworkGameManager* manager = boot.manager;
    if (manager == nullptr) return Fail("no_network_manager", "scene=" + Token(options.bootScene));
    if (options.readyTimeout >= 0) manager->readyTimeout = static_cast<float>(options.readyTimeout);
    // The last messages of a match (its end, the final table) reach lossy clients before the stop.
    manager->stopDrainSeconds = kStopDrainSeconds;
    if (!CheckConfiguration(options, args, *manager)) {
        World::Reset();
        return 2;
    }

    SceneObject* reporterObject = SceneObject::Create("ServerReporter");
    reporterObject->SetSurviveSceneLoads(true);
    auto* reporter = reporterObject->AddComponent<server::ServerReporter>();
    reporter->manager = manager;
    reporter->printScores = options.printScores;
    reporter->duration = options.duration;
    reporter->announcePort = options.announcePort;
    reporter->botOnly = options.fast;
    reporterObject->AddComponent<server::ZoneReporter>();
    auto* cycle = reporterObject->AddComponent<server::MatchCycle>();
    cycle->manager = manager;
    cycle->pause = options.matchPause;
    cycle->matches = options.fast && options.matches == 0 ? 1 : options.matches;
    cycle->rules = options.rules;
    cycle->ruleConfigs = options.ruleConfigs;
    cycle->matchLimit = options.matchLimit;
    cycle->sceneGiven = GameArgs::IsArgsProvided(&args, GameArgs::ARG_SERVER_GAME_ONLINE_SCENE);
    // A battle royale stops its host at the end; a server with more matches to play goes on.
    manager->playsNextMatch = cycle->matches != 1;
    if (options.stats) reporterObject->AddComponent<server::ServerStats>()->manager = manager;
    // A bot-only run takes no clients and runs its frames back to back.
    if (!options.fast && options.frameBudgetMs > 0) {
        auto* watch = reporterObject->AddComponent<server::FrameWatch>();
        watch->manager = manager;
        watch->budget.budgetSeconds = options.frameBudgetMs / 1000;
    }

    // Operations: metrics over HTTP and the fleet's SDK, both off the frame's thread.
    server::MetricsFrameHook opsHook;
    opsHook.cycle = cycle;
    server::MetricsEndpoint metrics;
    if (options.metricsPort >= 0) {
        // Where the game server binds: ARENA_BIND_ADDRESS, else every interface.
        std::string address = ResolveBindAddress("");
        if (address.empty()) address = "0.0.0.0";
        std::string metricsError;
        if (!metrics.Start(address, options.metricsPort, metricsError)) {
            std::cerr << "arena-server: " << metricsError << "\n";
            Emit(fmt::format("event=error reason=metrics_unavailable address={} port={}", Token(address),
                             options.metricsPort));
            World::Reset();
            return 1;
        }
        Emit(fmt::format("event=metrics_listening address={} port={}", Token(address), metrics.Port()));
        opsHook.endpoint = &metrics;
    }
    std::unique_ptr<server::AgonesClient> agones;
    if (options.agones) {
        agones = std::make_unique<server::AgonesClient>(
            server::AgonesClient::PortFromEnvironment(),
            std::chrono::milliseconds(static_cast<int64_t>(options.agonesHealth * 1000)));
        opsHook.onServing = [&agones] { agones->Ready(); };
    }
    if (options.metricsPort >= 0 || options.agones) FrameLoop::AddSystem(&opsHook);

    int code = options.fast ? RunFast() : FrameLoop::Run();
    FrameLoop::RemoveSystem(&opsHook);
    const server::MatchCycle* ran = opsHook.cycle.Get();
    const bool cycleDone = ran != nullptr && ran->matches > 0 && ran->Played() >= ran->matches;
    const bool startFailed = reporter->startFailed;
    manager = BaseNetworkGameManager::Singleton();
    if (manager != nullptr) {
        manager->OnApplicationQuit();
        // Clients learn why the connection ends (DisconnectReason::ServerStopped).
        manager->StopServer();
    }
    if (!PrefsStore::Default().Flush()) code = code == 0 ? 1 : code;
    // The fleet may reuse the slot once told; only a run that played its matches says so.
    if (agones && cycleDone) agones->Shutdown();
    metrics.Stop();
    Emit(fmt::format("event=server_stopped code={}", code));
    // Also on stderr, for when nobody reads the event lines any more.
    Log::Info("[arena-server] server stopped (exit code {})", startFailed ? 1 : code);
    World::Reset();
    return startFailed ? 1 : code;
}
