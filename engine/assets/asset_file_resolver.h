#pragma once
// What the references of one asset file resolve against: data assets and templates of the
// database, files under the assets folder, and the named objects of this file ("#name").

#include <map>
#include <string>

#include "engine/reflect/fields.h"
#include "engine/scene/ref.h"

namespace arena {

class AssetDatabase;

class AssetFileResolver final : public AssetResolver {
public:
    explicit AssetFileResolver(const AssetDatabase& database) : db(database) {}

    DataAsset* FindAsset(const TypeInfo& type, const std::string& name) override;
    SceneObject* FindTemplate(const std::string& name) override;
    SceneObject* FindLocalObject(const std::string& name) override;
    bool HasFile(const std::string& path) override;

    /// Makes an object of the file reachable as "#name"; false when the name is already taken.
    bool AddLocalObject(const std::string& name, SceneObject& object);

private:
    const AssetDatabase& db;
    std::map<std::string, Ref<SceneObject>, std::less<>> locals;
};

}  // namespace arena
