/*
 * Caches one mesh per graphic and rebuilds it on the read in Mesh, not when a property changes, so
 * several changes between two reads cost one rebuild. Tint and group alpha stay out of the mesh
 * and are applied through RenderColor, so fading rebuilds nothing.
 */
#include "engine/ui/graphic.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void Graphic::Describe(Fields<Graphic>& f) {
    f("color", &Graphic::color);
    f("raycastTarget", &Graphic::raycastTarget);
}

ARENA_REGISTER(Graphic)

void Graphic::SetColor(Color c) {
    if (c == color) return;
    color = c;
    SetVerticesDirty();
}

Color Graphic::RenderColor() const {
    Color out = tint;
    out.a *= CanvasGroup::Of(Object()).alpha;
    return out;
}

const UiMesh& Graphic::Mesh() {
    RectTransform* rect = Rect();
    const Vector2 size = rect ? rect->Size() : Vector2::Zero();
    if (verticesDirty || size != builtSize) {
        mesh.Clear();
        OnPopulateMesh(mesh);
        ++rebuildCount;
        builtSize = size;
        // Cleared after the build, so a SetVerticesDirty made inside OnPopulateMesh does not last.
        verticesDirty = false;
    }
    return mesh;
}

void Graphic::OnPopulateMesh(UiMesh& out) {
    if (RectTransform* rect = Rect()) out.AddQuad(rect->LocalRect(), color);
}

int Graphic::DrawOrder() const {
    Canvas::DrawList();
    // A graphic that dropped out of the list keeps its old drawOrder, but its stamp no longer
    // matches, so it reads as -1.
    return drawStamp == Canvas::DrawListVersion() ? drawOrder : -1;
}

RectTransform* Graphic::Rect() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::GetCanvas() const {
    RectTransform* rect = Rect();
    return rect ? rect->RootCanvas() : nullptr;
}

bool Graphic::HitTest(Vector2 screenPoint) const {
    RectTransform* rect = Rect();
    return rect && rect->ScreenRect().Contains(screenPoint);
}

void Graphic::OnEnable() {
    SetVerticesDirty();
    Canvas::MarkStructureChanged();
}

void Graphic::OnDisable() {
    Canvas::MarkStructureChanged();
}

}  // namespace arena
