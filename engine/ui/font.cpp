/*
 * Loads a TrueType font from bytes through stb_truetype and answers metric questions in font units
 * or pixels. FromBytes checks the table directory, lets stb parse the data and measures all ASCII
 * glyphs at once. Other characters, and kerning pairs, are measured when first asked for and
 * cached in mutable tables, so even const calls write to the object.
 */
#include "engine/ui/font.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/base/log.h"

namespace arena {
namespace {

// Big-endian, as TrueType stores numbers: bytes 00 00 01 2C read as 300. The caller must make sure
// that four bytes exist at `at`.
uint32_t ReadU32(const std::vector<unsigned char>& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// stb_truetype trusts the table directory, so a cut or corrupt file would make it read past
// the data. Every table must lie inside the bytes before stb sees them.
bool TablesInside(const std::vector<unsigned char>& d) {
    if (d.size() < 12) return false;
    const size_t tableCount = (size_t{d[4]} << 8) | d[5];
    // A 12-byte header is followed by 16 bytes per table, so 9 tables need at least 156 bytes.
    if (12 + tableCount * 16 > d.size()) return false;
    for (size_t t = 0; t < tableCount; ++t) {
        const size_t entry = 12 + t * 16;
        // The sum is taken in 64 bits. In 32 bits an offset of 0xFFFFFFF0 with length 0x20 would
        // wrap to 0x10 and pass the check.
        const uint64_t offset = ReadU32(d, entry + 8), length = ReadU32(d, entry + 12);
        if (offset + length > d.size()) return false;
    }
    return true;
}

}  // namespace

// Defined here because stbtt_fontinfo is only declared in the header, and unique_ptr needs the
// full type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::FromBytes(std::vector<unsigned char> bytes, const std::string& name) {
    std::shared_ptr<Font> font(new Font());
    font->name = name;
    // The bytes move into the font before stb sees them: stbtt_InitFont keeps a pointer to them,
    // so they must live, unchanged, as long as `info`.
    font->data = std::move(bytes);
    font->info = std::make_unique<stbtt_fontinfo>();
    // Only single fonts: a collection's offset would have to be checked as well.
    if (!TablesInside(font->data) || stbtt_GetFontOffsetForIndex(font->data.data(), 0) != 0 ||
        !stbtt_InitFont(font->info.get(), font->data.data(), 0)) {
        Log::Error("[Font] '{}' is not a TrueType font", name);
        return nullptr;
    }
    const float emScale = stbtt_ScaleForMappingEmToPixels(font->info.get(), 1.0f);
    if (!(emScale > 0)) {
        Log::Error("[Font] '{}' has no em size", name);
        return nullptr;
    }
    // The scale for one pixel is 1 / unitsPerEm; adding 0.5 rounds, so float error cannot turn
    // 2048 into 2047.
    font->unitsPerEm = static_cast<int>(1.0f / emScale + 0.5f);
    stbtt_GetFontVMetrics(font->info.get(), &font->ascent, &font->descent, &font->lineGap);
    font->asciiKerning.assign(kFastRange * kFastRange, kUnknownKern);
    for (int c = 0; c < kFastRange; ++c)
        font->asciiGlyphs[static_cast<size_t>(c)] = font->Measure(stbtt_FindGlyphIndex(font->info.get(), c));
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("[Font] Cannot read '{}'", file.string());
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), file.string());
}

FontMetrics Font::Metrics(float pixelSize) const {
    const float s = Scale(pixelSize);
    return {static_cast<float>(ascent) * s, static_cast<float>(descent) * s, static_cast<float>(lineGap) * s};
}

Font::Glyph Font::Measure(int index) const {
    Glyph g;
    g.index = index;
    int lsb = 0;
    stbtt_GetGlyphHMetrics(info.get(), index, &g.advance, &lsb);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A glyph without an outline, such as a space, keeps the zero box, for which GlyphBox returns
    // an empty rectangle.
    if (stbtt_GetGlyphBox(info.get(), index, &x0, &y0, &x1, &y1)) {
        g.x0 = static_cast<int16_t>(x0);
        g.y0 = static_cast<int16_t>(y0);
        g.x1 = static_cast<int16_t>(x1);
        g.y1 = static_cast<int16_t>(y1);
    }
    return g;
}

const Font::Glyph& Font::LookupSlow(char32_t c) const {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    const int index = c <= 0x10FFFF ? stbtt_FindGlyphIndex(info.get(), static_cast<int>(c)) : 0;
    // References into an unordered_map survive later insertions, so callers may hold the returned
    // glyph.
    return glyphs.emplace(c, Measure(index)).first->second;
}

int Font::KerningUnitsSlow(char32_t left, char32_t right) const {
    if (left < kFastRange && right < kFastRange) {
        // The row is the left character: 'A' (65) before 'V' (86) is entry 65 * 128 + 86 = 8406.
        int16_t& k = asciiKerning[left * kFastRange + right];
        if (k == kUnknownKern)
            k = static_cast<int16_t>(
                stbtt_GetGlyphKernAdvance(info.get(), asciiGlyphs[left].index, asciiGlyphs[right].index));
        return k;
    }
    const uint64_t key = (uint64_t{left} << 32) | right;
    auto it = kerning.find(key);
    if (it != kerning.end()) return it->second;
    const int k = stbtt_GetGlyphKernAdvance(info.get(), Lookup(left).index, Lookup(right).index);
    kerning.emplace(key, k);
    return k;
}

Rect Font::GlyphBox(char32_t c, float pixelSize) const {
    const Glyph& g = Lookup(c);
    if (g.x1 <= g.x0 || g.y1 <= g.y0) return {};
    const float s = Scale(pixelSize);
    // Whole pixels around the outline, as the glyph's bitmap in an atlas covers them.
    return Rect::MinMaxRect(std::floor(g.x0 * s), std::floor(g.y0 * s), std::ceil(g.x1 * s),
                            std::ceil(g.y1 * s));
}

}  // namespace arena
