#pragma once
// How data asset references ("@Name") and asset paths are read, written and cloned. Included at
// the end of field_traits.h, so every field description sees them.

#include "engine/reflect/data_asset.h"
#include "engine/reflect/field_traits.h"

namespace arena {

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
