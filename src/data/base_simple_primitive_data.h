#pragma once
// BaseSimplePrimitiveData: a shape placed in a scene (drop area, zone circle, flight line) whose
// reference point is its object's world position; rotation and scale are ignored. Each axis of a
// random position may be fixed to an offset from that position instead of drawn.

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseSimplePrimitiveData : public SceneComponent {
    ARENA_OBJECT(BaseSimplePrimitiveData, SceneComponent)
public:
    bool isFixRandomX = false;
    float fixRandomX = 0;  ///< X offset used instead of a draw when isFixRandomX
    bool isFixRandomY = false;
    float fixRandomY = 0;  ///< Y offset used instead of a draw when isFixRandomY
    bool isFixRandomZ = false;
    float fixRandomZ = 0;                  ///< Z offset used instead of a draw when isFixRandomZ
    Color gizmosColor = Color::Magenta();  ///< outline colour in editing tools

    /// A random point of the shape (fixed axes substituted), in world space.
    virtual Vector3 GetRandomPosition() const = 0;

    static void Describe(Fields<BaseSimplePrimitiveData>& f);

protected:
    /// Per axis X, Y, Z in order: the fixed offset, or a draw in [-halfExtent, +halfExtent] of that
    /// axis (a fixed axis draws nothing). Added to the object's position.
    Vector3 RandomInBox(Vector3 halfExtents) const;
};

}  // namespace arena
