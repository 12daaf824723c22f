/*
 * Checks that an authored HUD template keeps its references and values once it is loaded from the
 * fixture folder and cloned into the world. The in-process test loads the database, clones the
 * template twice, runs a frame and looks up parts by path in the second clone; the first clone
 * serves to show separate groups and to compare draw order. The other test hands the same folder
 * to the arena-assets program through the shell, then reads its exit status and captured output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/assets/asset_database.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

std::filesystem::path UiFixture() {
    return SourceDir() / "tests/fixtures/assets/ui";
}

class UiAssetsTest : public UiTest {
protected:
    void TearDown() override {
        db.Reset();
        UiTest::TearDown();
    }
    AssetDatabase db;
};

// Looks a component up by its path below the root. A path that leads nowhere gives null instead of
// a crash, so callers assert on the result before they use it.
template <typename T>
T* Part(SceneObject& root, const char* path) {
    Transform* t = root.GetTransform().Find(path);
    return t ? t->Object().GetComponent<T>() : nullptr;
}

TEST_F(UiAssetsTest, AuthoredHudLoadsAndClonesWithItsReferencesInside) {
    ASSERT_TRUE(db.Load(UiFixture()));
    SceneObject* hudTemplate = db.FindTemplate("Hud");
    ASSERT_NE(hudTemplate, nullptr);
    SceneObject* first = World::Get().Clone(*hudTemplate);
    SceneObject* hud = World::Get().Clone(*hudTemplate);
    ASSERT_TRUE(first && hud);
    Step();

    auto* tabs = Part<ToggleGroup>(*hud, "tabs");
    auto* weapons = Part<Toggle>(*hud, "tabs/tabWeapons");
    auto* items = Part<Toggle>(*hud, "tabs/tabItems");
    ASSERT_TRUE(tabs && weapons && items);
    EXPECT_EQ(weapons->Group(), tabs) << "re-pointed into this clone";
    EXPECT_EQ(weapons->checkmark.Get(), Part<Image>(*hud, "tabs/tabWeapons/weaponsCheck"));
    EXPECT_EQ(weapons->TargetGraphic(), Part<Image>(*hud, "tabs/tabWeapons"));
    EXPECT_EQ(tabs->ActiveToggles(), (std::vector<Toggle*>{items})) << "the authored one is on";
    // Each clone has two toggles. If both clones had registered with one group, it would hold
    // four.
    EXPECT_EQ(Part<ToggleGroup>(*first, "tabs")->Toggles().size(), 2u) << "each clone has its own group";

    auto* slider = Part<Slider>(*hud, "volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Value(), 4) << "authored values are clamped and rounded on creation";
    EXPECT_EQ(slider->fillRect.Get(), Part<RectTransform>(*hud, "volume/volumeFill"));
    EXPECT_EQ(slider->pressedColor, (Color{0.5f, 0.5f, 0.5f}));
    auto* scroll = Part<ScrollView>(*hud, "rooms");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->content.Get(), Part<RectTransform>(*hud, "rooms/roomList"));
    EXPECT_EQ(scroll->content->Size().y, 36) << "the row's preferred height, fitted";
    auto* raw = Part<RawImage>(*hud, "minimap");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->TexturePath().path, "textures/bar.png");

    // 800 x 600 against 1280 x 720, width and height matched half each.
    const float scale = std::sqrt((800.0f / 1280) * (600.0f / 720));
    auto* bar = Part<Image>(*hud, "hpBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetImageType(), Image::Type::Filled);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(bar->RenderColor().a, 0.5f) << "the canvas group's alpha";
    // The scale is sqrt(0.625 * 0.8333), about 0.7217, so the authored margin of 20 becomes about
    // 14.4 pixels, the top edge lies near 585.6 and the width of 300 becomes about 216.5.
    const Rect r = bar->Rect()->ScreenRect();
    EXPECT_NEAR(r.x, 20 * scale, 1e-3f);
    EXPECT_NEAR(r.YMax(), 600 - 20 * scale, 1e-3f);
    EXPECT_NEAR(r.width, 300 * scale, 1e-3f);

    // The two clones are canvases of the same sort order: the later one is drawn on top.
    EXPECT_GT(bar->DrawOrder(), Part<Image>(*first, "hpBar")->DrawOrder());
}

TEST(UiAssetsProgramTest, TheContentCheckerLoadsTheHudClean) {
    TempDir tmp;
    const std::string out = (tmp.Path() / "out").string();
    // Single quotes keep paths with spaces whole in the shell. The order of the redirections
    // matters: output goes to the file first, then errors follow it there, so a failure message
    // can show both.
    const std::string command = "'" + (BinaryDir() / "apps/arena-assets/arena-assets").string() +
                                "' check '" + UiFixture().string() + "' >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The exit code only has meaning after a normal exit, so that is tested first; a program
    // killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
    EXPECT_NE(text.str().find("1 template, 0 scenes, 0 errors"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace arena::testing
