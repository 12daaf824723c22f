/*
 * Checks text decoding, font metrics, line layout and the caches against answers obtained
 * independently. FontTables reads the shipped font straight through stb_truetype, and the fixture
 * loads the same file through Font, so widths and boxes from the two can be compared. Layout tests
 * derive their expected numbers from measured words rather than fixed pixels, and change the
 * shared settings as they go. The last tests count layouts and log lines to show when work is
 * repeated.
 */
#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

#include "engine/base/log.h"
#include "engine/ui/font_library.h"
#include "engine/ui/utf8.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

// Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<unsigned char> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Built from the source folder, so the tests do not depend on the directory they are started in.
std::filesystem::path ShippedFont() {
    return testing::SourceDir() / "assets" / std::string(kDefaultFontPath);
}

// The font's own tables read straight through stb_truetype, not through our caches.
class FontTables {
public:
    // stbtt_InitFont stores a pointer into bytes rather than a copy. The buffer must therefore
    // live as long as info and never be resized, and a copied FontTables would still point into
    // the original's buffer.
    FontTables() : bytes(ReadFile(ShippedFont())) { EXPECT_TRUE(stbtt_InitFont(&info, bytes.data(), 0)); }
    // Font units to pixels, with px as the size of the em square, not the height from ascent to
    // descent.
    float Scale(float px) { return stbtt_ScaleForMappingEmToPixels(&info, px); }
    // Adds advances and the kerning between neighbours as whole font units and scales once at the
    // end, so no rounding builds up from glyph to glyph.
    float Width(std::u32string_view s, float px) {
        int units = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, static_cast<int>(s[i]), &advance, &lsb);
            units += advance;
            // The first character has no left neighbour to kern against.
            if (i > 0)
                units +=
                    stbtt_GetCodepointKernAdvance(&info, static_cast<int>(s[i - 1]), static_cast<int>(s[i]));
        }
        return static_cast<float>(units) * Scale(px);
    }
    // Public so that tests can ask stb for metrics and boxes directly.
    stbtt_fontinfo info;

private:
    std::vector<unsigned char> bytes;
};

class TextLayoutTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        font = Font::FromFile(ShippedFont());
        ASSERT_NE(font, nullptr);
        // A raw pointer: the font member has to stay alive for as long as settings is used.
        settings.font = font.get();
        settings.fontSize = 20;
    }
    // The code points each line shows, as UTF-8.
    static std::vector<std::string> Lines(std::string_view text, const TextLayout& layout) {
        // sourceBegin and sourceEnd count code points, not bytes, so the text is decoded before it
        // is cut. Slicing the UTF-8 directly would go wrong after the first accented letter.
        const std::u32string cps = utf8::Decode(text);
        std::vector<std::string> out;
        for (const TextLine& l : layout.lines)
            out.push_back(
                utf8::Encode(std::u32string_view(cps).substr(l.sourceBegin, l.sourceEnd - l.sourceBegin)));
        return out;
    }
    // Lays out with the settings as they stand at the call. Measure reference words before
    // changing font size, wrapping or box width.
    float Width(std::string_view text) { return LayTextOut(text, settings).size.x; }

    std::shared_ptr<Font> font;
    TextLayoutSettings settings;
    FontTables tables;
};

TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachIllFormedSequenceOnce) {
    // A string rather than a single character, so it can be joined with + in the table.
    const std::u32string R(1, utf8::kReplacement);
    // One replacement covers the longest start of a valid sequence. E2 82 could still have become
    // a character, so together they give one; in E0 80 AF the 80 may not follow E0, so each of the
    // three bytes gives its own.
    struct Case {
        const char* name;
        // The literal for the stray continuation case is split because b is a hex digit and would
        // be swallowed by the escape before it.
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"ascii and every width", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
        {"stray continuation",
         "a\x80"
         "b",
         U"a" + R + U"b"},
        {"overlong two-byte", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"truncated three-byte before ascii", "\xE2\x82z", R + U"z"},
        {"truncated at the end", "\xF0\x9F\x98", R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"invalid lead bytes", "\xF5\xFF", R + R},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::Decode(c.bytes), c.expected) << c.name;
        EXPECT_EQ(utf8::Length(c.bytes), c.expected.size()) << c.name;
        // Works because no input here contains a genuine U+FFFD: a replacement in the expected
        // text means that something was ill-formed. The check after the loop covers the genuine
        // one.
        EXPECT_EQ(utf8::IsValid(c.bytes), c.expected.find(utf8::kReplacement) == std::u32string::npos) << c.name;
        EXPECT_EQ(utf8::Repaired(c.bytes), utf8::Encode(c.expected)) << c.name;
    }
    EXPECT_TRUE(utf8::IsValid("a\xEF\xBF\xBD")) << "a replacement character written out is well-formed";
    EXPECT_EQ(utf8::Encode(U"a\u00E9\u20AC\U0001F600"), cases[0].bytes);
    // A lone surrogate has no UTF-8 form, so encoding writes the three bytes of U+FFFD instead.
    EXPECT_EQ(utf8::Encode(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

TEST_F(TextLayoutTest, MetricsAndWidthsComeFromTheFontTables) {
    int ascent = 0, descent = 0, gap = 0;
    // Raw font units. Descent is negative, below the baseline, so subtracting it in the line
    // height adds to the total.
    stbtt_GetFontVMetrics(&tables.info, &ascent, &descent, &gap);
    const FontMetrics m = font->Metrics(20);
    EXPECT_FLOAT_EQ(m.ascent, ascent * tables.Scale(20));
    EXPECT_FLOAT_EQ(m.descent, descent * tables.Scale(20));
    EXPECT_LT(m.descent, 0);
    EXPECT_FLOAT_EQ(m.LineHeight(), (ascent - descent + gap) * tables.Scale(20));

    // "AV" and "To" are kerned in this font: a width without kerning would differ.
    ASSERT_NE(font->KerningUnits(U'A', U'V'), 0);
    for (const std::u32string s : {U"AVATAR To", U"Stra\u00DFe \u20AC 12", U"x"}) {
        const std::string text = utf8::Encode(s);
        EXPECT_NEAR(Width(text), tables.Width(s, 20), 1e-3) << text;
        // Twice: the second answer comes from the caches.
        EXPECT_NEAR(Width(text), tables.Width(s, 20), 1e-3) << text;
    }
    // The same sum in pixels through Font's own calls, which ties layout to the advance and
    // kerning that other callers get.
    EXPECT_NEAR(Width("AV"),
                font->Advance(U'A', 20) + font->Advance(U'V', 20) + font->Kerning(U'A', U'V', 20), 1e-4);
    EXPECT_EQ(LayTextOut("", settings).size, Vector2::Zero());

    // Atlas boxes: stb's bitmap box (y down) turned y up.
    for (char32_t c : {U'A', U'g', U'\u00E9'}) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&tables.info, static_cast<int>(c), tables.Scale(20), tables.Scale(20),
                                    &x0, &y0, &x1, &y1);
        // Flipping y swaps the edges as well: a box from y0 = -10 to y1 = 4 becomes -4 to 10, so
        // -y1 is the new minimum.
        EXPECT_EQ(font->GlyphBox(c, 20), Rect::MinMaxRect(x0, -y1, x1, -y0)) << static_cast<int>(c);
    }
    // A space has no ink, so its box is empty.
    EXPECT_EQ(font->GlyphBox(U' ', 20).width, 0);
}

