/*
 * Makes the bots of the endless mode, decides when a dead character may return and what it keeps,
 * and registers the mode's own templates for network spawning. NewBot and NewPlayer apply the
 * authored and configured settings to characters before they are spawned. CanCharacterRespawn
 * checks permission and delay; RespawnCharacter repeats neither and only keeps or wipes progress.
 * StartMatch and InitialClientObjects both go through RegisterOverrideTemplates, so either path
 * makes the same templates known.
 */
#include "src/combat/io_network_game_rule.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/catalog/game_instance.h"
#include "src/combat/bot_entity.h"
#include "src/combat/character_entity.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

ARENA_REGISTER(IONetworkGameRule)

namespace {

/// The scene's tuning; the defaults where a scene has no gameplay manager.
GameplayManager* Tuning() {
    return GameplayManager::Singleton();
}

float DefaultRespawnDuration() {
    // Reading a default-built manager keeps the fallback equal to the field's initializer, 5
    // seconds, without a second copy of the number. It is built once, on the first call.
    static const GameplayManager defaults;
    return defaults.respawnDuration;
}

int32_t DefaultWatchAdsRespawnAvailable() {
    static const GameplayManager defaults;
    return defaults.watchAdsRespawnAvailable;
}

template <typename T>
void RegisterTemplate(NetManager& manager, const TemplateRef<T>& templ) {
    if (!templ) return;
    SceneObject* root = &templ->Object();
    // Compares with this root rather than with null: a repeated call does nothing, while a name
    // held by a different object still goes on to registration.
    if (manager.FindTemplate(NetNameHash(templ.Name())) == root) return;
    manager.RegisterTemplate(templ.Name(), root);
}

}  // namespace

void IONetworkGameRule::Describe(Fields<IONetworkGameRule>& f) {
    f("uiGameplayTemplate", &IONetworkGameRule::uiGameplayTemplate);
    f("overrideCharacterTemplate", &IONetworkGameRule::overrideCharacterTemplate);
    f("overrideBotTemplate", &IONetworkGameRule::overrideBotTemplate);
    f("startWeapons", &IONetworkGameRule::startWeapons);
    f("botSkill", &IONetworkGameRule::botSkill);
}

std::string IONetworkGameRule::GetStartWeapons() const {
    std::string ids;
    for (const WeaponData* weapon : startWeapons) {
        if (weapon == nullptr) continue;
        // The separator is added only before a later id, and null entries are skipped earlier, so
        // a, null, b gives a|b.
        if (!ids.empty()) ids += '|';
        ids += weapon->GetId();
    }
    return ids;
}

std::string IONetworkGameRule::UnusedBotName(const std::string& name) const {
    // Presets are drawn at random, so two bots may share one; a number tells them apart in the
    // table and the kill feed.
    const BaseNetworkGameManager* manager = networkManager.Get();
    // With no manager there is no character list to compare with, and an empty name stays empty
    // instead of becoming a bare number.
    if (manager == nullptr || name.empty()) return name;
    auto taken = [manager](const std::string& candidate) {
        for (const auto& entry : manager->Characters())
            if (const BaseNetworkGameCharacter* c = entry.Get(); c != nullptr && c->playerName.Get() == candidate)
                return true;
        return false;
    };
    std::string candidate = name;
    // Each try starts again from the plain name: with Max and Max 2 taken, the result is Max 3.
    // The bound ends the search at suffix 999.
    for (int n = 2; taken(candidate) && n < 1000; ++n) candidate = name + " " + std::to_string(n);
    return candidate;
}

BaseNetworkGameCharacter* IONetworkGameRule::NewBot() {
    BotEntity* templ = overrideBotTemplate ? overrideBotTemplate.Get() : BotEntity::BotTemplate();
    if (templ == nullptr) {
        Log::Warning("[IONetworkGameRule] '{}' has no bot template to make bots from", Name());
        return nullptr;
    }
    auto* bot = World::Get().Clone(templ->Object())->GetComponent<BotEntity>();
    const GameInstance* catalog = GameInstance::Singleton();
    // Without presets the clone keeps the name, selections and skill of its template, apart from
    // the mode's own settings below.
    if (catalog != nullptr && !catalog->bots.empty()) {
        const BotData& preset = catalog->bots[Random::Range(0, static_cast<int>(catalog->bots.size()))];
        bot->playerName = UnusedBotName(preset.name);
        bot->selectHead = preset.GetSelectHead(GameInstance::HeadIds());
        bot->selectCharacter = preset.GetSelectCharacter(GameInstance::CharacterIds());
        bot->selectWeapons = preset.GetSelectWeapons(GameInstance::WeaponList());
        bot->skill = preset.Skill();
    }
    // Runs after the preset so that the mode's skill wins. When botSkill is empty or does not
    // parse, the skill set so far stays.
    if (const auto skill = ParseBotSkill(botSkill)) bot->skill = *skill;
    if (!startWeapons.empty()) bot->selectWeapons = GetStartWeapons();
    return bot;
}

