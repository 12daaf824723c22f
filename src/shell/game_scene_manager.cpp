#include "src/shell/game_scene_manager.h"

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_object.h"

namespace arena {

ARENA_REGISTER(GameSceneManager)

SingletonSlot<GameSceneManager> GameSceneManager::instance;

namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { GameSceneManager::ResetForTests(); });

const char* ModeName(LoadSceneMode mode) {
    return mode == LoadSceneMode::Additive ? "Additive" : "Single";
}
}  // namespace

void GameSceneManager::OnStart() {
    // Claim destroys a later copy's object; the survivor is kept over scene loads either way.
    if (instance.Claim(this)) Object().SetSurviveSceneLoads(true);
}

void GameSceneManager::OnEnable() {
    SceneManager::SceneLoaded().Add(this, &GameSceneManager::OnSceneLoaded);
}

void GameSceneManager::OnDisable() {
    SceneManager::SceneLoaded().Remove(this, &GameSceneManager::OnSceneLoaded);
}

void GameSceneManager::OnSceneLoaded(const std::string& name, LoadSceneMode mode) {
    // A copy in the scene just loaded hears its own load before it starts and goes.
    if (GameSceneManager* kept = instance.Get(); kept != nullptr && kept != this) return;
    Log::Info("Level Loaded");
    Log::Info("{}", name);
    Log::Info("{}", ModeName(mode));
}

}  // namespace arena
