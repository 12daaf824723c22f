/*
 * Turns a `PATH=VALUE` text into an Override and later writes its value into live game data
 * through the reflection layer. ParseOverride checks the form, the type and the field name against
 * the type registry. The two Apply functions then look the asset, template or scene object up by
 * name and hand it on to Patch, which treats the whole field as JSON: write it out, replace one
 * node, read it back. Failures return false with a message that starts with the quoted override
 * text. Types must be registered before parsing, and the assets or the scene loaded before the
 * matching Apply call.
 */
#include "apps/arena-balance/lab_override.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_database.h"
#include "engine/base/log_text.h"
#include "engine/reflect/data_asset.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace arena::lab {
namespace {

// Keeps empty parts: `a..b` gives three and an empty text gives one. ParseOverride relies on this
// to notice a gap in the path, and on there being a first part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(separator, from);
        parts.emplace_back(
            text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return parts;
}

std::string Quoted(std::string_view text) {
    return text::ForLog(text, 80);
}

// The kind has to match as well as the name, so a component's name is not taken for a data
// asset's, or the other way round.
const TypeInfo* TypeOfKind(const std::string& name, TypeKind kind) {
    const TypeInfo* type = TypeRegistry::Find(name);
    return type != nullptr && type->kind == kind ? type : nullptr;
}

/// References inside a patched field resolve against the loaded content and the scene.
class ContentResolver : public AssetResolver {
public:
    DataAsset* FindAsset(const TypeInfo& type, const std::string& name) override {
        return AssetDatabase::Get().Find(type, name);
    }
    SceneObject* FindTemplate(const std::string& name) override {
        return AssetDatabase::Get().FindTemplate(name);
    }
    SceneObject* FindLocalObject(const std::string& name) override { return World::Get().FindObject(name); }
    bool HasFile(const std::string& path) override {
        return AssetDatabase::Get().ResolveFile(path).has_value();
    }
};

/// The value's JSON: JSON text as it reads, anything else as a string.
Json ValueJson(const std::string& value) {
    // Parsing runs with exceptions off, so bad JSON comes back as a discarded value: `30` becomes
    // a number, `true` a boolean and `Shotgun`, which is not JSON, the string "Shotgun".
    Json parsed = Json::parse(value, nullptr, false);
    return parsed.is_discarded() ? Json(value) : parsed;
}

bool SameKind(const Json& current, const Json& given) {
    // JSON keeps integers and floats as different types, so without this line a field holding 2.5
    // would refuse `3`. A field that holds null takes a value of any kind. A string field refuses
    // a bare `30`, which has to be given as `"30"`.
    if (current.is_number() && given.is_number()) return true;
    return current.type() == given.type() || current.is_null();
}

/// Writes the field of `object` (of `type`) to JSON, puts the value in at the path and reads it back.
bool Patch(const TypeInfo& type, void* object, const Override& o, std::string& error) {
    void* owner = nullptr;
    // FindField also yields the owner, the address that Write and Read work on; it need not be the
    // pointer passed in.
    const FieldBase* field = type.FindField(o.field, object, &owner);
    if (field == nullptr) {
        error = Quoted(o.text) + ": " + type.name + " has no field " + Quoted(o.field);
        return false;
    }
    Json whole;
    field->Write(owner, whole);
    Json* at = &whole;
    std::string where = o.field;
    for (const std::string& step : o.path) {
        where += "." + step;
        // The key is tested first because operator[] on a JSON object would add a missing one, and
        // a misspelt key would then pass as a new null entry.
        if (at->is_object() && at->contains(step)) {
            at = &(*at)[step];
        } else if (at->is_array() && !step.empty() &&
                   step.find_first_not_of("0123456789") == std::string::npos && step.size() < 9 &&
                   std::stoul(step) < at->size()) {
            // The step is known to be one to eight digits and below the list's size here, so stoul
            // cannot throw and the index exists.
            at = &(*at)[std::stoul(step)];
        } else {
            error = Quoted(o.text) + ": " + type.name + " has nothing at " + Quoted(where);
            return false;
        }
    }
    const Json value = ValueJson(o.value);
    if (!SameKind(*at, value)) {
        error = Quoted(o.text) + ": " + Quoted(where) + " holds " + at->type_name() + ", not " +
                value.type_name();
        return false;
    }
    *at = value;
    ContentResolver resolver;
    ReadContext context;
    context.file = "--set";
    context.resolver = &resolver;
    if (!field->Read(owner, whole, context) || !context.Ok()) {
        error = Quoted(o.text) + ": " +
                (context.errors.empty() ? "the value does not fit" : context.errors.front());
        return false;
    }
    // Reached after a read without errors. Resolver and context are locals of this function, so
    // deferred work has to run before it returns.
    context.RunDeferred();
    return true;
}

/// The first component of `object` of (or derived from) `typeName`; null when none.
SceneComponent* ComponentOf(const SceneObject& object, const std::string& typeName) {
    // An unregistered type name matches no component. IsA lets the name of a base type find a
    // derived component, and Patch then works with that component's own type.
    const TypeInfo* type = TypeRegistry::Find(typeName);
    for (const auto& component : object.Components())
        if (type != nullptr && component->GetType().IsA(*type)) return component.get();
    return nullptr;
}

bool PatchComponent(const SceneObject& object, const Override& o, std::string& error) {
    SceneComponent* component = ComponentOf(object, o.typeName);
    if (component == nullptr) {
        error = Quoted(o.text) + ": " + Quoted(o.name) + " has no " + o.typeName;
        return false;
    }
    // dynamic_cast to void* gives the start of the complete object, which is the address that fits
    // the runtime type from GetType.
    return Patch(component->GetType(), dynamic_cast<void*>(component), o, error);
}

}  // namespace

