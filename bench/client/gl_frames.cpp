// Frame times of the client's renderer on a full match view: the shipped arena, 20 characters
// built from the shipped body, head and weapon models, each with its overhead bar, name and level,
// a particle effect on every fourth one, a minimap camera into a render texture shown on the HUD,
// and a few HUD texts. Runs at 1280 x 720 on a GL 3.3 core and an ES 3.0 context; needs an X
// display (xvfb-run). ARENA_BENCH_SCREENSHOT=FILE also saves the last frame as a PNG.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/anim/particle_system.h"
#include "engine/assets/asset_database.h"
#include "engine/base/log.h"
#include "engine/platform/sdl/frame_timing.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/screenshot.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/render/camera.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_library.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

constexpr int kCharacters = 20;
// Frames in one MeasureFrameTimes call, over which the percentiles and the mean are taken.
constexpr int kFrames = 300;

// Makes a child with a RectTransform and a T. With equal anchors the size is the element's own;
// with anchors spread from 0 to 1 it is added to the parent's, so {-2, -2} inside a 100 by 10 bar
// gives 98 by 8.
template <typename T>
T* Element(Transform& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size, Vector2 position = {}) {
    SceneObject* o = SceneObject::Create("element", &parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return o->AddComponent<T>();
}

// What the step function needs to move one character. The pointers are borrowed, as the world owns
// the objects; angle (in radians) and radius give the place on a circle around the origin.
struct Fighter {
    SceneObject* root = nullptr;
    Image* hp = nullptr;
    float angle = 0;
    float radius = 0;
};

/// A character as the match shows it: models under a root, the overhead canvas above its head.
Fighter MakeFighter(const AssetDatabase& db, int i) {
    static const char* bodies[] = {"BodySoldierModel", "BodyHeavyModel", "BodyRobotModel", "BodyScoutModel"};
    static const char* heads[] = {"HeadBasicModel", "HeadCapModel", "HeadHelmetModel", "HeadKnightModel"};
    static const char* weapons[] = {"RifleModel", "ShotgunModel", "PistolModel", "KatanaModel", "RocketLauncherModel"};
    Fighter f;
    f.root = SceneObject::Create("fighter " + std::to_string(i));
    // Different strides mix the models: fighter 7 gets BodyScoutModel, HeadCapModel and
    // PistolModel. With 4 bodies and 5 weapons, the 20 fighters cover each pairing of the two
    // once. A model the database does not find is left out.
    for (const char* name : {bodies[i % 4], heads[i / 4 % 4], weapons[i % 5]})
        if (const SceneObject* model = db.FindTemplate(name)) World::Get().Clone(*model, &f.root->GetTransform());
    SceneObject* overhead = SceneObject::Create("Overhead", &f.root->GetTransform());
    overhead->GetTransform().SetLocalPosition({0, 2.3f, 0});
    overhead->AddComponent<RectTransform>();
    overhead->AddComponent<Canvas>();
    Transform& top = overhead->GetTransform();
    auto* back = Element<Image>(top, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 10});
    back->SetColor({0, 0, 0, 0.6f});
    f.hp = Element<Image>(back->GetTransform(), {0, 0}, {1, 1}, {-2, -2});
    f.hp->SetColor({0.2f, 0.9f, 0.2f, 1});
    // The step function changes the fill amount, which needs the filled image type to show.
    f.hp->SetImageType(Image::Type::Filled);
    auto* name = Element<Text>(top, {0.5f, 0.5f}, {0.5f, 0.5f}, {140, 20}, {0, 16});
    name->SetText("Player " + std::to_string(i + 1));
    name->SetFontSize(14);
    name->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    auto* level = Element<Text>(top, {0.5f, 0.5f}, {0.5f, 0.5f}, {24, 20}, {-62, 0});
    level->SetText(std::to_string(i % 30 + 1));
    level->SetFontSize(12);
    // Picks fighters 0, 4, 8, 12 and 16. At 30 particles a second that live for one second, each
    // effect levels off near 30, so about 150 in all.
    if (i % 4 == 0) {
        SceneObject* fx = SceneObject::Create("effect", &f.root->GetTransform());
        fx->GetTransform().SetLocalPosition({0, 1, 0});
        auto* p = fx->AddComponent<ParticleSystem>();
        p->startSpeed = 1.5f;
        p->startSize = 0.25f;
        p->startLifetime = 1;
        p->emissionRate = 30;
        p->startColor = {1, 0.8f, 0.2f, 0.8f};
        // A seed of its own for each effect, and the same one in every run.
        p->randomSeed = static_cast<uint32_t>(i + 1);
    }
    // Spreads the fighters over circles of radius 3, 6, 9, 12 and 15. Fighter 7 starts at 4.9
    // radians on the circle of radius 9.
    f.angle = static_cast<float>(i) * 0.7f;
    f.radius = 3.0f + static_cast<float>(i % 5) * 3.0f;
    return f;
}

