// Overhead plates of the shipped fighter: readable at 720p, and kept apart on the screen when
// characters crowd, with the ones that do not crowd left where they are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/net/net_manager.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/combat/character_entity.h"
#include "src/combat/overhead_plates.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

// Clones the shipped character into a scene with a fixed camera and measures its overhead plates
// in screen pixels. The tests choose a screen size first, since both the canvas scale and the
// plates' screen rectangles depend on it, then let OverheadPlates::Arrange shift the plates and
// read the result back. Overlaps gives the number of plate pairs that still collide, and Offset
// tells how far a plate was moved from its place.
class OverheadPlatesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(SourceDir() / "assets");
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
        SceneObject::Create("Net")->AddComponent<NetManager>();
        // The follow camera's usual place behind and above the player at the origin.
        SceneObject* eye = SceneObject::Create("camera");
        // Equal height and distance with a pitch of 45 degrees aim the camera exactly at the
        // origin, where the crowd stands.
        eye->GetTransform().SetPositionAndRotation({0, 12, -12}, Quaternion::Euler(45, 0, 0));
        camera = eye->AddComponent<Camera>();
    }

    CharacterEntity* Fighter(Vector3 at) {
        const SceneObject* templ = db.FindTemplate("Character");
        EXPECT_NE(templ, nullptr);
        SceneObject* o = World::Get().Clone(*templ, at, Quaternion::Identity());
        return o->GetComponent<CharacterEntity>();
    }

    /// Pairs of shown plates that cover one another on the screen.
    int Overlaps() const {
        // Each pair is counted once, so seven plates all covering one another would give 21.
        std::vector<Rect> rects;
        for (const Canvas* plate : OverheadPlates::ShownPlates())
            rects.push_back(OverheadPlates::ScreenRectOf(*plate, *camera));
        int count = 0;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) count += rects[i].Overlaps(rects[j]) ? 1 : 0;
        return count;
    }
    static Vector2 Offset(const CharacterEntity& c) {
        // The shift is stored on the root canvas of the plate, so any text on it leads to the same
        // value; zero means the plate is where it was placed.
        return c.nameText->Rect()->RootCanvas()->Object().GetComponent<RectTransform>()->AnchoredPosition();
    }

    AssetDatabase db;
    Camera* camera = nullptr;
};

TEST_F(OverheadPlatesTest, ItsTextsAreAtLeastTwelvePixelsAt720pAndGrowWithTheScreen) {
    const CharacterEntity* fighter = Fighter({});
    for (const Text* text : {fighter->nameText.Get(), fighter->hpText.Get(), fighter->levelText.Get()}) {
        ASSERT_NE(text, nullptr);
        const Canvas* plate = text->Rect()->RootCanvas();
        ASSERT_NE(plate, nullptr);
        Canvas::SetScreenSize({1280, 720});
        // Font size times the canvas scale is the height in pixels. The second limit follows the
        // screen: 1080 / 720 = 1.5, and 12 * 1.5 = 18.
        EXPECT_GE(text->FontSize() * plate->ScaleFactor(), 12) << text->Object().Name();
        Canvas::SetScreenSize({2400, 1080});
        EXPECT_GE(text->FontSize() * plate->ScaleFactor(), 18)
            << text->Object().Name() << ": larger on a phone";
    }
}

TEST_F(OverheadPlatesTest, CrowdedPlatesArePushedApartAndALoneOneStaysPut) {
    const Vector3 crowd[] = {{0, 0, 0},         {0.3f, 0, 0.2f},  {-0.3f, 0, 0.1f}, {0.1f, 0, 0.5f},
                             {-0.2f, 0, -0.3f}, {0.4f, 0, -0.2f}, {0, 0, 0.9f}};
    std::vector<CharacterEntity*> fighters;
    for (const Vector3& at : crowd) fighters.push_back(Fighter(at));
    const CharacterEntity* lone = Fighter({7, 0, 0});
    for (const Vector2 screen : {Vector2{1280, 720}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(screen);
        // Shifts from the previous screen size would otherwise remain, and the crowd might already
        // be apart before Arrange runs.
        for (CharacterEntity* f : fighters)
            f->nameText->Rect()->RootCanvas()->Object().GetComponent<RectTransform>()->SetAnchoredPosition(
                {});
        // Precondition: without real collisions at the start, finding none after Arrange would
        // prove nothing.
        ASSERT_GT(Overlaps(), 3) << "the crowd's plates cover one another as placed";
        OverheadPlates::Arrange(*camera);
        EXPECT_EQ(Overlaps(), 0) << screen.x << "x" << screen.y;
        EXPECT_EQ(Offset(*lone), Vector2{}) << "nothing near it: not moved";
        // Exactly one unmoved plate also rules out a layout that separates the crowd by lifting
        // all of it.
        int unmoved = 0;
        for (const CharacterEntity* f : fighters) {
            EXPECT_GE(Offset(*f).y, 0) << "plates move only up";
            unmoved += Offset(*f) == Vector2{} ? 1 : 0;
        }
        EXPECT_EQ(unmoved, 1) << "the lowest plate of the crowd keeps its place";
    }
    // Arrange starts from plates that are already shifted here. It must reach the same layout
    // again, otherwise plates would creep upwards with repeated calls while nobody moves.
    OverheadPlates::Arrange(*camera);
    const Vector2 settled = Offset(*fighters[3]);
    OverheadPlates::Arrange(*camera);
    EXPECT_EQ(Offset(*fighters[3]), settled) << "arranging again changes nothing";
}

}  // namespace
}  // namespace arena::testing
