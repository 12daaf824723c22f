/*
 * Draws a filled disc or a ring as triangles and accepts hits within the same outer circle. Both
 * take their radius from half the shorter side of the element's rectangle, but the mesh uses the
 * local rectangle and the hit test the one in screen pixels.
 */
#include "src/input/ui_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/reflect/field_traits.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void UICircle::Describe(Fields<UICircle>& f) {
    f("thickness", &UICircle::thickness)("segments", &UICircle::segments);
}

ARENA_REGISTER(UICircle)

bool UICircle::HitTest(Vector2 screenPoint) const {
    const RectTransform* rect = Rect();
    if (rect == nullptr) return false;
    const arena::Rect r = rect->ScreenRect();
    const float radius = std::min(r.width, r.height) / 2;
    // The test ignores thickness, so a point in a ring's hole is a hit too.
    return (screenPoint - r.Center()).Magnitude() <= radius;
}

void UICircle::OnPopulateMesh(UiMesh& mesh) {
    const RectTransform* rect = Rect();
    if (rect == nullptr) return;
    const arena::Rect r = rect->LocalRect();
    const float outer = std::min(r.width, r.height) / 2;
    if (outer <= 0) return;
    // An inner radius of 0 means a filled disc. With outer radius 50, a thickness of 10 gives 40,
    // while 0 or 60 fills the circle.
    const float inner = thickness > 0 ? std::max(0.0f, outer - thickness) : 0;
    const Vector2 c = r.Center();
    const Color color = GetColor();
    // Fewer than 8 segments are raised to 8, which also keeps the division by n from being by
    // zero.
    const int n = std::max<int32_t>(segments, 8);
    const auto at = [&](int i, float radius) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
        return Vector2{c.x + std::cos(a) * radius, c.y + std::sin(a) * radius};
    };
    if (inner <= 0) {
        const uint32_t hub = mesh.AddVertex(c, color);
        const uint32_t first = mesh.AddVertex(at(0, outer), color);
        uint32_t previous = first;
        for (int i = 1; i <= n; ++i) {
            // The last step reuses the first rim vertex to close the circle, so 8 segments need 9
            // vertices with the hub.
            const uint32_t v = i == n ? first : mesh.AddVertex(at(i, outer), color);
            mesh.AddTriangle(hub, previous, v);
            previous = v;
        }
        return;
    }
    // Each segment is a quad with four vertices of its own, split into two triangles: 8 segments
    // make 32 vertices and 16 triangles.
    for (int i = 0; i < n; ++i) {
        const uint32_t a = mesh.AddVertex(at(i, inner), color);
        const uint32_t b = mesh.AddVertex(at(i, outer), color);
        const uint32_t d = mesh.AddVertex(at(i + 1, inner), color);
        const uint32_t e = mesh.AddVertex(at(i + 1, outer), color);
        mesh.AddTriangle(a, b, e);
        mesh.AddTriangle(a, e, d);
    }
}

}  // namespace arena
