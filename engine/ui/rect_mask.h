#pragma once
// RectMask: clips everything under its object to its own rectangle. The pointer misses what is
// clipped away, and the renderer clips drawing to ClipRectOf (a scroll view's viewport uses one).

#include <optional>

#include "engine/base/rect.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RectMask : public SceneComponent {
    ARENA_OBJECT(RectMask, SceneComponent)
public:
    /// Whether every enabled mask on `object` and above it contains the screen point.
    static bool Contains(const SceneObject& object, Vector2 screenPoint);
    /// The screen rectangle the masks above `object` (itself included) leave; none when unmasked.
    static std::optional<Rect> ClipRectOf(const SceneObject& object);
};

}  // namespace arena
