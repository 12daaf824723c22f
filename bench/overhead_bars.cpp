// Overhead bars of a full match: each character's bar follows it on screen, its fill shows the
// hit points and two texts show the name and the level. One frame's update of 100 of them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr int kBars = 100;

struct Bar {
    Vector3 world;  ///< the character's head
    RectTransform* rect = nullptr;
    Image* fill = nullptr;
    Text* name = nullptr;
    Text* level = nullptr;
};

// Makes a named child rect under parent. The bars pass equal anchors with an 80 x 30 size; the
// parts inside a bar pass spread anchors with a zero size, so their extent comes from the anchors.
RectTransform* Child(Transform& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size) {
    SceneObject* o = World::Get().CreateObject(name, &parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetSizeDelta(size);
    return rect;
}

void UpdateOverheadBars(benchmark::State& state) {
    testing::ResetEngine();
    FontLibrary::SetFolder(testing::SourceDir() / "assets");
    Screen::SetSize(1280, 720);

    // A follow camera above and behind a 40 m arena.
    SceneObject* eye = World::Get().CreateObject("camera");
    eye->GetTransform().SetPosition({0, 18, -22});
    eye->GetTransform().SetRotation(Quaternion::Euler(40, 0, 0));
    auto* camera = eye->AddComponent<Camera>();

    SceneObject* root = World::Get().CreateObject("bars");
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();

    std::vector<Bar> bars;
    for (int i = 0; i < kBars; ++i) {
        Bar b;
        // A 10 x 10 grid with 4 m between neighbours, from -18 to 18 on both axes at a height of
        // 2. Bar 57 starts at x = 7 * 4 - 18 = 10 and z = 5 * 4 - 18 = 2.
        b.world = {static_cast<float>(i % 10) * 4 - 18, 2, static_cast<float>(i / 10) * 4 - 18};
        b.rect = Child(root->GetTransform(), "bar", {0, 0}, {0, 0}, {80, 30});
        auto* back = Child(b.rect->GetTransform(), "back", {0, 0}, {1, 0.3f}, {})->Object().AddComponent<Image>();
        back->SetRaycastTarget(false);
        b.fill = Child(b.rect->GetTransform(), "hp", {0, 0}, {1, 0.3f}, {})->Object().AddComponent<Image>();
        b.fill->SetImageType(Image::Type::Filled);
        b.fill->SetFillMethod(Image::FillMethod::Horizontal);
        b.name = Child(b.rect->GetTransform(), "name", {0, 0.3f}, {0.75f, 1}, {})->Object().AddComponent<Text>();
        b.name->SetFontSize(14);
        b.name->SetText("Player " + std::to_string(i));
        b.level = Child(b.rect->GetTransform(), "level", {0.75f, 0.3f}, {1, 1}, {})->Object().AddComponent<Text>();
        b.level->SetFontSize(14);
        bars.push_back(b);
    }
    // The first layout of the new tree runs before the timer, so the loop measures updates of
    // existing bars and not their construction.
    canvas->UpdateLayout();

    // Levels change now and then; hit points and positions every frame.
    std::vector<std::string> levels;
    for (int l = 1; l <= 30; ++l) levels.push_back(std::to_string(l));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < kBars; ++i) {
            Bar& b = bars[i];
            // b is a reference, so the shift adds up over the iterations: odd bars move towards +x
            // and even ones towards -x, 1 m in 20 frames.
            b.world.x += (i & 1) ? 0.05f : -0.05f;
            const Vector3 screen = camera->WorldToScreenPoint(b.world);
            // The projected point is divided by the canvas scale to get canvas units: at a scale
            // of 2, x = 640 becomes 320.
            b.rect->SetAnchoredPosition({screen.x / canvas->ScaleFactor(), screen.y / canvas->ScaleFactor()});
            // Adding i puts the bars out of step, so their fills differ within a frame. Each one
            // climbs by 0.01 a frame up to 0.99 and then starts again at 0.
            b.fill->SetFillAmount(static_cast<float>((frame + i) % 100) / 100.0f);
            // The text is the same every frame, so this measures building the string and setting
            // an unchanged name.
            b.name->SetText("Player " + std::to_string(i));
            // The index moves on once in 30 frames: bar 0 shows "1" up to frame 29 and "2" from
            // frame 30. The strings are made before the loop to keep number formatting out of the
            // timing.
            b.level->SetText(levels[static_cast<size_t>((frame / 30 + i) % 30)]);
        }
        canvas->UpdateLayout();
        float width = 0;
        // Summing the sizes of both texts makes the timed pass use their layout results, and
        // DoNotOptimize keeps the sum alive.
        for (const Bar& b : bars) width += b.level->Layout().size.x + b.name->Layout().size.x;
        benchmark::DoNotOptimize(width);
    }
    state.counters["bars"] = kBars;
}
BENCHMARK(UpdateOverheadBars)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
