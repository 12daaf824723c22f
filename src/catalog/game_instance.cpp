/*
 * Turns the authored item arrays into shared look-up tables: maps from id to record, and lists
 * addressed by position. All of them sit in one static Catalog, filled by the instance that claims
 * its slot and read through the static getters. OnCreate runs the steps in a fixed order: layers
 * and spawn templates first, then the id maps, then the available lists, and last the stored
 * profile, which is checked against those lists. A duplicate id ends the sequence before the lists
 * and the profile are touched.
 */
#include "src/catalog/game_instance.h"

#include "engine/base/log.h"
#include "engine/net/net_hash.h"
#include "engine/physics/physics.h"
#include "engine/scene/ref_fields.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"
#include "src/data/player_save.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void GameInstance::Describe(Fields<GameInstance>& f) {
    f("characterTemplate", &GameInstance::characterTemplate)("botTemplate", &GameInstance::botTemplate);
    f("characters", &GameInstance::characters)("heads", &GameInstance::heads);
    f("primaryWeapons", &GameInstance::primaryWeapons)("secondaryWeapons", &GameInstance::secondaryWeapons);
    f("meleeWeapons", &GameInstance::meleeWeapons)("bots", &GameInstance::bots);
    f("botPresets", &GameInstance::botPresets);
    f("characterLayer", &GameInstance::characterLayer);
    f("damageEntityLayer", &GameInstance::damageEntityLayer);
    f("watchAdsRespawnPlacement", &GameInstance::watchAdsRespawnPlacement);
}

ARENA_REGISTER(GameInstance)

namespace {

// The maps and lists hold plain pointers to records and don't own them.
struct Catalog {
    SingletonSlot<GameInstance> slot;
    OrderedMap<std::string, HeadData*> heads;
    OrderedMap<std::string, CharacterData*> characters;
    OrderedMap<std::string, WeaponData*> weapons;
    std::vector<HeadData*> availableHeads;
    std::vector<CharacterData*> availableCharacters;
    std::vector<WeaponData*> availableWeapons;
};

// Built on first use, so static initialisers such as the reset registration below can refer to it
// whatever order they run in.
Catalog& State() {
    static Catalog catalog;
    return catalog;
}

// The variable exists only for its initialiser, which registers the reset. The reset assigns an
// empty Catalog into the same object, so the slot, maps and lists are emptied together while
// references to them stay valid.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { State() = Catalog{}; });

template <typename T>
T* Lookup(OrderedMap<std::string, T*>& map, std::string_view key) {
    if (key.empty()) return nullptr;
    T* const* found = map.Find(key);
    return found != nullptr ? *found : nullptr;
}

template <typename T>
T* AvailableAt(const std::vector<T*>& list, int32_t index) {
    if (list.empty()) return nullptr;
    // In a list of three, index 2 gives the last entry, while 3 or -1 falls through to the first.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)];
    return list.front();
}

template <typename T>
void AppendPresent(std::vector<T*>& out, const std::vector<T*>& from) {
    // Dropping null entries closes the gaps: {A, null, B} becomes {A, B}, so B has index 1.
    // Profile indexes count positions in this shortened list, not in the authored array.
    for (T* item : from)
        if (item != nullptr) out.push_back(item);
}

/// Adds each item under its id; false at the first id already in the map.
template <typename T>
bool AddAll(OrderedMap<std::string, T*>& map, const std::vector<T*>& items, const char* group) {
    for (T* item : items) {
        if (item == nullptr) continue;
        // Items added before the duplicate stay in the map.
        if (!map.Add(item->GetId(), item)) {
            Log::Error("[GameInstance] duplicate {} id '{}': catalog set-up stops here", group,
                       item->GetId());
            return false;
        }
    }
    return true;
}

/// Objects on `layer` stop colliding with each other; a layer out of range is logged.
void IgnoreOwnLayer(int32_t layer, const char* what) {
    if (layer >= 0 && layer < Physics::kLayerCount)
        Physics::IgnoreLayerCollision(layer, layer);
    else
        Log::Error("[GameInstance] {} layer {} is not a physics layer (0-{})", what, layer, Physics::kLayerCount - 1);
}

}  // namespace

