// GlRenderer's GPU copies: meshes, textures and render targets, made on first use, refreshed
// when their source changes and freed when unused.
#include <utility>

#include "engine/base/log.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture.h"

namespace arena {

namespace {

// Mesh vertex layout: position, normal, uv, interleaved.
struct MeshVertex {
    // Eight floats, 32 bytes: the normal starts at byte 12 and the uv at byte 24. MeshFor's
    // attributes 0 to 2 describe this layout to the GL and must change with it.
    float position[3];
    float normal[3];
    float uv[2];
};

constexpr uint64_t kUnusedFrames = 300;  // GPU copies not drawn for this long are freed

}  // namespace

// Null `rgba` reserves storage without filling it, as render targets need. The new texture stays
// bound to the active unit.
GLuint GlRenderer::MakeTexture(int width, int height, const void* rgba, bool repeat) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // There is only level 0. GL's default minification filter expects mipmaps and would leave the
    // texture incomplete, so this has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

const GlRenderer::GpuMesh* GlRenderer::MeshFor(const Mesh& mesh) {
    // Creates an empty entry on first sight, even for a mesh that is then refused. The entry's
    // address stays put, so batches may hold on to it.
    GpuMesh& m = meshes[&mesh];
    if (m.vao && m.vertexCount == mesh.VertexCount() && m.indexCount == static_cast<GLsizei>(mesh.indices.size()))
        return &m;
    // Indices past the vertices would make the GL read outside the buffer.
    if (mesh.normals.size() != mesh.VertexCount()) return nullptr;
    for (uint32_t i : mesh.indices)
        if (i >= mesh.VertexCount()) {
            // The all-ones vertex count marks a mesh already reported, so the warning is logged
            // once and not on every frame. No real mesh has that count, so the reuse test above
            // fails and a repaired mesh is still picked up.
            if (m.vertexCount != ~size_t{0}) Log::Warning("a mesh of {} vertices indexes vertex {}: not drawn", mesh.VertexCount(), i);
            m.vertexCount = ~size_t{0};
            return nullptr;
        }
    std::vector<MeshVertex> vertices(mesh.VertexCount());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vector3 p = mesh.positions[i], n = mesh.normals[i];
        // The uv list may be shorter than the positions; the vertices it does not reach get the
        // default uv.
        const Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2{};
        vertices[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}};
    }
    // The GL objects are made once per entry. A mesh whose counts change refills the same buffers,
    // so the vertex array's bindings remain valid.
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vertices);
        glGenBuffers(1, &m.indices);
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding, which is why drawing only needs to bind m.vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Instance attributes; their pointers are set per draw (no base instance in GL 3.3 / ES 3.0).
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Four attributes for the model matrix's columns and one for the colour, each advancing once
    // per instance. The zero offsets are placeholders that DrawMeshes replaces.
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), nullptr);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    // Recorded only after the upload, since these counts are what the reuse test compares.
    m.indexCount = static_cast<GLsizei>(mesh.indices.size());
    m.vertexCount = mesh.VertexCount();
    m.bounds = mesh.GetBounds();
    return &m;
}

GLuint GlRenderer::TextureFor(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->Empty()) return whiteTexture;
    // A render texture's own picture is drawn from its GPU copy, without a round trip.
    for (auto& [_, t] : targets)
        if (t.colorBuffer == texture.get() && t.color && !t.source.expired()) return t.color;
    GpuTexture& g = textures[texture.get()];
    g.lastFrame = frame;
    // The map is keyed by address, so the weak_ptr tells whether this is still the same texture.
    // If not, the impossible version forces a fresh upload even when size and version happen to
    // match.
    if (g.source.lock() != texture) {
        g.source = texture;
        g.version = ~uint64_t{0};
    }
    if (g.id && g.version == texture->Version() && g.width == texture->Width() && g.height == texture->Height())
        return g.id;
    if (g.id) glDeleteTextures(1, &g.id);
    g.id = MakeTexture(texture->Width(), texture->Height(), texture->Pixels().data(), true);
    g.version = texture->Version();
    g.width = texture->Width();
    g.height = texture->Height();
    return g.id;
}

GlRenderer::GpuTarget& GlRenderer::TargetFor(const std::shared_ptr<RenderTexture>& shared) {
    RenderTexture& target = *shared;
    GpuTarget& t = targets[&target];
    t.lastFrame = frame;
    if (t.source.lock() != shared) t.width = -1;  // a new target at a freed one's address
    if (t.framebuffer && t.width == target.Width() && t.height == target.Height()) return t;
    if (t.framebuffer) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
        t = {};
    }
    t.source = shared;
    t.width = target.Width();
    t.height = target.Height();
    // Lets TextureFor recognise this picture when a mesh shows it, and return the GPU texture
    // directly.
    t.colorBuffer = &target.ColorBuffer();
    // Nothing can be attached at this size; framebuffer stays 0, which tells RenderCamera to skip
    // the camera.
    if (t.width <= 0 || t.height <= 0) return t;
    t.color = MakeTexture(t.width, t.height, nullptr, false);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // With no depth bits asked for there is no depth attachment, and GL then lets every fragment
    // pass the depth test. A request for 24 gets the 24-bit format, 16 or less the 16-bit one.
    if (target.DepthBits() > 0) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, target.DepthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                              t.width, t.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("render texture {}x{} cannot be drawn into: its framebuffer is incomplete", t.width, t.height);
        glDeleteFramebuffers(1, &t.framebuffer);
        // Zero marks the target as not drawable for RenderCamera.
        t.framebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

// Copies the finished picture into the RenderTexture for CPU readers. Reading into client memory
// makes the GL finish the camera's drawing first, so each render texture costs a wait.
void GlRenderer::ReadBack(RenderTexture& target, GpuTarget& gpu) {
    // Four bytes per pixel: 256 x 128 takes 131072. The cast comes first so that the product is
    // computed as size_t and not as int.
    std::vector<uint8_t> rgba(static_cast<size_t>(gpu.width) * gpu.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gpu.width, gpu.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows come bottom first, the order Texture keeps.
    (void)target.ColorBuffer().SetPixels(gpu.width, gpu.height, std::move(rgba));
}

void GlRenderer::UploadAtlas() {
    int first, end;
    if (!atlas.TakeDirtyRows(first, end)) return;
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // `end` is exclusive: rows 10 to 14 send four rows, starting 10 * kSize * 4 bytes into the
    // pixels. Sending full-width rows keeps the source contiguous.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, GlyphAtlas::kSize, end - first, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas.Pixels().data() + static_cast<size_t>(first) * GlyphAtlas::kSize * 4);
}

// Runs after the frame's drawing, so no batch still to be drawn names a texture deleted here. The
// weak_ptr does not keep a source alive, and a copy whose source is gone is freed at the next
// sweep without waiting out the age limit.
void GlRenderer::DropUnused() {
    for (auto it = textures.begin(); it != textures.end();) {
        // Unsigned subtraction is fine here, as lastFrame is never ahead of frame.
        if (frame - it->second.lastFrame > kUnusedFrames || it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets.begin(); it != targets.end();) {
        if (frame - it->second.lastFrame > kUnusedFrames || it->second.source.expired()) {
            glDeleteFramebuffers(1, &it->second.framebuffer);
            glDeleteTextures(1, &it->second.color);
            glDeleteRenderbuffers(1, &it->second.depth);
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace arena
