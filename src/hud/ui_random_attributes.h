#pragma once
// UIRandomAttributes: the attribute cards offered for stat points. Random() deals one attribute
// per card by the attributes' weights, never the same one twice.

#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class UIGameplay;
class UIRandomAttribute;

class UIRandomAttributes : public SceneComponent {
    ARENA_OBJECT(UIRandomAttributes, SceneComponent)
public:
    std::vector<Ref<UIRandomAttribute>> randomAttributes;

    static void Describe(Fields<UIRandomAttributes>& f);

    /// Passes the HUD to every card.
    void SetUiGameplay(UIGameplay* hud);
    /// Deals new cards from the gameplay manager's attributes; once they run out, the remaining
    /// cards keep what they showed.
    void Random();
};

}  // namespace arena
