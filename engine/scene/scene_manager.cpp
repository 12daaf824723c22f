/*
 * Keeps the registered scene builders and runs them by name. LoadScene either loads at once or,
 * inside a frame, leaves a request that ProcessPendingLoad carries out later; both ways end in
 * LoadNow.
 */
#include "engine/scene/scene_manager.h"

#include <map>
#include <optional>

#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/scene/world.h"

namespace arena {
namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { SceneManager::ResetForTests(); });

struct State {
    std::map<std::string, SceneManager::Builder> scenes;
    std::string active;
    std::optional<std::pair<std::string, LoadSceneMode>> pending;
    Event<const std::string&, LoadSceneMode> loaded;
};
State& S() {
    // Never deleted, so the state stays usable while other statics are destroyed at exit.
    static State* s = new State();
    return *s;
}

void LoadNow(const std::string& name, LoadSceneMode mode) {
    auto it = S().scenes.find(name);
    // Checked before anything is destroyed, so an unknown name leaves the current objects alone.
    if (it == S().scenes.end()) {
        Log::Error("Scene '{}' cannot be loaded: no such scene", name);
        return;
    }
    if (mode == LoadSceneMode::Single) World::Get().DestroySceneObjects();
    SceneManager::Builder build = it->second;  // copy: the builder may register scenes
    // A builder that returns false is only logged: the scene still counts as loaded and the event
    // is raised.
    if (!build(name)) Log::Error("Scene '{}' loaded with errors", name);
    if (mode == LoadSceneMode::Single) S().active = name;
    Log::Info("Scene loaded: {}", name);
    S().loaded.Raise(name, mode);
}
}  // namespace

void SceneManager::RegisterScene(const std::string& name, Builder builder) { S().scenes[name] = std::move(builder); }

bool SceneManager::HasScene(const std::string& name) { return S().scenes.count(name) > 0; }

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    // There is room for one request, so a second call in the same frame replaces the first.
    if (World::Get().InFrame())
        S().pending = std::make_pair(name, mode);
    else
        LoadNow(name, mode);
}

const std::string& SceneManager::ActiveSceneName() { return S().active; }

bool SceneManager::IsLoadPending() { return S().pending.has_value(); }

void SceneManager::ProcessPendingLoad() {
    if (!S().pending) return;
    auto [name, mode] = *S().pending;
    // Emptied before loading, so a request queued by the builder or a listener is not wiped
    // afterwards.
    S().pending.reset();
    LoadNow(name, mode);
}

Event<const std::string&, LoadSceneMode>& SceneManager::SceneLoaded() { return S().loaded; }

void SceneManager::ResetForTests() {
    S().scenes.clear();
    S().active.clear();
    S().pending.reset();
    S().loaded.Clear();
}

}  // namespace arena
