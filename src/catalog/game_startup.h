#pragma once
// The start-up every program that plays shares: the authored content, then the boot scene with the
// catalog, the economy and the network manager.

#include <cstddef>
#include <filesystem>
#include <string>

namespace arena {

class BaseNetworkGameManager;

/// The scene every program starts in.
inline constexpr const char* kBootScene = "Boot";

/// What loading the content and the boot scene came to.
struct BootLoad {
    BaseNetworkGameManager* manager = nullptr;  ///< the boot scene's; null when `failure` is set
    size_t assetErrors = 0;  ///< broken assets, each already on stderr ("asset error: ..."); the run goes on
    std::string failure;     ///< "no_boot_scene" or "no_network_manager"; "" when it loaded
};

/// Loads every asset of `folder` (whatever loaded cleanly is usable), points clips and fonts at its
/// files and loads `bootScene`. The caller reports the outcome in its own event lines.
BootLoad LoadBootScene(const std::filesystem::path& folder, const std::string& bootScene = kBootScene);

}  // namespace arena
