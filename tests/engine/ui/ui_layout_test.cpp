/*
 * Checks where UI elements end up on screen: anchored and nested rectangles, canvas scaling,
 * stacked and grid groups, and elements moved between parents. The tests build a small tree on a
 * fixture canvas, change it, then read rectangles back. Reading a rectangle brings a pending
 * layout up to date, so there is no explicit layout call; the layout counter shows how often that
 * work ran. Rectangles are x, y, width, height with y growing upwards, which is why the sums for
 * top-aligned children start from the parent's height.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/linear_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_fixture.h"

namespace arena::testing {
namespace {

// Compares part by part with a small tolerance, because thirds and fractional scales don't come
// out exact. A mismatch doesn't stop the test, so `what` has to tell the table rows apart.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    const float eps = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.width, expected.width, eps) << what;
    EXPECT_NEAR(actual.height, expected.height, eps) << what;
}

TEST_F(UiTest, AnchorsAndPivotFollowTheScreenThroughResizes) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect at800x600, at1000x500;
    };
    // The size is the anchor span plus sizeDelta, and the pivot sits at its place in that span
    // plus anchoredPosition. For the top right case at 800 x 600 the span is the point (800, 600);
    // the offset puts the pivot at (790, 590), and taking off 50 x 40 gives (740, 550). For the
    // stretched case the width is 800 - 20 = 780.
    const Case cases[] = {
        {"centred, fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {350, 275, 100, 50},
         {450, 225, 100, 50}},
        {"stretched with a 10 margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -20},
         {0, 0},
         {10, 10, 780, 580},
         {10, 10, 980, 480}},
        {"pinned to the top right",
         {1, 1},
         {1, 1},
         {1, 1},
         {50, 40},
         {-10, -10},
         {740, 550, 50, 40},
         {940, 450, 50, 40}},
        {"bottom bar across the width",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 30},
         {0, 5},
         {0, 5, 800, 30},
         {0, 5, 1000, 30}},
        {"pivot at its corner, offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {10, 20},
         {410, 320, 100, 100},
         {510, 270, 100, 100}},
        {"a third of the height, on the left",
         {0, 0},
         {0, 1.0f / 3},
         {0, 0},
         {60, 0},
         {0, 0},
         {0, 0, 60, 200},
         {0, 0, 60, 500.0f / 3}},
    };
    Canvas* canvas = MakeCanvas();
    for (const Case& c : cases) {
        // The previous row left the screen at 1000 x 500, so each row starts by setting the first
        // size again.
        Canvas::SetScreenSize({800, 600});
        SceneObject* o = SceneObject::Create(c.what, &canvas->GetTransform());
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetAnchors(c.anchorMin, c.anchorMax);
        rect->SetPivot(c.pivot);
        rect->SetSizeDelta(c.sizeDelta);
        rect->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rect->ScreenRect(), c.at800x600, std::string(c.what) + " at 800x600");
        Screen::SetSize(1000, 500);  // as the window reports a resize: cameras and canvases share it
        ExpectRect(rect->ScreenRect(), c.at1000x500, std::string(c.what) + " at 1000x500");
        o->SetActive(false);
    }
}

TEST_F(UiTest, NestedRectanglesAndLocalPositionsAreRelativeToTheParent) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Element(*canvas, "panel", {100, 100, 200, 100});
    SceneObject* o = SceneObject::Create("inner", &panel->GetTransform());
    auto* inner = o->AddComponent<RectTransform>();
    inner->SetAnchors({0.5f, 0}, {1, 1});  // the right half of the panel
    // The anchors span 100 x 100 of the 200 x 100 panel, from x = 100. Ten less each way leaves 90
    // x 90, and with the pivot at the middle that is 5 of margin on every side, so x is 105.
    inner->SetSizeDelta({-10, -10});
    ExpectRect(inner->RectInParent(), {105, 5, 90, 90}, "in the parent");
    ExpectRect(inner->ScreenRect(), {205, 105, 90, 90}, "on the screen");
    ExpectRect(inner->LocalRect(), {-45, -45, 90, 90}, "around its pivot");
    // The panel's pivot is its bottom-left corner; the inner pivot is its centre.
    EXPECT_EQ(inner->LocalPosition(), (Vector2{150, 50}));
    // Local position is where the inner pivot lies, measured from the panel's pivot. The pivot
    // goes to screen (120, 130), and half of 90 off each way gives (75, 85).
    inner->SetLocalPosition({20, 30});
    ExpectRect(inner->ScreenRect(), {75, 85, 90, 90}, "moved by local position");
    // Takes the final size, not a delta on the anchor span. The pivot stays at (20, 30) in the
    // panel, so the corner moves to (20 - 20, 30 - 10).
    inner->SetSize({40, 20});
    ExpectRect(inner->RectInParent(), {0, 20, 40, 20}, "resized around the pivot");
}

TEST_F(UiTest, ScaleModesFitTheReferenceResolution) {
    struct Case {
        CanvasScaleMode mode;
        float constant;
        float match;
        Vector2 screen;
        float scale;
    };
    // With a 1280 x 720 reference, match 0 takes the width ratio and match 1 the height ratio. In
    // between the blend is geometric: 1280 x 1440 has ratios 1 and 2, and halfway gives the square
    // root of 2, where a plain average would give 1.5. Ratios of 0.5 and 2 therefore cancel to 1.
    const Case cases[] = {
        {CanvasScaleMode::ConstantPixelSize, 1, 0, {2560, 1440}, 1},
        {CanvasScaleMode::ConstantPixelSize, 1.5f, 0, {800, 600}, 1.5f},
        {CanvasScaleMode::ScaleWithScreenSize, 1, 0, {2560, 1440}, 2},
        {CanvasScaleMode::ScaleWithScreenSize, 1, 1, {2560, 1440}, 2},
        {CanvasScaleMode::ScaleWithScreenSize, 1, 0, {1280, 1440}, 1},  // width matched
        {CanvasScaleMode::ScaleWithScreenSize, 1, 1, {1280, 1440}, 2},  // height matched
        {CanvasScaleMode::ScaleWithScreenSize, 1, 0.5f, {1280, 1440}, std::sqrt(2.0f)},
        {CanvasScaleMode::ScaleWithScreenSize, 1, 0.5f, {640, 1440}, 1},  // half and double cancel
    };
    Canvas* canvas = MakeCanvas();
    canvas->referenceResolution = {1280, 720};
    RectTransform* full = Element(*canvas, "full", {});
    full->SetAnchors({0, 0}, {1, 1});
    full->SetSizeDelta({});
    RectTransform* badge = Element(*canvas, "badge", {10, 10, 100, 50});
    for (const Case& c : cases) {
        canvas->scaleMode = c.mode;
        canvas->scaleFactor = c.constant;
        canvas->matchWidthOrHeight = c.match;
        // Three rows in a row use 1280 x 1440 and differ only in match, so a changed match must
        // take effect even when the screen size set here is the same as before.
        Canvas::SetScreenSize(c.screen);
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
        ExpectRect(full->ScreenRect(), {0, 0, c.screen.x, c.screen.y}, "stretched covers the screen");
        ExpectRect(badge->ScreenRect(), {10 * c.scale, 10 * c.scale, 100 * c.scale, 50 * c.scale},
                   "fixed element scales");
    }
}

TEST_F(UiTest, LayoutRunsOnlyAfterSomethingChanged) {
    Canvas* canvas = MakeCanvas();
    RectTransform* a = Element(*canvas, "a", {0, 0, 10, 10});
    // The new element still has a layout pending. This read settles it, so that the base count
    // covers no leftover work.
    a->ScreenRect();
    const int base = canvas->LayoutCount();
    a->ScreenRect();
    a->LocalRect();
    Canvas::DrawList();
    EXPECT_EQ(canvas->LayoutCount(), base) << "reads alone lay out nothing";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    RectTransform* b = Element(*canvas, "b", {0, 0, 10, 10});
    b->ScreenRect();
    // The rows run in order on the same element: the child is added while `b` is active, and the
    // activation undoes the deactivation before it. Reading `a` afterwards shows that a change to
    // a sibling also triggers the pass, and reading it twice shows that one pass is enough.
    const Change changes[] = {
        {"a resize",
         [] {
             Canvas::SetScreenSize({640, 480});
         }},
        {"a rect setter",
         [&] {
             b->SetSizeDelta({20, 20});
         }},
        {"a child added", [&] { Element(*b, "c", {}); }},
        {"a child deactivated", [&] { b->Object().SetActive(false); }},
        {"a child activated", [&] { b->Object().SetActive(true); }},
    };
    for (const Change& c : changes) {
        const int before = canvas->LayoutCount();
        c.apply();
        a->ScreenRect();
        a->ScreenRect();
        EXPECT_EQ(canvas->LayoutCount(), before + 1) << c.what;
    }
}

TEST_F(UiTest, VerticalGroupStacksChildrenFromTheTopWithPaddingAndSpacing) {
    Canvas* canvas = MakeCanvas();
    RectTransform* list = Element(*canvas, "list", {100, 100, 200, 300});
    auto* group = list->Object().AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 20, 5, 15};  // left, right, top, bottom
    group->spacing = 4;
    RectTransform* a = Element(*list, "a", {0, 0, 50, 30});
    RectTransform* hidden = Element(*list, "hidden", {0, 0, 50, 30});
    RectTransform* b = Element(*list, "b", {0, 0, 80, 40});
    hidden->Object().SetActive(false);
    ExpectRect(a->RectInParent(), {10, 300 - 5 - 30, 50, 30}, "first under the top padding");
    ExpectRect(b->RectInParent(), {10, 300 - 5 - 30 - 4 - 40, 80, 40}, "inactive children take no room");

    group->childAlignment = ChildAlignment::MiddleCenter;
    // The options are assigned straight to members, so the new pass is asked for by hand before
    // the next read.
    group->MarkLayoutDirty();
    // Inner area 170 x 280; the column is 74 high, so it starts (280 - 74) / 2 below the top.
    ExpectRect(a->RectInParent(), {10 + (170 - 50) / 2.0f, 300 - 5 - 103 - 30, 50, 30}, "centred");

    group->childAlignment = ChildAlignment::UpperLeft;
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    group->childControlHeight = true;
    group->childForceExpandHeight = true;
    // The preferred height of 60 takes the place of the child's own 30. The other child has no
    // such element and goes on counting with its own 40.
    a->Object().AddComponent<LayoutElement>()->preferredHeight = 60;
    group->MarkLayoutDirty();
    // Free height 280 - 60 - 40 - 4 = 176 is shared: each grows by 88; widths fill the inner 170.
    ExpectRect(a->RectInParent(), {10, 300 - 5 - 148, 170, 148}, "controlled, expanded");
    ExpectRect(b->RectInParent(), {10, 300 - 5 - 148 - 4 - 128, 170, 128}, "controlled, expanded");

    // No mark is needed here, as activation itself asks for a new pass.
    hidden->Object().SetActive(true);
    EXPECT_EQ(hidden->RectInParent().width, 170) << "an activated child joins the layout";
}

TEST_F(UiTest, HorizontalGroupSpreadsSlotsAndFitsItsOwnWidth) {
    Canvas* canvas = MakeCanvas();
    RectTransform* row = Element(*canvas, "row", {0, 0, 300, 50});
    auto* group = row->Object().AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->childForceExpandWidth = true;  // sizes kept, slots of (300 - 10 - 60 - 40) / 2 extra
    group->childAlignment = ChildAlignment::LowerCenter;
    RectTransform* a = Element(*row, "a", {0, 0, 60, 20});
    RectTransform* b = Element(*row, "b", {0, 0, 40, 30});
    // The free width of 190 is split into 95 for each child, so the slots are 155 and 135 wide.
    // Half of 95 is left on either side of a child, and the second slot begins at 155 + 10 = 165.
    ExpectRect(a->RectInParent(), {47.5f, 0, 60, 20}, "centred in a slot of 155");
    ExpectRect(b->RectInParent(), {165 + 47.5f, 0, 40, 30}, "second slot");

    group->childForceExpandWidth = false;
    group->childAlignment = ChildAlignment::UpperLeft;
    group->padding = {5, 5, 0, 0};
    group->fitWidthToChildren = true;
    group->MarkLayoutDirty();
    // Only the width is fitted, so the height stays 50. The top-aligned second child then starts
    // at 5 + 60 + 10 = 75 across and 50 - 30 = 20 up.
    EXPECT_EQ(row->Size(), (Vector2{5 + 60 + 10 + 40 + 5, 50})) << "fitted to its children";
    ExpectRect(b->RectInParent(), {75, 20, 40, 30}, "top aligned");
}

TEST_F(UiTest, GridFillsRowsFromTheTopLeft) {
    // Five children are placed row by row. Flexible takes as many columns as fit: four need 4 * 40
    // + 3 * 10 = 190 of the 200, and a fifth would need 240. Two columns make three rows, 3 * 30 +
    // 2 * 10 = 110 high, with the fourth child in the second row and second column. Two rows make
    // three columns, 140 wide, so the fourth child starts the second row at (0, 30).
    struct Case {
        const char* what;
        GridLayoutGroup::Constraint constraint;
        int count;
        Vector2 fourthCell;  ///< bottom-left corner of the fourth child
        Vector2 fittedSize;
    };
    // Cells 40 x 30 with 10 spacing in a 200-wide grid: four columns fit.
    const Case cases[] = {
        {"flexible", GridLayoutGroup::Constraint::Flexible, 0, {150, 70}, {190, 70}},
        {"two columns", GridLayoutGroup::Constraint::FixedColumnCount, 2, {50, 30}, {90, 110}},
        {"two rows", GridLayoutGroup::Constraint::FixedRowCount, 2, {0, 30}, {140, 70}},
    };
    for (const Case& c : cases) {
        Canvas* canvas = MakeCanvas();
        RectTransform* grid = Element(*canvas, c.what, {0, 0, 200, 100});
        auto* group = grid->Object().AddComponent<GridLayoutGroup>();
        group->cellSize = {40, 30};
        group->spacing = {10, 10};
        group->constraint = c.constraint;
        group->constraintCount = c.count;
        std::vector<RectTransform*> cells;
        // The 5 x 5 size is deliberately unlike the cell size, since the group must replace it
        // with 40 x 30.
        for (int i = 0; i < 5; ++i) cells.push_back(Element(*grid, "cell" + std::to_string(i), {0, 0, 5, 5}));
        ExpectRect(cells[0]->RectInParent(), {0, 70, 40, 30},
                   std::string(c.what) + ": first at the top left");
        ExpectRect(cells[3]->RectInParent(), {c.fourthCell.x, c.fourthCell.y, 40, 30},
                   std::string(c.what) + ": fourth");
        // Fitting is turned on after the cell checks because it resizes the grid they are measured
        // in. At a fitted height of 110 the first cell would sit at 80 instead of 70.
        group->fitWidthToChildren = group->fitHeightToChildren = true;
        group->MarkLayoutDirty();
        EXPECT_EQ(grid->Size(), c.fittedSize) << c.what;
        canvas->Object().SetActive(false);
    }
}

}  // namespace
}  // namespace arena::testing

namespace arena::testing {
namespace {

TEST_F(UiTest, ElementsMovedToAnotherParentAreLaidOutThere) {
    Canvas* canvas = MakeCanvas();
    RectTransform* left = Element(*canvas, "left", {0, 0, 100, 300});
    RectTransform* right = Element(*canvas, "right", {400, 0, 100, 300});
    for (RectTransform* list : {left, right}) list->Object().AddComponent<VerticalLayoutGroup>();
    RectTransform* row = Element(*left, "row", {0, 0, 100, 20});
    row->Object().AddComponent<Image>();
    EXPECT_EQ(row->ScreenRect(), (Rect{0, 280, 100, 20}));
    // This call needs no mark afterwards: the next read already places the row in the new list, 20
    // below the top at y = 280.
    row->SetParent(right);
    EXPECT_EQ(row->ScreenRect(), (Rect{400, 280, 100, 20}));
    ASSERT_EQ(Canvas::DrawList().size(), 1u) << "drawn once, under its new parent";

    // Moved by its Transform and marked by hand.
    row->GetTransform().SetParent(&left->GetTransform(), false);
    row->MarkLayoutDirty();
    EXPECT_EQ(row->ScreenRect(), (Rect{0, 280, 100, 20}));
    EXPECT_EQ(Canvas::DrawList().size(), 1u);
}

}  // namespace
}  // namespace arena::testing
