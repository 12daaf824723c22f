#pragma once
// HeadData: a head the player can pick.

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/item_data.h"

namespace arena {

class HeadData : public ItemData {
    ARENA_OBJECT(HeadData, ItemData)
public:
    TemplateRef<SceneObject> modelObject;  ///< template of the head model; may be empty

    static void Describe(Fields<HeadData>& f);
};

}  // namespace arena
