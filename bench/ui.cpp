// The UI toolkit's per-change cost: a HUD of 300 widgets laid out again after a screen resize,
// and the hit test a pointer does every frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/linear_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

// Creates a child of parent with its rectangle set up. Callers use it in two ways: equal anchors
// with a full size, as for a 64 by 40 cell, or spread anchors with a size that is zero or a
// difference, as for the label's -8.
RectTransform* Element(Transform& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                       Vector2 size) {
    SceneObject* o = SceneObject::Create(name, &parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetSizeDelta(size);
    return rect;
}

// Six panels anchored around the screen: a grid of 60 skill buttons (image + label image), two
// vertical lists of 40 rows (background + icon), a bar of 20 toggles, 20 sliders, and a status
// panel of 120 plain images. 300 graphics, about 160 widgets that take the pointer.
Canvas* BuildHud() {
    SceneObject* root = SceneObject::Create("hud");
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // Weighs width and height equally. The two screen sizes used below are both 16:9, so each side
    // changes by the same factor of 1.5.
    canvas->matchWidthOrHeight = 0.5f;
    Transform& t = root->GetTransform();

    RectTransform* grid = Element(t, "skills", {1, 0}, {1, 0}, {420, 320});
    grid->SetPivot({1, 0});
    auto* gridGroup = grid->Object().AddComponent<GridLayoutGroup>();
    gridGroup->cellSize = {64, 40};
    gridGroup->spacing = {4, 4};
    // Each cell carries two images, 60 in all. The label covers nearly the whole cell, so it is
    // taken out of the hit test to let the pointer reach the button beneath it.
    for (int i = 0; i < 30; ++i) {
        RectTransform* cell = Element(grid->GetTransform(), "skill", {}, {}, {64, 40});
        cell->Object().AddComponent<Image>();
        cell->Object().AddComponent<Button>();
        Element(cell->GetTransform(), "label", {0, 0}, {1, 1}, {-8, -8})
            ->Object()
            .AddComponent<Image>()
            ->SetRaycastTarget(false);
    }
    // The lists stand side by side: the first spans 0 to 0.3 of the width, the second 0.5 to 0.8,
    // and both 0.1 to 0.9 of the height.
    for (int l = 0; l < 2; ++l) {
        RectTransform* list = Element(t, "list", {static_cast<float>(l) * 0.5f, 0.1f},
                                      {static_cast<float>(l) * 0.5f + 0.3f, 0.9f}, {});
        auto* group = list->Object().AddComponent<VerticalLayoutGroup>();
        group->spacing = 2;
        group->childControlWidth = group->childForceExpandWidth = true;
        for (int i = 0; i < 20; ++i) {
            RectTransform* row = Element(list->GetTransform(), "row", {}, {}, {100, 24});
            row->Object().AddComponent<Image>();
            // Anchored to the row's left edge over its full height, 24 wide. Unlike the labels,
            // icons are not taken out of the hit test, so the lists add 80 images that it has to
            // consider.
            Element(row->GetTransform(), "icon", {0, 0}, {0, 1}, {24, 0})->Object().AddComponent<Image>();
        }
    }
    RectTransform* bar = Element(t, "tabs", {0, 1}, {1, 1}, {0, 48});
    bar->SetPivot({0.5f, 1});
    auto* barGroup = bar->Object().AddComponent<HorizontalLayoutGroup>();
    barGroup->childControlWidth = barGroup->childForceExpandWidth = true;
    for (int i = 0; i < 10; ++i) {
        RectTransform* tab = Element(bar->GetTransform(), "tab", {}, {}, {60, 40});
        tab->Object().AddComponent<Image>();
        tab->Object().AddComponent<Toggle>();
        Element(tab->GetTransform(), "check", {0, 0}, {1, 1}, {})->Object().AddComponent<Image>();
    }
    RectTransform* settings = Element(t, "settings", {0, 0}, {0, 0}, {300, 400});
    settings->SetPivot({0, 0});
    auto* settingsGroup = settings->Object().AddComponent<VerticalLayoutGroup>();
    settingsGroup->spacing = 4;
    for (int i = 0; i < 10; ++i) {
        RectTransform* s = Element(settings->GetTransform(), "slider", {}, {}, {280, 16});
        s->Object().AddComponent<Image>();
        auto* slider = s->Object().AddComponent<Slider>();
        RectTransform* fill = Element(s->GetTransform(), "fill", {0, 0}, {1, 1}, {});
        fill->Object().AddComponent<Image>()->SetRaycastTarget(false);
        // The fill is linked before the value is set, so the slider already knows its fill
        // rectangle when SetValue runs.
        slider->fillRect.Reset(fill);
        slider->SetValue(0.5f);
    }
    RectTransform* status = Element(t, "status", {0.3f, 0.3f}, {0.7f, 0.7f}, {});
    // Lays the pips out in 12 columns and 10 rows. i / 12 is an integer division giving the row,
    // and only then does / 10.0f make a fraction: i = 25 is column 1, row 2, so its lower corner
    // is at about (0.083, 0.2). Each pip is slightly smaller than its step, which leaves gaps.
    for (int i = 0; i < 120; ++i) {
        RectTransform* r = Element(status->GetTransform(), "pip", {i % 12 / 12.0f, i / 12 / 10.0f},
                                   {i % 12 / 12.0f + 0.07f, i / 12 / 10.0f + 0.08f}, {});
        r->Object().AddComponent<Image>()->SetRaycastTarget(false);
    }
    // The images add up to 300: 60 in the grid, 80 in the lists, 20 in the tabs, 20 in the sliders
    // and 120 pips.
    return canvas;
}

void HudLayoutAfterResizeAndHitTest(benchmark::State& state) {
    testing::ResetEngine();
    Canvas* canvas = BuildHud();
    Canvas::SetScreenSize({1280, 720});
    // The first draw list is built before timing, so the loop measures a HUD being laid out again
    // and not its first build.
    benchmark::DoNotOptimize(Canvas::DrawList().size());
    int graphics = static_cast<int>(canvas->Graphics().size());
    bool wide = false;
    for (auto _ : state) {
        // Flipped before use, so the first iteration goes to 1920 by 1080 and already differs from
        // the size set above. Every iteration therefore brings a real change of size; setting the
        // same one again would not exercise the resize.
        wide = !wide;
        Canvas::SetScreenSize(wide ? Vector2{1920, 1080} : Vector2{1280, 720});
        Canvas::DrawList();
        // Lower right, among the skill buttons: a hit near the top of the draw list.
        benchmark::DoNotOptimize(EventSystem::Raycast(wide ? Vector2{1800, 100} : Vector2{1200, 60}));
    }
    // Reported beside the time so that a change to BuildHud that alters the amount of work shows
    // up in the results.
    state.counters["graphics"] = graphics;
}
BENCHMARK(HudLayoutAfterResizeAndHitTest)->Unit(benchmark::kMicrosecond);

// Size and draw list are settled once before the loop, which leaves the raycast as the only timed
// work.
void HudHitTestMiss(benchmark::State& state) {
    testing::ResetEngine();
    BuildHud();
    Canvas::SetScreenSize({1280, 720});
    Canvas::DrawList();
    // Empty space: every graphic is tried.
    for (auto _ : state) benchmark::DoNotOptimize(EventSystem::Raycast({900, 600}));
}
BENCHMARK(HudHitTestMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
