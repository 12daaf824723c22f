#pragma once
// Text: a graphic that shows a string in a font, laid out in its rectangle (wrapping,
// alignment, line spacing). The layout is redone only when the string, the font, the size,
// a setting or the rectangle changed; reading it again is a compare. Its preferred size (the
// unwrapped width, the height at the current width) is what layout groups ask.
//
// The mesh holds one quad per glyph with pixels, in the order of Layout().glyphs without the
// glyphs that cover nothing (spaces); the renderer takes each quad's texture from its glyph
// atlas by the glyph index.

#include <memory>
#include <string>
#include <string_view>

#include "engine/reflect/data_asset.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace arena {

class Text : public Graphic, public PreferredSizeSource {
    ARENA_OBJECT(Text, Graphic)
public:
    const std::string& GetText() const { return text; }
    void SetText(std::string_view value);
    /// The font's asset path ("fonts/DejaVuSans.ttf").
    const std::string& FontPath() const { return font.path; }
    void SetFontPath(std::string_view path);
    float FontSize() const { return fontSize; }
    void SetFontSize(float size);
    HorizontalAlignment Horizontal() const { return horizontal; }
    VerticalAlignment Vertical() const { return vertical; }
    void SetAlignment(HorizontalAlignment h, VerticalAlignment v);
    bool Wrap() const { return wrap; }
    void SetWrap(bool value);
    float LineSpacing() const { return lineSpacing; }
    void SetLineSpacing(float value);

    /// The font in use; null when the path names none (the text then lays out empty).
    const Font* GetFont() const;
    /// The text laid out in the rectangle; coordinates from the rectangle's top-left corner.
    const TextLayout& Layout() const;
    /// The rectangle's top-left corner relative to its pivot: add it to layout coordinates
    /// to get mesh coordinates.
    Vector2 LayoutOrigin() const;
    /// How many times the text was actually laid out (tests and benchmarks).
    uint64_t LayoutCount() const { return cache.LayoutCount(); }

    /// Width of the text on one line (its own line breaks kept).
    float PreferredWidth() const override;
    /// Height of the text wrapped (when wrapping) at the rectangle's current width.
    float PreferredHeight() const override;

    static void Describe(Fields<Text>& f);

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    TextLayoutSettings Settings(float width, float height, bool wrapped) const;
    const RectTransform* OwnRect() const;
    /// The preferred size may have changed.
    void SizeChanged();

    std::string text;
    AssetPath font{std::string(kDefaultFontPath)};
    float fontSize = 14;  ///< canvas units per em
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    bool wrap = true;
    float lineSpacing = 1;  ///< multiple of the font's line height

    mutable std::string loadedPath;  ///< the path `loadedFont` was looked up for
    mutable std::shared_ptr<Font> loadedFont;
    mutable Ref<RectTransform> rectCache;
    mutable TextLayoutCache cache;
    mutable TextLayoutCache preferredCache;  ///< unwrapped, for PreferredWidth
};

}  // namespace arena
