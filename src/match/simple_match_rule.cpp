/*
 * Makes bots from the manager's player template and keeps two values per match, the last bot
 * number and whether the end was logged. StartMatch resets both, so numbering begins again with
 * each match.
 */
#include "src/match/simple_match_rule.h"

#include "engine/base/log.h"
#include "engine/scene/world.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

ARENA_REGISTER(SimpleMatchRule)

BaseNetworkGameCharacter* SimpleMatchRule::NewBot() {
    BaseNetworkGameManager* manager = networkManager.Get();
    SceneObject* templ = manager != nullptr ? manager->playerTemplate.Get() : nullptr;
    if (templ == nullptr) {
        Log::Warning("[SimpleMatchRule] '{}' has no player template to make bots from", Name());
        return nullptr;
    }
    SceneObject* object = World::Get().Clone(*templ);
    auto* bot = object->GetComponent<BaseNetworkGameCharacter>();
    if (bot == nullptr) {
        Log::Error("[SimpleMatchRule] player template '{}' has no BaseNetworkGameCharacter",
                   manager->playerTemplate.Name());
        // The clone already exists in the world, so it is destroyed here or it would stay behind
        // without an owner.
        World::Get().Destroy(object);
        return nullptr;
    }
    // Counted only after the component check, so a failed clone uses up no number; the default
    // prefix gives "Bot 1" first.
    bot->playerName = botNamePrefix + " " + std::to_string(++botsMade);
    return bot;
}

void SimpleMatchRule::EndMatch() {
    if (endAnnounced) return;
    endAnnounced = true;
    Log::Info("[SimpleMatchRule] '{}' ended the match", Name());
}

void SimpleMatchRule::StartMatch(BaseNetworkGameManager& manager) {
    BaseNetworkGameRule::StartMatch(manager);
    botsMade = 0;
    endAnnounced = false;
}

}  // namespace arena
