#pragma once
// GlRenderer: draws the scene's presentation data with OpenGL 3.3 core or ES 3.0 (through
// libepoxy) into the current context. Each frame it runs every enabled camera by depth into
// its viewport (the screen, or a render texture whose pixels are read back afterwards), then
// the UI on top. Per camera: opaque meshes instanced by (mesh, texture), blob shadows, then
// see-through meshes and particles with blending. Animator poses are applied to the parts they
// name as they are drawn; the transforms themselves are never moved.
//
// Canvases: a root canvas whose object sits under a non-UI object (a character's overhead bar
// and name) is placed where the main camera sees that object, centre on its position; other
// root canvases are screen overlays. Main thread only; the context must stay current.

#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/base/color.h"
#include "engine/base/quaternion.h"
#include "engine/platform/sdl/glyph_atlas.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/mesh.h"

namespace arena {

class Camera;
class Canvas;
class Graphic;
class RenderTexture;
class Texture;
class Transform;

struct GlRendererSettings {
    Color ambient{0.35f, 0.37f, 0.42f, 1};  ///< light on faces turned away from the sun
    float shadowPlaneY = 0;      ///< world height blob shadows lie on
    float shadowStrength = 0.5f; ///< 0-1, darkness at a blob's centre
    float shadowMaxHeight = 3;   ///< world units above the plane where a blob has faded out
    float shadowMaxFootprint = 3; ///< objects wider than this (floors, walls) cast none
};

/// What the last frame drew (tests and benchmarks).
struct GlFrameStats {
    int cameras = 0;
    int drawCalls = 0;
    int meshInstances = 0;
    int blobs = 0;
    int particles = 0;
    int uiVertices = 0;
};

class GlRenderer {
public:
    /// Compiles the shaders for the context's dialect. Null, with `error` set, when one fails.
    static std::unique_ptr<GlRenderer> Create(bool gles, std::string* error = nullptr,
                                              GlRendererSettings settings = {});
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Draws one frame into the default framebuffer of `width` x `height` pixels (the window's
    /// drawable size) and into every camera's render texture.
    void RenderFrame(int width, int height);

    const GlFrameStats& Stats() const { return stats; }
    GlRendererSettings& Settings() { return settings; }
    bool IsGles() const { return gles; }

private:
    struct GpuMesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        size_t vertexCount = 0;
        Bounds bounds;  ///< of the positions, model space
    };
    struct GpuTexture {
        std::weak_ptr<const Texture> source;  ///< an address reused by a new texture is not this one
        GLuint id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    struct GpuTarget {
        GLuint framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        std::weak_ptr<RenderTexture> source;
        const Texture* colorBuffer = nullptr;  ///< the RenderTexture's pixels, shown from `color`
        uint64_t lastFrame = 0;
    };
    struct MeshInstance {
        float model[16];
        float color[4];
    };
    struct Batch {
        const GpuMesh* mesh = nullptr;
        GLuint texture = 0;
        bool blended = false;
        std::vector<MeshInstance> instances;
    };

    GlRenderer() = default;
    bool Init(std::string* error);
    static GLuint MakeTexture(int width, int height, const void* rgba, bool repeat);

    void RenderCamera(Camera& camera);
    void DrawMeshes(const Matrix4x4& viewProjection, bool blended);
    void DrawBlobs(const Matrix4x4& viewProjection);
    void DrawParticles(Camera& camera, const Matrix4x4& viewProjection);
    void DrawUi(int width, int height);
    void CollectBatches(Camera& camera);
    void CollectPoses();
    /// World matrix and tint of `t` with the animators' poses applied to it and above it.
    const std::pair<Matrix4x4, Color>& PosedWorld(const Transform& t);
    bool HasPosedAncestor(const Transform& t) const;

    const GpuMesh* MeshFor(const Mesh& mesh);
    GLuint TextureFor(const std::shared_ptr<const Texture>& texture);
    GpuTarget& TargetFor(const std::shared_ptr<RenderTexture>& target);
    void ReadBack(RenderTexture& target, GpuTarget& gpu);
    void UploadAtlas();
    void DropUnused();

    bool gles = false;
    GlRendererSettings settings;
    GlFrameStats stats;
    uint64_t frame = 0;

    GLuint meshProgram = 0, blobProgram = 0, particleProgram = 0, uiProgram = 0;
    GLuint whiteTexture = 0, atlasTexture = 0;
    GLuint instanceBuffer = 0;
    GLuint quadVao = 0, quadBuffer = 0, blobInstances = 0, particleInstances = 0;
    GLuint uiVao = 0, uiVertices = 0, uiIndices = 0;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::unordered_map<const RenderTexture*, GpuTarget> targets;
    std::vector<Batch> batches;
    std::map<std::tuple<const GpuMesh*, GLuint, bool>, size_t> batchIndex;  ///< kept between frames
    std::unordered_map<const void*, size_t> rootIndex;  ///< an object's root transform -> rootBounds
    std::vector<Bounds> rootBounds;                      ///< world box of each root's drawn meshes
    struct PartPose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
        Color tint = Color::White();
    };
    std::unordered_map<const Transform*, PartPose> poses;  ///< this frame's posed parts
    std::unordered_map<const Transform*, std::pair<Matrix4x4, Color>> posedWorld;  ///< memo per frame
    GlyphAtlas atlas;
};

}  // namespace arena
