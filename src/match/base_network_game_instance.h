#pragma once
// BaseNetworkGameInstance: the process-wide holder of the maps and game rules, and the place where
// a headless dedicated server configures itself from its command line and starts. One per process
// (the first one wins; later ones destroy their object); it survives scene loads. The game catalog
// derives from it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_component.h"
#include "src/data/ordered_map.h"
#include "src/match/base_network_game_rule.h"
#include "src/match/game_args.h"
#include "src/match/map_selection.h"

namespace arena {

class BaseNetworkGameManager;

class BaseNetworkGameInstance : public SceneComponent {
    ARENA_OBJECT(BaseNetworkGameInstance, SceneComponent)
public:
    static constexpr const char* ARG_SERVER_START = GameArgs::ARG_SERVER_START;
    static constexpr const char* ARG_SERVER_PORT = GameArgs::ARG_SERVER_PORT;
    static constexpr const char* ARG_SERVER_MAX_CONNECTIONS = GameArgs::ARG_SERVER_MAX_CONNECTIONS;
    static constexpr const char* ARG_SERVER_GAME_ONLINE_SCENE = GameArgs::ARG_SERVER_GAME_ONLINE_SCENE;
    static constexpr const char* ARG_SERVER_GAME_RULE = GameArgs::ARG_SERVER_GAME_RULE;
    static constexpr const char* ARG_SERVER_BOT_COUNT = GameArgs::ARG_SERVER_BOT_COUNT;
    /// Frames per second a dedicated server runs at.
    static constexpr int kDedicatedFrameRate = 30;

    std::vector<MapSelection> maps;  ///< authored

    static void Describe(Fields<BaseNetworkGameInstance>& f);

    /// The surviving instance, or null.
    static BaseNetworkGameInstance* Singleton();
    /// Rule asset name -> rule, in the order SetupMaps found them (the first is the default rule).
    static OrderedMap<std::string, BaseNetworkGameRule*>& GameRules();
    /// Scene name -> map (a copy of the authored record).
    static OrderedMap<std::string, MapSelection>& MapListBySceneNames();

    /// Rebuilds both registries from `maps`: the first map listing a rule wins it, a later map with
    /// the same scene replaces an earlier one.
    void SetupMaps();

    /// The dedicated-server start-up (run when the component starts): when the process is headless
    /// or has -gameServerStart, configures the global game manager from `args` and starts it as a
    /// server. Returns whether it ran as a dedicated server (whether or not the server could listen).
    bool DedicatedServerStartUp(const std::vector<std::string>& args);
    /// The configuring part of the start-up: frame rate, then the manager's port, connection
    /// limit, online scene, rule and the rule's bot count from `args`.
    void ConfigureDedicatedServer(BaseNetworkGameManager& manager, const std::vector<std::string>& args);
    /// The rule of that asset name; the first rule for ""; null when there is none by that name.
    static BaseNetworkGameRule* FindRule(std::string_view name);
    /// "" when `name` is empty or names a rule; else the error line for the `flag` that gave it,
    /// listing the rules there are.
    static std::string UnknownRuleError(std::string_view flag, const std::string& name);
    /// `preferred` when its map offers the rule (or it is no listed map), else the scene of the
    /// first map that offers it, else `preferred`.
    static std::string SceneOfRule(const BaseNetworkGameRule& rule, const std::string& preferred);

protected:
    void OnCreate() override;
    void OnStart() override;

    /// Set when this instance lost to an earlier one and is destroying its object.
    bool isDuplicate = false;
};

}  // namespace arena
