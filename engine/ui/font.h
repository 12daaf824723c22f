#pragma once
// A TrueType font and its metrics (over stb_truetype). Sizes are pixels per em: a 20 px font
// maps the font's em square to 20 pixels. Glyph lookups, advances and kerning pairs are
// cached, so measuring the same characters again costs a table read. Main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/rect.h"

struct stbtt_fontinfo;

namespace arena {

/// The font texts use unless authored otherwise (an asset path).
inline constexpr std::string_view kDefaultFontPath = "fonts/DejaVuSans.ttf";

/// Vertical metrics at one size, pixels; y grows upwards from the baseline.
struct FontMetrics {
    float ascent = 0;   ///< top of the tallest glyphs above the baseline
    float descent = 0;  ///< bottom of the lowest glyphs: negative, below the baseline
    float lineGap = 0;  ///< extra space the font asks for between lines
    float LineHeight() const { return ascent - descent + lineGap; }
};

class Font {
public:
    /// A font from the bytes of a .ttf file; null (with a log line naming `name`) when they are
    /// not a font whose tables lie inside the data.
    static std::shared_ptr<Font> FromBytes(std::vector<unsigned char> bytes, const std::string& name);
    /// A font from a file; null with a log line when it cannot be read or is not a font.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return name; }
    /// Pixels per font unit at `pixelSize`.
    float Scale(float pixelSize) const { return pixelSize / static_cast<float>(unitsPerEm); }
    FontMetrics Metrics(float pixelSize) const;
    /// The font's glyph for `c`; 0 (the font's "missing" glyph) when it has none.
    int GlyphIndex(char32_t c) const { return Lookup(c).index; }
    bool HasGlyph(char32_t c) const { return GlyphIndex(c) != 0; }
    /// How far the pen moves after `c`, pixels.
    float Advance(char32_t c, float pixelSize) const {
        return static_cast<float>(AdvanceUnits(c)) * Scale(pixelSize);
    }
    /// The adjustment between `left` and `right` when they stand side by side, pixels.
    float Kerning(char32_t left, char32_t right, float pixelSize) const {
        return static_cast<float>(KerningUnits(left, right)) * Scale(pixelSize);
    }
    int AdvanceUnits(char32_t c) const { return Lookup(c).advance; }
    int KerningUnits(char32_t left, char32_t right) const {
        if (left < kFastRange && right < kFastRange) {
            const int16_t k = asciiKerning[left * kFastRange + right];
            if (k != kUnknownKern) return k;
        }
        return KerningUnitsSlow(left, right);
    }
    /// The box a glyph's pixels cover relative to its pen position on the baseline, y up
    /// (what a glyph atlas stores per entry).
    Rect GlyphBox(char32_t c, float pixelSize) const;

    struct Glyph {
        int index = 0;                           ///< 0: the font's missing glyph
        int advance = 0;                         ///< font units
        int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< outline box, font units, y up; empty for none
    };
    /// The parsed font, for the client's glyph rasteriser.
    const stbtt_fontinfo* Info() const { return info.get(); }

    /// Index and advance of the glyph for `c` in one lookup.
    const Glyph& Lookup(char32_t c) const { return c < kFastRange ? asciiGlyphs[c] : LookupSlow(c); }

private:
    Font() = default;
    const Glyph& LookupSlow(char32_t c) const;
    int KerningUnitsSlow(char32_t left, char32_t right) const;
    Glyph Measure(int index) const;

    std::string name;
    std::vector<unsigned char> data;
    std::unique_ptr<stbtt_fontinfo> info;
    int unitsPerEm = 2048;
    int ascent = 0, descent = 0, lineGap = 0;  ///< font units

    // Printable ASCII is most of what a game shows, so it skips the hash tables.
    static constexpr int kFastRange = 128;
    static constexpr int16_t kUnknownKern = INT16_MIN;
    mutable std::array<Glyph, kFastRange> asciiGlyphs{};
    mutable std::vector<int16_t> asciiKerning;  ///< kFastRange², kUnknownKern until asked
    mutable std::unordered_map<char32_t, Glyph> glyphs;
    mutable std::unordered_map<uint64_t, int> kerning;
};

}  // namespace arena
