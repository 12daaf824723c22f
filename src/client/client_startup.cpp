/*
 * Carries a client program from its assets folder to its exit code. The folder from
 * ClientAssetsFolder goes to LoadBootScene, which yields the network manager the program runs
 * with, or null and an error whose two strings suit StartupFailed. After a good start
 * FinishClientRun closes the run instead. Both endings reset the world, so either is the last step
 * before main returns its code.
 */
#include "src/client/client_startup.h"

#include <fmt/format.h>

#include <iostream>

#include "engine/assets/asset_folder.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "src/catalog/game_startup.h"
#include "src/client/event_line.h"
#include "src/combat/game_network_manager.h"
#include "src/rewards/match_reward_handler.h"

namespace fs = std::filesystem;

namespace arena::client {

namespace {

void EmitMatchReward(const char* state, const StoredMatchReward& reward) {
    // ID:AMOUNT,... and ID,...: each id a token of its own, as the score rows do.
    std::string currencies;
    // Token replaces ',' and ':' inside an id, so the separators stay unambiguous: ids gold and
    // gem with amounts 50 and 2 give "gold:50,gem:2".
    for (const InGameCurrency& c : reward.currencies)
        currencies += (currencies.empty() ? "" : ",") + fmt::format("{}:{}", Token(c.id), c.amount);
    std::string items;
    for (const std::string& id : reward.items) items += (items.empty() ? "" : ",") + Token(id);
    Emit(fmt::format("event=match_reward state={} rank={} currencies={} items={}", state, reward.rank,
                     currencies.empty() ? "-" : currencies, items.empty() ? "-" : items));
}

void EmitRecorded(const StoredMatchReward& reward) {
    EmitMatchReward("recorded", reward);
}

void EmitCredited(const StoredMatchReward& reward) {
    EmitMatchReward("credited", reward);
}

}  // namespace

fs::path ClientAssetsFolder(const std::string& flag, const char* installed) {
    return ResolveAssetsFolder(flag, std::string("scenes/") + kBootScene + ".json", installed);
}

GameNetworkManager* LoadBootScene(const fs::path& folder, StartupError& error) {
    // Added before the load, so a reward event raised while the scene comes up is printed too.
    MatchRewardHandler::onRecorded().Add(&EmitRecorded);
    MatchRewardHandler::onCredited().Add(&EmitCredited);
    const BootLoad load = arena::LoadBootScene(folder);
    if (load.assetErrors > 0)
        Emit(fmt::format("event=asset_errors count={} folder={}", load.assetErrors, Token(folder.string())));
    if (load.failure == "no_boot_scene") {
        error = {load.failure, "no boot scene in " + folder.string()};
        return nullptr;
    }
    auto* manager = GameNetworkManager::Singleton();
    if (manager == nullptr) {
        error = {"no_network_manager", "the boot scene has no game network manager"};
        return nullptr;
    }
    // Set after the load, so it replaces the value the scene gave the manager.
    manager->connectTimeout = 5;
    return manager;
}

int StartupFailed(const char* program, int code, const std::string& reason, const std::string& message) {
    std::cerr << program << ": " << message << "\n";
    Emit("event=error reason=" + reason + " message=" + Token(message));
    World::Reset();
    return code;
}

int FinishClientRun(int code) {
    if (auto* m = GameNetworkManager::Singleton()) {
        m->OnApplicationQuit();
        if (m->IsServerActive()) m->StopServer();
    }
    (void)MatchRewardHandler::HandOut();
    // Flush stands left of the && so that it runs whatever the code; a failure turns 0 into 1 but
    // leaves an earlier code such as 3 as it was.
    if (!PrefsStore::Default().Flush() && code == 0) code = 1;
    Emit(fmt::format("event=exit code={}", code));
    World::Reset();
    return code;
}

}  // namespace arena::client
