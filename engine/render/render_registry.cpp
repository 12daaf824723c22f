/*
 * Keeps three lists of weakly held components and answers the renderer's queries from them. Add
 * and Remove edit the lists; the queries first copy the live entries out through Live, then
 * filter, sort or pick the first. List order is the order of enabling, and it decides ties between
 * cameras as well as the main camera and light.
 */
#include "engine/render/render_registry.h"

#include <algorithm>

#include "engine/base/static_reset.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_object.h"

namespace arena {

namespace {
// The world's reset disables every object first, which empties the lists; clearing afterwards
// drops anything left by a test that never reached a hook.
[[maybe_unused]] const bool registered = StaticResets::Add([] { RenderRegistry::Clear(); });

// Returns a copy without the dead refs, so a caller may enable or disable components during its
// walk without invalidating the loop.
template <typename T>
std::vector<T*> Live(const std::vector<Ref<T>>& list) {
    std::vector<T*> out;
    out.reserve(list.size());
    for (const Ref<T>& r : list)
        if (T* t = r.Get()) out.push_back(t);
    return out;
}
template <typename T>
void AddTo(std::vector<Ref<T>>& list, T* item) {
    // A second Add keeps the existing position. After a Remove, the item returns at the end, so
    // re-enabling a light can change MainLight.
    for (const Ref<T>& r : list)
        if (r.Get() == item) return;
    list.emplace_back(item);
}

template <typename T>
void RemoveFrom(std::vector<Ref<T>>& list, T* item) {
    // Dead refs are purged here as well; until then they stay listed and count in RendererCount.
    std::erase_if(list, [item](const Ref<T>& r) { return r.Get() == item || !r; });
}
}  // namespace

void RenderRegistry::Add(MeshRenderer* r) {
    AddTo(Instance().renderers, r);
}
void RenderRegistry::Remove(MeshRenderer* r) {
    RemoveFrom(Instance().renderers, r);
}
void RenderRegistry::Add(Camera* c) {
    AddTo(Instance().cameras, c);
}
void RenderRegistry::Remove(Camera* c) {
    RemoveFrom(Instance().cameras, c);
}
void RenderRegistry::Add(DirectionalLight* l) {
    AddTo(Instance().lights, l);
}
void RenderRegistry::Remove(DirectionalLight* l) {
    RemoveFrom(Instance().lights, l);
}

// A function-local static, so it exists at the first call, even one made during static
// initialisation.
RenderRegistry::Lists& RenderRegistry::Instance() {
    static Lists lists;
    return lists;
}

void RenderRegistry::Clear() {
    Instance() = Lists{};
}

std::vector<MeshRenderer*> RenderRegistry::Renderers() {
    return Live(Instance().renderers);
}

std::vector<MeshRenderer*> RenderRegistry::RenderersInMask(uint32_t layerMask) {
    std::vector<MeshRenderer*> out;
    for (MeshRenderer* r : Live(Instance().renderers)) {
        const int layer = r->Layer();
        // The range test comes first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined. With mask 5 (binary 101), layer 2 passes and layer 1 does
        // not.
        if (layer >= 0 && layer < 32 && (layerMask >> layer & 1u) != 0) out.push_back(r);
    }
    return out;
}

std::vector<Camera*> RenderRegistry::CamerasInDrawOrder() {
    std::vector<Camera*> out = Live(Instance().cameras);
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* RenderRegistry::MainCamera() {
    for (Camera* c : Live(Instance().cameras))
        if (c->Object().CompareTag("MainCamera")) return c;
    return nullptr;
}

DirectionalLight* RenderRegistry::MainLight() {
    std::vector<DirectionalLight*> lights = Live(Instance().lights);
    return lights.empty() ? nullptr : lights.front();
}

}  // namespace arena
