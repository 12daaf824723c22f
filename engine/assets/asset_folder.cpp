/*
 * Picks the assets folder by falling through a list of sources, where the first hit wins.
 * ResolveAssetsFolder takes an explicit path or the environment variable unchecked; only the
 * search in FindAssetsFolder tests candidates for the marker, through Holds. Filesystem queries
 * use error codes, so an unreadable candidate counts as a miss.
 */
#include "engine/assets/asset_folder.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace arena {
namespace {

bool Holds(const fs::path& folder, const std::string& marker) {
    // Each check has its own error code: a folder that is missing says nothing about the next.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    return marker.empty() || fs::exists(folder / marker, ec);
}

}  // namespace

fs::path ProgramPath() {
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program;
}

fs::path FindAssetsFolder(const fs::path& program, const std::string& marker, const fs::path& installed) {
    if (program.empty()) return {};
    std::error_code ec;
    fs::path dir = fs::absolute(program, ec).parent_path();
    if (ec) return {};
    if (Holds(dir / "assets", marker)) return dir / "assets";
    if (!installed.empty() && Holds((dir / installed).lexically_normal(), marker))
        return (dir / installed).lexically_normal();
    // Each pass steps up before testing, since the program's own folder was tried above. From
    // /home/u/bin it tries /home/u/assets, /home/assets and /assets, then stops because "/" has no
    // relative part.
    while (dir.has_relative_path()) {
        dir = dir.parent_path();
        if (Holds(dir / "assets", marker)) return dir / "assets";
    }
    return {};
}

fs::path ResolveAssetsFolder(const std::string& given, const std::string& marker, const fs::path& installed,
                             const fs::path& program) {
    if (!given.empty()) return given;
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("ARENA_ASSETS_DIR"); env && *env) return env;
    const fs::path found = FindAssetsFolder(program.empty() ? ProgramPath() : program, marker, installed);
    return found.empty() ? fs::path("assets") : found;
}

FlagSpec AssetsFolderFlag() {
    return FlagSpec::Text("--assets", "DIR",
                          "assets folder (default: ARENA_ASSETS_DIR, else found beside the program)");
}

}  // namespace arena
