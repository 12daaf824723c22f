// Screenshots of the LAN and shop screens for the README: one screen at one size per run, drawn by
// the client's renderer into a hidden window. Run it under a virtual display:
//   xvfb-run -a -s "-nolisten tcp -screen 0 1920x1080x24" lan-shop-screens SCREEN WIDTH HEIGHT FILE.png
// SCREEN: UILanGameCreate, UILanNetworking, UIEnterNetworkAddress, UINetworkClientError, UIShop,
// UICurrencies, UIWatchAdsButton, UITestAdVideo (the watch-ads panel with a test video playing).

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/base/parse.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/screenshot.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "src/catalog/game_startup.h"
#include "src/data/base_monetization_save.h"
#include "src/data/monetization_manager.h"
#include "src/lan/ui_enter_network_address.h"
#include "src/lan/ui_lan_networking.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/network_discovery_data.h"
#include "src/rewards/local_test_ad_service.h"
#include "src/ui/ui_base.h"
#include "tests/support/engine_test.h"
#include "tests/support/screen_pointer.h"
#include "tests/support/test_support.h"

using namespace arena;
using namespace arena::testing;

namespace {

std::string Room(const std::string& name, const std::string& host, const std::string& scene, int port,
                 int players, int max) {
    NetworkDiscoveryData d;
    d.roomName = name;
    d.playerName = host;
    d.sceneName = scene;
    d.networkAddress = "127.0.0.1";
    d.networkPort = port;
    d.numPlayers = players;
    d.maxPlayers = max;
    return d.ToBroadcastText();
}

/// The store as a player who has played a while has it; before the screens open.
void Prepare() {
    if (BaseMonetizationSave* save = MonetizationManager::Save()) {
        save->AddCurrency("COIN", 5000);
        save->AddCurrency("GEM", 20);
        save->AddPurchasedItem("ProfileFrameGold");
    }
}

/// What each screen shows for its picture, beyond being open.
void Stage(const std::string& screen, SceneObject& root) {
    if (screen == "UILanNetworking") {
        auto* list = root.GetComponent<UILanNetworking>();
        list->OnReceivedBroadcast("127.0.0.1", Room("Friday night", "Ann", "TestArena", 7770, 3, 8));
        list->OnReceivedBroadcast("127.0.0.1", Room("Island drop", "Bo", "TestIsland", 7771, 12, 12));
        list->OnReceivedBroadcast("127.0.0.2", Room("Practice", "Cy", "TestArena", 7772, 1, 4));
        list->OnReceivedBroadcast("192.168.1.20", Room("Next door", "Di", "TestArena", 7770, 2, 8));
    } else if (screen == "UIEnterNetworkAddress") {
        auto* dialog = root.GetComponent<UIEnterNetworkAddress>();
        dialog->inputAddress->SetText("10.0.0.5");
        dialog->OnClickConnect();  // refused: shows why
    } else if (screen == "UINetworkClientError") {
        BaseNetworkGameManager::onClientError()(4);
    } else if (screen == "UIWatchAdsButton" || screen == "UITestAdVideo") {
        auto* ads = MonetizationManager::Singleton()->Object().AddComponent<LocalTestAdService>();
        ads->showSeconds = 30;
        ads->Initialize("", true);
        ScreenStep();
        if (screen == "UITestAdVideo") {
            SceneObject* button = NamedUnder(root.GetTransform(), "watchAds");
            button->GetComponent<Button>()->Click();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 5 || !text::TryParseInt(argv[2], width) || !text::TryParseInt(argv[3], height) || width < 1 ||
        height < 1) {
        std::cerr << "usage: lan-shop-screens SCREEN WIDTH HEIGHT FILE.png\n";
        return 2;
    }
    const std::string screen = argv[1];
    TempDir data;
    ResetEngine();
    setenv("ARENA_DATA_DIR", data.Path().c_str(), 1);
    // The pictures come from the software rasteriser, whatever GPU the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    auto window =
        SdlWindow::Open({.width = width, .height = height, .hidden = true, .swapInterval = 0}, &error);
    auto renderer = window ? GlRenderer::Create(false, &error) : nullptr;
    if (!renderer) {
        std::cerr << "no window: " << error << "\n";
        return 1;
    }
    Canvas::SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    const BootLoad boot = LoadBootScene(SourceDir() / "assets");
    if (!boot.failure.empty()) {
        std::cerr << "boot: " << boot.failure << "\n";
        return 1;
    }
    ScreenStep();
    Prepare();
    const std::string templateName = screen == "UITestAdVideo" ? "UIWatchAdsButton" : screen;
    SceneObject* t = AssetDatabase::Get().FindTemplate(templateName);
    SceneObject* root = t ? World::Get().Clone(*t) : nullptr;
    if (!root) {
        std::cerr << "no template " << templateName << "\n";
        return 1;
    }
    ScreenStep();
    if (auto* base = root->GetComponent<UIBase>()) base->Show();
    ScreenStep();
    Stage(screen, *root);
    for (int i = 0; i < 5; ++i) ScreenStep();
    renderer->RenderFrame(width, height);
    if (!SaveScreenshot(argv[4], width, height, &error)) {
        std::cerr << "screenshot: " << error << "\n";
        return 1;
    }
    std::cout << argv[4] << "\n";
    return 0;
}
