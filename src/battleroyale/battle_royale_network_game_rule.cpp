/*
 * Decides when a battle-royale match is over and which places the survivor and the leavers get.
 * OnUpdate watches the number of living characters, sends rank 1, raises the ended flag and starts
 * the countdown that may stop the host. The places of the dead come from BRCharacterEntityExtra,
 * which counts the living and adds one just as OnCharacterLeft does. StartMatch has to run before
 * bots can be added, since AddBots needs the match's manager.
 */
#include "src/battleroyale/battle_royale_network_game_rule.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/battleroyale/br_character_entity_extra.h"
#include "src/battleroyale/br_gameplay_manager.h"
#include "src/match/base_network_game_manager.h"
#include "src/rewards/match_reward_handler.h"

namespace arena {

ARENA_REGISTER(BattleRoyaleNetworkGameRule)

namespace {

// False when there is no gameplay manager, so respawns are then refused and the end check runs.
bool PlayersGather() {
    const BRGameplayManager* manager = BRGameplayManager::Singleton();
    return manager != nullptr && manager->currentState == BRState::WaitingForPlayers;
}

}  // namespace

void BattleRoyaleNetworkGameRule::Describe(Fields<BattleRoyaleNetworkGameRule>& f) {
    f("fillBots", &BattleRoyaleNetworkGameRule::fillBots);
    f("endMatchCountDown", &BattleRoyaleNetworkGameRule::endMatchCountDown);
    f("rewards", &BattleRoyaleNetworkGameRule::rewards);
    f("rewardTable", &BattleRoyaleNetworkGameRule::rewardTable);
}

std::span<const MatchReward> BattleRoyaleNetworkGameRule::RewardsByRank() const {
    // The two lists are never merged: a non-empty rewards list wins whole, even when it is shorter
    // than the table. With neither, the span is empty. It points into the vector it came from and
    // must not be kept across a change of that vector.
    if (!rewards.empty() || rewardTable == nullptr) return rewards;
    return rewardTable->rewards;
}

void BattleRoyaleNetworkGameRule::SetRewards(int32_t rank) {
    MatchRewardHandler::SetRewards(rank, RewardsByRank());
}

bool BattleRoyaleNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter&, const RespawnParams&) {
    return PlayersGather();
}

void BattleRoyaleNetworkGameRule::StartMatch(BaseNetworkGameManager& manager) {
    IONetworkGameRule::StartMatch(manager);
    // The rule object can serve more than one match, so a count left by an earlier one is cleared.
    endMatchCountingDown = 0;
}

void BattleRoyaleNetworkGameRule::AddBots() {
    if (fillBots <= 0) return;
    BaseNetworkGameManager* manager = networkManager.Get();
    if (manager == nullptr) {
        Log::Warning("[BattleRoyaleNetworkGameRule] '{}' cannot add bots: no match was started", Name());
        return;
    }
    const auto& characters = manager->Characters();
    // Empty references in the list take up no place in the room.
    const int32_t present = static_cast<int32_t>(
        std::count_if(characters.begin(), characters.end(), [](const auto& c) { return c.Get() != nullptr; }));
    // With fillBots 10, maxConnections 16 and 9 present this is min(10, 7) = 7. A full room gives
    // 0 or less and the loop does not run.
    const int32_t count = std::min(fillBots, manager->maxConnections - present);
    for (int32_t i = 0; i < count; ++i) {
        BaseNetworkGameCharacter* bot = NewBot();
        if (bot == nullptr) continue;
        if (!manager->Spawn(&bot->Object())) {
            Log::Error("[BattleRoyaleNetworkGameRule] '{}' made a bot that cannot be spawned; dropped", Name());
            World::Get().Destroy(&bot->Object());
            continue;
        }
        manager->RegisterCharacter(bot);
    }
}

void BattleRoyaleNetworkGameRule::OnUpdate() {
    if (PlayersGather()) return;
    BaseNetworkGameManager* manager = networkManager.Get();
    if (manager == nullptr || IsMatchEnded() || manager->CountAliveCharacters() >= 2) return;
    bool anyoneAboard = false;
    for (const Ref<BaseNetworkGameCharacter>& entry : manager->Characters()) {
        BaseNetworkGameCharacter* character = entry.Get();
        auto* extra = character != nullptr ? character->GetComponent<BRCharacterEntityExtra>() : nullptr;
        if (extra == nullptr) continue;
        // A character still aboard holds the end back: a lone one counts as fewer than two alive,
        // yet the match waits for its drop.
        if (!extra->isSpawned)
            anyoneAboard = true;
        else if (!character->IsDead())
            extra->SendRankResult(1);
    }
    if (anyoneAboard) return;
    // Raised before the countdown starts, so the next frame's update returns early and does not
    // start a second one.
    SetIsMatchEnded(true);
    EndMatch();
}

void BattleRoyaleNetworkGameRule::OnCharacterLeft(BaseNetworkGameCharacter& character) {
    BaseNetworkGameManager* manager = networkManager.Get();
    auto* extra = character.GetComponent<BRCharacterEntityExtra>();
    // A dead character or one with a decided rank already has its place. Otherwise, with 3 still
    // alive, the leaver is ranked 4.
    if (manager == nullptr || extra == nullptr || PlayersGather() || IsMatchEnded() || character.IsDead() ||
        extra->DecidedRank() > 0)
        return;
    // Out of the registry already: one behind everyone still alive, as a death would be.
    extra->SendRankResult(manager->CountAliveCharacters() + 1);
}

void BattleRoyaleNetworkGameRule::EndMatch() {
    // A rule is a shared asset and runs no routines: the countdown runs on the match's manager.
    if (BaseNetworkGameManager* manager = networkManager.Get()) manager->StartRoutine(EndMatchRoutine());
}

TimedRoutine BattleRoyaleNetworkGameRule::EndMatchRoutine() {
    endMatchCountingDown = endMatchCountDown;
    // A setting of 10 makes ten waits of one second and ends at 0; 0 or less goes straight on to
    // the stop.
    while (endMatchCountingDown >= 1) {
        co_await WaitSeconds(1.0f);
        endMatchCountingDown = endMatchCountingDown - 1;
    }
    // Read after the waits, so a playsNextMatch set during the countdown still keeps the host
    // running.
    BaseNetworkGameManager* manager = networkManager.Get();
    if (manager != nullptr && !manager->playsNextMatch) manager->StopHost();
}

}  // namespace arena
