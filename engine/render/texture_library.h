#pragma once
// TextureLibrary: textures by asset path ("Textures/Medkit"), each file decoded once. Where a
// path leads is the program's business: it installs a resolver (usually the asset database's
// ResolveFile), so this module knows nothing of asset folders. A path that leads nowhere or to a
// file that is not an image gives null and one warning per path.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/reflect/data_asset.h"
#include "engine/render/texture.h"

namespace arena {

class TextureLibrary {
public:
    using Resolver = std::function<std::optional<std::filesystem::path>(std::string_view path)>;

    /// Replaces the resolver and forgets every cached texture.
    static void SetResolver(Resolver resolver);
    /// The texture of an asset path; null for an empty path, a missing file or a broken image.
    static std::shared_ptr<const Texture> Get(std::string_view path);
    static std::shared_ptr<const Texture> Get(const AssetPath& path) { return Get(path.path); }
    static void Clear();
    /// Forgets the textures nothing but the cache holds (a low-memory release); returns how many.
    /// Failed paths stay remembered, so they warn once still.
    static size_t UnloadUnused();

private:
    struct State {
        Resolver resolver;
        std::map<std::string, std::shared_ptr<const Texture>, std::less<>> cache;  ///< null: failed
    };
    static State& Instance();
};

}  // namespace arena
