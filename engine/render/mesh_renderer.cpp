/*
 * Chooses what is drawn for one object (authored mesh before primitive, run-time texture before
 * asset path) and keeps its RenderRegistry entry in step with the enable and disable hooks.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/mesh_data.h"
#include "engine/render/render_registry.h"
#include "engine/render/texture_library.h"
#include "engine/scene/ref_fields.h"

namespace arena {

// `tint` and `runtimeTexture` are not described: code sets them, authored data does not.
void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f("primitive", &MeshRenderer::primitive)("mesh", &MeshRenderer::mesh)("color", &MeshRenderer::color)(
        "texture", &MeshRenderer::texture);
}

ARENA_REGISTER(MeshRenderer)

const Mesh& MeshRenderer::GetMesh() const {
    return mesh ? mesh->GetMesh() : PrimitiveMesh(primitive);
}

std::shared_ptr<const Texture> MeshRenderer::GetTexture() const {
    if (runtimeTexture) return runtimeTexture;
    return TextureLibrary::Get(texture);
}

int MeshRenderer::Layer() const {
    return Object().Layer();
}

void MeshRenderer::OnEnable() {
    RenderRegistry::Add(this);
}

void MeshRenderer::OnDisable() {
    RenderRegistry::Remove(this);
}

}  // namespace arena
