#pragma once
// Canvas: the root of a UI tree. Its RectTransform covers the whole screen (or, over a scene
// object, is its own size); its scale factor turns canvas units into screen pixels. Canvases are drawn (and hit-tested in
// reverse) by sort order, then by the order they were enabled; inside a canvas, in hierarchy
// order (a parent before its children, children in order). A canvas under another canvas is
// laid out and drawn as part of the outer one.

#include <cstdint>
#include <vector>

#include "engine/base/vector.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Graphic;
class RectTransform;

enum class CanvasScaleMode {
    ConstantPixelSize = 0,   ///< one canvas unit is `scaleFactor` pixels
    ScaleWithScreenSize = 1  ///< the reference resolution is fitted to the screen
};

class Canvas : public SceneComponent {
    ARENA_OBJECT(Canvas, SceneComponent)
public:
    int sortOrder = 0;  ///< higher draws later (on top)
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1;                   ///< pixels per unit with ConstantPixelSize, > 0
    Vector2 referenceResolution{1280, 720};  ///< canvas units, with ScaleWithScreenSize
    float matchWidthOrHeight = 0;            ///< 0 follows the width, 1 the height, between blends

    /// Hangs under a scene object that is not UI: laid out at its own RectTransform's size around
    /// its pivot (not the screen's), and drawn with that pivot where the camera sees the object.
    bool IsWorldAnchored() const;
    /// Pixels per canvas unit for the current screen.
    float ScaleFactor() const;
    /// Lays out this canvas now if it is dirty.
    void UpdateLayout();
    /// Asks for a new layout on the next read.
    void MarkDirty() { dirty = true; }
    bool IsDirty() const;
    /// Graphics of this canvas in draw order as of its last layout (valid until the next change).
    const std::vector<Graphic*>& Graphics();
    /// How often this canvas was laid out (tests and benchmarks).
    int LayoutCount() const { return layoutCount; }

    /// Screen size in pixels: the render data's Screen, which the window code sets; a canvas lays
    /// out again at its next use after a change.
    static Vector2 ScreenSize();
    static void SetScreenSize(Vector2 pixels);
    /// The root canvases that are active and enabled, in draw order.
    static std::vector<Canvas*> SortedCanvases();
    /// Every drawn graphic of every canvas, bottom first (lays out what is dirty first).
    static const std::vector<Graphic*>& DrawList();
    /// Changes whenever DrawList() is rebuilt.
    static uint64_t DrawListVersion();
    /// Something was enabled, disabled, added or removed: every canvas rebuilds its lists.
    static void MarkStructureChanged();
    /// Changes whenever MarkStructureChanged is called.
    static uint64_t StructureVersion();
    static void ResetForTests();

    static void Describe(Fields<Canvas>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Graphic;
    void LayOut(RectTransform& rect, Vector2 canvasOrigin, float scale, int drawnDepth);
    bool IsRoot() const;

    bool dirty = true;
    uint64_t seenStructure = 0;
    uint64_t enableOrder = 0;
    float lastScale = 0;
    Vector2 lastScreen;  ///< the screen size of the last layout
    int layoutCount = 0;
    std::vector<Graphic*> graphics;
};

}  // namespace arena
