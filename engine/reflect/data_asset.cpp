/*
 * Supplies the type record at the root of the data asset chain and the reader that checks asset
 * paths against the resolver.
 */
#include "engine/reflect/data_asset_fields.h"

namespace arena {

// Filled in by hand because there is no base to take the kind from; derived types inherit it
// through MakeTypeInfo.
const TypeInfo& DataAsset::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "DataAsset";
        t.kind = TypeKind::DataAsset;
        return t;
    }();
    return info;
}
[[maybe_unused]] static const bool dataAssetRegistered = (TypeRegistry::Register(DataAsset::StaticType()), true);

bool FieldTraits<AssetPath>::Read(AssetPath& out, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        out.path.clear();
        return true;
    }
    if (!j.is_string()) {
        ctx.Error("expected a file path, got " + detail::JsonTypeName(j));
        return false;
    }
    std::string path = j.get<std::string>();
    // Empty paths, and reads without a resolver, skip the file check. A failed read leaves `out`
    // as it was.
    if (!path.empty() && ctx.resolver && !ctx.resolver->HasFile(path)) {
        ctx.Error("broken reference: no file '" + path + "' under assets");
        return false;
    }
    out.path = std::move(path);
    return true;
}

}  // namespace arena
