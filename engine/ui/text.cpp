#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/ref_fields.h"
#include "engine/ui/font_library.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace arena {

void Text::Describe(Fields<Text>& f) {
    f("text", &Text::text);
    f("font", &Text::font);
    f("fontSize", &Text::fontSize);
    f("horizontalAlignment", &Text::horizontal);
    f("verticalAlignment", &Text::vertical);
    f("wrap", &Text::wrap);
    f("lineSpacing", &Text::lineSpacing);
}

ARENA_REGISTER(Text)

void Text::SetText(std::string_view value) {
    if (text == value) return;
    text.assign(value);
    SizeChanged();
}

void Text::SetFontPath(std::string_view path) {
    if (font.path == path) return;
    font.path.assign(path);
    SizeChanged();
}

void Text::SetFontSize(float size) {
    if (fontSize == size) return;
    fontSize = size;
    SizeChanged();
}

void Text::SetAlignment(HorizontalAlignment h, VerticalAlignment v) {
    if (horizontal == h && vertical == v) return;
    horizontal = h;
    vertical = v;
    SetVerticesDirty();
}

void Text::SetWrap(bool value) {
    if (wrap == value) return;
    wrap = value;
    SizeChanged();
}

void Text::SetLineSpacing(float value) {
    if (lineSpacing == value) return;
    lineSpacing = value;
    SizeChanged();
}

void Text::SizeChanged() {
    SetVerticesDirty();
    // A layout group above sizes this text by its preferred size, so it has to arrange again.
    // Only then: marking the canvas would lay all of it out again for every changed label.
    const Transform* parent = GetTransform().Parent();
    if (!parent) return;
    // By type description: cheaper than a dynamic_cast per component, and this runs per change.
    for (const auto& c : parent->Object().Components())
        if (c && c->GetType().IsA(LayoutGroup::StaticType())) {
            if (RectTransform* rect = const_cast<RectTransform*>(OwnRect())) rect->MarkLayoutDirty();
            return;
        }
}

const Font* Text::GetFont() const {
    // A miss is asked again (the library remembers it), so a resolver set later still counts.
    if (!loadedFont || loadedPath != font.path) {
        loadedPath = font.path;
        loadedFont = font.path.empty() ? nullptr : FontLibrary::Get(font.path);
    }
    return loadedFont.get();
}

TextLayoutSettings Text::Settings(float width, float height, bool wrapped) const {
    TextLayoutSettings s;
    s.font = GetFont();
    // Authored values are plain numbers: keep them in range.
    s.fontSize = std::isfinite(fontSize) ? std::max(fontSize, 0.0f) : 0.0f;
    s.lineSpacing = std::isfinite(lineSpacing) ? lineSpacing : 1.0f;
    s.wrap = wrapped;
    s.width = width;
    s.height = height;
    s.horizontal = std::clamp(horizontal, HorizontalAlignment::Left, HorizontalAlignment::Right);
    s.vertical = std::clamp(vertical, VerticalAlignment::Top, VerticalAlignment::Bottom);
    return s;
}

const RectTransform* Text::OwnRect() const {
    // Looked up once: the rectangle is read on every layout check.
    RectTransform* r = rectCache.Get();
    if (!r && (r = Rect())) rectCache = Ref<RectTransform>(r);
    return r;
}

const TextLayout& Text::Layout() const {
    const RectTransform* rect = OwnRect();
    const Vector2 size = rect ? rect->Size() : Vector2::Zero();
    return cache.Get(text, Settings(size.x, size.y, wrap));
}

Vector2 Text::LayoutOrigin() const {
    const RectTransform* rect = OwnRect();
    if (!rect) return Vector2::Zero();
    const arena::Rect r = rect->LocalRect();
    return {r.XMin(), r.YMax()};
}

float Text::PreferredWidth() const {
    return preferredCache.Get(text, Settings(0, 0, false)).size.x;
}

float Text::PreferredHeight() const {
    return Layout().size.y;
}

void Text::OnPopulateMesh(UiMesh& mesh) {
    mesh.Clear();
    const TextLayout& layout = Layout();
    const Font* f = GetFont();
    if (!f) return;
    const Vector2 origin = LayoutOrigin();
    const float size = Settings(0, 0, false).fontSize;
    for (const PositionedGlyph& g : layout.glyphs) {
        arena::Rect box = f->GlyphBox(g.codepoint, size);
        if (box.width <= 0 || box.height <= 0) continue;
        box.x += origin.x + g.position.x;
        box.y += origin.y + g.position.y;
        mesh.AddQuad(box, GetColor(), arena::Rect{});
    }
}

}  // namespace arena