void RenderArena(benchmark::State& state) {
    const bool gles = state.range(0) != 0;
    testing::ResetEngine();
    std::string error;
    // The window comes before the renderer, which needs its GL context, and as a local declared
    // earlier it is also destroyed later. Swap interval 0 keeps the display's refresh rate from
    // capping the frame times.
    auto window = SdlWindow::Open({.width = 1280, .height = 720, .gles = gles, .swapInterval = 0}, &error);
    if (!window) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto renderer = GlRenderer::Create(gles, &error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    AssetDatabase db;
    (void)db.Load(testing::SourceDir() / "assets");
    // Both resolvers are in place before the scene is built, so the fonts and textures it names
    // can be found through the database.
    FontLibrary::SetResolver([&db](std::string_view path) { return db.ResolveFile(path); });
    TextureLibrary::SetResolver([&db](std::string_view path) { return db.ResolveFile(path); });
    const AssetDatabase::SceneBuild build = db.BuildScene("TestArena", true);
    // Build errors are only logged and the run goes on; a scene without a camera ends it below.
    for (const std::string& e : build.errors) Log::Warning("{}", e);

    // The arena's follow camera, placed where it shows the whole fight.
    Camera* camera = RenderRegistry::MainCamera();
    // Without a main camera the first in draw order is used. The minimap camera does not exist
    // yet, so it cannot be picked here.
    if (!camera && !RenderRegistry::CamerasInDrawOrder().empty()) camera = RenderRegistry::CamerasInDrawOrder()[0];
    if (!camera) {
        state.SkipWithError("the arena has no camera");
        return;
    }
    // Looking down at 42 degrees from a height of 20, the view's centre meets the ground about 22
    // units ahead, near z = -2 and so close to the middle of the circles.
    camera->GetTransform().SetPosition({0, 20, -24});
    camera->GetTransform().SetEulerAngles({42, 0, 0});

    std::vector<Fighter> fighters;
    for (int i = 0; i < kCharacters; ++i) fighters.push_back(MakeFighter(db, i));

    SceneObject* mapEye = SceneObject::Create("minimap camera");
    mapEye->GetTransform().SetPosition({0, 40, 0});
    mapEye->GetTransform().SetEulerAngles({90, 0, 0});
    auto* map = mapEye->AddComponent<Camera>();
    map->orthographic = true;
    map->orthographicSize = 22;
    // The lower depth puts this camera earlier in the draw order, so the texture is filled before
    // the HUD shows it.
    map->depth = -1;
    auto minimap = std::make_shared<RenderTexture>(256, 256);
    map->SetTargetTexture(minimap);

    SceneObject* hud = SceneObject::Create("hud");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>()->sortOrder = 10;
    // Anchored to the top right corner: a 200 unit square centred 110 units in from both edges
    // leaves a margin of 10.
    Element<RawImage>(hud->GetTransform(), {1, 1}, {1, 1}, {200, 200}, {-110, -110})->SetTexture(minimap);
    for (int row = 0; row < 6; ++row) {
        auto* t = Element<Text>(hud->GetTransform(), {0, 1}, {0, 1}, {320, 24}, {170, -20.0f - row * 24.0f});
        t->SetText(std::to_string(row + 1) + ".  Player " + std::to_string(row * 3 + 1) + "   kills " +
                   std::to_string(12 - row));
        t->SetFontSize(18);
    }

    int frame = 0;
    // Advances the scene by a fixed amount per call, whatever the real frame time, so a fast and a
    // slow machine draw the same sequence. The frame number passed in is ignored in favour of the
    // local counter.
    auto step = [&](int) {
        ++frame;
        for (size_t i = 0; i < fighters.size(); ++i) {
            Fighter& f = fighters[i];
            // Odd fighters circle one way and even ones the other, about 3 radians in 300 frames.
            f.angle += 0.01f * (i % 2 ? 1.0f : -1.0f);
            f.root->GetTransform().SetPosition({std::cos(f.angle) * f.radius, 0, std::sin(f.angle) * f.radius});
            // The angle is kept in radians and 57.3 turns it into degrees.
            f.root->GetTransform().SetEulerAngles({0, f.angle * 57.3f, 0});
            // Each bar changes every frame and runs from 0 to 0.99, shifted by 7 per fighter: at
            // frame 90 fighter 2 has (90 + 14) % 100 = 4, a fill of 0.04.
            f.hp->SetFillAmount(static_cast<float>((frame + static_cast<int>(i) * 7) % 100) / 100.0f);
        }
        for (ParticleSystem* p : World::Get().FindAllOfType<ParticleSystem>()) p->Simulate(1.0f / 60);
    };
    FrameTimes times;
    for (auto _ : state) times = MeasureFrameTimes(*window, *renderer, kFrames, step);
    if (const char* shot = std::getenv("ARENA_BENCH_SCREENSHOT")) {
        // Draws the scene once more, because a back buffer's content is not guaranteed after a
        // swap. The step is not run again, so the scene stays as the last frame left it.
        renderer->RenderFrame(window->Width(), window->Height());
        // The suffix keeps the two contexts from overwriting each other's picture.
        const std::string file = std::string(shot) + (gles ? ".es.png" : ".core.png");
        if (!SaveScreenshot(file, window->Width(), window->Height(), &error)) Log::Warning("{}", error);
    }
    const GlFrameStats& s = renderer->Stats();
    state.counters["p50_ms"] = times.p50Ms;
    state.counters["p99_ms"] = times.p99Ms;
    state.counters["mean_ms"] = times.meanMs;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.meshInstances;
    state.counters["particles"] = s.particles;
    state.SetLabel(window->GlRenderer() + (gles ? ", ES 3.0" : ", 3.3 core"));
}
// One iteration is already a run of 300 frames, so the time the library prints is for the whole
// run; the per-frame figures are in the counters.
BENCHMARK(RenderArena)->ArgName("gles")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
