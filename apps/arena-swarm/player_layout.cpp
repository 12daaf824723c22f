/*
 * Reads the loaded asset database into two plain tables for the swarm's clients: where the
 * addressable behaviours sit in each networked template, and which item ids a join message can
 * pick from. Both functions only query AssetDatabase, so the assets must be loaded before either
 * runs.
 */
#include "apps/arena-swarm/player_layout.h"

#include "engine/assets/asset_database.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_transform.h"
#include "engine/scene/scene_object.h"
#include "src/combat/character_entity.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/weapon_data.h"
#include "src/match/chatter_entity.h"

namespace arena::swarm {

std::map<uint32_t, PlayerLayout> LoadPlayerLayouts() {
    std::map<uint32_t, PlayerLayout> layouts;
    const AssetDatabase& assets = AssetDatabase::Get();
    for (const std::string& name : assets.TemplateNames()) {
        const SceneObject* templ = assets.FindTemplate(name);
        if (templ == nullptr || templ->GetComponent<NetIdentity>() == nullptr) continue;
        PlayerLayout layout;
        const std::vector<NetBehaviour*> behaviours = templ->GetComponents<NetBehaviour>();
        for (size_t i = 0; i < behaviours.size(); ++i) {
            // Counts all NetBehaviours, matched or not, because this index goes on the wire in
            // commands and poses.
            const int index = static_cast<int>(i);
            // The first match wins: for NetTransform, CharacterEntity, NetTransform the result is
            // transform 0, character 1, chatter -1.
            if (dynamic_cast<NetTransform*>(behaviours[i]) && layout.transform < 0) layout.transform = index;
            if (dynamic_cast<CharacterEntity*>(behaviours[i]) && layout.character < 0)
                layout.character = index;
            if (dynamic_cast<ChatterEntity*>(behaviours[i]) && layout.chatter < 0) layout.chatter = index;
        }
        // Templates without a character are stored too; SwarmClient tests Playable() before it
        // uses an entry.
        layouts[NetNameHash(name)] = layout;
    }
    return layouts;
}

ItemChoices LoadItemChoices() {
    const AssetDatabase& assets = AssetDatabase::Get();
    ItemChoices choices;
    for (const CharacterData* d : assets.FindAll<CharacterData>()) choices.bodies.push_back(d->GetId());
    for (const HeadData* d : assets.FindAll<HeadData>()) choices.heads.push_back(d->GetId());
    for (const WeaponData* d : assets.FindAll<WeaponData>()) choices.weapons.push_back(d->GetId());
    return choices;
}

}  // namespace arena::swarm
