/*
 * Binds the four fields of a map record to their string keys and registers the record's type.
 */
#include "src/match/map_selection.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void MapSelection::Describe(Fields<MapSelection>& f) {
    f("mapName", &MapSelection::mapName)("scene", &MapSelection::scene);
    f("previewImage", &MapSelection::previewImage)("availableGameRules", &MapSelection::availableGameRules);
}

ARENA_REGISTER(MapSelection)

}  // namespace arena
