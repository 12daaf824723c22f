// Text measurement of a screen full of labels: what a HUD or score table costs per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr int kLabels = 200;

std::vector<Text*> MakeLabels() {
    testing::ResetEngine();
    FontLibrary::SetFolder(testing::SourceDir() / "assets");
    SceneObject* canvas = World::Get().CreateObject("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    std::vector<Text*> labels;
    for (int i = 0; i < kLabels; ++i) {
        SceneObject* o = World::Get().CreateObject("label", &canvas->GetTransform());
        o->AddComponent<RectTransform>()->SetSizeDelta({160, 24});
        auto* t = o->AddComponent<Text>();
        t->SetFontSize(18);
        labels.push_back(t);
    }
    return labels;
}

// Two sets of texts of score-row length, so every frame each label gets a text it did not have.
std::vector<std::string> RowTexts(int variant) {
    std::vector<std::string> out;
    for (int i = 0; i < kLabels; ++i)
        out.push_back("Player " + std::to_string(i) + "  " + std::to_string(1000 + i * 7 + variant) + " pts");
    return out;
}

// Every label's text changes and is measured again, as when a score table refreshes.
void ChangeAndMeasureLabels(benchmark::State& state) {
    std::vector<Text*> labels = MakeLabels();
    const std::vector<std::string> texts[2] = {RowTexts(0), RowTexts(1)};
    int frame = 0;
    for (auto _ : state) {
        const auto& set = texts[frame++ & 1];
        float total = 0;
        for (int i = 0; i < kLabels; ++i) {
            labels[i]->SetText(set[i]);
            total += labels[i]->Layout().size.x;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["labels"] = kLabels;
}
BENCHMARK(ChangeAndMeasureLabels)->Unit(benchmark::kMicrosecond);

// The text layout alone, without the widget (its rectangle read and its change checks).
void LayOutLabelTexts(benchmark::State& state) {
    testing::ResetEngine();
    FontLibrary::SetFolder(testing::SourceDir() / "assets");
    TextLayoutSettings settings;
    settings.font = FontLibrary::Get(kDefaultFontPath).get();
    settings.fontSize = 18;
    settings.wrap = true;
    settings.width = 160;
    std::vector<TextLayoutCache> caches(kLabels);
    const std::vector<std::string> texts[2] = {RowTexts(0), RowTexts(1)};
    int frame = 0;
    for (auto _ : state) {
        const auto& set = texts[frame++ & 1];
        float total = 0;
        for (int i = 0; i < kLabels; ++i) total += caches[i].Get(set[i], settings).size.x;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(LayOutLabelTexts)->Unit(benchmark::kMicrosecond);

// The same labels read again unchanged: the cache's compare only.
void MeasureUnchangedLabels(benchmark::State& state) {
    std::vector<Text*> labels = MakeLabels();
    const std::vector<std::string> texts = RowTexts(0);
    for (int i = 0; i < kLabels; ++i) labels[i]->SetText(texts[i]);
    for (auto _ : state) {
        float total = 0;
        for (Text* t : labels) total += t->Layout().size.x;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(MeasureUnchangedLabels)->Unit(benchmark::kMicrosecond);

// Changed text through to the glyph quads the renderer reads.
void ChangeLabelsAndBuildMeshes(benchmark::State& state) {
    std::vector<Text*> labels = MakeLabels();
    const std::vector<std::string> texts[2] = {RowTexts(0), RowTexts(1)};
    int frame = 0;
    for (auto _ : state) {
        const auto& set = texts[frame++ & 1];
        size_t vertices = 0;
        for (int i = 0; i < kLabels; ++i) {
            labels[i]->SetText(set[i]);
            vertices += labels[i]->Mesh().vertices.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
}
BENCHMARK(ChangeLabelsAndBuildMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