GameInstance* GameInstance::Singleton() {
    return State().slot.Get();
}

// Callers of this and the next getters get the live containers, not copies, so a change they make
// is seen by every later look-up.
OrderedMap<std::string, HeadData*>& GameInstance::Heads() {
    return State().heads;
}

OrderedMap<std::string, CharacterData*>& GameInstance::Characters() {
    return State().characters;
}

OrderedMap<std::string, WeaponData*>& GameInstance::Weapons() {
    return State().weapons;
}

std::vector<HeadData*>& GameInstance::AvailableHeads() {
    return State().availableHeads;
}

std::vector<CharacterData*>& GameInstance::AvailableCharacters() {
    return State().availableCharacters;
}

std::vector<WeaponData*>& GameInstance::AvailableWeapons() {
    return State().availableWeapons;
}

HeadData* GameInstance::GetHead(std::string_view key) {
    return Lookup(State().heads, key);
}

CharacterData* GameInstance::GetCharacter(std::string_view key) {
    return Lookup(State().characters, key);
}

WeaponData* GameInstance::GetWeapon(std::string_view key) {
    return Lookup(State().weapons, key);
}

HeadData* GameInstance::GetAvailableHead(int32_t index) {
    return AvailableAt(State().availableHeads, index);
}

CharacterData* GameInstance::GetAvailableCharacter(int32_t index) {
    return AvailableAt(State().availableCharacters, index);
}

WeaponData* GameInstance::GetAvailableWeapon(int32_t index) {
    return AvailableAt(State().availableWeapons, index);
}

std::vector<std::string> GameInstance::HeadIds() {
    std::vector<std::string> ids;
    for (const auto& [id, head] : State().heads) ids.push_back(id);
    return ids;
}

std::vector<std::string> GameInstance::CharacterIds() {
    std::vector<std::string> ids;
    for (const auto& [id, character] : State().characters) ids.push_back(id);
    return ids;
}

// After a successful set-up the positions match AvailableWeapons, since both skip null entries and
// take primary, secondary and melee weapons in that order.
std::vector<const WeaponData*> GameInstance::WeaponList() {
    std::vector<const WeaponData*> list;
    for (const auto& [id, weapon] : State().weapons) list.push_back(weapon);
    return list;
}

uint32_t GameInstance::CharacterLayerMask() const {
    // Layer 8 gives 1 << 8 = 256. The range check also keeps the shift valid, as shifting by a
    // negative or too large amount is undefined.
    return characterLayer >= 0 && characterLayer < Physics::kLayerCount ? 1u << characterLayer : 0;
}

void GameInstance::OnCreate() {
    BaseNetworkGameInstance::OnCreate();
    // The base class has to run first, because isDuplicate is read straight after it; a duplicate
    // must not touch the shared catalog.
    if (isDuplicate) return;
    if (!State().slot.Claim(this)) return;
    Object().SetSurviveSceneLoads(true);
    // Presets authored on the instance win; the shared list is used only when there are none.
    if (bots.empty() && botPresets != nullptr) bots = botPresets->bots;
    IgnoreOwnLayer(characterLayer, "character");
    IgnoreOwnLayer(damageEntityLayer, "damage entity");
    RegisterSpawnTemplates();
    // Going on after a failure would check the profile against lists that were never rebuilt. Were
    // they empty, every selection would count as out of range and be overwritten.
    if (!IndexItems()) return;
    UpdateAvailableItems();
    ValidatePlayerSave();
}

