/*
 * Lays out UI trees lazily and merges the graphics of the root canvases into one draw list.
 * Changes only set a flag or raise the shared structure version; the next Graphics() or DrawList()
 * call compares these, the scale and the screen size with what the last layout saw, and does the
 * work then. UpdateLayout() walks down the RectTransforms through LayOut(), which places rects and
 * collects graphics, and DrawList() joins the results in sort order. The enabled canvases and the
 * merged list sit in one static state.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/base/static_reset.h"
#include "engine/render/screen.h"
#include "engine/scene/ref_fields.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void Canvas::Describe(Fields<Canvas>& f) {
    f("sortOrder", &Canvas::sortOrder);
    f("scaleMode", &Canvas::scaleMode);
    f("scaleFactor", &Canvas::scaleFactor);
    f("referenceResolution", &Canvas::referenceResolution);
    f("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

ARENA_REGISTER(Canvas)

namespace {

struct CanvasState {
    std::vector<Canvas*> enabled;  ///< in the order they were enabled
    uint64_t nextEnableOrder = 1;
    uint64_t structureVersion = 1;
    // The merged draw list and what it was built from.
    std::vector<Graphic*> drawList;
    // Used for comparison by address and not dereferenced, so an entry may outlive its canvas.
    std::vector<Canvas*> drawListCanvases;
    std::vector<int> drawListSortOrders;
    bool drawListStale = true;
};

CanvasState& S() {
    static CanvasState s;
    return s;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Canvas::ResetForTests(); });

}  // namespace

namespace {
// Kept outside CanvasState so that ResetForTests() does not rewind it: a drawStamp given before a
// reset cannot equal the version of a later list.
uint64_t drawListVersion = 1;
}  // namespace

uint64_t Canvas::DrawListVersion() {
    return drawListVersion;
}

float Canvas::ScaleFactor() const {
    if (scaleMode == CanvasScaleMode::ScaleWithScreenSize) {
        const Vector2 screen = ScreenSize();
        if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
            return 1;
        // Blend in log space, so halving one side and doubling the other cancel out.
        const float logW = std::log2(screen.x / referenceResolution.x);
        const float logH = std::log2(screen.y / referenceResolution.y);
        const float m = math::Clamp01(matchWidthOrHeight);
        // With a 1280x720 reference, a 2560x720 screen and a match of 0.5, logW is 1 and logH is
        // 0, so the scale is 2^0.5, about 1.41.
        return std::exp2(logW + (logH - logW) * m);
    }
    return scaleFactor > 0 ? scaleFactor : 1;
}

bool Canvas::IsDirty() const {
    // Comparing the computed scale catches direct writes to the public scale fields, which call no
    // MarkDirty().
    return dirty || seenStructure != S().structureVersion || lastScale != ScaleFactor() || lastScreen != ScreenSize();
}

bool Canvas::IsRoot() const {
    // A disabled outer canvas does not count, so the inner one then becomes a root and is drawn by
    // itself.
    for (const Transform* t = GetTransform().Parent(); t; t = t->Parent())
        if (Canvas* c = t->Object().GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

bool Canvas::IsWorldAnchored() const {
    const Transform* parent = GetTransform().Parent();
    return parent && !parent->Object().GetComponent<RectTransform>();
}

void Canvas::UpdateLayout() {
    if (!IsDirty()) return;
    // Recorded before the walk, so a MarkDirty() or structure change raised during layout leaves
    // the canvas dirty for the next read instead of being lost.
    dirty = false;
    seenStructure = S().structureVersion;
    lastScale = ScaleFactor();
    lastScreen = ScreenSize();
    ++layoutCount;
    graphics.clear();
    // Graphics() can lay out one canvas outside DrawList(); without this flag the merged list
    // would keep that canvas's old graphics.
    S().drawListStale = true;
    RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return;
    // A canvas over a scene object (a name over a head) is its own size, around its pivot; the
    // renderer puts that pivot where the camera sees the object. A screen canvas covers the screen.
    if (IsWorldAnchored())
        rect->rectInParent = rect->ComputeRectInParent(Vector2::Zero());
    else
        rect->rectInParent = Rect(Vector2::Zero(), lastScreen / lastScale);
    rect->canvasOrigin = Vector2::Zero();
    rect->screenScale = lastScale;
    // The root asks about the whole hierarchy; below it ActiveSelf() is enough, because `drawn`
    // carries the ancestors' state down. Inactive branches still get their rects but add no
    // graphics.
    LayOut(*rect, Vector2::Zero(), lastScale, Object().ActiveInHierarchy() ? 1 : 0);
}

// `drawn` is nonzero while every object down to `rect` is active.
void Canvas::LayOut(RectTransform& rect, Vector2 canvasOrigin, float scale, int drawn) {
    // A child moved in or out by Transform::SetParent changes the count or its parent.
    bool stale = rect.scannedStructure != S().structureVersion ||
                 rect.scannedChildCount != rect.GetTransform().ChildCount();
    for (size_t i = 0; !stale && i < rect.childRects.size(); ++i)
        if (RectTransform* c = rect.childRects[i].Get();
            c && c->GetTransform().Parent() != &rect.GetTransform())
            stale = true;
    if (stale) rect.Rescan(S().structureVersion);
    if (drawn)
        for (const auto& r : rect.ownGraphics)
            if (Graphic* g = r.Get(); g && g->Enabled()) {
                g->laidOutRect = &rect;
                graphics.push_back(g);
            }
    // Must come before the loop below, which computes the child rects from whatever the group has
    // set.
    if (LayoutGroup* group = rect.ownGroup.Get(); group && group->IsActiveAndEnabled()) group->Arrange(rect);
    const Vector2 size = rect.rectInParent.Size();
    const Vector2 origin = canvasOrigin + rect.rectInParent.Min();
    // Children without a RectTransform are not UI elements: nothing below them is laid out.
    for (const auto& r : rect.childRects) {
        RectTransform* childRect = r.Get();
        if (!childRect) continue;
        SceneObject& child = childRect->Object();
        childRect->rectInParent = childRect->ComputeRectInParent(size);
        childRect->canvasOrigin = origin;
        childRect->screenScale = scale;
        LayOut(*childRect, origin, scale, drawn && child.ActiveSelf() ? 1 : 0);
    }
}

const std::vector<Graphic*>& Canvas::Graphics() {
    UpdateLayout();
    return graphics;
}

Vector2 Canvas::ScreenSize() {
    // One screen for cameras and canvases; a canvas sees a resize at its next layout.
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

void Canvas::SetScreenSize(Vector2 pixels) {
    Screen::SetSize(static_cast<int>(std::lround(pixels.x)), static_cast<int>(std::lround(pixels.y)));
}

std::vector<Canvas*> Canvas::SortedCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : S().enabled)
        if (c->IsActiveAndEnabled() && c->IsRoot()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->enableOrder < b->enableOrder;
    });
    return out;
}

const std::vector<Graphic*>& Canvas::DrawList() {
    CanvasState& s = S();
    std::vector<Canvas*> canvases = SortedCanvases();
    // Equal lists have equal lengths, so the sort order loop below can index both safely; when
    // they differ, that loop is skipped.
    bool stale = s.drawListStale || canvases != s.drawListCanvases;
    if (!stale)
        for (size_t i = 0; i < canvases.size(); ++i)
            if (canvases[i]->sortOrder != s.drawListSortOrders[i]) stale = true;
    for (Canvas* c : canvases)
        if (c->IsDirty()) {
            c->UpdateLayout();
            stale = true;
        }
    if (!stale) return s.drawList;
    // Cleared only after the layouts above, since UpdateLayout() sets it again.
    s.drawListStale = false;
    s.drawList.clear();
    s.drawListSortOrders.clear();
    ++drawListVersion;
    for (Canvas* c : canvases) {
        s.drawListSortOrders.push_back(c->sortOrder);
        for (Graphic* g : c->graphics) {
            g->drawOrder = static_cast<int>(s.drawList.size());
            g->drawStamp = drawListVersion;
            s.drawList.push_back(g);
        }
    }
    s.drawListCanvases = std::move(canvases);
    return s.drawList;
}

void Canvas::MarkStructureChanged() {
    ++S().structureVersion;
}

uint64_t Canvas::StructureVersion() {
    return S().structureVersion;
}

void Canvas::ResetForTests() {
    S() = CanvasState{};
}

void Canvas::OnEnable() {
    CanvasState& s = S();
    // A fresh number on each enable moves a re-enabled canvas above the others with the same
    // sortOrder.
    enableOrder = s.nextEnableOrder++;
    if (std::find(s.enabled.begin(), s.enabled.end(), this) == s.enabled.end()) s.enabled.push_back(this);
    MarkStructureChanged();
    EventSystem::Install();
}

void Canvas::OnDisable() {
    auto& list = S().enabled;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    MarkStructureChanged();
}

}  // namespace arena
