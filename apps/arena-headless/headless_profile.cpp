/*
 * Translates the item ids from the flags into positions in the catalog's available lists and
 * stores those in PlayerSave. Every lookup and slot check comes before the first PlayerSave
 * setter, which is what keeps a refused run from half changing the profile.
 */
#include "apps/arena-headless/headless_profile.h"

#include <optional>
#include <vector>

#include "src/catalog/game_instance.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/player_save.h"
#include "src/data/weapon_data.h"

namespace arena::headless {
namespace {

/// Position of the item with this id in an available list; none when absent.
template <typename T>
std::optional<int32_t> IndexOf(const std::vector<T*>& items, const std::string& id) {
    // Null entries are skipped but still counted, so the result indexes the original list.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] != nullptr && items[i]->GetId() == id) return static_cast<int32_t>(i);
    return std::nullopt;
}

// Lists the valid ids for an error message, or "none" when the list holds no usable item.
template <typename T>
std::string Known(const std::vector<T*>& items) {
    std::string text;
    for (const T* item : items)
        if (item != nullptr) text += (text.empty() ? "" : ", ") + item->GetId();
    return text.empty() ? "none" : text;
}

}  // namespace

bool ApplyProfileFlags(const HeadlessOptions& options, std::string& error) {
    std::optional<int32_t> body;
    std::optional<int32_t> head;
    if (options.body) {
        body = IndexOf(GameInstance::AvailableCharacters(), *options.body);
        if (!body) {
            error = "--body: no body '" + *options.body +
                    "' (known: " + Known(GameInstance::AvailableCharacters()) + ")";
            return false;
        }
    }
    if (options.head) {
        head = IndexOf(GameInstance::AvailableHeads(), *options.head);
        if (!head) {
            error = "--head: no head '" + *options.head +
                    "' (known: " + Known(GameInstance::AvailableHeads()) + ")";
            return false;
        }
    }
    PlayerSave::WeaponMap weapons;
    const std::vector<WeaponData*>& available = GameInstance::AvailableWeapons();
    for (const std::string& id : options.weapons) {
        const std::optional<int32_t> index = IndexOf(available, id);
        if (!index) {
            error = "--weapons: no weapon '" + id + "' (known: " + Known(available) + ")";
            return false;
        }
        // The slot comes from the weapon's own data, so the order of ids in --weapons does not
        // decide it.
        const int32_t slot = available[*index]->equipPosition;
        // Two weapons with the same equipPosition collide here, and the second one is named in the
        // error.
        if (!weapons.Add(slot, *index)) {
            error =
                "--weapons: '" + id + "' wants slot " + std::to_string(slot) + ", which another weapon holds";
            return false;
        }
    }
    // Past this point nothing can be refused; parts without a flag keep their stored value.
    if (options.name) PlayerSave::SetPlayerName(*options.name);
    if (body) PlayerSave::SetCharacter(*body);
    if (head) PlayerSave::SetHead(*head);
    if (!options.weapons.empty()) PlayerSave::SetWeapons(weapons);
    return true;
}

}  // namespace arena::headless
