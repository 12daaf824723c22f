/*
 * Checks the widgets built on top of the layout: images and their meshes, buttons, toggles,
 * sliders and scroll views. Tests place widgets on a fixture canvas, then either call setters or
 * move a simulated mouse, and look at the resulting values, tints, rectangles and events.
 * Callbacks append to local lists or counters, so both the number and the order of events can be
 * compared. Several tests go through a sequence on one widget, where each step starts from the
 * state the last one left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/linear_layout_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace arena::testing {
namespace {

// Sums signed triangle areas: (0,0), (2,0), (0,1) gives (2 * 1 - 0 * 0) / 2 = 1, and the same
// corners in reverse order give -1. A triangle wound the wrong way therefore lowers the sum, so
// comparing the area checks the winding as well.
float MeshArea(const UiMesh& m) {
    float area = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for an empty mesh. An empty
    // mesh gives 0.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vector2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                      c = m.vertices[m.indices[i + 2]].position;
        area +=
            ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;  // positive when counter-clockwise
    }
    return area;
}

TEST_F(UiTest, MeshesAreRebuiltOnlyWhenMarkedOrResized) {
    Canvas* canvas = MakeCanvas();
    auto* image = Add<Image>(*canvas, "bar", {0, 0, 200, 20});
    image->Mesh();
    image->Mesh();
    EXPECT_EQ(image->RebuildCount(), 1);
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool rebuilds;
    };
    // The order of the rows matters: "same colour" relies on the image still being white, and
    // "same fill amount" on the row that set 0.5 shortly before.
    const Change changes[] = {
        {"same colour", [&] { image->SetColor(Color::White()); }, false},
        {"tint", [&] { image->SetTint(Color::Red()); }, false},
        {"move",
         [&] {
             // Vertices are laid out around the pivot, so moving the rectangle leaves them valid.
             // Changing its size does not.
             image->Rect()->SetAnchoredPosition({30, 30});
         },
         false},
        {"colour", [&] { image->SetColor(Color::Green()); }, true},
        {"fill amount", [&] { image->SetFillAmount(0.5f); }, true},
        {"same fill amount", [&] { image->SetFillAmount(0.5f); }, false},
        {"resize",
         [&] {
             image->Rect()->SetSizeDelta({100, 20});
         },
         true},
        {"screen resize of a stretched parent",
         [&] {
             image->Rect()->SetAnchors({0, 0}, {1, 0});
             image->Mesh();
             Canvas::SetScreenSize({1024, 768});
         },
         true},
        {"sprite", [&] { image->SetSprite({"ui/bar.png"}); }, true},
        {"explicit mark", [&] { image->SetVerticesDirty(); }, true},
    };
    for (const Change& c : changes) {
        const int before = image->RebuildCount();
        c.apply();
        image->Mesh();
        image->Mesh();
        EXPECT_EQ(image->RebuildCount() > before, c.rebuilds) << c.what;
    }
    EXPECT_EQ(image->Mesh().vertices[0].color, Color::Green()) << "vertices carry the colour, not the tint";
}

TEST_F(UiTest, FilledImagesDrawTheirShareFromTheOrigin) {
    Canvas* canvas = MakeCanvas();
    auto* image = Add<Image>(*canvas, "fill", {0, 0, 100, 50});  // local rect -50..50 x -25..25
    // Puts the pivot in the middle, so that the local rectangle runs from -50 to 50 and from -25
    // to 25, as the bounds below assume.
    image->Rect()->SetPivot({0.5f, 0.5f});
    image->SetImageType(Image::Type::Filled);
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Rect bounds;  ///< of the vertices
    };
    // A quarter of the width of 100 is 25: from origin 0 it covers -50 to -25, from origin 1 it
    // covers 25 to 50. For the radial method origin 2 starts at the top and origin 0 at the
    // bottom, and the direction decides which side is filled first.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.25f, {-50, -25, 25, 50}},
        {Image::FillMethod::Horizontal, 1, true, 0.25f, {25, -25, 25, 50}},
        {Image::FillMethod::Vertical, 1, true, 0.5f, {-50, 0, 100, 25}},
        {Image::FillMethod::Radial360, 2, true, 0.25f, {0, 0, 50, 25}},     // top, clockwise: top right
        {Image::FillMethod::Radial360, 2, false, 0.25f, {-50, 0, 50, 25}},  // top, anticlockwise: top left
        {Image::FillMethod::Radial360, 0, true, 0.5f, {-50, -25, 50, 50}},  // bottom, clockwise: left half
        {Image::FillMethod::Radial360, 3, true, 1, {-50, -25, 100, 50}},
    };
    for (const Case& c : cases) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        const UiMesh& mesh = image->Mesh();
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.method) << " origin " << c.origin
                                          << " amount " << c.amount << (c.clockwise ? " cw" : " ccw"));
        // The bounds start from the first vertex, so an empty mesh has to stop the test here.
        ASSERT_FALSE(mesh.vertices.empty());
        Vector2 lo = mesh.vertices[0].position, hi = lo;
        for (const UiVertex& v : mesh.vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
            // A partly filled image shows the matching part of its texture, not the whole texture
            // squeezed. At x = -25 the texture coordinate is 25 / 100 = 0.25, whatever the fill
            // amount.
            EXPECT_NEAR(v.uv.x, (v.position.x + 50) / 100, 1e-4f) << "texture follows the position";
            EXPECT_NEAR(v.uv.y, (v.position.y + 25) / 50, 1e-4f);
        }
        EXPECT_NEAR(lo.x, c.bounds.x, 1e-3f);
        EXPECT_NEAR(lo.y, c.bounds.y, 1e-3f);
        EXPECT_NEAR(hi.x, c.bounds.XMax(), 1e-3f);
        EXPECT_NEAR(hi.y, c.bounds.YMax(), 1e-3f);
        // The full rectangle is 100 * 50 = 5000. The radial rows use quarter, half and full turns
        // starting on an axis, where the share of the angle is also the share of the area; at
        // other angles the two would differ.
        EXPECT_NEAR(MeshArea(mesh), 5000 * c.amount, 1e-2f)
            << "triangles counter-clockwise, covering the share";
    }
    image->SetFillAmount(0);
    EXPECT_EQ(image->Mesh().TriangleCount(), 0);
    // NaN becomes 0, and amounts above the range become 1.
    image->SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(image->FillAmount(), 0);
    image->SetFillAmount(7);
    EXPECT_EQ(image->FillAmount(), 1);
}

TEST_F(UiTest, ButtonsTintForTheirStateAndClickOnlyWhileInteractable) {
    Canvas* canvas = MakeCanvas();
    auto* image = Add<Image>(*canvas, "button", {0, 0, 100, 100});
    auto* button = image->Object().AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    EXPECT_EQ(image->Tint(), button->normalColor);
    Mouse({50, 50}, false);
    EXPECT_EQ(button->CurrentState(), Selectable::State::Hover);
    EXPECT_EQ(image->Tint(), button->hoverColor);
    Mouse({50, 50}, true);
    EXPECT_EQ(image->Tint(), button->pressedColor);
    Mouse({50, 50}, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image->Tint(), button->hoverColor);

    button->SetInteractable(false);
    EXPECT_EQ(image->Tint(), button->disabledColor);
    Click({50, 50});
    // Disabling blocks the call from code just like the mouse click before it, so the count stays
    // at 1.
    button->Click();
    EXPECT_EQ(clicks, 1);
    // The button is made interactable again first, so that the group above it is the one thing
    // left blocking clicks.
    button->SetInteractable(true);
    auto* group = canvas->Object().AddComponent<CanvasGroup>();
    group->interactable = false;
    // Unlike the button's own setter, whose tint is checked at once, the group's flag is picked up
    // when a frame runs.
    Step();
    EXPECT_EQ(image->Tint(), button->disabledColor) << "a group's change shows within the frame";
    Click({50, 50});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ToggleGroupsKeepOneOn) {
    Canvas* canvas = MakeCanvas();
    auto* group = canvas->Object().AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        auto* image = Add<Image>(*canvas, "t" + std::to_string(i), {i * 100.0f, 0, 100, 100});
        auto* check = Add<Image>(*image, "check", {0, 0, 10, 10});
        auto* t = image->Object().AddComponent<Toggle>();
        t->checkmark.Reset(check);
        t->SetGroup(group);
        // `i` is captured by value, because the callbacks run after the loop variable has gone.
        t->onValueChanged.Add(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "on" : "off")); });
        toggles.push_back(t);
    }
    Step();
    EXPECT_TRUE(toggles[0]->IsOn()) << "the group starts with its first toggle on";
    EXPECT_EQ(changes, (std::vector<std::string>{"0on"}));
    changes.clear();

    Click({150, 50});
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));
    // The toggle that was on goes off before the new one goes on, and listeners hear of it in that
    // order.
    EXPECT_EQ(changes, (std::vector<std::string>{"0off", "1on"}));
    EXPECT_FALSE(toggles[0]->checkmark->Enabled());
    EXPECT_TRUE(toggles[1]->checkmark->Enabled());
    changes.clear();
    Click({150, 50});
    toggles[1]->SetIsOn(false);
    EXPECT_TRUE(toggles[1]->IsOn()) << "the last one on stays on";
    EXPECT_TRUE(changes.empty());

    group->allowSwitchOff = true;
    Click({150, 50});
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(changes, (std::vector<std::string>{"1off"}));
    // Set without an event, yet the group still counts it: turning on toggle 0 afterwards switches
    // toggle 2 off again.
    toggles[2]->SetIsOnWithoutNotify(true);
    toggles[0]->SetIsOn(true);
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[0]}));
    toggles[0]->Object().SetActive(false);
    EXPECT_EQ(group->Toggles().size(), 2u) << "an inactive toggle leaves its group";

    // Without a group a toggle simply flips.
    auto* lone = Add<Image>(*canvas, "lone", {0, 200, 100, 100})->Object().AddComponent<Toggle>();
    // Three clicks take it on, off and on again, starting from off.
    Click({50, 250});
    Click({50, 250});
    Click({50, 250});
    EXPECT_TRUE(lone->IsOn());
}

TEST_F(UiTest, SliderValuesStayInTheirRange) {
    Canvas* canvas = MakeCanvas();
    auto* slider = Add<Image>(*canvas, "slider", {100, 0, 200, 20})->Object().AddComponent<Slider>();
    std::vector<float> changes;
    slider->onValueChanged.Add([&](float v) { changes.push_back(v); });
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    struct Case {
        float set;
        float value;
    };
    // The rows follow one another on the same slider. 9.5 rounds to 10, which is already the value
    // after 12 was clamped, so that row raises nothing; NaN falls back to the minimum of 0.
    const Case cases[] = {
        {3.4f, 3}, {3.6f, 4}, {-2, 0}, {12, 10}, {9.5f, 10}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        slider->SetValue(c.set);
        EXPECT_EQ(slider->Value(), c.value) << c.set;
    }
    EXPECT_EQ(changes, (std::vector<float>{3, 4, 0, 10, 0})) << "only real changes are raised";

    slider->SetMinValue(0.5f);
    slider->SetMaxValue(2.5f);
    // The value was 0, below the new minimum of 0.5, so it moves to the smallest whole number in
    // the range, not to 0.5 itself.
    EXPECT_EQ(slider->Value(), 1) << "whole numbers inside a fractional range";
    slider->SetValue(2.4f);
    EXPECT_EQ(slider->Value(), 2);
    slider->SetWholeNumbers(false);
    slider->SetMinValue(0);
    slider->SetMaxValue(1);
    EXPECT_EQ(slider->Value(), 1) << "a narrower range clamps the value";

    // A press sets the value where it lands; a drag follows the pointer, beyond the ends too.
    Mouse({150, 10}, true);
    // The slider runs from x = 100 to 300, so the press gives (150 - 100) / 200 = 0.25. The last
    // drag, to 500, is far past the end and stays at 1.
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    Mouse({250, 10}, true);
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    Mouse({500, 10}, true);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    // The button is released first, so that the press after disabling is a new one. It lands where
    // the value would have become 0.25.
    Mouse({500, 10}, false);
    slider->SetInteractable(false);
    Mouse({150, 10}, true);
    EXPECT_FLOAT_EQ(slider->Value(), 1) << "not while it is not interactable";
}

TEST_F(UiTest, SliderFillAndHandleFollowTheValue) {
    Canvas* canvas = MakeCanvas();
    auto* slider = Add<Image>(*canvas, "slider", {0, 0, 200, 20})->Object().AddComponent<Slider>();
    RectTransform* fill = Element(*slider, "fill", {});
    RectTransform* handle = Element(*slider, "handle", {0, 0, 10, 0});
    slider->fillRect.Reset(fill);
    slider->handleRect.Reset(handle);
    // With no extra size, the fill is as wide as its anchor span, so 0.3 of 200 gives 60. The
    // handle has a centred pivot and no offset for the same reason: its middle then marks the
    // value.
    fill->SetSizeDelta({});
    handle->SetPivot({0.5f, 0.5f});
    handle->SetAnchoredPosition({});
    slider->SetValue(0.3f);
    EXPECT_NEAR(fill->ScreenRect().width, 60, 1e-3f);
    EXPECT_NEAR(handle->ScreenRect().Center().x, 60, 1e-3f);
    // Assigned as a plain member; the SetValue after it moves the fill. Half the range now covers
    // the right side, from 100 to 200.
    slider->direction = Slider::Direction::RightToLeft;
    slider->SetValue(0.5f);
    EXPECT_NEAR(fill->ScreenRect().x, 100, 1e-3f);
    EXPECT_NEAR(fill->ScreenRect().width, 100, 1e-3f);
}

TEST_F(UiTest, ScrollViewDragsAListWithinItsBoundsAndTakesThePressFromItsButtons) {
    Canvas* canvas = MakeCanvas();
    auto* view = Add<Image>(*canvas, "view", {0, 0, 200, 100});
    view->Object().AddComponent<RectMask>();
    auto* scroll = view->Object().AddComponent<ScrollView>();
    RectTransform* content = Element(*view, "content", {});
    // Content hangs from the top edge of the view and takes its width. Its height comes from the
    // group, 10 rows of 40 = 400, which leaves 300 to scroll in a view of 100.
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({0, 0});
    auto* list = content->Object().AddComponent<VerticalLayoutGroup>();
    list->fitHeightToChildren = true;
    list->childControlWidth = list->childForceExpandWidth = true;
    int clicks = 0;
    for (int i = 0; i < 10; ++i) {
        auto* row = Add<Image>(*content, "row" + std::to_string(i), {0, 0, 10, 40});
        row->Object().AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    }
    scroll->content.Reset(content);
    EXPECT_EQ(content->Size(), (Vector2{200, 400}));
    EXPECT_EQ(scroll->NormalizedPosition(), (Vector2{0, 1})) << "starts at the top";

    Click({100, 90});
    EXPECT_EQ(clicks, 1) << "a tap on a row clicks it";
    // Dragging up by 150 pixels shows rows further down; the press on the row ends unclicked.
    Mouse({100, 20}, true);
    // The drag goes in two moves with the button held, 150 pixels in all. That is half of the 300
    // available, so the position goes from 1 to 0.5.
    Mouse({100, 100}, true);
    Mouse({100, 170}, true);
    EXPECT_TRUE(scroll->IsDragging());
    Mouse({100, 170}, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - 150.0f / 300, 1e-4f);
    EXPECT_EQ(EventSystem::Raycast({100, 90})->Name(), "row3") << "rows 3.75 down now sit at the top";

    // Position 0 is the bottom and 1 the top, so -4 is taken as 0, and the content's lower edge
    // meets that of the view.
    scroll->SetNormalizedPosition({0, -4});
    EXPECT_NEAR(content->RectInParent().y, 0, 1e-4f) << "clamped at the bottom";
    Mouse({100, 20}, true);
    Mouse({100, 90}, true);
    Mouse({100, 90}, false);
    EXPECT_EQ(scroll->NormalizedPosition().y, 0) << "dragging past the end stays at the end";
    // Two wheel steps move the content by 40 pixels, 20 for each, while the pointer still rests
    // over the view.
    Input::AddMouseScroll(2);
    Step();
    EXPECT_NEAR(scroll->NormalizedPosition().y, 40.0f / 300, 1e-4f) << "the wheel scrolls towards the top";
}

TEST_F(UiTest, RawImagesShowAPartOfTheirTexture) {
    Canvas* canvas = MakeCanvas();
    auto* raw = Add<RawImage>(*canvas, "map", {0, 0, 64, 64});
    raw->SetUvRect({0.5f, 0, 0.5f, 0.5f});
    const UiMesh& mesh = raw->Mesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Vertex 0 is the lower corner of the chosen part and vertex 2 the opposite one: 0.5 + 0.5 = 1
    // across and 0 + 0.5 up.
    EXPECT_EQ(mesh.vertices[0].uv, (Vector2{0.5f, 0}));
    EXPECT_EQ(mesh.vertices[2].uv, (Vector2{1, 0.5f}));
    const int built = raw->RebuildCount();
    // No texture was set before, so null is no change. Mesh is read once more because a wrongly
    // set mark would show up only in a rebuild.
    raw->SetTexture(nullptr);
    raw->Mesh();
    EXPECT_EQ(raw->RebuildCount(), built) << "the same texture marks nothing";
}

}  // namespace
}  // namespace arena::testing
