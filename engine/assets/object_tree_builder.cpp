/*
 * Turns parsed JSON into live world objects, recursing depth first through Build, BuildComponents
 * and BuildChildren. Components are created on the way, but their fields wait in `pending`, and
 * the authored active flags of scene roots wait in `sceneRoots`. ReadComponentFields and then
 * ActivateSceneRoots drain these lists, so they must run in that order after the last Build call.
 * Errors are reported to the shared context and building goes on with the next element.
 */
#include "engine/assets/object_tree_builder.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"

namespace arena {
namespace {

// The object's own keys; "components" and "children" are read by the builder itself.
struct ObjectHeader {
    // The initial values stand in for keys the JSON leaves out: `{}` gives an active, untagged
    // object on layer 0 with scale one.
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    static void Describe(Fields<ObjectHeader>& f) {
        f("name", &ObjectHeader::name)("tag", &ObjectHeader::tag)("layer", &ObjectHeader::layer);
        f("active", &ObjectHeader::active)("position", &ObjectHeader::position);
        f("rotation", &ObjectHeader::rotation)("scale", &ObjectHeader::scale);
    }
};

const TypeInfo& HeaderType() {
    // Not registered: "object" is no type an asset may name.
    static const TypeInfo info = detail::MakeTypeInfo<ObjectHeader, void>("object");
    return info;
}

// Passed to ReadFields along with the JSON, because these keys sit beside the described fields but
// are read by other code here.
const std::vector<std::string> kTreeKeys = {"components", "children"};
const std::vector<std::string> kComponentKeys = {"type", "enabled"};

std::string Index(size_t i) {
    return "[" + std::to_string(i) + "]";
}

}  // namespace

SceneObject* ObjectTreeBuilder::BuildTemplate(const Json& json, const std::string& templateName) {
    return Build(json, nullptr, Kind::Template, templateName);
}

SceneObject* ObjectTreeBuilder::BuildSceneRoot(const Json& json) {
    return Build(json, nullptr, Kind::SceneRoot, "Object");
}

// Null only when the JSON is not an object; every later problem is reported and the object is
// still built, with a fallback value where one is needed.
SceneObject* ObjectTreeBuilder::Build(const Json& json, Transform* parent, Kind kind,
                                      const std::string& defaultName) {
    if (!json.is_object()) {
        ctx.Error("expected an object, got " + detail::JsonTypeName(json));
        return nullptr;
    }
    ObjectHeader header;
    ReadFields(HeaderType(), &header, json, ctx, kTreeKeys);
    // Only a non-empty string counts as an authored name. Otherwise the default is used, and a
    // scene object or child is not registered for "#" references, so many objects may be called
    // "Object" without clashing.
    bool named = json.contains("name") && json["name"].is_string();
    if (named && header.name.empty()) {
        ReadContext::Scope s(ctx, "name");
        ctx.Error("an object name must not be empty");
        named = false;
    }
    // Layer 32, for example, is reported and the object lands on layer 0.
    if (header.layer < 0 || header.layer > 31) {
        ReadContext::Scope s(ctx, "layer");
        ctx.Error("layer must be 0-31, got " + std::to_string(header.layer));
        header.layer = 0;
    }
    std::string name = named ? header.name : defaultName;

    World& world = World::Get();
    SceneObject* object = nullptr;
    switch (kind) {
        case Kind::Template:
            object = world.CreateTemplate(name);
            break;
        case Kind::SceneRoot:
            // Inactive before any component exists, so no hook runs until the whole scene is read.
            object = world.CreateObject(name);
            object->SetActive(false);
            // Keeps the authored flag for ActivateSceneRoots, since the object itself has just
            // been forced inactive.
            sceneRoots.emplace_back(object, header.active);
            break;
        case Kind::Child:
            object = world.CreateObject(name, parent);
            break;
    }
    // Children of a scene root may take their flag at once: the inactive root above them still
    // holds their hooks back.
    if (kind != Kind::SceneRoot) object->SetActive(header.active);
    object->SetTag(header.tag);
    object->SetLayer(header.layer);
    Transform& t = object->GetTransform();
    t.SetLocalPosition(header.position);
    t.SetLocalRotation(header.rotation);
    t.SetLocalScale(header.scale);

    // Unnamed objects cannot be referenced; a template root is reachable by its id.
    if ((named || kind == Kind::Template) && !resolver.AddLocalObject(name, *object)) {
        ReadContext::Scope s(ctx, "name");
        ctx.Error("duplicate object name '" + name + "' in this file");
    }
    // Components go before children, so `pending` lists a parent's components ahead of those of
    // its descendants.
    if (auto it = json.find("components"); it != json.end()) BuildComponents(*object, *it);
    if (auto it = json.find("children"); it != json.end()) BuildChildren(*object, *it);
    return object;
}

void ObjectTreeBuilder::BuildComponents(SceneObject& object, const Json& list) {
    ReadContext::Scope s(ctx, "components");
    if (!list.is_array()) {
        ctx.Error("expected an array of components, got " + detail::JsonTypeName(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope item(ctx, Index(i));
        BuildComponent(object, list[i]);
    }
}

void ObjectTreeBuilder::BuildComponent(SceneObject& object, const Json& json) {
    if (!json.is_object()) {
        ctx.Error("expected a component object {\"type\": ...}, got " + detail::JsonTypeName(json));
        return;
    }
    // Taken before the "type" scope opens, so that later field errors are placed under the
    // component and not under its type key.
    std::string path = ctx.PathText();
    auto typeIt = json.find("type");
    if (typeIt == json.end()) {
        ctx.Error("component has no \"type\"");
        return;
    }
    ReadContext::Scope typeScope(ctx, "type");
    if (!typeIt->is_string()) {
        ctx.Error("expected a type name, got " + detail::JsonTypeName(*typeIt));
        return;
    }
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type) {
        ctx.Error("unknown type '" + typeName + "'");
        return;
    }
    if (type->kind != TypeKind::Component) {
        ctx.Error("'" + typeName + "' is not a component type");
        return;
    }
    if (type->IsAbstract()) {
        ctx.Error("'" + typeName + "' is abstract and cannot be created");
        return;
    }
    SceneComponent* component = object.AddComponent(*type);
    if (auto it = json.find("enabled"); it != json.end()) {
        ReadContext::Scope s(ctx, "enabled");
        bool enabled = true;
        // A value that cannot be read leaves the component's enabled state untouched.
        if (FieldTraits<bool>::Read(enabled, *it, ctx)) component->SetEnabled(enabled);
    }
    // Stores a pointer into the parsed document, not a copy, so the JSON must stay alive and
    // unmodified until ReadComponentFields has run.
    pending.push_back({Ref<SceneComponent>(component), type, &json, std::move(path)});
}

void ObjectTreeBuilder::BuildChildren(SceneObject& object, const Json& list) {
    ReadContext::Scope s(ctx, "children");
    if (!list.is_array()) {
        ctx.Error("expected an array of objects, got " + detail::JsonTypeName(list));
        return;
    }
    // A bad element yields null from Build and is passed over; its siblings are still built.
    for (size_t i = 0; i < list.size(); ++i) {
        ReadContext::Scope item(ctx, Index(i));
        Build(list[i], &object.GetTransform(), Kind::Child, "Object");
    }
}

void ObjectTreeBuilder::ReadComponentFields() {
    for (const PendingFields& p : pending) {
        SceneComponent* c = p.component.Get();
        if (!c) continue;
        // The scopes of the build pass are closed by now, so the saved path is reopened to give
        // errors their place in the file.
        ReadContext::Scope s(ctx, p.path);
        // The description is of the most derived type, so hand it the most derived object.
        ReadFields(*p.type, dynamic_cast<void*>(c), *p.json, ctx, kComponentKeys);
    }
    // Drops the JSON pointers, and a second call will not read the same fields again.
    pending.clear();
}

void ObjectTreeBuilder::ActivateSceneRoots() {
    // Roots wake in the order they were built. Each is looked up through its Ref just before use,
    // because hooks run by an earlier root may have destroyed it. Roots authored inactive are
    // simply left as they are.
    for (auto& [root, active] : sceneRoots)
        if (SceneObject* o = root.Get(); o && active) o->SetActive(true);
    sceneRoots.clear();
}

}  // namespace arena
