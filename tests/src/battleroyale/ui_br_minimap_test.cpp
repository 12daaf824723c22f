// The minimap: the camera's one capture, and the markers placed from world positions through that
// camera on a host whose own player has dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "src/battleroyale/br_mini_map_camera.h"
#include "src/battleroyale/ui_br_minimap.h"
#include "src/battleroyale/ui_minimap_arrow.h"
#include "tests/src/battleroyale/br_test.h"

namespace arena::testing {
namespace {

// Checks the minimap against positions worked out by hand. The camera sees 200 by 200 world units
// and the marker tests use a 200 by 200 frame, so one unit is one UI unit, and places are measured
// from the frame's top-right corner, which makes them zero or negative. A marker test makes the
// camera, starts the host, builds the minimap, lets the player drop over the area and then moves
// it with PutAt(), which also runs the frames that place the markers.
void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01) << what;
}

class UIBRMinimapTest : public BattleRoyaleTest {
protected:
    /// A camera 100 above the origin looking down, seeing x and z from -100 to 100 (north up).
    BRMiniMapCamera* MakeCamera() {
        SceneObject* o = SceneObject::Create("minimapCamera");
        // Inactive until the Camera is set up, so the capture component first becomes active with
        // a finished view.
        o->SetActive(false);
        o->GetTransform().SetPosition({0, 100, 0});
        // A pitch of 90 degrees looks straight down and leaves +z pointing up in the picture.
        o->GetTransform().SetRotation(Quaternion::Euler(90, 0, 0));
        auto* camera = o->AddComponent<Camera>();
        camera->orthographic = true;
        // Half the height of the view, so 200 units are seen from top to bottom; the square 512 by
        // 512 target makes the width the same.
        camera->orthographicSize = 100;
        auto* capture = o->AddComponent<BRMiniMapCamera>();
        o->SetActive(true);
        return capture;
    }

    static RectTransform* Element(SceneObject& parent, const std::string& name, Vector2 size) {
        SceneObject* o = SceneObject::Create(name, &parent.GetTransform());
        auto* rect = o->AddComponent<RectTransform>();
        rect->SetSizeDelta(size);
        return rect;
    }

    /// A minimap frame authored at `authored` with the markers under it.
    UIBRMinimap* MakeMinimap(Vector2 authored, Vector2 mapSize = {}, bool lock = false) {
        SceneObject* canvas = SceneObject::Create("hud");
        canvas->SetActive(false);
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // The frame gets a parent of its own size, against which its position is checked after its
        // pivot has moved to the corner.
        RectTransform* holder = Element(*canvas, "holder", authored);
        RectTransform* frame = Element(holder->Object(), "frame", authored);
        auto* minimap = canvas->AddComponent<UIBRMinimap>();
        minimap->container = frame;
        // The map and the circles start at 10 by 10, so the sizes of 200 and 160 expected later
        // can only have been set by the minimap.
        minimap->uiMap = Element(frame->Object(), "map", {10, 10})->Object().AddComponent<RawImage>();
        minimap->uiPlayer = Element(frame->Object(), "player", {12, 12});
        minimap->uiPlayer->Object().AddComponent<UIMinimapArrow>();
        minimap->uiCurrentCircle = Element(frame->Object(), "current", {10, 10});
        minimap->uiNextCircle = Element(frame->Object(), "next", {10, 10});
        // Left at zero, the frame keeps its authored size; any other size given here replaces that
        // one.
        minimap->uiMapSize = mapSize;
        minimap->lockCenterAtPlayer = lock;
        canvas->SetActive(true);
        return minimap;
    }

    /// A host whose own player drops and lands at (50, z 50) facing east, with the zone's first
    /// circle (radius 80 at the origin) standing: 2 s of gathering, 1 s until it shows.
    CharacterEntity* HostDropped() {
        // The character returned is still aboard. A test waits until the spawner is over the area,
        // calls CmdCharacterSpawn() and places it with PutAt(). The 30 s delay keeps the first
        // circle standing meanwhile.
        MakeBR({Circle({0, 0, 0}, 80, 30, 10, 0), Circle({-20, 0, 10}, 40, 10, 10, 0)},
               [](BRGameplayManager& m) { m.waitForPlayersDuration = 2; });
        EXPECT_TRUE(MakeServer()->StartHost());
        EXPECT_TRUE(StepUntil([&] { return LocalCharacter(*server) != nullptr; }));
        return LocalCharacter(*server);
    }
    static void PutAt(CharacterEntity& c, Vector3 p, float yaw) {
        // The height does not matter to the markers, since the camera looks straight down without
        // perspective.
        c.TempTransform().SetPositionAndRotation(p, Quaternion::Euler(0, yaw, 0));
        Seconds(0.25);
    }
};

TEST_F(UIBRMinimapTest, TheCameraRendersOnceIntoTheMapPicture) {
    BRMiniMapCamera* capture = MakeCamera();
    ASSERT_EQ(BRMiniMapCamera::Singleton(), capture);
    Camera* camera = capture->TempCamera();
    ASSERT_NE(camera->TargetTexture(), nullptr);
    EXPECT_EQ(camera->TargetWidth(), 512);
    // The target exists as soon as the camera is active, but the map is offered only after a frame
    // has been rendered into it.
    EXPECT_EQ(capture->MapTexture(), nullptr);
    Seconds(0.25);
    ASSERT_NE(capture->MapTexture(), nullptr);
    EXPECT_EQ(capture->MapTexture()->Width(), 512);
    EXPECT_EQ(capture->MapTexture()->Height(), 512);
    EXPECT_FALSE(camera->Enabled()) << "the map is rendered exactly once";
}

