#pragma once
// PlayerLayout: where a player template's behaviours sit, so that a client without a scene can
// address their commands. Every process numbers a template's behaviours alike (component
// order), so the swarm reads them once from the same assets the server loaded.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace arena::swarm {

struct PlayerLayout {
    int transform = -1;  ///< index of the NetTransform the owner sends its pose through
    int character = -1;  ///< index of the CharacterEntity (attack, reload, weapons, respawn)
    int chatter = -1;    ///< index of the ChatterEntity; -1 when the template cannot chat
    bool Playable() const { return transform >= 0 && character >= 0; }
};

/// The layouts of every loaded template with a NetIdentity, by template id (NetNameHash of the name).
std::map<uint32_t, PlayerLayout> LoadPlayerLayouts();

/// Item ids the catalog offers, for the players' join messages.
struct ItemChoices {
    std::vector<std::string> bodies;
    std::vector<std::string> heads;
    std::vector<std::string> weapons;
};
ItemChoices LoadItemChoices();

}  // namespace arena::swarm
