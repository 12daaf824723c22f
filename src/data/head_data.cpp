/*
 * Describes the head's own template field and registers the type.
 */
#include "src/data/head_data.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void HeadData::Describe(Fields<HeadData>& f) {
    f("modelObject", &HeadData::modelObject);
}

ARENA_REGISTER(HeadData)

}  // namespace arena