void GameInstance::RegisterSpawnTemplates() {
    NetManager* manager = NetManager::Singleton();
    if (manager == nullptr) {
        // Warns only if there was a template to register; a catalog without any stays quiet.
        if (characterTemplate || botTemplate)
            Log::Warning("[GameInstance] no network manager yet: the character templates are not spawnable");
        return;
    }
    for (const TemplateRef<BaseNetworkGameCharacter>* templ : {&characterTemplate, &botTemplate}) {
        if (!*templ) continue;
        SceneObject* root = &(*templ)->Object();
        // A template already registered under its name hash with this same root is left alone, for
        // instance when both fields name one template.
        if (manager->FindTemplate(NetNameHash(templ->Name())) == root) continue;
        manager->RegisterTemplate(templ->Name(), root);
    }
}

bool GameInstance::IndexItems() {
    Catalog& c = State();
    // Each map is cleared just before it is filled, so a duplicate head id leaves the character
    // and weapon maps as they were.
    c.heads.Clear();
    if (!AddAll(c.heads, heads, "head")) return false;
    c.characters.Clear();
    if (!AddAll(c.characters, characters, "character")) return false;
    c.weapons.Clear();
    // The three groups share one map, so a melee weapon can't reuse the id of a primary one.
    for (const std::vector<WeaponData*>* group : {&primaryWeapons, &secondaryWeapons, &meleeWeapons}) {
        for (WeaponData* weapon : *group) {
            if (weapon == nullptr) continue;
            weapon->SetupAnimations();
            if (!c.weapons.Add(weapon->GetId(), weapon)) {
                Log::Error("[GameInstance] duplicate weapon id '{}': catalog set-up stops here",
                           weapon->GetId());
                return false;
            }
        }
    }
    return true;
}

void GameInstance::UpdateAvailableItems() {
    Catalog& c = State();
    c.availableHeads.clear();
    AppendPresent(c.availableHeads, heads);
    c.availableCharacters.clear();
    AppendPresent(c.availableCharacters, characters);
    c.availableWeapons.clear();
    AppendPresent(c.availableWeapons, primaryWeapons);
    AppendPresent(c.availableWeapons, secondaryWeapons);
    AppendPresent(c.availableWeapons, meleeWeapons);
}

// Needs the available lists to be current, so UpdateAvailableItems must run first.
void GameInstance::ValidatePlayerSave() {
    const Catalog& c = State();
    auto outOfRange = [](int32_t index, size_t count) {
        return index < 0 || static_cast<size_t>(index) >= count;
    };
    // With no heads at all, every index is out of range and 0 is stored; GetAvailableHead then
    // returns null.
    if (outOfRange(PlayerSave::GetHead(), c.availableHeads.size())) PlayerSave::SetHead(0);
    if (outOfRange(PlayerSave::GetCharacter(), c.availableCharacters.size())) PlayerSave::SetCharacter(0);
    if (PlayerSave::GetLevel() < 1) PlayerSave::SetLevel(1);
    if (PlayerSave::GetExp() < 0) PlayerSave::SetExp(0);

    const PlayerSave::WeaponMap stored = PlayerSave::GetWeapons();
    PlayerSave::WeaponMap repaired;
    if (stored.Empty()) {
        // A profile without weapons is offered every available one, each index filed under its
        // weapon's equip position.
        for (size_t i = 0; i < c.availableWeapons.size(); ++i)
            repaired.Add(c.availableWeapons[i]->equipPosition, static_cast<int32_t>(i));
    } else {
        // The stored position is recomputed from the weapon the index names now.
        for (const auto& [position, index] : stored) {
            // An index past the end is dropped, not replaced. If all are dropped, an empty map is
            // stored, because the defaults above apply only when the stored map was already empty.
            if (outOfRange(index, c.availableWeapons.size())) continue;
            repaired.Add(c.availableWeapons[static_cast<size_t>(index)]->equipPosition, index);
        }
    }
    PlayerSave::SetWeapons(repaired);
}

}  // namespace arena
