/*
 * Builds an image's mesh as a whole quad, a cropped quad or a triangle fan, depending on the type
 * and fill method. The setters mark the vertices dirty only on a real change, and OnPopulateMesh
 * reads the fields when the mesh is next asked for. Texture coordinates are cropped together with
 * the shape, so a partial fill reveals part of the picture instead of squeezing it.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/math_util.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void Image::Describe(Fields<Image>& f) {
    f("sprite", &Image::sprite);
    f("imageType", &Image::type);
    f("fillMethod", &Image::fillMethod);
    f("fillAmount", &Image::fillAmount);
    f("fillOrigin", &Image::fillOrigin);
    f("fillClockwise", &Image::fillClockwise);
}

ARENA_REGISTER(Image)

void Image::SetSprite(AssetPath path) {
    if (path == sprite) return;
    sprite = std::move(path);
    SetVerticesDirty();
}

void Image::SetImageType(Type t) {
    if (t == type) return;
    type = t;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod m) {
    if (m == fillMethod) return;
    fillMethod = m;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN becomes 0; kept, it would compare unequal to itself and mark the mesh dirty on every
    // call.
    amount = std::isnan(amount) ? 0 : math::Clamp01(amount);
    if (amount == fillAmount) return;
    fillAmount = amount;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    if (origin == fillOrigin) return;
    fillOrigin = origin;
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool v) {
    if (v == fillClockwise) return;
    fillClockwise = v;
    SetVerticesDirty();
}

void Image::OnPopulateMesh(UiMesh& mesh) {
    RectTransform* rect = Rect();
    if (!rect) return;
    const arena::Rect r = rect->LocalRect();
    const Color c = GetColor();
    if (type == Type::Simple) {
        mesh.AddQuad(r, c);
        return;
    }
    // Clamped again because Describe exposes the field itself, past the setter.
    const float amount = math::Clamp01(fillAmount);
    // Besides drawing nothing for an empty fill, this keeps the sweep in PopulateRadial, a divisor
    // there, from being zero.
    if (amount <= 0) return;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            const float w = r.width * amount;
            const float x = fillOrigin == 1 ? r.XMax() - w : r.XMin();
            // Filling from the right at 0.25 on a width of 200 draws the last 50 units, with u
            // from 0.75 to 1.
            const float u0 = fillOrigin == 1 ? 1 - amount : 0;
            mesh.AddQuad({x, r.y, w, r.height}, c, {u0, 0, amount, 1});
            break;
        }
        case FillMethod::Vertical: {
            const float h = r.height * amount;
            const float y = fillOrigin == 1 ? r.YMax() - h : r.YMin();
            const float v0 = fillOrigin == 1 ? 1 - amount : 0;
            mesh.AddQuad({r.x, y, r.width, h}, c, {0, v0, 1, amount});
            break;
        }
        case FillMethod::Radial360:
            PopulateRadial(mesh, r, amount);
            break;
    }
}

// A fan around the centre from the origin's direction, through every corner the swept angle
// passes, to where the fill ends.
void Image::PopulateRadial(UiMesh& mesh, const arena::Rect& r, float amount) const {
    const Vector2 center = r.Center();
    const Vector2 half = r.Size() * 0.5f;
    // A rectangle without area would make uvOf divide by zero.
    if (half.x <= 0 || half.y <= 0) return;
    // Angles in radians, counter-clockwise from +x, measured on the unit square the rectangle
    // is stretched from.
    const float originAngles[4] = {-std::numbers::pi_v<float> / 2, 0, std::numbers::pi_v<float> / 2,
                                   std::numbers::pi_v<float>};
    const float start = originAngles[std::clamp(fillOrigin, 0, 3)];
    const float sweep = 2 * std::numbers::pi_v<float> * amount * (fillClockwise ? -1.0f : 1.0f);
    auto boundary = [&](float angle) {
        // Where the ray from the centre leaves the square [-1, 1]^2.
        const float dx = std::cos(angle), dy = std::sin(angle);
        // Stretches the longer component to 1: at 45 degrees t is about 1.414 and the point is a
        // corner.
        const float t = 1 / std::max(std::fabs(dx), std::fabs(dy));
        return Vector2{center.x + dx * t * half.x, center.y + dy * t * half.y};
    };
    auto uvOf = [&](Vector2 p) { return Vector2{(p.x - r.x) / r.width, (p.y - r.y) / r.height}; };
    std::vector<float> angles{start};
    const float quarter = std::numbers::pi_v<float> / 2;
    // Corners sit at odd multiples of 45 degrees.
    for (int k = -8; k <= 8; ++k) {
        const float corner = quarter * k + quarter / 2;
        // The fraction of the sweep at which the corner is met. Going clockwise a quarter turn
        // from -90 degrees, the corner at -135 gives -45 / -90 = 0.5 and is kept, while the one at
        // -45 gives -0.5 and is not.
        const float along = (corner - start) / sweep;
        if (along > 0 && along < 1) angles.push_back(corner);
    }
    // The start stays first; the corners follow in the order the sweep meets them, which is
    // descending for a clockwise fill.
    std::sort(angles.begin() + 1, angles.end(),
              [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
    angles.push_back(start + sweep);
    const Color c = GetColor();
    const uint32_t hub = mesh.AddVertex(center, c, uvOf(center));
    uint32_t previous = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        const Vector2 p = boundary(angles[i]);
        const uint32_t v = mesh.AddVertex(p, c, uvOf(p));
        if (i > 0) {
            // The last two vertices swap with the direction, so both fans wind counter-clockwise.
            if (fillClockwise)
                mesh.AddTriangle(hub, v, previous);
            else
                mesh.AddTriangle(hub, previous, v);
        }
        previous = v;
    }
}

}  // namespace arena
