/*
 * Lays code points out greedily, one paragraph at a time, into a caller's TextLayout. LayTextOut
 * sets the metrics and line advance first, since Builder reads both, then passes each stretch
 * between newlines to Paragraph. Paragraph measures and breaks lines, and EndLine aligns each one
 * horizontally and gives it a baseline. Finish runs once after the last paragraph, because
 * vertical alignment shifts all lines and glyphs by the same amount. TextLayoutCache keeps one
 * result and its buffers for repeated requests.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/utf8.h"

namespace arena {
namespace {

bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

// The share of the free space that goes before the line: with 40 pixels free, Center leaves 20 on
// the left.
float AlignFactor(HorizontalAlignment a) {
    return a == HorizontalAlignment::Left ? 0.0f : a == HorizontalAlignment::Center ? 0.5f : 1.0f;
}

float AlignFactor(VerticalAlignment a) {
    return a == VerticalAlignment::Top ? 0.0f : a == VerticalAlignment::Middle ? 0.5f : 1.0f;
}

// Rounding of advances must not push a word that exactly fits onto the next line.
constexpr float kFitSlack = 1e-3f;

class Builder {
public:
    // Dereferences the font, so the caller has to rule out null first. The settings and `out` are
    // held by reference and must outlive the builder.
    Builder(std::u32string_view text, const TextLayoutSettings& s, TextLayout& out)
        : text(text), s(s), font(*s.font), scale(font.Scale(s.fontSize)), out(out) {}

    // One paragraph: the code points [begin, end), no '\n' inside. Glyphs are placed as they
    // are measured, at x from the line's start; a wrap takes back those past the break.
    void Paragraph(size_t begin, size_t end) {
        size_t start = begin;
        // Runs once even when begin == end, which gives a blank line its own entry in `lines`.
        do {
            const size_t first = out.glyphs.size();
            size_t lineEnd = end, next = end;
            float x = 0;
            char32_t prev = 0;
            size_t breakAt = kNone, resume = kNone, indentEnd = kNone;
            bool sawWord = false;
            for (size_t i = start; i < end; ++i) {
                const char32_t c = text[i];
                const Font::Glyph& glyph = font.Lookup(c);
                // The first glyph of a line gets no kerning, as its neighbour in the text sits on
                // the line above.
                const float pen =
                    x + (i > start ? static_cast<float>(font.KerningUnits(prev, c)) * scale : 0.0f);
                const float advance = static_cast<float>(glyph.advance) * scale;
                // Spaces never wrap: they hang past the edge until a word needs the room.
                if (s.wrap && !IsBreakSpace(c) && i > start && pen + advance > s.width + kFitSlack) {
                    // With "aa bb", advances of 1, no kerning and a width of 4, the second b would
                    // end at 5: breakAt is 2 and resume 3, so this line shows [0, 2) and the next
                    // starts at the first b.
                    if (breakAt != kNone) {
                        lineEnd = breakAt;
                        next = resume;
                    } else if (indentEnd != kNone) {
                        lineEnd = next = indentEnd;  // the indent alone, the word below it
                    } else {
                        // The check above needs i > start, so a line keeps at least one glyph and
                        // the loop advances even at zero width.
                        lineEnd = next = i;  // one word wider than the box
                    }
                    break;
                }
                PositionedGlyph& g = out.glyphs.emplace_back();
                g.codepoint = c;
                g.glyph = glyph.index;
                g.source = static_cast<uint32_t>(i);
                g.position.x = pen;
                g.advance = advance;
                if (IsBreakSpace(c)) {
                    // Marks the first space of a run, while `resume` moves past each one, so a
                    // wrap drops the whole run. Leading spaces set no break, as no word precedes
                    // them.
                    if (sawWord && !IsBreakSpace(prev)) breakAt = i;
                    resume = i + 1;
                } else {
                    if (!sawWord && i > start) indentEnd = i;
                    sawWord = true;
                }
                x = pen + advance;
                prev = c;
            }
            // Each code point added exactly one glyph, so the source length of the line is also
            // its glyph count.
            out.glyphs.resize(first + (lineEnd - start));
            EndLine(first, start, lineEnd);
            start = next;
        } while (start < end);
    }

    // Vertical alignment needs the line count, so it moves everything once at the end.
    void Finish() {
        const FontMetrics& m = out.metrics;
        const size_t n = out.lines.size();
        const float height =
            n == 0 ? 0.0f : m.ascent - m.descent + static_cast<float>(n - 1) * out.lineAdvance;
        // y points up, so moving down is negative: a 56-pixel block in a 100-pixel box moves by
        // -22 for Middle. A block taller than the box gives a positive shift and sticks out at the
        // top.
        const float top = -(s.height - height) * AlignFactor(s.vertical);
        // Without lines, the left edge is where an empty line would be aligned; CaretX returns it
        // for empty text.
        float left = n == 0 ? s.width * AlignFactor(s.horizontal) : s.width, widest = 0;
        for (TextLine& line : out.lines) {
            line.baseline += top;
            left = std::min(left, line.x);
            widest = std::max(widest, line.width);
        }
        for (PositionedGlyph& g : out.glyphs) g.position.y += top;
        out.size = {widest, height};
        out.offset = {left, top};
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // The line of glyphs [first, end of list) showing code points [begin, end).
    void EndLine(size_t first, size_t begin, size_t end) {
        TextLine line;
        line.firstGlyph = static_cast<uint32_t>(first);
        line.glyphCount = static_cast<uint32_t>(out.glyphs.size() - first);
        line.sourceBegin = static_cast<uint32_t>(begin);
        line.sourceEnd = static_cast<uint32_t>(end);
        if (line.glyphCount > 0) line.width = out.glyphs.back().position.x + out.glyphs.back().advance;
        line.x = (s.width - line.width) * AlignFactor(s.horizontal);
        // Counts the lines already stored, so the new one must be pushed only after this: the
        // first baseline is -ascent, the next one lineAdvance lower.
        line.baseline = -out.metrics.ascent - static_cast<float>(out.lines.size()) * out.lineAdvance;
        for (size_t g = first; g < out.glyphs.size(); ++g) {
            out.glyphs[g].position.x += line.x;
            out.glyphs[g].position.y = line.baseline;
        }
        out.lines.push_back(line);
    }

    std::u32string_view text;
    const TextLayoutSettings& s;
    const Font& font;
    const float scale;  ///< pixels per font unit
    TextLayout& out;
};

}  // namespace

float TextLayout::CaretX(uint32_t index) const {
    for (const TextLine& line : lines) {
        // An index equal to sourceEnd stays on this line and matches no glyph, so it gets the
        // line's right edge. Where a word is split, that index also begins the next line, but the
        // earlier line wins.
        if (index > line.sourceEnd) continue;
        if (index < line.sourceBegin) return line.x;  // inside the spaces a wrap ate
        for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g)
            if (glyphs[g].source == index) return glyphs[g].position.x;
        return line.x + line.width;
    }
    if (lines.empty()) return offset.x;
    return lines.back().x + lines.back().width;
}

void LayTextOut(std::u32string_view text, const TextLayoutSettings& settings, TextLayout& out) {
    out.glyphs.clear();
    out.lines.clear();
    out.size = out.offset = Vector2::Zero();
    out.metrics = {};
    out.lineAdvance = 0;
    if (!settings.font) return;
    out.metrics = settings.font->Metrics(settings.fontSize);
    out.lineAdvance = out.metrics.LineHeight() * settings.lineSpacing;
    Builder b(text, settings, out);
    if (!text.empty()) {
        out.glyphs.reserve(text.size());
        size_t begin = 0;
        while (true) {
            const size_t newline = text.find(U'\n', begin);
            size_t end = newline == std::u32string_view::npos ? text.size() : newline;
            if (end > begin && text[end - 1] == U'\r') --end;  // CR LF ends a line like LF
            // Text ending in a newline comes here once more with an empty range, so "a\n" makes
            // two lines.
            b.Paragraph(begin, end);
            if (newline == std::u32string_view::npos) break;
            begin = newline + 1;
        }
    }
    b.Finish();
}

TextLayout LayTextOut(std::u32string_view text, const TextLayoutSettings& settings) {
    TextLayout out;
    LayTextOut(text, settings, out);
    return out;
}

TextLayout LayTextOut(std::string_view text, const TextLayoutSettings& settings) {
    return LayTextOut(utf8::Decode(text), settings);
}

const TextLayout& TextLayoutCache::Get(std::string_view newText, const TextLayoutSettings& newSettings) {
    // `valid` is needed because a first request for empty text with default settings would
    // otherwise match the initial members. Fonts are compared by pointer.
    if (valid && newText == text && newSettings == settings) return layout;
    text.assign(newText);
    settings = newSettings;
    utf8::DecodeInto(text, codepoints);
    LayTextOut(codepoints, settings, layout);  // into the buffers of the last layout
    valid = true;
    ++layoutCount;
    return layout;
}

}  // namespace arena