void IONetworkGameRule::ReadConfigs(const std::map<std::string, std::string>& configs) {
    BaseNetworkGameRule::ReadConfigs(configs);
    const auto found = configs.find(BotSkillKey);
    if (found == configs.end()) return;
    // An empty value is accepted and removes the common skill, so bots use their presets' again. A
    // missing key has already returned and changes nothing.
    if (found->second.empty() || ParseBotSkill(found->second)) {
        botSkill = found->second;
        return;
    }
    Log::Warning("[IONetworkGameRule] '{}' has no bot skill {} (easy, normal or hard); kept {}", Name(),
                 text::ForLog(found->second), botSkill.empty() ? "each preset's own" : botSkill);
}

void IONetworkGameRule::NewPlayer(CharacterEntity& character) {
    // With no start weapons listed, the player's own selection is left as it is.
    if (!startWeapons.empty()) character.SetSelectWeapons(GetStartWeapons());
}

bool IONetworkGameRule::CanCharacterRespawn(BaseNetworkGameCharacter& character, const RespawnParams&) {
    auto* fighter = dynamic_cast<CharacterEntity*>(&character);
    if (fighter == nullptr) return false;
    GameplayManager* gameplay = Tuning();
    if (gameplay != nullptr && !gameplay->CanRespawn(*fighter)) return false;
    const float duration = gameplay != nullptr ? gameplay->respawnDuration : DefaultRespawnDuration();
    // Unscaled time keeps the delay in real seconds when the game is slowed or paused. With a
    // death at 100 and a duration of 5, 104.9 is refused and 105 is accepted.
    return Time::UnscaledTime() - fighter->LifeState().deathTime >= duration;
}

bool IONetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character, const RespawnParams& extraParams) {
    auto* fighter = dynamic_cast<CharacterEntity*>(&character);
    if (fighter == nullptr) return true;
    // Only the first extra parameter is looked at; when it is absent or holds another type than
    // bool, the respawn counts as unpaid.
    const bool* watched = extraParams.empty() ? nullptr : std::get_if<bool>(&extraParams.front());
    const bool isWatchedAds = watched != nullptr && *watched;
    const GameplayManager* gameplay = Tuning();
    const int32_t allowance =
        gameplay != nullptr ? gameplay->watchAdsRespawnAvailable : DefaultWatchAdsRespawnAvailable();
    // With an allowance of 2, two paid respawns raise the count to 1 and then 2 and keep the
    // progress. A third falls through to the wipe, which sets the count back to 0 and so renews
    // the allowance.
    if (isWatchedAds && fighter->watchAdsCount < allowance) {
        fighter->watchAdsCount = fighter->watchAdsCount + 1;
        return true;
    }
    fighter->ResetScore();
    fighter->ResetKillCount();
    fighter->ResetAssistCount();
    // Through the setter: on a host it also stores the level and experience 0 in the profile.
    fighter->SetExp(0);
    fighter->level = 1;
    // Unspent points and the stats already bought, addStats below, are cleared together; keeping
    // either would carry growth over into level 1.
    fighter->statPoint = 0;
    fighter->watchAdsCount = 0;
    fighter->addStats = CharacterStats{};
    fighter->SetArmor(0);
    return true;
}

void IONetworkGameRule::StartMatch(BaseNetworkGameManager& manager) {
    BaseNetworkGameRule::StartMatch(manager);
    RegisterOverrideTemplates(manager);
}

void IONetworkGameRule::RegisterOverrideTemplates(NetManager& manager) const {
    // An unset override is skipped by the helper, so a mode may replace just one of the two.
    RegisterTemplate(manager, overrideCharacterTemplate);
    RegisterTemplate(manager, overrideBotTemplate);
}

void IONetworkGameRule::InitialClientObjects(NetManager& client) {
    RegisterOverrideTemplates(client);
    // The HUD is the clone this rule made, found again while it lives, so a second call (the
    // next match's scene) makes no second one.
    SceneObject* hud = uiGameplay.Get();
    if (hud == nullptr && uiGameplayTemplate) {
        hud = World::Get().Clone(*uiGameplayTemplate.Get());
        uiGameplay.Reset(hud);
    }
    // Applies to a HUD found again as well as to a new one, since it may have been switched off
    // meanwhile. Without a template there is nothing to show.
    if (hud != nullptr) hud->SetActive(true);
}

}  // namespace arena
