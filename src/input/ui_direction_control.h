#pragma once
// UIDirectionControl: keeps an element (an overhead bar, an aim arrow) at a fixed world offset from
// its parent and at a fixed orientation, however the parent turns: the offset is not turned with
// the parent, and the rotation is the element's own start rotation, in the world.

#include "engine/base/quaternion.h"
#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class UIDirectionControl : public SceneComponent {
    ARENA_OBJECT(UIDirectionControl, SceneComponent)
public:
    bool m_UseRelativePosition = true;
    bool m_UseRelativeRotation = true;

    static void Describe(Fields<UIDirectionControl>& f);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    Vector3 m_RelativePosition;     ///< the local position at start
    Quaternion m_RelativeRotation;  ///< the local rotation at start
};

}  // namespace arena
