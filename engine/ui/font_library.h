#pragma once
// The fonts of the process by asset path ("fonts/DejaVuSans.ttf"), each loaded once.
//
// Which file a path names is the asset database's business, which this folder is not built
// on: the program sets the resolver (AssetDatabase::ResolveFile) at start-up, tests point it
// at a folder. A path that resolves to nothing or to a broken file logs once and reads as
// no font; texts without a font measure as empty.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/ui/font.h"

namespace arena {

class FontLibrary {
public:
    FontLibrary() = delete;

    using Resolver = std::function<std::optional<std::filesystem::path>(std::string_view path)>;

    /// The font an asset path names; null when there is none (logged the first time).
    static std::shared_ptr<Font> Get(std::string_view path);
    /// Where asset paths are looked up; replacing it forgets the fonts loaded so far.
    static void SetResolver(Resolver resolver);
    /// Resolves paths as files under `folder` (tests, tools).
    static void SetFolder(const std::filesystem::path& folder);
    /// Forgets every font and the resolver.
    static void ResetForTests();
};

}  // namespace arena
