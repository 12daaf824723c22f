/*
 * Turns the scene into instanced GL draws. RenderFrame gathers the animators' poses once, then
 * RenderCamera runs for each camera: CollectBatches sorts its visible renderers into batches and
 * merges their boxes per root object, and the draw passes consume both. The passes share one depth
 * buffer, so their order matters: opaque meshes write depth, and blobs, see-through meshes and
 * particles only test against it. Each pass puts back the blend, cull and depth-mask state it
 * changed, because the next one relies on it. The UI goes last, into the default framebuffer.
 */
#include "engine/platform/sdl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/base/log.h"
#include "engine/platform/sdl/gl_shaders.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "engine/scene/world.h"

namespace arena {

namespace {

// The GPU reads this layout directly: 20 bytes per instance, attribute 1 at byte 0 and attribute 2
// (strength) at byte 16.
struct BlobInstance {
    float centreRadius[4];
    float strength;
};

// As above but 32 bytes per instance, with attribute 2 a four-float colour at byte 16.
struct ParticleInstance {
    float centreSize[4];
    float color[4];
};

// Corners in fan order, so GL_TRIANGLE_FAN makes the two triangles from four vertices without an
// index buffer.
constexpr float kCorners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};

// glUniform calls act on the current program, so `program` must already be in use. GL_FALSE means
// GL takes m.m column by column. A name the shader lacks gives location -1, which GL ignores.
void SetUniform(GLuint program, const char* name, const Matrix4x4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}
void SetUniform(GLuint program, const char* name, Vector3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

/// The world box of model-space `b` under `m` (affine).
Bounds Transformed(const Bounds& b, const Matrix4x4& m) {
    const Vector3 c = m.MultiplyPoint3x4(b.Center());
    const Vector3 e = b.Size() * 0.5f;
    Vector3 extent;
    for (int row = 0; row < 3; ++row) {
        // Absolute values add up the reach of all three model axes along this world axis, so no
        // corners need transforming. Half extents (2, 1, 0.5) turned 90 degrees about y become
        // (0.5, 1, 2).
        const float v = std::fabs(m.At(row, 0)) * e.x + std::fabs(m.At(row, 1)) * e.y + std::fabs(m.At(row, 2)) * e.z;
        (row == 0 ? extent.x : row == 1 ? extent.y : extent.z) = v;
    }
    return {c - extent, c + extent};
}

void Grow(Bounds& into, const Bounds& b) {
    into.min = {std::min(into.min.x, b.min.x), std::min(into.min.y, b.min.y), std::min(into.min.z, b.min.z)};
    into.max = {std::max(into.max.x, b.max.x), std::max(into.max.y, b.max.y), std::max(into.max.z, b.max.z)};
}

/// Fills `buffer` with this frame's instances of the unit quad (its vertex array bound) and
/// points attribute 1 (a vec4 at the start of each) and 2 (`secondSize` floats at
/// `secondOffset`) at them, advancing once per instance.
template <typename Instance>
void SetQuadInstances(GLuint buffer, const std::vector<Instance>& instances, GLint secondSize,
                      size_t secondOffset) {
    // The attribute pointers below latch whichever buffer is bound here. They are set again on
    // every call because blobs and particles use the same two attributes of the same vertex array
    // with different strides, 20 and 32 bytes.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, secondSize, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(secondOffset));
    glVertexAttribDivisor(2, 1);
}

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(bool gles, std::string* error, GlRendererSettings settings) {
    std::unique_ptr<GlRenderer> r(new GlRenderer);
    r->gles = gles;
    r->settings = settings;
    // On failure the unique_ptr destroys the half-built renderer. Handles that were never made are
    // still 0, which the GL delete calls ignore, so the destructor can run after any failed step.
    if (!r->Init(error)) return nullptr;
    return r;
}

bool GlRenderer::Init(std::string* error) {
    struct Program {
        GlShader kind;
        GLuint* out;
        const char* name;
    };
    for (const Program& p : {Program{GlShader::Mesh, &meshProgram, "mesh"}, Program{GlShader::Blob, &blobProgram, "blob"},
                             Program{GlShader::Particle, &particleProgram, "particle"},
                             Program{GlShader::Ui, &uiProgram, "ui"}}) {
        std::string why;
        *p.out = CompileGlShader(p.kind, gles, &why);
        if (!*p.out) {
            if (error) *error = std::string("the ") + p.name + " shader does not build: " + why;
            return false;
        }
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    // Stands in for the texture of meshes that have none, so they go through the same shader and
    // batching as textured ones.
    whiteTexture = MakeTexture(1, 1, white, true);
    atlasTexture = MakeTexture(GlyphAtlas::kSize, GlyphAtlas::kSize, atlas.Pixels().data(), false);
    int first, end;
    // The whole atlas has just been uploaded, so the rows marked dirty so far are taken and
    // dropped; otherwise the first UploadAtlas would send them again.
    atlas.TakeDirtyRows(first, end);
    glGenBuffers(1, &instanceBuffer);

    // One unit quad serves blobs and particles; each has its own instance buffer.
    glGenVertexArrays(1, &quadVao);
    glBindVertexArray(quadVao);
    glGenBuffers(1, &quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &blobInstances);
    glGenBuffers(1, &particleInstances);
    glBindVertexArray(0);

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiVertices);
    glGenBuffers(1, &uiIndices);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    // The index buffer binding is stored in the bound vertex array, so it has to be made while
    // uiVao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndices);
    // Eight floats, 32 bytes, per UI vertex: 2, 4 and 2 floats at bytes 0, 8 and 24. Whatever
    // fills uiVertices must keep to this layout.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(e) + " while setting up";
        return false;
    }
    return true;
}

GlRenderer::~GlRenderer() {
    for (auto& [_, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
    for (auto& [_, t] : targets) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    const GLuint buffers[] = {instanceBuffer, quadBuffer, blobInstances, particleInstances, uiVertices, uiIndices};
    glDeleteBuffers(6, buffers);
    const GLuint arrays[] = {quadVao, uiVao};
    glDeleteVertexArrays(2, arrays);
    const GLuint tex[] = {whiteTexture, atlasTexture};
    glDeleteTextures(2, tex);
    for (GLuint p : {meshProgram, blobProgram, particleProgram, uiProgram}) glDeleteProgram(p);
}

void GlRenderer::RenderFrame(int width, int height) {
    // Advanced before anything is drawn, because TextureFor and TargetFor stamp their entries with
    // this number and DropUnused measures age against it.
    ++frame;
    stats = {};
    atlas.BeginFrame();
    // Done once, before the cameras, so that they all draw the same poses and share the PosedWorld
    // memo.
    CollectPoses();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear obeys the scissor box and the depth mask; both are reset so that the clear covers
    // the whole window, colour and depth.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* camera : RenderRegistry::CamerasInDrawOrder()) RenderCamera(*camera);
    // The last camera may have left a render texture's framebuffer and its own viewport bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    DrawUi(width, height);
    // Ages are checked on every 60th frame only. With the 300-frame limit, an unused copy whose
    // source still lives is freed 301 to 360 frames after its last use.
    if (frame % 60 == 0) DropUnused();
}

void GlRenderer::RenderCamera(Camera& camera) {
    const std::shared_ptr<RenderTexture>& target = camera.TargetTexture();
    GpuTarget* gpu = nullptr;
    if (target) {
        // TargetFor binds framebuffers itself while it builds one, so the bind for drawing has to
        // come after it. A target without a usable framebuffer comes back with 0 and the camera is
        // skipped.
        gpu = &TargetFor(target);
        if (!gpu->framebuffer) return;
        glBindFramebuffer(GL_FRAMEBUFFER, gpu->framebuffer);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const Rect r = camera.PixelRect();
    const GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
    const GLsizei w = static_cast<GLsizei>(std::lround(r.width)), h = static_cast<GLsizei>(std::lround(r.height));
    if (w <= 0 || h <= 0) return;
    ++stats.cameras;
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    // The viewport does not limit glClear, the scissor box does. Without it, a camera covering
    // part of the screen would wipe what earlier cameras drew.
    glEnable(GL_SCISSOR_TEST);
    const Color c = camera.clearColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Applied right to left: world to camera space first, then the projection.
    const Matrix4x4 viewProjection = camera.ProjectionMatrix() * camera.WorldToCameraMatrix();
    // Fills batches and rootBounds for this camera, replacing the previous camera's, so it must
    // run before the passes below.
    CollectBatches(camera);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawMeshes(viewProjection, false);
    DrawBlobs(viewProjection);
    DrawMeshes(viewProjection, true);
    DrawParticles(camera, viewProjection);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Reads from the framebuffer that is still bound, so nothing between the bind above and this
    // call may bind another.
    if (target) ReadBack(*target, *gpu);
}

void GlRenderer::CollectBatches(Camera& camera) {
    // Batches live on between frames so their vectors keep their capacity; a churn of meshes
    // and textures starts them over.
    if (batches.size() > 1024) {
        batches.clear();
        batchIndex.clear();
    }
    // Only the instances go. The batches stay at their positions because batchIndex refers to them
    // by index; those that get nothing this time are skipped when drawing.
    for (Batch& b : batches) b.instances.clear();
    rootIndex.clear();
    rootBounds.clear();
    for (MeshRenderer* r : RenderRegistry::RenderersInMask(camera.cullingMask)) {
        const Mesh& mesh = r->GetMesh();
        if (mesh.indices.empty()) continue;
        // The pointer is kept in the batch and in its key. It stays valid while more meshes are
        // added, since unordered_map does not move its elements when it grows.
        const GpuMesh* gm = MeshFor(mesh);
        if (!gm) continue;
        const std::shared_ptr<const Texture> texture = r->GetTexture();
        const GLuint tex = texture ? TextureFor(texture) : whiteTexture;
        const Transform& t = r->GetTransform();
        Matrix4x4 model;
        Color color = r->FinalColor();
        // Unposed objects take the plain transform path. The empty check spares the walk up the
        // parents when no animator supplies a pose.
        if (!poses.empty() && HasPosedAncestor(t)) {
            const auto& [posed, tint] = PosedWorld(t);
            model = posed;
            color = color * tint;
        } else {
            model = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale());
        }
        // The small margin keeps an alpha just short of 1 in the opaque pass: 0.9995 still draws
        // as opaque and writes depth, 0.5 goes to the blended pass.
        const bool blended = color.a < 0.999f;
        // For a new key the stored index is the current batch count, which is exactly where the
        // push_back below puts the batch. The map and the vector must grow together.
        auto [it, added] = batchIndex.try_emplace({gm, tex, blended}, batches.size());
        if (added) batches.push_back({});
        Batch& batch = batches[it->second];
        batch.mesh = gm;
        batch.texture = tex;
        batch.blended = blended;
        MeshInstance& inst = batch.instances.emplace_back();
        std::memcpy(inst.model, model.m, sizeof inst.model);
        inst.color[0] = color.r, inst.color[1] = color.g, inst.color[2] = color.b, inst.color[3] = color.a;

        // Blob shadows go under whole objects (a character's root), not under each part.
        const void* root = &const_cast<Transform&>(t).Root()->Object();
        auto [ri, newRoot] = rootIndex.try_emplace(root, rootBounds.size());
        // Uses the matrix the mesh is drawn with, poses included, so a shadow follows an animated
        // jump even though the transform does not move.
        const Bounds box = Transformed(gm->bounds, model);
        if (newRoot)
            rootBounds.push_back(box);
        else
            Grow(rootBounds[ri->second], box);
    }
}

void GlRenderer::CollectPoses() {
    // Both maps are keyed by raw transform pointers and hold for one frame only, so they are
    // emptied together before the animators are read. If two animators pose the same part, the
    // later one replaces the earlier.
    poses.clear();
    posedWorld.clear();
    for (Animator* animator : World::Get().FindAllOfType<Animator>()) {
        if (!animator->IsActiveAndEnabled()) continue;
        for (const Animator::PosedPart& p : animator->CurrentPose())
            poses[p.part] = {p.position, p.rotation, p.scale, p.tint};
    }
}

bool GlRenderer::HasPosedAncestor(const Transform& t) const {
    // Starts at `t` itself: a part counts as posed by its own entry as well as by one above it.
    for (const Transform* a = &t; a; a = a->Parent())
        if (poses.count(a)) return true;
    return false;
}

// Recurses to the root and combines downwards, memoising every transform on the way, so siblings
// reuse their parent's result. The returned reference lasts until CollectPoses clears the memo.
const std::pair<Matrix4x4, Color>& GlRenderer::PosedWorld(const Transform& t) {
    if (auto it = posedWorld.find(&t); it != posedWorld.end()) return it->second;
    std::pair<Matrix4x4, Color> parent{Matrix4x4::Identity(), Color::White()};
    if (const Transform* p = t.Parent()) parent = PosedWorld(*p);
    Vector3 position = t.LocalPosition(), scale = t.LocalScale();
    Quaternion rotation = t.LocalRotation();
    Color tint = parent.second;
    if (auto it = poses.find(&t); it != poses.end()) {
        // The pose is relative to the local transform: the offset adds in the parent's space, the
        // rotation applies in the part's own frame, and the scale multiplies per axis. A part at
        // (1, 0, 0) posed by (0, 0.5, 0) sits at (1, 0.5, 0) under its parent.
        position = position + it->second.position;
        rotation = rotation * it->second.rotation;
        scale = Vector3::Scale(scale, it->second.scale);
        tint = tint * it->second.tint;
    }
    return posedWorld[&t] = {parent.first * Matrix4x4::TRS(position, rotation, scale), tint};
}

// Draws either the opaque or the see-through batches. The instances of all matching batches go
// into one buffer in batch order, and the draw loop walks the batches in that same order to find
// each one's share.
void GlRenderer::DrawMeshes(const Matrix4x4& viewProjection, bool blended) {
    size_t total = 0;
    for (const Batch& b : batches)
        if (b.blended == blended) total += b.instances.size();
    if (total == 0) return;
    std::vector<MeshInstance> all;
    all.reserve(total);
    for (const Batch& b : batches)
        if (b.blended == blended) all.insert(all.end(), b.instances.begin(), b.instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(MeshInstance)), all.data(), GL_STREAM_DRAW);

    glUseProgram(meshProgram);
    SetUniform(meshProgram, "uViewProjection", viewProjection);
    // Without a light the colours show as authored.
    Vector3 direction{0, -1, 0}, lightColor, ambient{1, 1, 1};
    if (const DirectionalLight* light = RenderRegistry::MainLight()) {
        // Ambient drops from full white to the configured level only when there is a light to add
        // to it.
        direction = light->Direction();
        lightColor = Vector3{light->color.r, light->color.g, light->color.b} * light->intensity;
        ambient = {settings.ambient.r, settings.ambient.g, settings.ambient.b};
    }
    SetUniform(meshProgram, "uLightDirection", direction);
    SetUniform(meshProgram, "uLightColor", lightColor);
    SetUniform(meshProgram, "uAmbient", ambient);
    glUniform1i(glGetUniformLocation(meshProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the meshes' fronts wind clockwise (vector.h's left-handed convention)
    if (blended) {
        // See-through meshes show both sides: the zone wall is mostly seen from inside.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Colour is mixed by source alpha while alpha accumulates as coverage: 0.5 over 0.5 gives
        // 0.75. A render texture with a clear background thus ends up with a usable alpha.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Without depth writes, a see-through surface does not hide others drawn after it, while
        // opaque meshes in front still hide it.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    size_t offset = 0;
    for (const Batch& b : batches) {
        if (b.blended != blended || b.instances.empty()) continue;
        glBindVertexArray(b.mesh->vao);
        // Each mesh's vertex array has to point its instance attributes at this batch's part of
        // the buffer, and the pointer calls latch the buffer bound here.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // An instance is 80 bytes: after a batch of 3, the next one starts at byte 240. Within an
        // instance, attributes 3 to 6 take the matrix columns and 7 the colour at byte 64.
        const size_t base = offset * sizeof(MeshInstance);
        for (int column = 0; column < 4; ++column)
            glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  reinterpret_cast<void*>(base + column * 4 * sizeof(float)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<void*>(base + offsetof(MeshInstance, color)));
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++stats.drawCalls;
        stats.meshInstances += static_cast<int>(b.instances.size());
        offset += b.instances.size();
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawBlobs(const Matrix4x4& viewProjection) {
    std::vector<BlobInstance> blobs;
    for (const Bounds& b : rootBounds) {
        const Vector3 size = b.Size();
        const float footprint = std::max(size.x, size.z);
        const float height = b.min.y - settings.shadowPlaneY;
        // Leaves out floors and walls by their width, and flat things under 0.05 tall, which would
        // have a disc lying practically on top of them.
        if (footprint <= 0 || footprint > settings.shadowMaxFootprint || size.y < 0.05f) continue;
        if (height < -0.5f || height >= settings.shadowMaxHeight) continue;
        // Fades linearly with the gap below the object. With the default settings, a box 1 wide
        // and 1.5 above the plane gets 0.5 * (1 - 1.5 / 3) = 0.25 and a radius of 0.8. The inner
        // max holds slightly sunken objects at full strength.
        const float strength = settings.shadowStrength * (1 - std::max(0.0f, height) / settings.shadowMaxHeight);
        const Vector3 c = b.Center();
        blobs.push_back({{c.x, settings.shadowPlaneY + 0.01f, c.z, std::max(0.3f, footprint * 0.8f)}, strength});
    }
    if (blobs.empty()) return;
    glBindVertexArray(quadVao);
    SetQuadInstances(blobInstances, blobs, 1, offsetof(BlobInstance, strength));
    glUseProgram(blobProgram);
    SetUniform(blobProgram, "uViewProjection", viewProjection);
    glEnable(GL_BLEND);
    // GL_ZERO, GL_ONE leaves the target's alpha as it was: a shadow darkens colour but adds no
    // coverage to a render texture.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    // Lifted towards the camera so the disc wins against the floor it lies on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -4);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(blobs.size()));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    ++stats.drawCalls;
    stats.blobs += static_cast<int>(blobs.size());
}

void GlRenderer::DrawParticles(Camera& camera, const Matrix4x4& viewProjection) {
    std::vector<ParticleInstance> drawn;
    for (ParticleSystem* system : World::Get().FindAllOfType<ParticleSystem>()) {
        // Particle systems are found through the world, not through the registry's mask query, so
        // the enabled and layer checks are made here.
        if (!system->IsActiveAndEnabled() || !camera.SeesLayer(system->Object().Layer())) continue;
        for (const Particle& p : system->Particles())
            drawn.push_back({{p.position.x, p.position.y, p.position.z, p.size}, {p.color.r, p.color.g, p.color.b, p.color.a}});
    }
    if (drawn.empty()) return;
    glBindVertexArray(quadVao);
    SetQuadInstances(particleInstances, drawn, 4, offsetof(ParticleInstance, color));
    glUseProgram(particleProgram);
    SetUniform(particleProgram, "uViewProjection", viewProjection);
    const Transform& eye = camera.GetTransform();
    SetUniform(particleProgram, "uCameraRight", eye.Right());
    SetUniform(particleProgram, "uCameraUp", eye.Up());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test is still on from RenderCamera, so opaque meshes hide particles, but particles
    // do not cut into each other.
    glDepthMask(GL_FALSE);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(drawn.size()));
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The blob pass shares the quad's arrays with other instance layouts: leave them per-vertex.
    glVertexAttribDivisor(1, 0);
    glVertexAttribDivisor(2, 0);
    glBindVertexArray(0);
    ++stats.drawCalls;
    stats.particles += static_cast<int>(drawn.size());
}

}  // namespace arena
