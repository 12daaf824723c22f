#pragma once
// CanvasGroup: alpha, interactivity and pointer blocking for an object and everything under it.
// Nested groups combine: alphas multiply, and one group that is not interactable (or does not
// block) switches that off for everything below it.

#include "engine/scene/scene_component.h"

namespace arena {

class CanvasGroup : public SceneComponent {
    ARENA_OBJECT(CanvasGroup, SceneComponent)
public:
    float alpha = 1;            ///< 0-1, multiplies the drawn colour of everything below
    bool interactable = true;   ///< widgets below accept input
    bool blocksPointer = true;  ///< graphics below are hit by the pointer

    /// What the enabled groups on `object` and above it say together.
    struct Combined {
        float alpha = 1;
        bool interactable = true;
        bool blocksPointer = true;
    };
    static Combined Of(const SceneObject& object);

    static void Describe(Fields<CanvasGroup>& f);
};

}  // namespace arena
