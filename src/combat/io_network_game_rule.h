#pragma once
// IONetworkGameRule: the endless mode. Bots fill the map, the match has no limits, the dead respawn
// after the gameplay manager's delay, and a respawn wipes the character's progress unless the
// player paid for it with an advertisement (a limited number of times in a row). The mode may
// replace the catalog's character and bot templates and give everyone the same start weapons.

#include <map>
#include <string>
#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/match/base_network_game_rule.h"

namespace arena {

class BotEntity;
class CharacterEntity;
class WeaponData;

class IONetworkGameRule : public BaseNetworkGameRule {
    ARENA_OBJECT(IONetworkGameRule, BaseNetworkGameRule)
public:
    /// The match HUD cloned on clients. Held as a plain object template until the HUD type exists.
    TemplateRef<SceneObject> uiGameplayTemplate;
    TemplateRef<CharacterEntity> overrideCharacterTemplate;  ///< replaces the catalog's for players
    TemplateRef<BotEntity> overrideBotTemplate;              ///< replaces the catalog's for bots
    std::vector<WeaponData*> startWeapons;  ///< when not empty, everyone starts with exactly these
    static constexpr const char* BotSkillKey = "BotSkill";
    std::string botSkill;  ///< "easy", "normal" or "hard" for every bot it makes; "" = each preset's own

    static void Describe(Fields<IONetworkGameRule>& f);

    /// Ids of the non-empty start weapons in order, joined with "|".
    std::string GetStartWeapons() const;

    /// A bot from a random preset of the catalog, not yet spawned; null without a bot template.
    BaseNetworkGameCharacter* NewBot() override;
    /// The base rule's settings and BotSkill; an unknown skill is logged and leaves it as it was.
    void ReadConfigs(const std::map<std::string, std::string>& configs) override;
    void EndMatch() override {}
    bool HasOptionBotCount() const override { return true; }
    bool ShowZeroScoreWhenDead() const override { return true; }
    bool ShowZeroKillCountWhenDead() const override { return true; }
    bool ShowZeroAssistCountWhenDead() const override { return true; }
    bool ShowZeroDieCountWhenDead() const override { return true; }
    /// The gameplay manager allows it and respawnDuration seconds (unscaled) passed since death.
    bool CanCharacterRespawn(BaseNetworkGameCharacter& character, const RespawnParams& extraParams) override;
    /// Keeps the progress for an ad-paid respawn within the allowance; resets it otherwise. True.
    bool RespawnCharacter(BaseNetworkGameCharacter& character, const RespawnParams& extraParams) override;
    /// The base start, then the override templates become spawnable.
    void StartMatch(BaseNetworkGameManager& manager) override;
    /// Registers the override templates and makes sure one match HUD exists and is active.
    void InitialClientObjects(NetManager& client) override;

    /// Server: a new player's character (before it is spawned); the start weapons replace its own.
    virtual void NewPlayer(CharacterEntity& character);

protected:
    /// `name`, or `name 2`, `name 3`... when a character of the match already has it.
    std::string UnusedBotName(const std::string& name) const;
    void RegisterOverrideTemplates(NetManager& manager) const;

private:
    Ref<SceneObject> uiGameplay;  ///< the HUD made by InitialClientObjects on this process
};

}  // namespace arena
