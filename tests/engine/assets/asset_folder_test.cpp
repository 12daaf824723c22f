/*
 * Checks how the assets folder is located, on small folder trees built in temporary directories.
 * The search by program path is tried on a table of layouts, then without a marker file, and last
 * as one step in the order of sources that ResolveAssetsFolder goes through. The last test changes
 * the process's environment, so it saves the variable first and puts it back at the end.
 */
#include "engine/assets/asset_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

namespace fs = std::filesystem;

// One folder tree and the answer it should give. Paths are relative, since the root is a new
// temporary directory for each layout.
struct Layout {
    const char* name;
    std::vector<std::string> files;  ///< created empty under the root; folders come with them
    const char* program;             ///< under the root
    const char* expected;            ///< under the root; "" = none found
};

TEST(AssetFolder, FoundBesideInstalledOrAboveTheProgramWhateverLiesBetween) {
    const std::vector<Layout> layouts = {
        {"beside", {"srv/assets/scenes/Boot.json"}, "srv/arena-server", "srv/assets"},
        {"installed", {"share/arena/assets/scenes/Boot.json"}, "bin/arena-server", "share/arena/assets"},
        // Folders between the program and the repository have no assets of their own.
        {"build tree", {"assets/scenes/Boot.json", "build/release/apps/arena-server/x"},
         "build/release/apps/arena-server/arena-server", "assets"},
        // A nearer assets folder without the boot scene is not the one.
        {"nearer without marker", {"assets/scenes/Boot.json", "build/assets/data/x.json"},
         "build/arena-server", "assets"},
        {"beside wins over above", {"assets/scenes/Boot.json", "bin/assets/scenes/Boot.json"},
         "bin/arena-server", "bin/assets"},
        {"none", {"elsewhere/assets/scenes/Boot.json"}, "bin/arena-server", ""},
    };
    for (const Layout& l : layouts) {
        // Made inside the loop so that one layout's folders cannot answer for the next.
        TempDir root;
        for (const std::string& f : l.files) {
            // Opening a file for writing does not create its folders, so they have to come first.
            fs::create_directories((root.Path() / f).parent_path());
            // A lone brace is not valid JSON: the marker counts by being there, not by its
            // content.
            std::ofstream(root.Path() / f).put('{');
        }
        const fs::path found =
            FindAssetsFolder(root.Path() / l.program, "scenes/Boot.json", "../share/arena/assets");
        // Joining the root with "" would give the root itself, so "none found" is turned into an
        // empty path by hand.
        const fs::path expected = *l.expected ? root.Path() / l.expected : fs::path();
        // Paths compare by their parts, without looking at the disk. For "installed" the result
        // must therefore be share/arena/assets under the root, not bin/../share/arena/assets.
        EXPECT_EQ(found, expected) << l.name;
    }
}

TEST(AssetFolder, WithoutMarkerAnyAssetsFolderCounts) {
    TempDir root;
    fs::create_directories(root.Path() / "assets");
    fs::create_directories(root.Path() / "build/bin");
    // No program file is created here: the search goes by the path alone, up from build/bin
    // through build to the root, where the assets folder is accepted although it is empty.
    EXPECT_EQ(FindAssetsFolder(root.Path() / "build/bin/arena-assets", "", ""), root.Path() / "assets");
    EXPECT_EQ(FindAssetsFolder("", "", ""), fs::path()) << "no program path, no guess";
}

TEST(AssetFolder, TheGivenFolderWinsThenTheEnvironmentThenTheSearchThenTheWorkingDirectory) {
    TempDir root;
    fs::create_directories(root.Path() / "assets/scenes");
    std::ofstream(root.Path() / "assets/scenes/Boot.json").put('{');
    const fs::path program = root.Path() / "bin/arena-server";
    const char* saved = std::getenv("ARENA_ASSETS_DIR");
    // Copied because the pointer from getenv may no longer be valid once the environment changes;
    // after this, saved is only tested for null.
    const std::string restore = saved ? saved : "";
    // A value inherited from the caller's shell would win over the search in the checks below.
    unsetenv("ARENA_ASSETS_DIR");
    EXPECT_EQ(ResolveAssetsFolder("mine", "scenes/Boot.json", "", program), fs::path("mine"));
    EXPECT_EQ(ResolveAssetsFolder("", "scenes/Boot.json", "", program), root.Path() / "assets");
    // No folder holds this marker, so the search fails and the relative "assets" is left.
    EXPECT_EQ(ResolveAssetsFolder("", "scenes/Other.json", "", program), fs::path("assets"));
    setenv("ARENA_ASSETS_DIR", "/from/env", 1);
    // Nothing here creates /from/env or "mine": both are returned as given.
    EXPECT_EQ(ResolveAssetsFolder("", "scenes/Boot.json", "", program), fs::path("/from/env"));
    EXPECT_EQ(ResolveAssetsFolder("mine", "scenes/Boot.json", "", program), fs::path("mine"));
    // Unset and set to empty are restored differently. The checks above are EXPECTs, so a failed
    // one still gets here.
    if (saved)
        setenv("ARENA_ASSETS_DIR", restore.c_str(), 1);
    else
        unsetenv("ARENA_ASSETS_DIR");
}

}  // namespace
}  // namespace arena::testing
