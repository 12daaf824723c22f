#pragma once
// Scenes by name: loading replaces every object that does not survive scene loads (or adds to
// them), then raises the scene-loaded event.

#include <functional>
#include <string>

#include "engine/base/event.h"

namespace arena {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    /// Builds the objects of a scene; the asset database registers one per scene file.
    using Builder = std::function<bool(const std::string& sceneName)>;

    static void RegisterScene(const std::string& name, Builder builder);
    static bool HasScene(const std::string& name);
    /// Loads now when called outside a frame, else at the end of the current frame (after the
    /// deferred destroys). An unknown name logs an error and loads nothing.
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static const std::string& ActiveSceneName();
    /// A load is waiting for the end of the frame.
    static bool IsLoadPending();
    /// Runs a pending load (the frame loop calls this).
    static void ProcessPendingLoad();

    /// Raised after the scene's objects exist and their OnCreate/OnEnable ran.
    static Event<const std::string&, LoadSceneMode>& SceneLoaded();

    static void ResetForTests();
};

}  // namespace arena
