// arena: the desktop client. Opens the window, reads the keyboard, mouse and touches through SDL,
// plays sound through SDL_mixer, loads the assets and the boot scene (catalog, economy and network
// manager) as the other programs do, and opens the main menu, or joins a server by address or
// hosts a LAN game with bots in this process. See --help; event lines on stdout, log lines on
// stderr.

#include <SDL.h>
#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/arena/client_autoplay.h"
#include "apps/arena/client_controls.h"
#include "apps/arena/client_frame.h"
#include "apps/arena/client_menu.h"
#include "apps/arena/client_options.h"
#include "apps/arena/client_script.h"
#include "apps/arena/client_session.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/audio/audio.h"
#include "engine/platform/sdl/frame_timing.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/sdl_input.h"
#include "engine/platform/sdl/sdl_mixer_audio.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "src/client/client_startup.h"
#include "src/combat/game_network_manager.h"
#include "src/data/player_save.h"
#include "src/match/base_network_game_instance.h"
#include "src/menu/ui_main_menu.h"
#include "src/shell/app_manager.h"

using namespace arena;
using namespace arena::client;

namespace {

constexpr int kFrameRate = 60;

int Fail(int code, const std::string& reason, const std::string& message) {
    return StartupFailed("arena", code, reason, message);
}

bool ReadScript(const std::string& path, std::vector<ScriptStep>& steps, std::string& error) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) {
        error = "--script: cannot read " + path;
        return false;
    }
    return ParseClientScript(text.str(), steps, error);
}

/// Loads the menu scene, the offline scene from here on: a match's end, Esc or a lost server
/// comes back to it.
void OpenMenu(SceneObject& root, GameNetworkManager& manager, const ClientOptions& options, bool oneShot) {
    auto* menu = root.AddComponent<ClientMenu>();
    menu->manager = &manager;
    menu->options = options;
    // The menu shows the name from its first frame.
    if (options.name) PlayerSave::SetPlayerName(*options.name);
    UIMainMenu::SetDeveloperMode(options.developer);
    manager.offlineScene = kMenuScene;
    SceneManager::LoadScene(kMenuScene);
    if (AppManager* app = AppManager::Existing(); app != nullptr && oneShot) app->target = 0;
}

void OnStopSignal(int) {
    // Ends the run as a closed window does.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

}  // namespace

int main(int argc, char** argv) {
    Application::SetCommandLine(argc, argv);
    ClientOptions options;
    std::string error;
    if (!ParseClientOptions(Application::CommandLineArgs(), options, error)) {
        std::cerr << "arena: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << ClientUsage();
        return 0;
    }
    std::vector<ScriptStep> script;
    if (!options.script.empty() && !ReadScript(options.script, script, error)) {
        std::cerr << "arena: " << error << "\n";
        return 2;
    }
    if (!options.dataDir.empty()) setenv("ARENA_DATA_DIR", options.dataDir.c_str(), 1);
    Application::SetMobilePlatform(options.mobile);
    // One-shot runs measure and capture as fast as frames come.
    const bool oneShot = options.benchmark || !options.screenshot.empty();
    Application::SetTargetFrameRate(oneShot ? 0 : kFrameRate);

    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return Fail(1, "no_sdl", SDL_GetError());
    SdlWindowSettings windowSettings;
    windowSettings.width = options.width;
    windowSettings.height = options.height;
    windowSettings.gles = options.gles;
    windowSettings.fullScreen = options.fullScreen;
    windowSettings.swapInterval = oneShot ? 0 : 1;
    std::unique_ptr<SdlWindow> window = SdlWindow::Open(windowSettings, &error);
    if (!window) return Fail(1, "no_window", error);
    std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(window->IsGles(), &error);
    if (!renderer) return Fail(1, "no_renderer", error);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    SdlInput input;
    input.mouseIsFinger = options.mobile;
    input.onEvent = [&window](const SDL_Event& e) {
        window->HandleEvent(e);
        if (e.type == SDL_APP_LOWMEMORY) Application::LowMemory().Raise();
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.scancode == SDL_SCANCODE_F11)
            window->ToggleFullScreen();
    };
    Input::Install();
    Input::SetBackend(&input);
    SdlInput::AddGameBindings(Input::Map());
    SDL_StartTextInput();
    Audio::SetBackend(std::make_unique<SdlMixerAudio>());

    StartupError startupError;
    GameNetworkManager* manager =
        LoadBootScene(ClientAssetsFolder(options.assetsFolder, ARENA_INSTALLED_ASSETS), startupError);
    if (manager == nullptr) return Fail(1, startupError.reason, startupError.message);
    // Rule names are the catalog's: --rule is checked once it is loaded.
    if (const std::string bad = BaseNetworkGameInstance::UnknownRuleError("--rule", options.rule);
        (options.hostGame || !options.rule.empty()) && !bad.empty())
        return Fail(2, "bad_flag", bad);
    if (options.MenuMode() && !SceneManager::HasScene(kMenuScene))
        return Fail(1, "no_menu_scene", "the assets have no menu scene");

    SceneObject* root = SceneObject::Create("Client");
    root->SetSurviveSceneLoads(true);
    auto* session = root->AddComponent<ClientSession>();
    session->manager = manager;
    session->options = options;
    root->AddComponent<ClientControls>();
    if (options.autoplay) root->AddComponent<ClientAutoplay>();
    if (!script.empty()) root->AddComponent<ClientScript>()->steps = std::move(script);
    if (options.MenuMode()) OpenMenu(*root, *manager, options, oneShot);
    if (oneShot) {
        // As fast as frames come, whatever keeps the frame rate.
        Application::SetVSyncCount(0);
    }

    ClientFrame frame(*window, *renderer);
    frame.screenshotPath = options.screenshot;
    frame.screenshotFrames = options.frames > 0 ? options.frames : kDefaultScreenshotFrames;
    frame.passive = options.benchmark;
    frame.vSyncCount = windowSettings.swapInterval;
    FrameLoop::AddSystem(&frame);
    const char* mode = !options.replayFile.empty() ? "replay"
                       : options.MenuMode()        ? "menu"
                       : options.hostGame          ? "host"
                                                   : "client";
    Emit(fmt::format("event=started mode={} gl={} mobile={}", mode, Token(window->GlVersion()),
                     options.mobile ? 1 : 0));

    int code = 0;
    if (options.benchmark) {
        // The match runs as it would; each measured frame is one full frame of the loop, drawn.
        const FrameTimes t = MeasureFrameTimes(
            *window, *renderer, kBenchmarkFrames, [](int) { FrameLoop::RunFrame(); },
            options.frames > 0 ? options.frames : kBenchmarkWarmUpFrames);
        Emit(
            fmt::format("event=benchmark frames={} mean_ms={:.2f} p50_ms={:.2f} p90_ms={:.2f} p99_ms={:.2f} "
                        "max_ms={:.2f} size={}x{} gl={}",
                        t.frames, t.meanMs, t.p50Ms, t.p90Ms, t.p99Ms, t.maxMs, window->Width(),
                        window->Height(), Token(window->GlRenderer())));
        code = Application::ExitCode();
    } else {
        code = FrameLoop::Run();
    }
    if (code == 0) code = frame.exitCode;
    FrameLoop::RemoveSystem(&frame);
    code = FinishClientRun(code);
    Input::SetBackend(nullptr);
    Audio::SetBackend(nullptr);
    // The renderer gives its GL objects back while the window's context still exists.
    renderer.reset();
    window.reset();
    SDL_Quit();
    return code;
}
