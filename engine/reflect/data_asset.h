#pragma once
// DataAsset: an authored record loaded with the game (rules, items, attributes). Its asset name
// is its id. Assets live as long as the asset database, so plain pointers to them are fine.

#include <string>
#include <vector>

#include "engine/reflect/fields.h"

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

}  // namespace arena
