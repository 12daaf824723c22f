#pragma once
// ClientMenu: the client's side of the main menu. Each time the menu scene loads it gives the
// menu's Play the host flags given (--bots, --rule, --port), opens the screen --screen names the
// first time, and reports the menu as it stands (event=menu, event=result_shown). A match the
// menu hosted gets --match-time as its clock; the session brings it back to the menu.

#include <string>

#include "apps/arena/client_options.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class GameNetworkManager;
enum class LoadSceneMode;

namespace client {

/// The menu scene's name; the network manager's offline scene in menu runs.
inline constexpr const char* kMenuScene = "Menu";

/// The object --screen NAME shows ("" for "menu" itself and an unknown name).
std::string ScreenObjectName(const std::string& screen);

/// Esc in the menu: hides the newest open panel (a panel is a screen hidden until asked for,
/// inside no other open one); false when none is open.
bool CloseTopPanel();

class ClientMenu : public SceneComponent {
    ARENA_OBJECT(ClientMenu, SceneComponent)
public:
    Ref<GameNetworkManager> manager;
    ClientOptions options;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void OnSceneLoaded(const std::string& name, LoadSceneMode mode);
    void SetUpMenu();
    void FollowMatch();

    bool menuLoaded = false;
    bool screenOpened = false;
    bool hosting = false;
};

}  // namespace client
}  // namespace arena
