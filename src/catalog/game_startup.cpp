#include "src/catalog/game_startup.h"

#include <iostream>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_clips.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/font_library.h"
#include "src/match/base_network_game_manager.h"

namespace arena {

BootLoad LoadBootScene(const std::filesystem::path& folder, const std::string& bootScene) {
    BootLoad load;
    AssetDatabase& assets = AssetDatabase::Get();
    if (!assets.Load(folder)) {
        for (const std::string& e : assets.Errors()) std::cerr << "asset error: " << e << "\n";
        load.assetErrors = assets.Errors().size();
    }
    // Headless programs stay silent, but sources still time their clips, and the loaded screens'
    // texts measure with the fonts of the same folder.
    AudioClips::SetFileResolver([&assets](std::string_view path) { return assets.ResolveFile(path); });
    FontLibrary::SetResolver([&assets](std::string_view path) { return assets.ResolveFile(path); });
    if (!SceneManager::HasScene(bootScene)) {
        load.failure = "no_boot_scene";
        return load;
    }
    SceneManager::LoadScene(bootScene);
    load.manager = BaseNetworkGameManager::Singleton();
    if (load.manager == nullptr) load.failure = "no_network_manager";
    return load;
}

}  // namespace arena
