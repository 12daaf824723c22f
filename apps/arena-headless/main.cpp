// arena-headless: a full client without window or sound. Loads the assets and the boot scene
// (catalog, economy and network manager) as the server does, joins a match by address or by LAN
// discovery with a profile, and plays by a behaviour (idle, wander, fight) through the input
// manager. See --help; event lines on stdout, log lines on stderr.

#include <fmt/format.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "apps/arena-headless/headless_behaviour.h"
#include "apps/arena-headless/headless_client.h"
#include "apps/arena-headless/headless_options.h"
#include "apps/arena-headless/headless_profile.h"
#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/random.h"
#include "engine/scene/scene_object.h"
#include "src/client/client_startup.h"
#include "src/combat/game_network_manager.h"
#include "src/input/input_manager.h"

namespace fs = std::filesystem;
using namespace arena;
using namespace arena::headless;

namespace {

/// Frames per second a headless player runs at: enough for the character's input and physics.
constexpr int kFrameRate = 30;

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) {
    stopSignal = signal;
}

/// Ends the run on SIGINT / SIGTERM like a closed window does.
class StopOnSignal : public SceneComponent {
    ARENA_OBJECT(StopOnSignal, SceneComponent)
protected:
    void OnFrame() override {
        if (stopSignal == 0) return;
        Emit(fmt::format("event=stop_requested signal={}", static_cast<int>(stopSignal)));
        stopSignal = 0;
        Application::Quit(0);
    }
};
ARENA_REGISTER(StopOnSignal)

/// A data folder of its own for a profile made from the flags, removed at exit.
class ScratchDataDir {
public:
    ScratchDataDir() {
        std::string pattern = (fs::temp_directory_path() / "arena-headless-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchDataDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

int Fail(int code, const std::string& reason, const std::string& message) {
    return client::StartupFailed("arena-headless", code, reason, message);
}

}  // namespace

int main(int argc, char** argv) {
    Application::SetCommandLine(argc, argv);
    HeadlessOptions options;
    std::string error;
    if (!ParseHeadlessOptions(Application::CommandLineArgs(), options, error)) {
        std::cerr << "arena-headless: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << HeadlessUsage();
        return 0;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);

    // The stored profile of --profile, or a throwaway one the flags are written into, so a run
    // never changes the profile of whoever started it.
    ScratchDataDir scratch;
    const fs::path dataDir = options.profileDir.empty() ? scratch.path : fs::path(options.profileDir);
    if (dataDir.empty()) return Fail(1, "no_data_dir", "cannot make a data folder for the profile");
    if (!options.profileDir.empty() && !fs::is_directory(dataDir))
        return Fail(2, "bad_flag", "--profile: '" + options.profileDir + "' is not a folder");
    setenv("ARENA_DATA_DIR", dataDir.c_str(), 1);

    // No window: a client that is not headless in the dedicated sense (no server start-up), and
    // that runs as the mobile platform so the character reads the simulated controls.
    Application::SetMobilePlatform(true);
    Application::SetTargetFrameRate(kFrameRate);
    InputManager::useMobileInputOnNonMobile = true;
    Random::Seed(options.seed != 0
                     ? options.seed
                     : static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(getpid()));

    client::StartupError startupError;
    GameNetworkManager* manager = client::LoadBootScene(
        client::ClientAssetsFolder(options.assetsFolder, ARENA_INSTALLED_ASSETS), startupError);
    if (manager == nullptr) return Fail(1, startupError.reason, startupError.message);

    SceneObject* root = SceneObject::Create("HeadlessPlayer");
    root->SetSurviveSceneLoads(true);
    root->AddComponent<StopOnSignal>();
    auto* player = root->AddComponent<HeadlessClient>();
    player->manager = manager;
    player->options = options;
    auto* behaviour = root->AddComponent<HeadlessBehaviour>();
    behaviour->behaviour = options.behaviour;
    behaviour->spectateSwitch = options.spectateSwitch;
    Emit(fmt::format("event=started behaviour={} pid={}", BehaviourName(options.behaviour),
                     static_cast<long>(getpid())));

    return client::FinishClientRun(FrameLoop::Run());
}
