#pragma once
// DataAsset: an authored record loaded with the game (rules, items, attributes). Its asset name
// is its id. Assets live as long as the asset database, so plain pointers to them are fine.

#include <string>
#include <vector>

#include "engine/reflect/field_traits.h"

namespace arena {

class DataAsset {
public:
    DataAsset() = default;
    DataAsset(const DataAsset&) = delete;
    DataAsset& operator=(const DataAsset&) = delete;
    virtual ~DataAsset() = default;

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }

    /// The asset name, which is the asset's id.
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    /// After the asset database has read every asset: problems the fields alone do not show
    /// (sizes that must agree, names that must exist). Each becomes an error of the asset's file.
    virtual void CheckLoaded(std::vector<std::string>& problems) const {}

private:
    std::string name;
};

/// A path of a clip, texture or font under the assets folder; empty when not set.
struct AssetPath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

/// "@Name" in asset files.
template <typename T>
struct FieldTraits<T*, std::enable_if_t<std::is_base_of_v<DataAsset, T>>> {
    static bool Read(T*& out, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string() || j.get_ref<const std::string&>().rfind('@', 0) != 0) {
            ctx.Error("expected an asset reference \"@Name\" or null, got " + detail::JsonTypeName(j));
            return false;
        }
        std::string name = j.get<std::string>().substr(1);
        DataAsset* found = ctx.resolver ? ctx.resolver->FindAsset(T::StaticType(), name) : nullptr;
        out = dynamic_cast<T*>(found);
        if (!out) {
            ctx.Error("broken reference: no " + T::StaticType().name + " asset named '" + name + "'");
            return false;
        }
        return true;
    }
    static void Write(T* const& v, Json& j) { j = v ? Json("@" + v->Name()) : Json(nullptr); }
    static void Copy(T*& d, T* const& s, CloneContext&) { d = s; }
};

template <>
struct FieldTraits<AssetPath> {
    static bool Read(AssetPath& out, const Json& j, ReadContext& ctx);
    static void Write(const AssetPath& v, Json& j) { j = v.path; }
    static void Copy(AssetPath& d, const AssetPath& s, CloneContext&) { d = s; }
};

}  // namespace arena
