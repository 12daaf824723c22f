/*
 * Connects the main menu to the command line and to the network manager. The scene callback only
 * raises a flag; the next OnFrame consumes it, and SetUpMenu then fills in the menu's Play
 * settings, reports the state and opens the requested screen. FollowMatch runs on every frame and
 * watches the manager's server state for the moment a match starts being hosted. Screens are found
 * by the name of their scene object.
 */
#include "apps/arena/client_menu.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "engine/base/log.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "src/client/event_line.h"
#include "src/combat/game_network_manager.h"
#include "src/data/player_save.h"
#include "src/match/base_network_game_instance.h"
#include "src/menu/ui_last_match_result.h"
#include "src/menu/ui_main_menu.h"
#include "src/ui/ui_base.h"

namespace arena::client {

ARENA_REGISTER(ClientMenu)

namespace {

// Left is the --screen value, right the name of the scene object. "menu" has no row, so
// ScreenObjectName gives "" for it and SetUpMenu opens nothing.
constexpr std::pair<const char*, const char*> kScreenObjects[] = {
    {"loadout", "Loadout"}, {"result", "LastMatchResult"},      {"lan", "LanNetworking"},
    {"shop", "Shop"},       {"address", "EnterNetworkAddress"},
};

// Looks only at objects that carry a UIBase, so ScreenOf on a non-null result is never null;
// SetUpMenu relies on that when it calls Show.
SceneObject* FindObject(const std::string& name) {
    for (UIBase* screen : World::Get().FindAllOfType<UIBase>(true))
        if (screen->Object().Name() == name) return &screen->Object();
    return nullptr;
}

UIBase* ScreenOf(SceneObject& object) {
    return object.GetComponent<UIBase>();
}

}  // namespace

bool CloseTopPanel() {
    UIBase* top = nullptr;
    for (UIBase* screen : World::Get().FindAllOfType<UIBase>()) {
        // A screen without hideOnAwake is never a candidate, so Esc cannot hide the menu's fixed
        // screens.
        if (!screen->hideOnAwake || !screen->IsVisible()) continue;
        bool nested = false;
        for (Transform* up = screen->GetTransform().Parent(); up != nullptr && !nested; up = up->Parent())
            if (const UIBase* outer = up->Object().GetComponent<UIBase>()) nested = outer->hideOnAwake;
        // No break here: a later candidate replaces an earlier one, so the last in the world's
        // order is hidden.
        if (!nested) top = screen;
    }
    if (top == nullptr) return false;
    top->Hide();
    return true;
}

std::string ScreenObjectName(const std::string& screen) {
    for (const auto& [name, object] : kScreenObjects)
        if (screen == name) return object;
    return "";
}

void ClientMenu::OnEnable() {
    SceneManager::SceneLoaded().Add(this, &ClientMenu::OnSceneLoaded);
}

void ClientMenu::OnDisable() {
    SceneManager::SceneLoaded().Remove(this, &ClientMenu::OnSceneLoaded);
}

void ClientMenu::OnSceneLoaded(const std::string& name, LoadSceneMode) {
    // Assigned for every scene, so another scene loading before the next frame cancels the pending
    // setup.
    menuLoaded = name == kMenuScene;
}

void ClientMenu::OnFrame() {
    // The frame after the load: every component of the menu has started.
    if (menuLoaded) {
        menuLoaded = false;
        SetUpMenu();
    }
    FollowMatch();
}

void ClientMenu::SetUpMenu() {
    UIMainMenu* menu = World::Get().FindFirstOfType<UIMainMenu>();
    if (menu == nullptr) {
        Emit("event=error reason=no_main_menu");
        return;
    }
    // An optional tells --bots 0, which is written as zero, from no flag, which keeps the menu's
    // own count.
    if (options.bots) menu->botCount = *options.bots;
    if (!options.rule.empty())
        if (BaseNetworkGameRule* rule = BaseNetworkGameInstance::FindRule(options.rule)) {
            menu->gameRule = rule;
            menu->scene.sceneName = BaseNetworkGameInstance::SceneOfRule(*rule, menu->scene.sceneName);
        }
    if (GameNetworkManager* m = manager.Get(); m != nullptr && options.hostPort)
        m->networkPort = *options.hostPort;

    Emit(fmt::format("event=menu name={} character={} head={} weapons={} level={} coins={}",
                     Token(PlayerSave::GetPlayerName()), PlayerSave::GetCharacter(), PlayerSave::GetHead(),
                     Token(PlayerSave::FormatWeapons(PlayerSave::GetWeapons())), PlayerSave::GetLevel(),
                     PlayerSave::GetMoney()));
    if (auto* result = World::Get().FindFirstOfType<UILastMatchResult>(true); result && result->IsVisible())
        Emit(fmt::format("event=result_shown rank={}",
                         Token(result->textRank ? result->textRank->GetText() : "")));

    // The flag is set before the lookup, so a missing screen is reported once, and coming back
    // from a match does not reopen the screen.
    if (screenOpened || options.screen.empty()) return;
    screenOpened = true;
    const std::string objectName = ScreenObjectName(options.screen);
    if (objectName.empty()) return;
    SceneObject* object = FindObject(objectName);
    if (object == nullptr) {
        Emit("event=error reason=no_screen screen=" + Token(options.screen));
        return;
    }
    ScreenOf(*object)->Show();
    // The loadout shows its first list with it.
    if (options.screen == "loadout")
        if (SceneObject* list = FindObject("PrimaryList")) ScreenOf(*list)->Show();
    Emit("event=screen name=" + Token(options.screen));
}

void ClientMenu::FollowMatch() {
    GameNetworkManager* m = manager.Get();
    if (m == nullptr) return;
    // `hosting` turns the server state into an edge: the clock is written once when the server
    // starts, not on every frame of the match. Rounding up keeps a short positive time from
    // becoming 0: 0.4 gives 1, and 90.2 gives 91.
    if (!hosting && m->IsServerActive()) {
        hosting = true;
        // The menu's Play cleared the rule's clock; --match-time gives it one (tests, demos).
        if (options.matchTime > 0 && m->gameRule != nullptr)
            m->gameRule->matchTime = static_cast<int32_t>(std::ceil(options.matchTime));
    }
    // Arms the check again, so the next match hosted from the menu gets its clock too.
    if (hosting && !m->IsServerActive()) hosting = false;
}

}  // namespace arena::client
