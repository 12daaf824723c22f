/*
 * Walks from an object up through its parents and tests or intersects the screen rectangles of the
 * enabled masks it meets, keeping no state between calls.
 */
#include "engine/ui/rect_mask.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace arena {

ARENA_REGISTER(RectMask)

bool RectMask::Contains(const SceneObject& object, Vector2 screenPoint) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const SceneObject& o = t->Object();
        auto* mask = o.GetComponent<RectMask>();
        // A disabled mask clips nothing, but the walk goes on, since masks further up still count.
        if (!mask || !mask->Enabled()) continue;
        if (auto* rect = o.GetComponent<RectTransform>(); rect && !rect->ScreenRect().Contains(screenPoint))
            return false;
    }
    return true;
}

std::optional<Rect> RectMask::ClipRectOf(const SceneObject& object) {
    std::optional<Rect> clip;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const SceneObject& o = t->Object();
        auto* mask = o.GetComponent<RectMask>();
        auto* rect = o.GetComponent<RectTransform>();
        if (!mask || !mask->Enabled() || !rect) continue;
        const Rect r = rect->ScreenRect();
        if (!clip) {
            clip = r;
            continue;
        }
        const float x0 = std::max(clip->XMin(), r.XMin()), y0 = std::max(clip->YMin(), r.YMin());
        const float x1 = std::min(clip->XMax(), r.XMax()), y1 = std::min(clip->YMax(), r.YMax());
        // Masks that do not overlap leave zero size, never a negative one: x spans 0-100 and
        // 150-200 give x0 150 and x1 100, so both edges become 150.
        clip = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
    }
    return clip;
}

}  // namespace arena
