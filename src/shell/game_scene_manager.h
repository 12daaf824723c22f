#pragma once
// GameSceneManager: writes each scene load to the log ("Level Loaded", the scene's name, the load
// mode). One per application: a later copy (in the next scene) destroys its object as it starts.

#include <string>

#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"
#include "src/core/singleton.h"

namespace arena {

enum class LoadSceneMode;

class GameSceneManager : public SceneComponent {
    ARENA_OBJECT(GameSceneManager, SceneComponent)
public:
    static GameSceneManager* Instance() { return instance.Get(); }
    static void ResetForTests() { instance.Reset(); }

    static void Describe(Fields<GameSceneManager>&) {}

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnSceneLoaded(const std::string& name, LoadSceneMode mode);

    static SingletonSlot<GameSceneManager> instance;
};

}  // namespace arena
