#pragma once
// MapSelection: one playable map, with the modes that can be played on it.

#include <string>
#include <vector>

#include "src/match/base_network_game_rule.h"
#include "src/match/scene_name_field.h"

namespace arena {

struct MapSelection {
    ARENA_RECORD(MapSelection, void)
public:
    std::string mapName;   ///< display name
    SceneNameField scene;  ///< its SceneName keys MapListBySceneNames and becomes the online scene
    AssetPath previewImage;
    std::vector<BaseNetworkGameRule*> availableGameRules;  ///< "@Rule" references

    static void Describe(Fields<MapSelection>& f);
};

}  // namespace arena
