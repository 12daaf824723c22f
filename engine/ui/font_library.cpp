/*
 * Maps asset paths to shared fonts, loading each on its first request through the resolver the
 * program has set. Failed loads are cached as null as well, so a bad path is tried and logged once
 * until the resolver changes.
 */
#include "engine/ui/font_library.h"

#include <map>
#include <string>

#include "engine/base/log.h"
#include "engine/base/static_reset.h"

namespace arena {
namespace {

struct State {
    FontLibrary::Resolver resolver;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;  ///< null entries: logged misses
};

State& S() {
    static State state;
    return state;
}

[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { FontLibrary::ResetForTests(); });

std::shared_ptr<Font> Load(std::string_view path) {
    std::optional<std::filesystem::path> file;
    // Without a resolver `file` stays empty, so the path is reported as not found.
    if (S().resolver) file = S().resolver(path);
    if (!file) {
        Log::Error("[Font] No font file '{}' under assets", path);
        return nullptr;
    }
    return Font::FromFile(*file);
}

}  // namespace

std::shared_ptr<Font> FontLibrary::Get(std::string_view path) {
    auto& fonts = S().fonts;
    auto it = fonts.find(path);
    if (it == fonts.end()) it = fonts.emplace(std::string(path), Load(path)).first;
    return it->second;
}

void FontLibrary::SetResolver(Resolver resolver) {
    S().resolver = std::move(resolver);
    // Cached fonts and misses came from the old resolver. Fonts already handed out live on through
    // their shared_ptr.
    S().fonts.clear();
}

void FontLibrary::SetFolder(const std::filesystem::path& folder) {
    SetResolver([folder](std::string_view path) -> std::optional<std::filesystem::path> {
        const std::filesystem::path relative(path);
        // Asset paths stay inside the folder.
        if (relative.is_absolute() || relative.lexically_normal().string().starts_with(".."))
            return std::nullopt;
        std::filesystem::path file = folder / relative;
        std::error_code ec;
        // With the error code, a file system failure reads as no file instead of throwing.
        if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
        return file;
    });
}

void FontLibrary::ResetForTests() {
    S() = State{};
}

}  // namespace arena
