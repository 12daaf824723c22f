/*
 * Answers asset, template and file lookups by forwarding them to the database, and itself keeps
 * only the "#name" table of one file.
 */
#include "engine/assets/asset_file_resolver.h"

#include "engine/assets/asset_database.h"

namespace arena {

DataAsset* AssetFileResolver::FindAsset(const TypeInfo& type, const std::string& name) {
    return db.Find(type, name);
}

SceneObject* AssetFileResolver::FindTemplate(const std::string& name) {
    return db.FindTemplate(name);
}

SceneObject* AssetFileResolver::FindLocalObject(const std::string& name) {
    auto it = locals.find(name);
    return it == locals.end() ? nullptr : it->second.Get();
}

bool AssetFileResolver::HasFile(const std::string& path) {
    return db.ResolveFile(path).has_value();
}

bool AssetFileResolver::AddLocalObject(const std::string& name, SceneObject& object) {
    // emplace leaves an existing entry alone, so the first object to claim a name keeps it.
    return locals.emplace(name, Ref<SceneObject>(&object)).second;
}

}  // namespace arena
