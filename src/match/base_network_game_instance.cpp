/*
 * Builds process-wide registries of rules and maps from the authored list, then uses them to set
 * up a dedicated server from command-line arguments. OnCreate claims the single slot and fills the
 * registries; OnStart, which relies on both, configures the network manager and starts it. The
 * registries are static and shared, and the rule registry holds plain pointers to the rules, so a
 * setting written to a rule is seen by everyone who uses it.
 */
#include "src/match/base_network_game_instance.h"

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "src/core/singleton.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

void BaseNetworkGameInstance::Describe(Fields<BaseNetworkGameInstance>& f) {
    f("maps", &BaseNetworkGameInstance::maps);
}

ARENA_REGISTER(BaseNetworkGameInstance)

namespace {

SingletonSlot<BaseNetworkGameInstance>& Slot() {
    static SingletonSlot<BaseNetworkGameInstance> slot;
    return slot;
}

OrderedMap<std::string, BaseNetworkGameRule*>& RuleRegistry() {
    static OrderedMap<std::string, BaseNetworkGameRule*> rules;
    return rules;
}

OrderedMap<std::string, MapSelection>& MapRegistry() {
    static OrderedMap<std::string, MapSelection> maps;
    return maps;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    Slot().Reset();
    RuleRegistry().Clear();
    MapRegistry().Clear();
});

}  // namespace

BaseNetworkGameInstance* BaseNetworkGameInstance::Singleton() {
    return Slot().Get();
}

OrderedMap<std::string, BaseNetworkGameRule*>& BaseNetworkGameInstance::GameRules() {
    return RuleRegistry();
}

OrderedMap<std::string, MapSelection>& BaseNetworkGameInstance::MapListBySceneNames() {
    return MapRegistry();
}

void BaseNetworkGameInstance::OnCreate() {
    // Returns before SetupMaps, so a duplicate's own map list never replaces the registries the
    // first instance filled.
    if (!Slot().Claim(this)) {
        isDuplicate = true;
        return;
    }
    Object().SetSurviveSceneLoads(true);
    SetupMaps();
}

void BaseNetworkGameInstance::SetupMaps() {
    MapRegistry().Clear();
    RuleRegistry().Clear();
    for (const MapSelection& map : maps) {
        // Map order decides the default rule: if the first map offers A and B and the second B and
        // C, the registry reads A, B, C and FindRule("") gives A. Null entries are skipped because
        // the name is read from the rule.
        for (BaseNetworkGameRule* rule : map.availableGameRules)
            if (rule != nullptr) RuleRegistry().Add(rule->Name(), rule);
        MapRegistry().Set(map.scene.SceneName(), map);
    }
}

void BaseNetworkGameInstance::OnStart() {
    // A duplicate still starts in the frame its destruction waits for.
    if (isDuplicate || Slot().Get() != this) return;
    DedicatedServerStartUp(Application::CommandLineArgs());
}

bool BaseNetworkGameInstance::DedicatedServerStartUp(const std::vector<std::string>& args) {
    BaseNetworkGameManager* manager = BaseNetworkGameManager::Singleton();
    if (manager == nullptr) return false;
    if (!Application::IsHeadless() && !GameArgs::IsArgsProvided(&args, ARG_SERVER_START)) return false;
    // Must come before the start: the manager's OnStartServer starts the match on gameRule and
    // compares onlineScene with the active scene to decide whether the rule runs at once.
    ConfigureDedicatedServer(*manager, args);
    manager->StartDedicateServer();
    return true;
}

void BaseNetworkGameInstance::ConfigureDedicatedServer(BaseNetworkGameManager& manager,
                                                       const std::vector<std::string>& args) {
    Application::SetTargetFrameRate(kDedicatedFrameRate);
    Log::Info("Running as server in batch mode");
    // The manager's present values serve as the defaults, so an argument that is not given leaves
    // the setting as it was.
    manager.networkPort = GameArgs::ReadArgsInt(&args, ARG_SERVER_PORT, manager.networkPort);
    manager.maxConnections = GameArgs::ReadArgsInt(&args, ARG_SERVER_MAX_CONNECTIONS, manager.maxConnections);
    manager.onlineScene =
        GameArgs::ReadArgs(&args, ARG_SERVER_GAME_ONLINE_SCENE, manager.onlineScene).value_or("");

    // With no rules registered, the manager keeps the rule it already has, and the rule and bot
    // arguments are not read.
    if (!GameRules().Empty()) {
        const std::string ruleName = GameArgs::ReadArgs(&args, ARG_SERVER_GAME_RULE).value_or("");
        BaseNetworkGameRule* rule = FindRule(ruleName);
        if (rule == nullptr)
            Log::Warning("[BaseNetworkGameInstance] no game rule named '{}'; the server runs without a rule",
                         ruleName);
        const int32_t botCount = GameArgs::ReadArgsInt(&args, ARG_SERVER_BOT_COUNT, 0);
        // Written even when the argument is absent, so the rule's earlier count is then replaced
        // by 0.
        if (rule != nullptr) rule->botCount = botCount;
        // A mode that brings its own bots (battle royale fills the room) takes no count.
        if (rule != nullptr && botCount > 0 && !rule->HasOptionBotCount())
            Log::Warning("[BaseNetworkGameInstance] game rule '{}' adds its own bots; -gameBotCount {} is not used",
                         ruleName, botCount);
        // An unknown name stores null here, which also removes a rule set on the manager before.
        manager.gameRule = rule;
        // Without a scene on the command line, a rule that the default scene's map does not
        // offer is played on the first map that does (battle royale has its own island).
        if (rule != nullptr && !GameArgs::IsArgsProvided(&args, ARG_SERVER_GAME_ONLINE_SCENE))
            manager.onlineScene = SceneOfRule(*rule, manager.onlineScene);
    }
}

BaseNetworkGameRule* BaseNetworkGameInstance::FindRule(std::string_view name) {
    if (name.empty()) return GameRules().Empty() ? nullptr : GameRules().At(0).second;
    // Find gives a pointer to the stored entry, hence the second dereference. An unknown name
    // yields null and does not fall back to the first rule.
    BaseNetworkGameRule* const* found = GameRules().Find(std::string(name));
    return found != nullptr ? *found : nullptr;
}

std::string BaseNetworkGameInstance::UnknownRuleError(std::string_view flag, const std::string& name) {
    if (name.empty() || FindRule(name) != nullptr) return "";
    std::string known;
    const size_t count = GameRules().Size();
    // Joins the names as a phrase: A, B and C become "A, B or C", two names become "A or B", and a
    // single name stands alone.
    for (size_t i = 0; i < count; ++i)
        known += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + GameRules().At(i).first;
    if (known.empty()) known = "a rule, but the catalog has none";
    return std::string(flag) + " needs " + known + ", got '" + name + "'";
}

std::string BaseNetworkGameInstance::SceneOfRule(const BaseNetworkGameRule& rule, const std::string& preferred) {
    // Matches by address, not by name; the registry's map copies list the same rule objects, so
    // the comparison holds.
    auto offers = [&rule](const MapSelection& map) {
        for (const BaseNetworkGameRule* r : map.availableGameRules)
            if (r == &rule) return true;
        return false;
    };
    // The null test must come first, since offers reads the map. If the preferred map offers only
    // A and a later one offers B, asking for B falls through to the loop and returns the later
    // map's scene.
    if (const MapSelection* map = MapRegistry().Find(preferred); map == nullptr || offers(*map)) return preferred;
    for (const auto& [scene, map] : MapRegistry())
        if (offers(map)) return scene;
    return preferred;
}

}  // namespace arena
