#pragma once
// GameInstance: the game's catalog. The authored bodies, heads, weapons and bot presets, the two
// character templates and the physics layer characters live on. On creation it indexes every item
// by id into static maps that turn ids from profiles, join messages and the wire back into records,
// builds the "available" lists menus and profiles index by position, and repairs the stored profile.
// It is also the map and rule registry and the dedicated start-up (BaseNetworkGameInstance).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/bot_data.h"
#include "src/data/bot_preset_list.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/ordered_map.h"
#include "src/data/weapon_data.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_instance.h"

namespace arena {

class GameInstance : public BaseNetworkGameInstance {
    ARENA_OBJECT(GameInstance, BaseNetworkGameInstance)
public:
    // Held as the match framework's character: the fighting character's own types live in a layer
    // above the catalog, which offers the typed look-ups (docs/architecture.md).
    TemplateRef<BaseNetworkGameCharacter> characterTemplate;  ///< cloned for each player
    TemplateRef<BaseNetworkGameCharacter> botTemplate;        ///< cloned for each bot
    std::vector<CharacterData*> characters;
    std::vector<HeadData*> heads;
    std::vector<WeaponData*> primaryWeapons;
    std::vector<WeaponData*> secondaryWeapons;
    std::vector<WeaponData*> meleeWeapons;
    std::vector<BotData> bots;  ///< presets; their indexes go into the catalog order of the maps below
    /// Shared presets copied into `bots` at creation when `bots` is authored empty.
    BotPresetList* botPresets = nullptr;
    int32_t characterLayer = 8;  ///< physics layer 0-31; characters on it do not collide with each other
    /// Physics layer 0-31 of damage entities; they do not collide with each other (impacts pass
    /// through them anyway, and a volley of pellets would otherwise touch itself every step).
    int32_t damageEntityLayer = 9;
    std::string watchAdsRespawnPlacement = "respawnPlacement";  ///< ad placement of a paid respawn

    static void Describe(Fields<GameInstance>& f);

    static GameInstance* Singleton();

    // Ids to records, in catalog (insertion) order; weapons of all three groups in one map.
    static OrderedMap<std::string, HeadData*>& Heads();
    static OrderedMap<std::string, CharacterData*>& Characters();
    static OrderedMap<std::string, WeaponData*>& Weapons();
    // Every configured (non-empty) entry, locked or not: what profile indexes and menus point at.
    static std::vector<HeadData*>& AvailableHeads();
    static std::vector<CharacterData*>& AvailableCharacters();
    /// Primary, then secondary, then melee weapons.
    static std::vector<WeaponData*>& AvailableWeapons();

    /// The record with the id; null for an empty or unknown id.
    static HeadData* GetHead(std::string_view key);
    static CharacterData* GetCharacter(std::string_view key);
    static WeaponData* GetWeapon(std::string_view key);
    /// The entry at `index`, the first entry when the index is out of range, null when there is none.
    static HeadData* GetAvailableHead(int32_t index);
    static CharacterData* GetAvailableCharacter(int32_t index);
    static WeaponData* GetAvailableWeapon(int32_t index);

    /// What the bot presets index into: head ids, character ids and weapons, in catalog order.
    static std::vector<std::string> HeadIds();
    static std::vector<std::string> CharacterIds();
    static std::vector<const WeaponData*> WeaponList();

    /// The one-bit mask of characterLayer for hit and proximity queries (0 when out of range).
    uint32_t CharacterLayerMask() const;

    /// Rebuilds the three available lists from the arrays.
    void UpdateAvailableItems();
    /// Repairs the stored profile so that its selections point at existing entries.
    void ValidatePlayerSave();

protected:
    void OnCreate() override;

private:
    /// Fills the id maps; false (logged) at the first duplicate id, leaving the rest out.
    bool IndexItems();
    void RegisterSpawnTemplates();
};

}  // namespace arena
