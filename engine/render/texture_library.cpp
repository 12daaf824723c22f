/*
 * Caches textures by path: Get asks the resolver for a file, decodes it and stores the result,
 * null included.
 */
#include "engine/render/texture_library.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/static_reset.h"

namespace arena {

namespace {
// Removing the resolver also empties the cache.
[[maybe_unused]] const bool registered = StaticResets::Add([] { TextureLibrary::SetResolver(nullptr); });
}  // namespace

TextureLibrary::State& TextureLibrary::Instance() {
    static State state;
    return state;
}

void TextureLibrary::SetResolver(Resolver resolver) {
    Instance().resolver = std::move(resolver);
    // Cached results, failures included, came from the old resolver and may not hold for the new
    // one.
    Instance().cache.clear();
}

void TextureLibrary::Clear() {
    Instance().cache.clear();
}

size_t TextureLibrary::UnloadUnused() {
    // A count of 1 means the cache is the sole owner. The next Get of that path decodes the file
    // again.
    return std::erase_if(Instance().cache,
                         [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
}

std::shared_ptr<const Texture> TextureLibrary::Get(std::string_view path) {
    if (path.empty()) return nullptr;
    State& s = Instance();
    // A stored null is a hit too, so a failed path is not retried until the cache is cleared.
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;
    std::shared_ptr<Texture> texture;
    std::optional<std::filesystem::path> file = s.resolver ? s.resolver(path) : std::nullopt;
    if (!file) {
        Log::Warning("[TextureLibrary] no texture file for {}", text::ForLog(path));
    } else {
        std::string error;
        texture = Texture::LoadFile(*file, &error);
        if (texture)
            texture->SetPath(std::string(path));
        else
            Log::Warning("[TextureLibrary] cannot load {}: {}", text::ForLog(path), error);
    }
    s.cache.emplace(std::string(path), texture);
    return texture;
}

}  // namespace arena
