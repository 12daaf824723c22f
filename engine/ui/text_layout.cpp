#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/utf8.h"

namespace arena {
namespace {

bool IsBreakSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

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
    Builder(std::u32string_view text, const TextLayoutSettings& s, TextLayout& out)
        : text(text), s(s), font(*s.font), out(out) {}

    // One paragraph: the code points [begin, end), no '\n' inside.
    void Paragraph(size_t begin, size_t end) {
        size_t start = begin;
        do {
            size_t lineEnd = end, next = end;
            pens.clear();
            float x = 0;
            char32_t prev = 0;
            size_t breakAt = kNone, resume = kNone, indentEnd = kNone;
            bool sawWord = false;
            for (size_t i = start; i < end; ++i) {
                const char32_t c = text[i];
                const float pen = x + (i > start ? font.Kerning(prev, c, s.fontSize) : 0.0f);
                const float advance = font.Advance(c, s.fontSize);
                // Spaces never wrap: they hang past the edge until a word needs the room.
                if (s.wrap && !IsBreakSpace(c) && i > start && pen + advance > s.width + kFitSlack) {
                    if (breakAt != kNone) {
                        lineEnd = breakAt;
                        next = resume;
                    } else if (indentEnd != kNone) {
                        lineEnd = next = indentEnd;  // the indent alone, the word below it
                    } else {
                        lineEnd = next = i;  // one word wider than the box
                    }
                    break;
                }
                pens.push_back({pen, advance});
                if (IsBreakSpace(c)) {
                    if (sawWord && !IsBreakSpace(prev)) breakAt = i;
                    resume = i + 1;
                } else {
                    if (!sawWord && i > start) indentEnd = i;
                    sawWord = true;
                }
                x = pen + advance;
                prev = c;
            }
            Emit(start, lineEnd);
            start = next;
        } while (start < end);
    }

    // Vertical alignment needs the line count, so it moves everything once at the end.
    void Finish() {
        const FontMetrics& m = out.metrics;
        const size_t n = out.lines.size();
        const float height = n == 0 ? 0.0f : m.ascent - m.descent + static_cast<float>(n - 1) * out.lineAdvance;
        const float top = -(s.height - height) * AlignFactor(s.vertical);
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
    struct Pen {
        float x, advance;
    };

    void Emit(size_t begin, size_t end) {
        TextLine line;
        line.firstGlyph = static_cast<uint32_t>(out.glyphs.size());
        line.glyphCount = static_cast<uint32_t>(end - begin);
        line.sourceBegin = static_cast<uint32_t>(begin);
        line.sourceEnd = static_cast<uint32_t>(end);
        line.width = end > begin ? pens[end - 1 - begin].x + pens[end - 1 - begin].advance : 0.0f;
        line.x = (s.width - line.width) * AlignFactor(s.horizontal);
        line.baseline = -out.metrics.ascent - static_cast<float>(out.lines.size()) * out.lineAdvance;
        for (size_t i = begin; i < end; ++i) {
            PositionedGlyph g;
            g.codepoint = text[i];
            g.glyph = font.GlyphIndex(g.codepoint);
            g.source = static_cast<uint32_t>(i);
            g.position = {line.x + pens[i - begin].x, line.baseline};
            g.advance = pens[i - begin].advance;
            out.glyphs.push_back(g);
        }
        out.lines.push_back(line);
    }

    std::u32string_view text;
    const TextLayoutSettings& s;
    const Font& font;
    TextLayout& out;
    std::vector<Pen> pens;  ///< of the line being measured, from its first code point
};

}  // namespace

float TextLayout::CaretX(uint32_t index) const {
    for (const TextLine& line : lines) {
        if (index > line.sourceEnd) continue;
        if (index < line.sourceBegin) return line.x;  // inside the spaces a wrap ate
        for (uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g)
            if (glyphs[g].source == index) return glyphs[g].position.x;
        return line.x + line.width;
    }
    if (lines.empty()) return offset.x;
    return lines.back().x + lines.back().width;
}

TextLayout LayTextOut(std::u32string_view text, const TextLayoutSettings& settings) {
    TextLayout out;
    if (!settings.font) return out;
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
            b.Paragraph(begin, end);
            if (newline == std::u32string_view::npos) break;
            begin = newline + 1;
        }
    }
    b.Finish();
    return out;
}

TextLayout LayTextOut(std::string_view text, const TextLayoutSettings& settings) {
    return LayTextOut(utf8::Decode(text), settings);
}

const TextLayout& TextLayoutCache::Get(std::string_view newText, const TextLayoutSettings& newSettings) {
    if (valid && newText == text && newSettings == settings) return layout;
    text.assign(newText);
    settings = newSettings;
    layout = LayTextOut(text, settings);
    valid = true;
    ++layoutCount;
    return layout;
}

}  // namespace arena
