// The UI pass of GlRenderer: every canvas's draw list, bottom first, in one vertex buffer, drawn
// in as few calls as the textures allow (texts and plain fills share the glyph atlas).
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/platform/sdl/gl_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/render_registry.h"
#include "engine/render/texture_library.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace arena {

namespace {

// Uploaded as raw bytes, so the order and packing of these eight floats must agree with the
// attributes set up for uiVao.
struct UiDrawVertex {
    float x, y;
    float r, g, b, a;
    float u, v;
};

struct UiRange {
    GLuint texture = 0;
    std::optional<Rect> clip;  ///< screen pixels; none: unclipped
    size_t firstIndex = 0;
    // Stays 0 until Close() works it out.
    size_t count = 0;
};

// Gathers the whole pass before anything is drawn. Ranges are consecutive stretches of `indices`
// in paint order, and the last one is open until Close().
class UiBuilder {
public:
    std::vector<UiDrawVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiRange> ranges;

    uint32_t Add(Vector2 p, Color c, Vector2 uv) {
        vertices.push_back({p.x, p.y, c.r, c.g, c.b, c.a, uv.x, uv.y});
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    /// Starts (or continues) the run of triangles drawn with `texture` inside `clip`.
    void Use(GLuint texture, const std::optional<Rect>& clip) {
        // Merges with the last range alone, since joining an earlier one would change what paints
        // over what: atlas, atlas, image, atlas gives three ranges.
        if (ranges.empty() || ranges.back().texture != texture || !SameClip(ranges.back().clip, clip))
            ranges.push_back({texture, clip, indices.size(), 0});
    }
    void Close() {
        // Counts from the range's start, so closing again after a continued run is right: from
        // index 6, a size of 18 gives 12, and a later 30 gives 24.
        if (!ranges.empty()) ranges.back().count = indices.size() - ranges.back().firstIndex;
    }
    void CloseAndUse(GLuint texture, const std::optional<Rect>& clip) {
        // Close() must come first: after Use() the last range could be the new one, and the old
        // would keep count 0.
        Close();
        Use(texture, clip);
    }

private:
    static bool SameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
        if (!a || !b) return !a && !b;
        return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
    }
};

Camera* WorldCanvasCamera() {
    // A camera drawing into a texture has no place on the screen, so the main camera is passed
    // over if it does, in favour of the first that draws to the screen.
    if (Camera* main = RenderRegistry::MainCamera(); main && !main->TargetTexture()) return main;
    for (Camera* c : RenderRegistry::CamerasInDrawOrder())
        if (!c->TargetTexture()) return c;
    return nullptr;
}

}  // namespace

