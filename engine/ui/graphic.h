#pragma once
// Graphic: something a canvas draws — a colour, a mesh it builds itself, and whether the pointer
// hits it. The mesh is rebuilt only when marked dirty (a change of colour, of what it shows, or
// of its rectangle's size); derived graphics build theirs in OnPopulateMesh.
//
// A graphic needs a RectTransform on its object and draws only under an active canvas. What the
// renderer multiplies on top of the vertex colours, RenderColor(), is the tint of a widget
// (hover, pressed) times the alpha of the canvas groups above.

#include <cstdint>

#include "engine/base/color.h"
#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"
#include "engine/ui/ui_mesh.h"

namespace arena {

class Canvas;
class RectTransform;

class Graphic : public SceneComponent {
    ARENA_OBJECT(Graphic, SceneComponent)
public:
    Color GetColor() const { return color; }
    void SetColor(Color c);
    /// A raycast target is hit by the pointer and hides what lies under it from the pointer.
    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool v) { raycastTarget = v; }

    /// Set by widgets for their visual state; white leaves the colour as it is.
    Color Tint() const { return tint; }
    void SetTint(Color c) { tint = c; }
    /// Tint with the combined canvas-group alpha: what the renderer multiplies the mesh with.
    Color RenderColor() const;

    /// Asks for the mesh to be rebuilt on its next read.
    void SetVerticesDirty() { verticesDirty = true; }
    bool IsVerticesDirty() const { return verticesDirty; }
    /// The mesh, rebuilt first when dirty or when the rectangle's size changed.
    const UiMesh& Mesh();
    /// How often the mesh was built (tests and benchmarks).
    int RebuildCount() const { return rebuildCount; }

    /// The position in Canvas::DrawList() as of the last layout; -1 when not drawn.
    int DrawOrder() const;
    /// The RectTransform on this object. (It hides the type's name inside graphics: write
    /// arena::Rect there for a rectangle.)
    RectTransform* Rect() const;
    Canvas* GetCanvas() const;
    /// Whether a screen point (pixels) hits this graphic, ignoring raycastTarget and blocking.
    /// The event system asks only about points inside the rectangle; a graphic that is not a
    /// full rectangle (a disc) refines it here.
    virtual bool HitTest(Vector2 screenPoint) const;
    /// The rectangle the graphic was last laid out with (valid while it is in the draw list).
    RectTransform* LaidOutRect() const { return laidOutRect; }

    static void Describe(Fields<Graphic>& f);

protected:
    /// Builds the mesh for the current rectangle; the default is one quad in the colour.
    virtual void OnPopulateMesh(UiMesh& mesh);
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Canvas;
    Color color = Color::White();
    bool raycastTarget = true;
    Color tint = Color::White();
    bool verticesDirty = true;
    int rebuildCount = 0;
    int drawOrder = -1;
    uint64_t drawStamp = 0;
    RectTransform* laidOutRect = nullptr;  ///< valid while this graphic is in the draw list  ///< the draw
                                           ///< list version drawOrder belongs to
    Vector2 builtSize{-1, -1};
    UiMesh mesh;
};

}  // namespace arena
