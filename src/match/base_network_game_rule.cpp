/*
 * Runs one match of a game mode from its settings. StartMatch must come first, since it stamps the
 * clock, stores the manager that AddBots needs and clears the run-time flags. After that, the
 * first OnUpdate adds the bots and later ones watch the time limit, while OnUpdateCharacter
 * watches the score and kill limits. Each way of ending sets isMatchEnded before it calls
 * EndMatch, so code run from there already sees the match as over.
 */
#include "src/match/base_network_game_rule.h"

#include "engine/base/log.h"
#include "engine/base/parse.h"
#include "engine/base/time.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void BaseNetworkGameRule::Describe(Fields<BaseNetworkGameRule>& f) {
    // Settings only: the run-time fields are left out because StartMatch sets them for each match.
    f("title", &BaseNetworkGameRule::title)("description", &BaseNetworkGameRule::description);
    f("defaultBotCount", &BaseNetworkGameRule::defaultBotCount);
    f("botCount", &BaseNetworkGameRule::botCount);
    f("defaultMatchTime", &BaseNetworkGameRule::defaultMatchTime);
    f("matchTime", &BaseNetworkGameRule::matchTime);
    f("defaultMatchKill", &BaseNetworkGameRule::defaultMatchKill);
    f("matchKill", &BaseNetworkGameRule::matchKill);
    f("defaultMatchScore", &BaseNetworkGameRule::defaultMatchScore);
    f("matchScore", &BaseNetworkGameRule::matchScore);
}

ARENA_REGISTER(BaseNetworkGameRule)

float BaseNetworkGameRule::RemainsMatchTime() const {
    if (!HasOptionMatchTime() || matchTime <= 0 || IsMatchEnded()) return 0;
    const float elapsed = ElapsedMatchTime();
    if (elapsed >= static_cast<float>(matchTime)) return 0;
    // With matchTime 300 and 120.5 seconds elapsed this gives 179.5; the check above keeps a late
    // frame from giving a negative time.
    return static_cast<float>(matchTime) - elapsed;
}

void BaseNetworkGameRule::EndMatchNow() {
    if (isMatchEnded) return;
    isMatchEnded = true;
    EndMatch();
}

float BaseNetworkGameRule::ElapsedMatchTime() const {
    // One float computation for the clock and the end check, so both agree on the last frame.
    return static_cast<float>(Time::UnscaledTime() - matchStartTime);
}

void BaseNetworkGameRule::AddBots() {
    if (!HasOptionBotCount() || botCount <= 0) return;
    BaseNetworkGameManager* manager = networkManager.Get();
    if (manager == nullptr) {
        Log::Warning("[BaseNetworkGameRule] '{}' cannot add bots: no match was started", Name());
        return;
    }
    for (int32_t i = 0; i < botCount; ++i) {
        BaseNetworkGameCharacter* bot = NewBot();
        // A bot that cannot be made still uses up its turn: with botCount 5 and one null, at most
        // 4 join.
        if (bot == nullptr) continue;
        if (!manager->Spawn(&bot->Object())) {
            // Not networked, it would be a row nobody else sees, with no NetId.
            Log::Error("[BaseNetworkGameRule] '{}' made a bot that cannot be spawned; dropped", Name());
            World::Get().Destroy(&bot->Object());
            continue;
        }
        manager->RegisterCharacter(bot);
    }
}

void BaseNetworkGameRule::ReadConfigs(const std::map<std::string, std::string>& configs) {
    auto read = [&](const char* key, int32_t& setting) {
        const auto found = configs.find(key);
        if (found == configs.end()) return;
        int32_t value = 0;
        // "10" gives 10 and "abc" gives 0, which the checks here read as no bots or no limit. A
        // negative number is stored as it is and reads the same way.
        setting = text::TryParseInt(found->second, value) ? value : 0;
    };
    read(BotCountKey, botCount);
    read(MatchTimeKey, matchTime);
    read(MatchKillKey, matchKill);
    read(MatchScoreKey, matchScore);
}

void BaseNetworkGameRule::StartMatch(BaseNetworkGameManager& manager) {
    matchStartTime = static_cast<float>(Time::UnscaledTime());
    networkManager.Reset(&manager);
    isBotAdded = false;
    isMatchEnded = false;
}

void BaseNetworkGameRule::OnUpdate() {
    if (!isBotAdded) {
        // Set before the call, so bots are tried once a match even when AddBots fails.
        isBotAdded = true;
        AddBots();
    }
    if (HasOptionMatchTime() && matchTime > 0 && !IsMatchEnded() &&
        ElapsedMatchTime() >= static_cast<float>(matchTime)) {
        isMatchEnded = true;
        EndMatch();
    }
}

void BaseNetworkGameRule::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
    if (HasOptionMatchScore() && matchScore > 0 && character.Score() >= matchScore) {
        isMatchEnded = true;
        EndMatch();
    }
    if (HasOptionMatchKill() && matchKill > 0 && character.KillCount() >= matchKill) {
        isMatchEnded = true;
        EndMatch();
    }
}

}  // namespace arena
