/*
 * Binds the scene record's two fields to their string keys and registers its type.
 */
#include "src/match/scene_name_field.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void SceneNameField::Describe(Fields<SceneNameField>& f) {
    f("sceneAsset", &SceneNameField::sceneAsset)("sceneName", &SceneNameField::sceneName);
}

ARENA_REGISTER(SceneNameField)

}  // namespace arena
