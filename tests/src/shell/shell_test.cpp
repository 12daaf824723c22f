// The app shell's managers over a few frames of the manual clock and two small scenes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/render/texture_library.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "src/shell/app_manager.h"
#include "src/shell/fps_counter.h"
#include "src/shell/game_scene_manager.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

using ShellTest = EngineTest;

TEST_F(ShellTest, AppManager_UndoesAnotherFrameRateOnTheNextFrame) {
    auto* manager = SceneObject::Create("App")->AddComponent<AppManager>();
    manager->target = 45;
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(Application::TargetFrameRate(), 45);
    EXPECT_EQ(Application::VSyncCount(), 0);
    EXPECT_TRUE(manager->Object().SurvivesSceneLoads());
    Application::SetTargetFrameRate(120);
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(Application::TargetFrameRate(), 45);
}

TEST_F(ShellTest, AppManager_LowMemoryReleasesTexturesOnlyTheCacheHolds) {
    const std::filesystem::path png = SourceDir() / "tests/fixtures/assets/render/textures/corners.png";
    TextureLibrary::SetResolver([png](std::string_view) { return std::optional(png); });
    const std::shared_ptr<const Texture> held = TextureLibrary::Get("held");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(TextureLibrary::Get("dropped"), nullptr);
    SceneObject::Create("App")->AddComponent<AppManager>();

    LogCapture log;
    Application::LowMemory().Raise();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "released 1 unused textures"));
    EXPECT_EQ(TextureLibrary::Get("held"), held) << "a texture in use stays";
}

TEST_F(ShellTest, Singleton_LaterManagerDestroysItselfAndInstanceIsMadeOnDemand) {
    AppManager* made = AppManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Object().Name(), "AppManager");
    EXPECT_EQ(AppManager::Instance(), made);

    SceneObject* second = SceneObject::Create("Second");
    second->AddComponent<AppManager>();
    FrameLoop::StepFrames(1, 0.02f);
    EXPECT_EQ(World::Get().FindAllOfType<AppManager>().size(), 1u);
    EXPECT_EQ(AppManager::Instance(), made);
}

TEST_F(ShellTest, GameSceneManager_OneSurvivesAndLogsEachLoad) {
    auto placeManager = [](const std::string&) {
        SceneObject::Create("Scenes")->AddComponent<GameSceneManager>();
        return true;
    };
    SceneManager::RegisterScene("First", placeManager);
    SceneManager::RegisterScene("Second", placeManager);
    SceneManager::LoadScene("First");
    FrameLoop::StepFrames(1, 0.02f);
    GameSceneManager* first = GameSceneManager::Instance();
    ASSERT_NE(first, nullptr);

    LogCapture log;
    SceneManager::LoadScene("Second");
    FrameLoop::StepFrames(2, 0.02f);
    EXPECT_EQ(World::Get().FindAllOfType<GameSceneManager>().size(), 1u);
    EXPECT_EQ(GameSceneManager::Instance(), first);
    const auto& lines = log.Lines();
    const auto at =
        std::find_if(lines.begin(), lines.end(), [](const LogLine& l) { return l.text == "Level Loaded"; });
    ASSERT_EQ(std::distance(at, lines.end()), 3) << "one load, logged once";
    EXPECT_EQ(at[1].text, "Second");
    EXPECT_EQ(at[2].text, "Single");
}

TEST_F(ShellTest, FPSCounter_SettlesAtTheSteadyRateAndRefreshesOncePerSecond) {
    SceneObject* object = SceneObject::Create("Counter");
    Text* text = SceneObject::Create("Text", &object->GetTransform())->AddComponent<Text>();
    auto* counter = object->AddComponent<FPSCounter>();
    counter->textFPS = text;
    FrameLoop::StepFrames(150, 1.0f / 60);  // refreshed last at about 2.03 s
    EXPECT_NEAR(counter->deltaTime, 1.0f / 60, 1e-4f);
    EXPECT_EQ(text->GetText(), "16.7 ms (60 fps)");
    EXPECT_EQ(text->GetColor(), Color::Green());

    // Slow frames: the text holds until a second has passed since the last refresh.
    FrameLoop::StepFrames(1, 0.2f);
    const std::string held = text->GetText();
    EXPECT_EQ(held, "16.7 ms (60 fps)");
    FrameLoop::StepFrames(60, 0.2f);
    EXPECT_TRUE(text->GetText().ends_with(" ms (5 fps)")) << text->GetText();
    EXPECT_EQ(text->GetColor(), Color::Red());
}

}  // namespace
}  // namespace arena::testing