bool ParseOverride(std::string_view text, Override& out, std::string& error) {
    out = Override{};
    out.text = std::string(text);
    const size_t equals = text.find('=');
    // The first `=` splits the text, so the value may itself contain `=` and dots. Nothing before
    // or after it is an error; an empty string has to be written as `""`.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        error = Quoted(text) + ": an override reads PATH=VALUE (Weapon.Shotgun.damage=30)";
        return false;
    }
    out.value = std::string(text.substr(equals + 1));
    std::vector<std::string> parts = Split(text.substr(0, equals), '.');
    for (const std::string& part : parts) {
        if (!part.empty()) continue;
        error = Quoted(text) + ": the path has an empty part";
        return false;
    }
    const bool onObject = parts[0] == "Template" || parts[0] == "Scene";
    // These minimums make the indexing below valid and leave at least one part, the field, after
    // the leading parts are erased.
    if (parts.size() < (onObject ? 4u : 3u)) {
        error = Quoted(text) + (onObject ? ": the path reads " + parts[0] + ".Name.Component.field"
                                         : std::string(": the path reads Type.Name.field"));
        return false;
    }
    const TypeInfo* type = nullptr;
    if (onObject) {
        out.target = parts[0] == "Template" ? Override::Target::Template : Override::Target::Scene;
        out.name = parts[1];
        out.typeName = parts[2];
        type = TypeOfKind(out.typeName, TypeKind::Component);
        if (type == nullptr) {
            error = Quoted(text) + ": no component type " + Quoted(out.typeName);
            return false;
        }
        parts.erase(parts.begin(), parts.begin() + 3);
    } else {
        out.target = Override::Target::Asset;
        type = TypeOfKind(parts[0], TypeKind::DataAsset);
        // The name as given wins over the one with the suffix: `Weapon` is looked up first, then
        // `WeaponData`. The registered name that was found is stored, so applying the override
        // needs no second guess.
        if (type == nullptr) type = TypeOfKind(parts[0] + "Data", TypeKind::DataAsset);
        if (type == nullptr) {
            error = Quoted(text) + ": no data asset type " + Quoted(parts[0]) + " (nor " +
                    Quoted(parts[0] + "Data") + ")";
            return false;
        }
        out.typeName = type->name;
        out.name = parts[1];
        parts.erase(parts.begin(), parts.begin() + 2);
    }
    out.field = parts[0];
    // For `Weapon.Rifle.attackAnimations.0.animationDuration=0.2` the field is `attackAnimations`
    // and the path is `0`, `animationDuration`. There is no object yet, so the check below covers
    // the field alone; Patch finds out whether the path exists.
    out.path.assign(parts.begin() + 1, parts.end());
    void* owner = nullptr;
    if (type->FindField(out.field, nullptr, &owner) == nullptr) {
        error = Quoted(text) + ": " + out.typeName + " has no field " + Quoted(out.field);
        return false;
    }
    return true;
}

bool ApplyContentOverride(const Override& o, std::string& error) {
    switch (o.target) {
        // Success rather than an error, so a caller can pass its whole list to both Apply
        // functions and each takes its own share.
        case Override::Target::Scene:
            return true;
        case Override::Target::Template: {
            const SceneObject* templ = AssetDatabase::Get().FindTemplate(o.name);
            if (templ == nullptr) {
                error = Quoted(o.text) + ": no template " + Quoted(o.name);
                return false;
            }
            return PatchComponent(*templ, o, error);
        }
        case Override::Target::Asset:
            break;
    }
    const TypeInfo* type = TypeRegistry::Find(o.typeName);
    DataAsset* asset = type != nullptr ? AssetDatabase::Get().Find(*type, o.name) : nullptr;
    if (asset == nullptr) {
        error = Quoted(o.text) + ": no " + o.typeName + " named " + Quoted(o.name);
        return false;
    }
    return Patch(asset->GetType(), dynamic_cast<void*>(asset), o, error);
}

bool ApplySceneOverride(const Override& o, std::string& error) {
    if (o.target != Override::Target::Scene) return true;
    const SceneObject* object = World::Get().FindObject(o.name);
    if (object == nullptr) {
        error = Quoted(o.text) + ": the scene has no object " + Quoted(o.name);
        return false;
    }
    return PatchComponent(*object, o, error);
}

}  // namespace arena::lab
