/*
 * Runs the server from match to match as a small state machine stepped once a frame: playing,
 * ended and pausing, then either the next match or, after the last one, a grace period and quit.
 * The other public calls mostly leave state behind for the frame step: a chosen pair and reloaded
 * configs wait for the next start, and an early end is noticed and counted like a natural one.
 */
#include "apps/arena-server/match_cycle.h"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>

#include "apps/arena-server/server_reporter.h"
#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/scene/scene_manager.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/op_msgs.h"

namespace arena::server {

ARENA_REGISTER(MatchCycle)

void MatchCycle::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !m->IsServerActive() || Application::IsQuitRequested()) return;
    // Taken before the next rule is chosen, so the end events below name the match that was
    // played.
    const std::string rule = Token(m->gameRule != nullptr ? m->gameRule->Name() : "");
    const double now = Time::UnscaledTime();
    // Negative means no match has been timed yet; the first one counts from the first frame with
    // an active server.
    if (startedAt < 0) startedAt = now;
    if (trimAt >= 0 && now >= trimAt) {
        // The old scene's objects are freed by now; without this the heap keeps its high-water
        // mark from the two scenes of the change, and resident memory steps up once per map.
        trimAt = -1;
        malloc_trim(0);
    }
    if (done) {
        if (now - endedAt >= kLastMatchGrace) Application::Quit(0);
        return;
    }
    if (!ended) {
        // The IsMatchEnded test keeps the limit from firing again in later frames while the
        // manager has not yet latched the end.
        if (matchLimit > 0 && m->gameRule != nullptr && !m->gameRule->IsMatchEnded() &&
            now - startedAt >= matchLimit) {
            Emit(fmt::format("event=match_limit rule={} match={} seconds={}", rule, played + 1, matchLimit));
            m->gameRule->EndMatchNow();
        }
        // The manager's end is latched in the frame its match status tells the clients.
        if (!m->IsMatchEnded()) return;
        ended = true;
        endedAt = now;
        ++played;
        Emit(fmt::format("event=match_ended rule={} match={}", rule, played));
        EmitScores(*m);
        // With matches = 0 this is never true and the cycle goes on without end.
        if (matches > 0 && played >= matches) {
            Emit(fmt::format("event=matches_done count={}", played));
            done = true;
        }
        return;
    }
    if (now - endedAt < pause) return;
    ended = false;
    // Rule and scene must be settled before StartNextMatch below, and `played` already counts the
    // match that just ended.
    TakeNextRule(*m);
    // TakeRuleAndMap reads the configs only when the rule changes; this covers a reload while the
    // same rule stays on.
    if (configsReloaded && m->gameRule != nullptr) m->gameRule->ReadConfigs(ruleConfigs);
    configsReloaded = false;
    const std::string next = Token(m->gameRule != nullptr ? m->gameRule->Name() : "");
    m->StartNextMatch();
    startedAt = now;
    trimAt = now + 2;
    Log::Info("[arena-server] match {} of {} starts", played + 1, next);
    Emit(fmt::format("event=match_started rule={} match={} scene={}", next, played + 1,
                     Token(m->onlineScene)));
}

std::vector<RotationEntry> DealRotation(const std::vector<RotationEntry>& rotation, bool shuffle) {
    std::vector<RotationEntry> dealt = rotation;
    if (shuffle) std::shuffle(dealt.begin(), dealt.end(), Random::Engine());
    return dealt;
}

// An empty rule or map means no wish for that half, and passes.
bool MatchCycle::CanPlay(const std::string& rule, const std::string& map) {
    if (!rule.empty() && BaseNetworkGameInstance::FindRule(rule) == nullptr) return false;
    return map.empty() || SceneManager::HasScene(map);
}

// A refused pair leaves an earlier choice in place; an accepted one replaces it and is used for
// one match only.
bool MatchCycle::SetNext(const std::string& rule, const std::string& map) {
    if (!CanPlay(rule, map)) return false;
    chosen = {rule, map};
    return true;
}

// Returns false when there is no running match to end, including during the pause between two
// matches.
bool MatchCycle::EndMatch() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || m->gameRule == nullptr || ended || m->gameRule->IsMatchEnded()) return false;
    m->gameRule->EndMatchNow();
    return true;
}

void MatchCycle::ReloadRuleConfigs(std::map<std::string, std::string> configs) {
    ruleConfigs = std::move(configs);
    configsReloaded = true;
}

// An explicit choice comes first, then the rotation, then the plain rule list; with none of them,
// rule and scene stay as they are. A chosen match does not advance the rotation, which resumes
// where it was.
void MatchCycle::TakeNextRule(BaseNetworkGameManager& m) {
    if (!chosen.rule.empty() || !chosen.map.empty()) {
        TakeRuleAndMap(m, chosen);
        chosen = {};
        return;
    }
    if (!rotation.empty()) {
        if (dealt.empty()) dealt = DealRotation(rotation, shuffle);
        // The index moves before it is read: with three pairs and dealtAt at 2 it becomes 3, so a
        // new deal is made and its pair 0 is played.
        if (++dealtAt >= dealt.size()) {
            const RotationEntry last = dealt.back();
            dealt = DealRotation(rotation, shuffle);
            dealtAt = 0;
            // A new deal does not play the last match's pair twice in a row.
            if (dealt.size() > 1 && dealt.front() == last) std::swap(dealt[0], dealt[1]);
        }
        TakeRuleAndMap(m, dealt[dealtAt]);
        return;
    }
    if (rules.empty()) return;
    // After the first match of three rules played is 1 and picks rules[1]; after the third, 3 % 3
    // = 0 starts over.
    TakeRuleAndMap(m, {rules[static_cast<size_t>(played) % rules.size()], ""});
}

void MatchCycle::TakeRuleAndMap(BaseNetworkGameManager& m, const RotationEntry& wanted) {
    if (!wanted.map.empty()) m.onlineScene = wanted.map;
    BaseNetworkGameRule* const* found =
        wanted.rule.empty() ? nullptr : BaseNetworkGameInstance::GameRules().Find(wanted.rule);
    // The map above is already taken by now, so a pair that keeps the current rule still changes
    // the scene.
    if (found == nullptr || *found == m.gameRule) return;
    BaseNetworkGameRule* next = *found;
    // The bot count belongs to the rule object, so it is carried over or the new rule would play
    // with its own.
    if (m.gameRule != nullptr) next->botCount = m.gameRule->botCount;
    if (!ruleConfigs.empty()) next->ReadConfigs(ruleConfigs);
    m.gameRule = next;
    // A rule goes to a map that offers it (a battle royale to its island) unless the scene was given.
    if (!sceneGiven && wanted.map.empty())
        m.onlineScene = BaseNetworkGameInstance::SceneOfRule(*next, m.onlineScene);
    // Clients learn the rule when they join; those already in learn the change here.
    OpMsgGameRule message;
    message.gameRuleName = next->Name();
    m.SendToReady(static_cast<MessageId>(OpMsgGameRule::kOpId), message);
}

}  // namespace arena::server
