// The match HUD as drawn: its texts reach the screen read back as a screenshot is, each glyph at
// the place the text's layout gives it.

#include <gtest/gtest.h>

#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/platform/sdl/gl_renderer.h"
#include "engine/platform/sdl/screenshot.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/render/texture.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine/platform/sdl/xvfb_display.h"
#include "tests/support/engine_test.h"

namespace arena::client {
namespace {

// A hidden desktop-sized window: the HUD is laid out for one.
class ClientHudRender : public testing::EngineTest {
protected:
    // A failed ASSERT here leaves SetUp early; the test body is then skipped but TearDown still
    // runs, so it must cope with a window or renderer that was never made.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(testing::XvfbDisplayReady());
        std::string error;
        window = SdlWindow::Open({.width = 1280, .height = 720, .hidden = true, .swapInterval = 0}, &error);
        ASSERT_NE(window, nullptr) << error;
        renderer = GlRenderer::Create(false, &error);
        ASSERT_NE(renderer, nullptr) << error;
        FontLibrary::SetFolder(testing::SourceDir() / "assets");
        // The size comes from the window rather than from the 1280x720 asked for, so the canvas is
        // laid out on the same pixel grid that Frame reads back.
        Canvas::SetScreenSize({static_cast<float>(window->Width()), static_cast<float>(window->Height())});
    }
    // Releases in the reverse order of creation, with the window after the renderer that draws
    // into it and the engine last. Each reset of an empty unique_ptr does nothing, which covers a
    // SetUp that stopped halfway.
    void TearDown() override {
        db.Reset();
        renderer.reset();
        window.reset();
        EngineTest::TearDown();
    }
    std::shared_ptr<Texture> Frame() {
        renderer->RenderFrame(window->Width(), window->Height());
        return ReadScreenPixels(window->Width(), window->Height());
    }

    // Counts as lit only when all three channels exceed 150: a grey of 151 passes, a pure red of
    // 255,0,0 does not. The checks therefore rely on light text over a darker background.
    static bool Ink(Color32 c) { return c.r > 150 && c.g > 150 && c.b > 150; }

    /// Every glyph with a visible shape has lit pixels in its own column span, and nothing is lit
    /// in the text's rectangle right of its widest line.
    static void ExpectDrawnAsLaidOut(const Texture& shot, const Text& text) {
        // Layout values are relative to this rectangle, so its corner is added to turn them into
        // pixel positions in the shot.
        const Rect rect = text.GetComponent<RectTransform>()->ScreenRect();
        const TextLayout& layout = text.Layout();
        ASSERT_FALSE(layout.glyphs.empty()) << text.GetText();
        const int top = static_cast<int>(rect.y + rect.height);
        const int bottom = static_cast<int>(rect.y);
        for (const PositionedGlyph& g : layout.glyphs) {
            // A space draws nothing, and the period is exempted as well, so neither has to show a
            // lit pixel.
            if (g.codepoint == U' ' || g.codepoint == U'.') continue;
            // With rect.x 100, a glyph at 12.5 and an advance of 8, the columns searched are 112
            // to 120, both included.
            const int from = static_cast<int>(rect.x + g.position.x);
            const int to = static_cast<int>(rect.x + g.position.x + g.advance);
            // One lit pixel anywhere in the rectangle's height is enough, and finding it ends both
            // loops.
            bool lit = false;
            for (int x = from; x <= to && !lit; ++x)
                for (int y = bottom; y < top && !lit; ++y) lit = Ink(shot.GetPixel(x, y));
            EXPECT_TRUE(lit) << "glyph '" << static_cast<char>(g.codepoint) << "' of \"" << text.GetText()
                             << "\" at x " << from;
        }
        // The size is only a width, so the offset is added to reach the right edge of the text,
        // plus 3 pixels of slack for soft edges. With rect.x 100, offset 4 and width 60.5, the
        // dark area must begin at column 167.
        const int end = static_cast<int>(rect.x + layout.offset.x + layout.size.x) + 3;
        for (int x = end; x < static_cast<int>(rect.x + rect.width); ++x)
            for (int y = bottom; y < top; ++y)
                ASSERT_FALSE(Ink(shot.GetPixel(x, y))) << "lit right of the text at " << x << "," << y;
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    AssetDatabase db;
};

TEST_F(ClientHudRender, OwnStateAndScoreTextsAreOnTheScreenWhereTheirLayoutPutsThem) {
    ASSERT_TRUE(db.Load(testing::SourceDir() / "assets"));
    const SceneObject* hudTemplate = db.FindTemplate("UIGameplay");
    ASSERT_NE(hudTemplate, nullptr);
    SceneObject* hud = World::Get().Clone(*hudTemplate);
    Transform* hpTotal = hud->GetTransform().Find("hud/content/ownState/hpTotal");
    ASSERT_NE(hpTotal, nullptr);
    Text* hp = hpTotal->Object().GetComponent<Text>();
    // Set before the frame step and the drawing, so that the layout compared and the pixels read
    // both belong to this text.
    hp->SetText("100");  // what a character's total shows; no match runs here
    FrameLoop::StepFrames(1, 1.0f / 30);

    const std::shared_ptr<Texture> shot = Frame();
    // Looked up by its caption instead of a path, so changing that caption in the assets fails the
    // null check below. If several texts match, the last one found is used.
    Text* scoresButton = nullptr;
    for (Text* t : World::Get().FindAllOfType<Text>())
        if (t->GetText() == "Scores (Tab)") scoresButton = t;
    ASSERT_NE(scoresButton, nullptr);
    ExpectDrawnAsLaidOut(*shot, *hp);
    ExpectDrawnAsLaidOut(*shot, *scoresButton);
}

}  // namespace
}  // namespace arena::client