TEST_F(TextLayoutTest, WrapsAtSpacesBreaksLongWordsAndKeepsLineBreaks) {
    // Both are measured before wrapping and box width are set below; twoWords includes the space
    // between the words.
    const float word = Width("aaa");
    const float twoWords = Width("aaa aaa");
    // Widths sit half a pixel above or below a measured word, to fall clearly on one side of the
    // limit. Explicit breaks keep empty lines: \r\n counts as one break, and a final \n opens an
    // empty last line.
    struct Case {
        const char* text;
        float width;
        bool wrap;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa aaa aaa", twoWords, true, {"aaa aaa", "aaa"}},  // exactly fits
        {"aaa aaa aaa", twoWords - 0.5f, true, {"aaa", "aaa", "aaa"}},
        {"aaa   aaa", word + 0.5f, true, {"aaa", "aaa"}},  // a space run hangs
        {"aaaaaa", word + 0.5f, true, {"aaa", "aaa"}},     // one word wider than the box
        {"aaa aaaaaa", word + 0.5f, true, {"aaa", "aaa", "aaa"}},
        {"a", 0, true, {"a"}},  // at least one per line
        {"aaa\n\naaa", 1000, true, {"aaa", "", "aaa"}},
        {"aaa\r\naaa\n", 1000, true, {"aaa", "aaa", ""}},
        {"  aaa", word, true, {"  ", "aaa"}},        // leading spaces are no break
        {"aaa aaa aaa", 1, false, {"aaa aaa aaa"}},  // no wrap: one line
    };
    for (const Case& c : cases) {
        settings.wrap = c.wrap;
        settings.width = c.width;
        const TextLayout layout = LayTextOut(c.text, settings);
        EXPECT_EQ(Lines(c.text, layout), c.lines) << c.text << " in " << c.width;
        // The block is as wide as its widest line, which can be less than the box, or more when a
        // word or glyph does not fit.
        float widest = 0;
        for (const TextLine& l : layout.lines) widest = std::max(widest, l.width);
        EXPECT_FLOAT_EQ(layout.size.x, widest) << c.text;
    }
    settings.width = twoWords - 0.5f;
    settings.wrap = true;
    const TextLayout wrapped = LayTextOut("aaa aaa", settings);
    ASSERT_EQ(wrapped.lines.size(), 2u);
    EXPECT_FLOAT_EQ(wrapped.lines[0].width, word);  // the space a wrap ate is not counted
    // Seven code points but six letters: the space adds no glyph.
    EXPECT_EQ(wrapped.glyphs.size(), 6u);
}

TEST_F(TextLayoutTest, AlignsLinesAndBlockInTheBox) {
    settings.width = 200;
    settings.height = 100;
    const FontMetrics m = font->Metrics(20);
    const float a = Width("aaa"), b = Width("bb");
    struct Case {
        HorizontalAlignment h;
        VerticalAlignment v;
        // Measured with y up and 0 at the top of the box, so places further down are negative.
        float firstX, secondX, top;  // top: y of the block's top edge
    };
    // Two lines: ascent to descent once, plus one full line step between the baselines. The font's
    // line gap thus counts between lines but not after the last.
    const float blockHeight = m.ascent - m.descent + m.LineHeight();
    const Case cases[] = {
        {HorizontalAlignment::Left, VerticalAlignment::Top, 0, 0, 0},
        {HorizontalAlignment::Center, VerticalAlignment::Middle, (200 - a) / 2, (200 - b) / 2,
         -(100 - blockHeight) / 2},
        {HorizontalAlignment::Right, VerticalAlignment::Bottom, 200 - a, 200 - b, -(100 - blockHeight)},
    };
    for (const Case& c : cases) {
        settings.horizontal = c.h;
        settings.vertical = c.v;
        const TextLayout layout = LayTextOut("aaa\nbb", settings);
        ASSERT_EQ(layout.lines.size(), 2u);
        EXPECT_NEAR(layout.lines[0].x, c.firstX, 1e-3);
        EXPECT_NEAR(layout.lines[1].x, c.secondX, 1e-3);
        // Glyphs 0 to 2 belong to "aaa" and the line break adds none, so "bb" starts at index 3.
        EXPECT_NEAR(layout.glyphs[3].position.x, c.secondX, 1e-3);  // first glyph of "bb"
        EXPECT_NEAR(layout.lines[0].baseline, c.top - m.ascent, 1e-3);
        EXPECT_NEAR(layout.lines[1].baseline, c.top - m.ascent - m.LineHeight(), 1e-3);
        EXPECT_NEAR(layout.size.y, blockHeight, 1e-3);
        // The size describes the text, not the 200 x 100 box, so it is the same for each
        // alignment.
        EXPECT_NEAR(layout.size.x, a, 1e-3);
        EXPECT_NEAR(layout.offset.y, c.top, 1e-3);
    }
    // Multiplies the step between baselines. The alignment left over from the last case cancels
    // out in the difference; the result is negative because the second line is lower.
    settings.lineSpacing = 2;
    EXPECT_NEAR(
        LayTextOut("a\nb", settings).lines[1].baseline - LayTextOut("a\nb", settings).lines[0].baseline,
        -2 * m.LineHeight(), 1e-3);
}

