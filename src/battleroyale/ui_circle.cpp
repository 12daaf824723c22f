/*
 * Builds the circle's mesh segment by segment round the pivot, each one starting from the end
 * points of the one before. SegmentCount turns the fill share into the number of steps
 * OnPopulateMesh takes, and SetFillAmount marks the vertices dirty when that share changes.
 */
#include "src/battleroyale/ui_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void UICircle::Describe(Fields<UICircle>& f) {
    f("fillAmount", &UICircle::fillAmount);
    f("fill", &UICircle::fill);
    f("thickness", &UICircle::thickness);
    f("segments", &UICircle::segments);
}

ARENA_REGISTER(UICircle)

void UICircle::SetFillAmount(float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    // Compared after clamping, so asking for 1.5 on a full circle requests no rebuild.
    if (amount == fillAmount) return;
    fillAmount = amount;
    SetVerticesDirty();
}

int UICircle::SegmentCount() const {
    if (segments <= 0) return 0;
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    // With 360 segments, 1 gives 361 - 1 = 360, 0.5 gives 180 - 1 = 179, and 0 gives -1, which max
    // raises to 0.
    return std::max(0, static_cast<int>(amount * static_cast<float>(segments + 1)) - 1);
}

void UICircle::OnPopulateMesh(UiMesh& mesh) {
    const RectTransform* rect = Rect();
    if (rect == nullptr) return;
    const float width = rect->LocalRect().width;
    // Both negative: the first point is the left-most one.
    const float outer = -rect->Pivot().x * width;
    // Adding to a negative radius moves inwards: width 100 and pivot 0.5 give outer -50, and
    // thickness 5 gives inner -45.
    const float inner = static_cast<float>(thickness) + outer;
    const Color c = GetColor();
    // The texture's corners, one per vertex of a segment's quad.
    const Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Vector2 previousOuter{outer, 0};
    Vector2 previousInner{inner, 0};
    const int n = SegmentCount();
    // Zero segments would make this infinite, but n is then 0 and the loop never uses it.
    const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
    for (int i = 1; i <= n; ++i) {
        const float a = step * static_cast<float>(i);
        const float cosA = std::cos(a), sinA = std::sin(a);
        const Vector2 outerPoint{cosA * outer, sinA * outer};
        const Vector2 innerPoint = fill ? Vector2{} : Vector2{cosA * inner, sinA * inner};
        const uint32_t v0 = mesh.AddVertex(previousOuter, c, uv[0]);
        const uint32_t v1 = mesh.AddVertex(outerPoint, c, uv[1]);
        const uint32_t v2 = mesh.AddVertex(innerPoint, c, uv[2]);
        mesh.AddTriangle(v0, v2, v1);
        if (!fill) {
            const uint32_t v3 = mesh.AddVertex(previousInner, c, uv[3]);
            mesh.AddTriangle(v0, v3, v2);
        }
        previousOuter = outerPoint;
        previousInner = innerPoint;
    }
}

}  // namespace arena
