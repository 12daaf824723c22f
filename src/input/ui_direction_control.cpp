/*
 * Stores the element's local position and rotation once at start, then, as its two flags allow,
 * writes them back each frame as world values, so a turning parent cannot carry the element round.
 */
#include "src/input/ui_direction_control.h"

#include "engine/reflect/field_traits.h"
#include "engine/scene/transform.h"

namespace arena {

void UIDirectionControl::Describe(Fields<UIDirectionControl>& f) {
    f("m_UseRelativePosition", &UIDirectionControl::m_UseRelativePosition);
    f("m_UseRelativeRotation", &UIDirectionControl::m_UseRelativeRotation);
}

ARENA_REGISTER(UIDirectionControl)

void UIDirectionControl::OnStart() {
    m_RelativePosition = GetTransform().LocalPosition();
    m_RelativeRotation = GetTransform().LocalRotation();
}

void UIDirectionControl::OnFrame() {
    Transform& t = GetTransform();
    if (m_UseRelativeRotation) t.SetRotation(m_RelativeRotation);
    if (m_UseRelativePosition) {
        const Transform* parent = t.Parent();
        // Without a parent the origin is zero, and the stored position itself becomes the world
        // position.
        const Vector3 origin = parent != nullptr ? parent->Position() : Vector3{};
        t.SetPosition(origin + m_RelativePosition);
    }
}

}  // namespace arena
