/*
 * Draws the arrowhead at the object's z rotation and asks for a new mesh once that rotation has
 * drifted from the angle last built. OnPopulateMesh records the angle it used, and OnLateFrame
 * compares against it.
 */
#include "src/battleroyale/ui_minimap_arrow.h"

#include <cmath>
#include <numbers>

#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"

namespace arena {

ARENA_REGISTER(UIMinimapArrow)

float UIMinimapArrow::CurrentAngle() const {
    return GetTransform().LocalRotation().EulerAngles().z;
}

void UIMinimapArrow::OnLateFrame() {
    // builtAngle changes only in a build, so slow turns add up until they pass half a degree.
    if (std::abs(CurrentAngle() - builtAngle) > 0.5f) SetVerticesDirty();
}

void UIMinimapArrow::OnPopulateMesh(UiMesh& mesh) {
    const RectTransform* rect = Rect();
    if (rect == nullptr) return;
    builtAngle = CurrentAngle();
    const arena::Rect r = rect->LocalRect();
    const float a = builtAngle * std::numbers::pi_v<float> / 180;
    const float cosA = std::cos(a), sinA = std::sin(a);
    const Vector2 centre = r.Center();
    const auto turned = [&](Vector2 p) {
        const Vector2 d = p - centre;
        // At 90 degrees an offset of (0, 10) becomes (-10, 0): up turns to the left.
        return centre + Vector2{d.x * cosA - d.y * sinA, d.x * sinA + d.y * cosA};
    };
    const Color c = GetColor();
    // A notched arrowhead: tip, right wing, notch, left wing.
    const uint32_t tip = mesh.AddVertex(turned({centre.x, r.YMax()}), c);
    const uint32_t right = mesh.AddVertex(turned({r.XMax(), r.YMin()}), c);
    const uint32_t notch = mesh.AddVertex(turned({centre.x, r.YMin() + r.height * 0.3f}), c);
    const uint32_t left = mesh.AddVertex(turned({r.XMin(), r.YMin()}), c);
    // Both triangles share the edge from tip to notch because the outline is concave there;
    // splitting it from wing to wing would fill the notch.
    mesh.AddTriangle(tip, notch, right);
    mesh.AddTriangle(tip, left, notch);
}

}  // namespace arena