TEST_F(TextLayoutTest, CaretSitsBeforeEachCodePoint) {
    settings.horizontal = HorizontalAlignment::Center;
    settings.width = 100;
    // Caret positions count code points, so the two-byte letter takes one step, and 4, one past
    // the last, is the end of the text.
    const TextLayout layout = LayTextOut("a\xC3\xA9 b", settings);  // 4 code points, 5 bytes
    const float left = layout.lines[0].x;
    EXPECT_NEAR(layout.CaretX(0), left, 1e-4);
    EXPECT_NEAR(layout.CaretX(2), left + Width("a\xC3\xA9"), 1e-3);
    EXPECT_NEAR(layout.CaretX(4), left + Width("a\xC3\xA9 b"), 1e-3);
    EXPECT_NEAR(LayTextOut("", settings).CaretX(0), 50, 1e-4);  // empty text: where it would start
}

TEST_F(TextLayoutTest, CacheLaysOutAgainOnlyWhenTextOrSettingsChange) {
    TextLayoutCache cache;
    // Kept as a plain number, so later calls on the cache cannot change it.
    const float first = cache.Get("Score 10", settings).size.x;
    cache.Get("Score 10", settings);
    EXPECT_EQ(cache.LayoutCount(), 1u);
    EXPECT_GT(cache.Get("Score 100", settings).size.x, first);
    settings.fontSize = 40;
    cache.Get("Score 100", settings);
    // Three layouts for four calls: the first text, the longer text and the new font size. The
    // repeated call was answered from the cache.
    EXPECT_EQ(cache.LayoutCount(), 3u);
}

TEST_F(TextLayoutTest, BrokenFontFilesAreRefusedWithALogLine) {
    // Has to exist before the first load, since the final count includes the errors from both
    // damaged fonts.
    LogCapture log;
    std::vector<unsigned char> bytes = ReadFile(ShippedFont());
    bytes.resize(bytes.size() / 2);  // tables now point past the end
    EXPECT_EQ(Font::FromBytes(bytes, "cut.ttf"), nullptr);
    EXPECT_EQ(Font::FromBytes({'n', 'o', 't'}, "tiny.ttf"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'cut.ttf' is not a TrueType font"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'tiny.ttf' is not a TrueType font"));

    FontLibrary::SetFolder(testing::SourceDir() / "assets");
    EXPECT_NE(FontLibrary::Get(kDefaultFontPath), nullptr);
    // Comparing the pointers shows that the second request returns the same font object.
    EXPECT_EQ(FontLibrary::Get(kDefaultFontPath), FontLibrary::Get(kDefaultFontPath));  // loaded once
    EXPECT_EQ(FontLibrary::Get("fonts/Missing.ttf"), nullptr);
    // Refused because it climbs out of the font folder, even though the path leads back into it.
    EXPECT_EQ(FontLibrary::Get("../assets/fonts/DejaVuSans.ttf"), nullptr);
    EXPECT_EQ(FontLibrary::Get("fonts/Missing.ttf"), nullptr);
    // cut.ttf, tiny.ttf, the missing file and the climbing path give one error each. The second
    // request for the missing file adds none, so failures are remembered too.
    EXPECT_EQ(log.Count(LogLevel::Error), 4);  // each missing path logs once
}

}  // namespace
}  // namespace arena
