#pragma once
// MeshRenderer: draws a primitive or an authored mesh at its object's transform, in one colour,
// optionally textured. Disabling the component (or deactivating the object) hides it; it is
// listed in the RenderRegistry while enabled on an active object.

#include <memory>

#include "engine/base/color.h"
#include "engine/reflect/data_asset.h"
#include "engine/render/mesh_data.h"
#include "engine/render/primitive_mesh.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Texture;

class MeshRenderer : public SceneComponent {
    ARENA_OBJECT(MeshRenderer, SceneComponent)
public:
    PrimitiveType primitive = PrimitiveType::Box;  ///< used when `mesh` is not set
    MeshData* mesh = nullptr;                      ///< "@Name" of a MeshData; wins over `primitive`
    Color color = Color::White();
    AssetPath texture;  ///< multiplied with `color`; none: plain colour

    /// The vertex data drawn: the authored mesh when set, else the primitive.
    const Mesh& GetMesh() const;
    /// The texture of `texture` through the TextureLibrary, unless one was set in code.
    std::shared_ptr<const Texture> GetTexture() const;
    /// A texture made at run time (a captured picture); null goes back to `texture`.
    void SetTexture(std::shared_ptr<const Texture> t) { runtimeTexture = std::move(t); }
    /// Colour multiplied on top of `color` by presentation code (poses, hit flashes).
    Color tint = Color::White();
    Color FinalColor() const { return color * tint; }
    /// The layer the cameras' culling masks test (the object's layer).
    int Layer() const;

    static void Describe(Fields<MeshRenderer>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Texture> runtimeTexture;
};

}  // namespace arena
