#pragma once
// Builds the object trees of template and scene files:
//
//   {"name": "turret", "tag": "Untagged", "layer": 0, "active": true,
//    "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "SpawnArea", "areaSizeX": 3}], "children": [ ...objects... ]}
//
// Building comes in two steps so that references may point anywhere: Build* creates the objects
// and their components with no fields read, ReadComponentFields reads the fields once everything a
// "@", "$" or "#" reference may name exists ("#" ones resolve in the context's deferred fix-ups).
// No hook runs meanwhile: template objects never get hooks, and scene roots stay inactive until
// ActivateSceneRoots.

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/asset_file_resolver.h"
#include "engine/reflect/fields.h"
#include "engine/scene/scene_object.h"

namespace arena {

class ObjectTreeBuilder {
public:
    /// Both must outlive the builder; errors go to `ctx` at the JSON path of the current scope.
    ObjectTreeBuilder(ReadContext& ctx, AssetFileResolver& resolver) : ctx(ctx), resolver(resolver) {}

    /// A template tree; `templateName` (the template id) is the root's name unless one is authored.
    /// Null when the JSON is not an object.
    SceneObject* BuildTemplate(const Json& json, const std::string& templateName);
    /// A root object of a scene and its tree, inactive until ActivateSceneRoots.
    SceneObject* BuildSceneRoot(const Json& json);
    /// Reads the described fields of every component built so far.
    void ReadComponentFields();
    /// Gives the scene roots their authored active flags: OnCreate/OnEnable of active trees run now.
    void ActivateSceneRoots();

private:
    enum class Kind { Template, SceneRoot, Child };
    struct PendingFields {
        Ref<SceneComponent> component;
        const TypeInfo* type;
        const Json* json;
        std::string path;  ///< JSON path of the component, for errors
    };
    SceneObject* Build(const Json& json, Transform* parent, Kind kind, const std::string& defaultName);
    void BuildComponents(SceneObject& object, const Json& list);
    void BuildComponent(SceneObject& object, const Json& json);
    void BuildChildren(SceneObject& object, const Json& list);

    ReadContext& ctx;
    AssetFileResolver& resolver;
    std::vector<PendingFields> pending;
    std::vector<std::pair<Ref<SceneObject>, bool>> sceneRoots;  ///< root, authored active flag
};

}  // namespace arena
