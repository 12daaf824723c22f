/*
 * Rasterises glyphs with stb_truetype into a pixel array in main memory and remembers where each
 * one went. Get looks a glyph up by font, index and size, and on a miss asks Place for room,
 * writes the pixels and widens the range of dirty rows. TakeDirtyRows hands that range to whoever
 * copies the pixels to a texture. A failed placement sets a flag, and BeginFrame then clears
 * everything, so it has to run before a frame's first Get.
 */
#include "engine/platform/sdl/glyph_atlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace arena {

namespace {
constexpr int kPadding = 1;  // keeps linear filtering from bleeding between neighbours
}

GlyphAtlas::GlyphAtlas() { Reset(); }

void GlyphAtlas::Reset() {
    pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::fill_n(&pixels[(static_cast<size_t>(y) * kSize + x) * 4], 4, uint8_t{255});
    entries.clear();
    // The first shelf begins to the right of the white block, at x = 5, and is at least as tall as
    // the block.
    shelfX = 4 + kPadding;
    shelfY = 0;
    shelfHeight = 4;
    // All rows are dirty, so the cleared pixels replace the old glyphs in the texture too.
    dirtyFirst = 0;
    dirtyEnd = kSize;
    full = false;
}

void GlyphAtlas::BeginFrame() {
    // Not done inside Get, because coordinates already handed out this frame still point at the
    // old pixels.
    if (full) Reset();
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w + kPadding > kSize || h + kPadding > kSize) return false;
    // Opens a new shelf below the tallest glyph of this one. At shelfX 1000 a glyph 30 wide needs
    // 1031 > 1024, so it moves down.
    if (shelfX + w + kPadding > kSize) {
        shelfY += shelfHeight + kPadding;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + h + kPadding > kSize) return false;
    x = shelfX;
    y = shelfY;
    shelfX += w + kPadding;
    shelfHeight = std::max(shelfHeight, h);
    return true;
}

const GlyphAtlas::Entry& GlyphAtlas::Get(const Font& font, int glyph, float pixelSize) {
    const int size = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, 512);
    // The font's address names it while it lives; fonts stay loaded for the program's life.
    const uint64_t key = (reinterpret_cast<uintptr_t>(&font) * 0x9E3779B97F4A7C15ull) ^
                         (static_cast<uint64_t>(glyph) << 16) ^ static_cast<uint64_t>(size);
    auto [it, added] = entries.try_emplace(key);
    Entry& e = it->second;
    // Blank glyphs are remembered as not ok, so a space is measured once.
    if (!added) return e;
    const stbtt_fontinfo* info = font.Info();
    if (!info) return e;
    const float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(size));
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    int px, py;
    if (w <= 0 || h <= 0) return e;
    if (!Place(w, h, px, py)) {
        full = true;
        // Forgotten rather than kept as blank, so it is tried again after the reset. The erase
        // invalidates e, hence the static empty entry.
        entries.erase(it);
        static const Entry none;
        return none;
    }
    std::vector<uint8_t> coverage(static_cast<size_t>(w) * h);
    stbtt_MakeGlyphBitmap(info, coverage.data(), w, h, w, scale, scale, glyph);
    // stb writes the top row first; the atlas keeps that order, so the glyph's top has the
    // smaller texture coordinate.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            uint8_t* p = &pixels[(static_cast<size_t>(py + row) * kSize + px + col) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = coverage[static_cast<size_t>(row) * w + col];
        }
    dirtyFirst = std::min(dirtyFirst, py);
    dirtyEnd = std::max(dirtyEnd, py + h);
    const float inv = 1.0f / kSize;
    // A 10 x 16 glyph at (5, 0) gets x 5/1024, y 16/1024, width 10/1024 and height -16/1024.
    e.uv = Rect(px * inv, (py + h) * inv, w * inv, -h * inv);
    e.ok = true;
    return e;
}

bool GlyphAtlas::TakeDirtyRows(int& first, int& end) {
    if (dirtyFirst >= dirtyEnd) return false;
    first = dirtyFirst;
    end = dirtyEnd;
    // An inverted range means nothing is dirty, and lets the next min and max start afresh.
    dirtyFirst = kSize;
    dirtyEnd = 0;
    return true;
}

}  // namespace arena
