/*
 * Keeps one process-wide table of component operations and finds entries by type and name. Static
 * initialisers fill it through Register, and a lookup by qualified name resolves the type first,
 * then shares the lookup that climbs base types. An entry's invoke uses the parsers below to turn
 * text into its parameter.
 */
#include "engine/scene/scene_calls.h"

#include <map>
#include <memory>

#include "engine/base/parse.h"

namespace arena {

namespace {
// Keyed by "Type.Operation"; filled by static registration before main, read afterwards.
std::map<std::string, SceneCall, std::less<>>& Table() {
    // Built on first use, so registrations from other source files' static initialisers cannot
    // reach an unconstructed map.
    static std::map<std::string, SceneCall, std::less<>> table;
    return table;
}
}  // namespace

void SceneCalls::Register(SceneCall call) {
    std::string key = call.name;
    // A repeated name replaces the earlier entry.
    Table().insert_or_assign(std::move(key), std::move(call));
}

const SceneCall* SceneCalls::Find(const TypeInfo& type, std::string_view operation) {
    // Starts at the type itself, so a derived type's entry hides a base's entry of the same name.
    for (const TypeInfo* t = &type; t != nullptr; t = t->Base()) {
        std::string key = t->name;
        key += '.';
        key += operation;
        auto it = Table().find(key);
        if (it != Table().end()) return &it->second;
    }
    return nullptr;
}

const SceneCall* SceneCalls::Find(std::string_view qualifiedName) {
    // Splits at the first dot: "A.B.C" gives type "A" and operation "B.C".
    size_t dot = qualifiedName.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const TypeInfo* type = TypeRegistry::Find(qualifiedName.substr(0, dot));
    return type ? Find(*type, qualifiedName.substr(dot + 1)) : nullptr;
}

namespace detail {

bool ParseCallArgument(std::string_view text, bool& out) {
    // Exact match: "True" or an empty text fails and leaves `out` untouched.
    if (text == "true" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseCallArgument(std::string_view text, int& out) {
    int32_t v = 0;
    if (!text::TryParseInt(text, v)) return false;
    out = v;
    return true;
}

bool ParseCallArgument(std::string_view text, float& out) {
    return text::TryParseFloat(text, out);
}

bool ParseCallArgument(std::string_view text, std::string& out) {
    out.assign(text);
    return true;
}

}  // namespace detail

}  // namespace arena
