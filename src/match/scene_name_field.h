#pragma once
// SceneNameField: an authored record naming a scene. `sceneAsset` is for authoring only: the
// scene file the name stands for, so the asset check reports a map whose scene file is missing.
// Nothing reads it at run time.

#include <string>

#include "engine/reflect/data_asset.h"

namespace arena {

struct SceneNameField {
    ARENA_RECORD(SceneNameField, void)
public:
    AssetPath sceneAsset;   ///< "scenes/Arena.json"; authoring time only
    std::string sceneName;  ///< the scene's name; "" when nothing is chosen

    const std::string& SceneName() const { return sceneName; }
    bool IsSet() const { return !sceneName.empty(); }
    operator const std::string&() const { return sceneName; }

    static void Describe(Fields<SceneNameField>& f);
};

}  // namespace arena
