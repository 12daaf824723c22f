#pragma once
// SceneObject: a named object of the running scene with a transform and owned components.

#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/type_info.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace arena {

class SceneComponent;
template <typename T>
struct MemberProbe;

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    /// A new active object in the scene (under `parent` when given).
    static SceneObject* Create(std::string name = "Object", Transform* parent = nullptr);

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string t) { tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// Physics layer, 0-31.
    int Layer() const { return layer; }
    void SetLayer(int l);

    bool ActiveSelf() const { return activeSelf; }
    /// Active itself and all its parents (templates never are).
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool active);

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }
    /// Increasing with creation; the stable order of queries.
    uint64_t InstanceId() const { return instanceId; }
    /// Part of a template: never receives hooks, only cloned.
    bool IsTemplate() const { return isTemplate; }
    /// Destroy has been asked for (it happens at the end of the frame).
    bool IsDestroying() const { return destroying; }
    bool SurvivesSceneLoads() const { return surviveSceneLoads; }
    /// Keeps this object's root (and so the whole tree) when a scene is loaded.
    void SetSurviveSceneLoads(bool survive = true);

    /// Adds a component; on an active object its OnCreate and OnEnable run before this returns.
    template <typename T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c), MemberProbe<T>::declaredHooks);
        return raw;
    }
    /// Adds a component by type description (asset loading); null for abstract or non-component types.
    SceneComponent* AddComponent(const TypeInfo& type);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// This object first, then its children depth-first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// This object first, then its parents.
    template <typename T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<SceneComponent>>& Components() const { return components; }
    int ComponentIndex(const SceneComponent* c) const;

    const std::shared_ptr<LifeToken>& Life() const { return life; }

private:
    friend class World;
    friend class SceneComponent;
    SceneObject(std::string objectName, uint64_t id);
    /// `framePasses`: the FramePassBit of each frame hook the component's class declares.
    void Attach(std::unique_ptr<SceneComponent> component, uint32_t framePasses);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool isTemplate = false;
    bool destroying = false;
    bool surviveSceneLoads = false;
    bool building = false;  ///< being built by a clone or loader: hooks wait for the whole tree
    uint64_t instanceId;
    int32_t worldSlot = -1;  ///< slot in the world's object list
    Transform transform{*this};
    std::vector<std::unique_ptr<SceneComponent>> components;
    std::shared_ptr<LifeToken> life = std::make_shared<LifeToken>();
};

}  // namespace arena

#include "engine/scene/scene_component.h"

namespace arena {

template <typename T>
T* SceneComponent::GetComponent() const {
    return object->GetComponent<T>();
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy && !isTemplate) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform.Children())
        if (T* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy && !isTemplate) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform.Children())
        for (T* t : child->Object().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <typename T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform; t; t = t->Parent())
        if (T* c = t->Object().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace arena