void GlRenderer::DrawUi(int width, int height) {
    const std::vector<Graphic*>& list = Canvas::DrawList();
    if (list.empty()) return;
    UiBuilder ui;
    std::unordered_map<const Canvas*, std::optional<Vector2>> offsets;  // nullopt: behind the camera
    Camera* worldCamera = nullptr;
    // Tells "not looked up yet" from "looked up, none found", so the search runs at most once a
    // frame.
    bool worldCameraKnown = false;

    for (Graphic* g : list) {
        RectTransform* rect = g->LaidOutRect();
        if (!rect) continue;
        const Canvas* root = rect->RootCanvas();
        Vector2 offset;
        if (root) {
            // The first graphic of a canvas settles its offset and the rest reuse it. Screen
            // overlays keep the zero offset.
            auto [it, added] = offsets.try_emplace(root, Vector2{});
            if (added && root->IsWorldAnchored()) {
                if (!worldCameraKnown) worldCamera = WorldCanvasCamera(), worldCameraKnown = true;
                const Vector3 p = worldCamera ? worldCamera->WorldToScreenPoint(root->GetTransform().Position())
                                              : Vector3{0, 0, -1};
                // Its layout puts its pivot at the canvas origin.
                if (p.z > 0)
                    it->second = Vector2{p.x, p.y};
                else
                    it->second.reset();
            }
            if (!it->second) continue;
            offset = *it->second;
        }
        const Color tint = g->RenderColor();
        if (tint.a <= 0) continue;
        const UiMesh& mesh = g->Mesh();
        if (mesh.indices.empty()) continue;
        const float scale = root ? root->ScaleFactor() : 1.0f;
        const Rect screen = rect->ScreenRectAsLaidOut();
        // Mesh positions are relative to the pivot, so this finds the pivot in pixels: min (100,
        // 50), size (200, 40) and pivot (0.5, 0.5) give (200, 70) before the offset.
        const Vector2 pivot = screen.Min() + Vector2::Scale(screen.Size(), rect->Pivot()) + offset;
        auto place = [&](const UiVertex& v) { return pivot + v.position * scale; };
        std::optional<Rect> clip = RectMask::ClipRectOf(g->Object());
        if (clip) {
            // An empty clip means fully masked, which differs from no clip at all.
            if (clip->width <= 0 || clip->height <= 0) continue;
            // The mask was laid out without the anchor offset, so it has to move along with the
            // graphic.
            clip->x += offset.x;
            clip->y += offset.y;
        }
        auto shade = [&](const UiVertex& v) { return v.color * tint; };

        if (auto* text = dynamic_cast<Text*>(g)) {
            const Font* font = text->GetFont();
            if (!font) continue;
            ui.CloseAndUse(atlasTexture, clip);
            // The mesh has one quad per glyph with pixels, in layout order.
            const float size = text->FontSize();
            size_t quad = 0;
            for (const PositionedGlyph& pg : text->Layout().glyphs) {
                const Rect box = font->GlyphBox(pg.codepoint, size);
                if (box.width <= 0 || box.height <= 0) continue;
                // Advances before the atlas lookup, so a glyph that fails there still uses up its
                // quad and later glyphs keep their own vertices. Quad 2 starts at vertex 8.
                const size_t first = quad++ * 4;
                if (first + 3 >= mesh.vertices.size()) break;
                // Asks for the size in pixels, so scaled text stays sharp: size 20 at scale 1.5 is
                // fetched at 30.
                const GlyphAtlas::Entry& e = atlas.Get(*font, pg.glyph, size * scale);
                if (!e.ok) continue;
                const float u0 = e.uv.x, u1 = e.uv.x + e.uv.width, vBottom = e.uv.y, vTop = e.uv.y + e.uv.height;
                const UiVertex* q = &mesh.vertices[first];
                const uint32_t a = ui.Add(place(q[0]), shade(q[0]), {u0, vBottom});
                const uint32_t b = ui.Add(place(q[1]), shade(q[1]), {u0, vTop});
                const uint32_t c = ui.Add(place(q[2]), shade(q[2]), {u1, vTop});
                const uint32_t d = ui.Add(place(q[3]), shade(q[3]), {u1, vBottom});
                ui.Triangle(a, c, b);
                ui.Triangle(a, d, c);
            }
            continue;
        }

        std::shared_ptr<const Texture> texture;
        if (auto* raw = dynamic_cast<RawImage*>(g))
            texture = raw->GetTexture() ? raw->GetTexture() : TextureLibrary::Get(raw->TexturePath());
        else if (auto* image = dynamic_cast<Image*>(g); image && !image->Sprite().path.empty())
            texture = TextureLibrary::Get(image->Sprite());
        // Without a usable texture the graphic samples the atlas's white texel, which lets it
        // share a range with neighbouring text.
        const bool plain = !texture || texture->Empty();
        ui.CloseAndUse(plain ? atlasTexture : TextureFor(texture), clip);
        const uint32_t base = static_cast<uint32_t>(ui.vertices.size());
        for (const UiVertex& v : mesh.vertices) ui.Add(place(v), shade(v), plain ? atlas.WhiteUv() : v.uv);
        // Mesh indices start at 0 for each graphic; with 8 vertices already gathered, index 2
        // becomes 10.
        for (uint32_t i : mesh.indices) ui.indices.push_back(base + i);
    }
    ui.Close();
    if (ui.indices.empty()) return;
    // Has to follow the loop, where atlas.Get may have added glyphs, and precede the draws that
    // sample them.
    UploadAtlas();

    // The index buffer binding belongs to the vertex array, so this must be bound before the
    // element upload below, which binds no buffer itself.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UiDrawVertex)),
                 ui.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.indices.size() * sizeof(uint32_t)),
                 ui.indices.data(), GL_STREAM_DRAW);
    glUseProgram(uiProgram);
    glUniform2f(glGetUniformLocation(uiProgram, "uScreenSize"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(glGetUniformLocation(uiProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Paint order alone decides what is on top, so depth must not reject anything.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending over an opaque target leaves it opaque: 0.5 over
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const UiRange& r : ui.ranges) {
        // A text whose glyphs all failed or had no pixels leaves an empty range.
        if (r.count == 0) continue;
        if (r.clip) {
            glEnable(GL_SCISSOR_TEST);
            // Scissor boxes are whole pixels from the bottom left: x 10.5 and width 20.2 become 10
            // and 21.
            glScissor(static_cast<GLint>(std::floor(r.clip->x)), static_cast<GLint>(std::floor(r.clip->y)),
                      static_cast<GLsizei>(std::ceil(r.clip->width)), static_cast<GLsizei>(std::ceil(r.clip->height)));
        } else {
            // The previous range may have left its scissor on.
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, r.texture);
        // The offset is in bytes: first index 6 is byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(r.firstIndex * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
    // A scissor left on would also limit later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    stats.uiVertices = static_cast<int>(ui.vertices.size());
}

}  // namespace arena