TEST_F(UIBRMinimapTest, FrameTakesItsAuthoredSizeUnlessGivenOneAndHangsFromItsTopRightCorner) {
    MakeCamera();
    const UIBRMinimap* authored = MakeMinimap({180, 150});
    ExpectNear(authored->MapSize(), {180, 150}, "taken from the frame");
    Seconds(0.25);
    EXPECT_FALSE(authored->uiPlayer->Object().ActiveSelf()) << "no player of one's own: no marker";
    const UIBRMinimap* sized = MakeMinimap({180, 150}, {200, 200});
    const RectTransform* frame = sized->container.Get();
    ExpectNear(frame->Size(), {200, 200}, "the given size");
    ExpectNear(frame->Pivot(), {1, 1}, "pivot");
    // A 200 by 200 frame centred on its parent has its top-right corner, now the pivot, at (100,
    // 100).
    ExpectNear(frame->LocalPosition(), {100, 100}, "centred on its parent");
}

TEST_F(UIBRMinimapTest, MarkersSitWhereTheCameraSeesThePlayerAndTheCirclesOnceTheyStand) {
    MakeCamera();
    CharacterEntity* me = HostDropped();
    UIBRMinimap* minimap = MakeMinimap({200, 200});
    Seconds(0.25);
    EXPECT_EQ(br->currentState.Get(), BRState::WaitingForPlayers);
    EXPECT_FALSE(minimap->uiCurrentCircle->Object().ActiveSelf());
    EXPECT_FALSE(minimap->uiNextCircle->Object().ActiveSelf());
    ASSERT_TRUE(SecondsUntil([&] { return br->currentState.Get() == BRState::WaitingForFirstCircle; }, 3));
    EXPECT_FALSE(minimap->uiCurrentCircle->Object().ActiveSelf()) << "no circle before the first";

    // 2 s of gathering and 1 s of waiting end at t = 3, and the 30 s delay runs to t = 33, so t =
    // 8 lies well inside it.
    Seconds(6);  // t = 8: over the area, circle 0 stands
    Extra(*me).CmdCharacterSpawn();
    ASSERT_TRUE(Extra(*me).isSpawned);
    ASSERT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    PutAt(*me, {50, 20, 50}, 90);
    // (50 + 100) / 200 = 0.75 of the way across, and (0.75 - 1) * 200 = -50 from the right edge; z
    // works out the same from the top.
    ExpectNear(minimap->uiPlayer->LocalPosition(), {-50, -50},
               "viewport (0.75, 0.75) of the top-right corner");
    // Yaw turns clockwise seen from above, while a UI angle grows counterclockwise, so 90 becomes
    // -90, read back as 270.
    EXPECT_NEAR(minimap->uiPlayer->GetTransform().LocalRotation().EulerAngles().z, 270, 0.01)
        << "facing east turns the arrow clockwise";
    ExpectNear(minimap->uiMap->Rect()->LocalPosition(), {-100, -100}, "the map fills the frame");
    ExpectNear(minimap->uiMap->Rect()->Size(), {200, 200}, "map");
    ASSERT_TRUE(minimap->uiCurrentCircle->Object().ActiveSelf());
    // The diameter is drawn, not the radius: 2 * 80 of 200 units on a 200 wide frame.
    ExpectNear(minimap->uiCurrentCircle->Size(), {160, 160}, "radius 80 of the 200 wide view");
    ExpectNear(minimap->uiCurrentCircle->LocalPosition(), {-100, -100}, "at the origin");
    ExpectNear(minimap->uiNextCircle->Size(), {160, 160}, "the next is the same until the shrink");

    PutAt(*me, {-100, 20, 100}, 0);  // the map's top-left corner, facing north
    ExpectNear(minimap->uiPlayer->LocalPosition(), {-200, 0}, "top-left corner");
    EXPECT_NEAR(minimap->uiPlayer->GetTransform().LocalRotation().EulerAngles().z, 0, 0.01);
    // x = 150 would lie at 1.25 of the width and is held at 1, so 0 from the right edge. z = -50
    // is inside, at 0.25, and gives -150 as usual.
    PutAt(*me, {150, 20, -50}, 0);  // beyond the map's right edge
    ExpectNear(minimap->uiPlayer->LocalPosition(), {0, -150}, "waits at the edge");
}

TEST_F(UIBRMinimapTest, LockedOnThePlayerTheMarkerStaysCentredAndTheMapAndCirclesMove) {
    MakeCamera();
    CharacterEntity* me = HostDropped();
    UIBRMinimap* minimap = MakeMinimap({200, 200}, {}, true);
    Seconds(8);
    Extra(*me).CmdCharacterSpawn();
    ASSERT_EQ(br->currentState.Get(), BRState::ShrinkDelaying);
    PutAt(*me, {50, 20, 50}, 0);
    // Unlocked, this player would be at (-50, -50). Bringing it to the centre at (-100, -100)
    // takes a shift of (-50, -50), and the map and the circle at the origin, otherwise at (-100,
    // -100), take the same shift.
    ExpectNear(minimap->uiPlayer->LocalPosition(), {-100, -100}, "the frame's centre");
    ExpectNear(minimap->uiMap->Rect()->LocalPosition(), {-150, -150}, "the map moved by (-50, -50)");
    ExpectNear(minimap->uiCurrentCircle->LocalPosition(), {-150, -150}, "the circle with it");
}

}  // namespace
}  // namespace arena::testing
