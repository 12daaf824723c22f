/*
 * Walks from the object up to its topmost parent and folds in each enabled group; without one the
 * result keeps alpha 1 and both flags true.
 */
#include "engine/ui/canvas_group.h"

namespace arena {

ARENA_REGISTER(CanvasGroup)

CanvasGroup::Combined CanvasGroup::Of(const SceneObject& object) {
    Combined out;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (const auto& c : t->Object().Components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->Enabled()) {
                // Alphas of 0.5 and 0.5 give 0.25.
                out.alpha *= g->alpha;
                out.interactable = out.interactable && g->interactable;
                out.blocksPointer = out.blocksPointer && g->blocksPointer;
            }
    return out;
}

}  // namespace arena
