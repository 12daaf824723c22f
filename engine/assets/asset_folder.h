#pragma once
// Where a program finds the authored content when nobody names the folder: beside the program,
// in the installed data folder, or in a folder above the program (a build tree inside the
// repository). The working directory plays no part, so a program runs from anywhere.

#include <filesystem>
#include <string>

#include "engine/base/flag_table.h"

namespace arena {

/// The running program's own file (from /proc/self/exe); empty when the system does not say.
std::filesystem::path ProgramPath();

/// The first of these folders that holds `marker` (a path inside an assets folder, such as
/// "scenes/Boot.json"; empty: the folder itself is enough): `<program dir>/assets`,
/// `<program dir>/<installed>`, then `<dir>/assets` for every folder above the program's.
/// Missing or unreadable candidates are skipped. Empty when none holds it.
std::filesystem::path FindAssetsFolder(const std::filesystem::path& program, const std::string& marker,
                                       const std::filesystem::path& installed);

/// The assets folder of a program: `given` (its --assets flag or argument) when set, else
/// ARENA_ASSETS_DIR, else FindAssetsFolder from `program` (empty: ProgramPath()), else "assets".
std::filesystem::path ResolveAssetsFolder(const std::string& given, const std::string& marker,
                                          const std::filesystem::path& installed,
                                          const std::filesystem::path& program = {});

/// --assets DIR, the folder ResolveAssetsFolder is given, as the programs that play list it.
FlagSpec AssetsFolderFlag();

}  // namespace arena
