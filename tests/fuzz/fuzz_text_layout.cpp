// Text from other players (names, chat lines, room records) reaches the UI as any bytes: decode
// it and lay it out in a box the first two bytes choose, and check what the layout promises.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/utf8.h"

using namespace arena;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<Font> font = Font::FromFile(ARENA_SOURCE_DIR "/assets/fonts/DejaVuSans.ttf");
    if (!font) std::abort();
    if (size < 2) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::u32string text = utf8::Decode(bytes);
    if (utf8::Length(bytes) != text.size()) std::abort();
    if (utf8::Decode(utf8::Encode(text)) != text) std::abort();  // decoded text is well-formed

    TextLayoutSettings s;
    s.font = font.get();
    s.fontSize = 1.0f + static_cast<float>(data[0] % 48);
    s.wrap = (data[1] & 1) != 0;
    s.width = static_cast<float>(data[1] >> 1) * 3.0f;
    s.height = 40;
    s.horizontal = static_cast<HorizontalAlignment>(data[0] % 3);
    s.vertical = static_cast<VerticalAlignment>((data[0] / 3) % 3);
    const TextLayout layout = LayTextOut(text, s);

    if (!text.empty() && layout.lines.empty()) std::abort();
    uint32_t nextSource = 0;
    for (const TextLine& line : layout.lines) {
        if (line.sourceBegin < nextSource || line.sourceEnd < line.sourceBegin) std::abort();
        if (line.firstGlyph + line.glyphCount > layout.glyphs.size()) std::abort();
        nextSource = line.sourceEnd;
    }
    for (size_t i = 1; i < layout.glyphs.size(); ++i)
        if (layout.glyphs[i].source <= layout.glyphs[i - 1].source) std::abort();
    for (uint32_t i = 0; i <= text.size(); ++i)
        if (!std::isfinite(layout.CaretX(i))) std::abort();
    return 0;
}
