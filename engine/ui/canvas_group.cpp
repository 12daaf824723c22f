/*
 * Walks from an object up through its transform parents and folds every enabled CanvasGroup it
 * meets, the object's own included, into one result. Nothing is cached, so a changed group counts
 * from the next call.
 */
#include "engine/ui/canvas_group.h"

#include "engine/scene/ref_fields.h"

namespace arena {

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f("alpha", &CanvasGroup::alpha);
    f("interactable", &CanvasGroup::interactable);
    f("blocksPointer", &CanvasGroup::blocksPointer);
}

ARENA_REGISTER(CanvasGroup)

CanvasGroup::Combined CanvasGroup::Of(const SceneObject& object) {
    Combined out;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (const auto& c : t->Object().Components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->Enabled()) {
                // A group at 0.5 inside another at 0.5 gives 0.25.
                out.alpha *= g->alpha;
                out.interactable = out.interactable && g->interactable;
                out.blocksPointer = out.blocksPointer && g->blocksPointer;
            }
    return out;
}

}  // namespace arena
