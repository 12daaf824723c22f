/*
 * Registers the SceneNameField record; its accessors are inline in the header.
 */
#include "src/match/scene_name_field.h"

namespace arena {

ARENA_REGISTER(SceneNameField)

}  // namespace arena
