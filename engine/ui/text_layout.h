#pragma once
// Lays text out in a box with a font's real metrics: lines broken at '\n' and, when wrapping,
// at spaces (a word longer than the width is broken between characters), each line aligned
// within the box's width and the block within its height, every glyph placed on its baseline.
//
// Coordinates are pixels from the box's top-left corner, x right and y up (the UI's direction),
// so baselines lie below zero: the first one at -ascent.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/vector.h"
#include "engine/ui/font.h"

namespace arena {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextLayoutSettings {
    const Font* font = nullptr;  ///< no font lays out nothing
    float fontSize = 14;         ///< pixels per em
    float lineSpacing = 1;       ///< multiple of the font's line height between baselines
    bool wrap = false;           ///< break lines to fit `width`
    float width = 0;             ///< box width, pixels: wrapping and horizontal alignment
    float height = 0;            ///< box height, pixels: vertical alignment
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    bool operator==(const TextLayoutSettings&) const = default;
};

struct PositionedGlyph {
    char32_t codepoint = 0;
    int glyph = 0;        ///< the font's glyph index (0: missing)
    uint32_t source = 0;  ///< index of the code point in the text
    Vector2 position;     ///< pen position on the baseline
    float advance = 0;
};

struct TextLine {
    uint32_t firstGlyph = 0, glyphCount = 0;
    uint32_t sourceBegin = 0, sourceEnd = 0;  ///< code points shown on the line
    float x = 0;                              ///< left edge after alignment
    float width = 0;                          ///< spaces where a wrap broke the line are not counted
    float baseline = 0;                       ///< y of the baseline
};

struct TextLayout {
    std::vector<PositionedGlyph> glyphs;  ///< in text order; line breaks and spaces a wrap ate have none
    std::vector<TextLine> lines;          ///< empty for empty text
    Vector2 size;                         ///< widest line × height of the block (0 × 0 when empty)
    Vector2 offset;                       ///< top-left corner of the block after alignment
    FontMetrics metrics;                  ///< of the font at the laid-out size
    float lineAdvance = 0;                ///< baseline to baseline

    /// Pen x before code point `index` (index == text length: after the last one), on the
    /// line that shows it; for the caret of a one-line field.
    float CaretX(uint32_t index) const;
};

/// Lays `text` (UTF-8; ill-formed bytes show as U+FFFD) out with `settings`.
TextLayout LayTextOut(std::string_view text, const TextLayoutSettings& settings);
TextLayout LayTextOut(std::u32string_view text, const TextLayoutSettings& settings);
/// The same into `out`, reusing its buffers.
void LayTextOut(std::u32string_view text, const TextLayoutSettings& settings, TextLayout& out);

/// The layout of the last text and settings asked for; asks for the same again cost a compare.
class TextLayoutCache {
public:
    const TextLayout& Get(std::string_view text, const TextLayoutSettings& settings);
    /// How many times a layout was actually computed (for tests and benchmarks).
    uint64_t LayoutCount() const { return layoutCount; }
    void Clear() { valid = false; }

private:
    bool valid = false;
    std::string text;
    std::u32string codepoints;  ///< of `text`
    TextLayoutSettings settings;
    TextLayout layout;
    uint64_t layoutCount = 0;
};

}  // namespace arena
