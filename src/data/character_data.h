#pragma once
// CharacterData: a character body the player can pick.

#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/data/item_data.h"

namespace arena {

class CharacterData : public ItemData {
    ARENA_OBJECT(CharacterData, ItemData)
public:
    /// Template of the body model (its root carries the character model component once combat
    /// authors it); may be empty.
    TemplateRef<SceneObject> modelObject;

    static void Describe(Fields<CharacterData>& f);
};

}  // namespace arena
