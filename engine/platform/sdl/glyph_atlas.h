#pragma once
// GlyphAtlas: glyphs rasterised on first use into one RGBA texture (white, coverage in alpha),
// packed in shelves. A 4 x 4 white block at the corner lets plain UI fills sample the same
// texture, so fills and texts draw in one batch. When the atlas is full it starts over at the
// next frame; glyphs asked for until then are left out.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/rect.h"

namespace arena {

class Font;

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;

    struct Entry {
        Rect uv;  ///< x, y: texture coordinates of the glyph's bottom-left; width, height: extent
        bool ok = false;
    };

    GlyphAtlas();
    /// The glyph of `font` at `pixelSize` (rounded to whole pixels); not ok when it has no pixels
    /// or does not fit.
    const Entry& Get(const Font& font, int glyph, float pixelSize);
    /// Texture coordinates of a white texel.
    Vector2 WhiteUv() const { return {1.5f / kSize, 1.5f / kSize}; }

    /// Starts over when the last frame filled the atlas.
    void BeginFrame();
    /// RGBA, kSize x kSize, first row at texture coordinate 0.
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    /// Rows changed since the last call to TakeDirtyRows ([first, end)); empty when none.
    bool TakeDirtyRows(int& first, int& end);
    /// Glyphs rasterised since the atlas began (tests).
    int GlyphCount() const { return static_cast<int>(entries.size()); }

private:
    void Reset();
    bool Place(int w, int h, int& x, int& y);

    std::vector<uint8_t> pixels;
    std::unordered_map<uint64_t, Entry> entries;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    int dirtyFirst = kSize, dirtyEnd = 0;
    bool full = false;
};

}  // namespace arena
