/*
 * Walks type descriptions to read, write and copy objects field by field, and keeps the table of
 * types by name. A TypeInfo links to its base, and each step up that chain also converts the
 * object pointer through toBase, so a field always gets a pointer to the class that declares it.
 * Reading is driven by the JSON keys, writing and copying by the declared fields. ReadContext
 * gathers error messages with their location and holds the fix-ups that RunDeferred runs.
 */
#include <algorithm>
#include <map>

#include "engine/reflect/field_traits.h"

namespace arena {

// Types are compared by address, so each must have a single TypeInfo; a type counts as being
// itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

// Own fields are searched first, so a field hides one of the same name in a base. When nothing
// matches, the result is null and `ownerPtr` is not written.
const FieldBase* TypeInfo::FindField(std::string_view fieldName, void* object, void** ownerPtr) const {
    for (const auto& f : ownFields) {
        if (f->Name() == fieldName) {
            *ownerPtr = object;
            return f.get();
        }
    }
    const TypeInfo* base = Base();
    return base ? base->FindField(fieldName, toBase(object), ownerPtr) : nullptr;
}

namespace {
struct Registry {
    std::map<std::string, const TypeInfo*, std::less<>> byName;
    std::vector<const TypeInfo*> all;
};
// The function-local static is built on first use, so types can register during static
// initialisation whatever the order of the source files.
Registry& GetRegistry() {
    static Registry r;
    return r;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& type) {
    auto& r = GetRegistry();
    // The first registration of a name wins; a later one changes neither the map nor the list.
    // Only the pointer is stored, so the TypeInfo must outlive the registry's use.
    auto [it, added] = r.byName.emplace(type.name, &type);
    if (added) r.all.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = GetRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const std::vector<const TypeInfo*>& TypeRegistry::All() { return GetRegistry().all; }

void ReadContext::Error(const std::string& message) {
    std::string where = file;
    std::string p = PathText();
    // Empty parts drop out together with their separators. File "a.json" with path "rect[2]" gives
    // "a.json: rect[2]: message".
    if (!p.empty()) where += (where.empty() ? "" : ": ") + p;
    errors.push_back(where.empty() ? message : where + ": " + message);
}

std::string ReadContext::PathText() const {
    std::string text;
    for (const auto& segment : path) {
        // Index segments join without a dot: "items", "[2]", "name" becomes "items[2].name".
        if (!text.empty() && segment.front() != '[') text += '.';
        text += segment;
    }
    return text;
}

void ReadContext::RunDeferred() {
    // Fix-ups may add further fix-ups (nested templates); run until none are left.
    while (!fixups.empty()) {
        // The batch is moved out first because a running fix-up may append to `fixups`, which
        // would invalidate the iterators of a loop over that same vector.
        auto pending = std::move(fixups);
        fixups.clear();
        for (auto& f : pending) f();
    }
}

// `json` must be an object, since the loop uses its keys. A bad field does not stop the loop, so a
// false result can leave `object` partly updated; FromJson therefore passes in a copy.
bool ReadFields(const TypeInfo& type, void* object, const Json& json, ReadContext& ctx,
                const std::vector<std::string>& skipKeys) {
    bool ok = true;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(skipKeys.begin(), skipKeys.end(), key) != skipKeys.end()) continue;
        ReadContext::Scope s(ctx, key);
        void* owner = nullptr;
        const FieldBase* field = type.FindField(key, object, &owner);
        if (!field) {
            if (ctx.reportUnknownFields) {
                ctx.Error("unknown field of " + type.name);
                ok = false;
            }
            continue;
        }
        ok = field->Read(owner, it.value(), ctx) && ok;
    }
    return ok;
}

void WriteFields(const TypeInfo& type, const void* object, Json& out) {
    type.ForEachField(object, [&](const FieldBase& f, const void* owner) {
        Json value;
        f.Write(owner, value);
        // Base fields come first, so a derived field of the same name overwrites the base's value,
        // in line with the lookup order of FindField.
        out[f.Name()] = std::move(value);
    });
}

void CopyFields(const TypeInfo& type, void* dst, const void* src, CloneContext& ctx) {
    // Both pointers are converted before going up a level, and the base part is copied before the
    // own fields. The const_cast is there because toBase takes a plain void*.
    if (const TypeInfo* base = type.Base()) CopyFields(*base, type.toBase(dst), type.toBase(const_cast<void*>(src)), ctx);
    for (const auto& f : type.ownFields) f->Copy(dst, src, ctx);
}

namespace detail {
std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        default: return "an unsupported value";
    }
}
}  // namespace detail

}  // namespace arena
