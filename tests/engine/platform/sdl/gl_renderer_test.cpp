/*
 * Draws small scenes through the GL renderer and checks the pixels that come back, along with the
 * renderer's statistics, a render texture and a saved screenshot. The helpers build a light, a
 * canvas or a UI element; a test then calls Frame(), projects a world point with ScreenPoint and
 * reads the colour there with At. Screen positions count from the bottom left, in the UI rects as
 * in the pixels read. Scenes must be complete before Frame(), because later changes show only in
 * the next one.
 */
#include "engine/platform/sdl/gl_renderer.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/particle_system.h"
#include "engine/render/directional_light.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font_library.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine/platform/sdl/render_fixture.h"

namespace arena::testing {
namespace {

// The angles alone aim the light: zero shines along +z, {90, 0, 0} straight down. Tests that make
// no light expect meshes in their plain, unshaded colour.
void MakeLight(Vector3 euler) {
    SceneObject* o = SceneObject::Create("sun");
    o->GetTransform().SetEulerAngles(euler);
    o->AddComponent<DirectionalLight>();
}

// Without a parent the canvas lies over the screen, in pixels; under an object's transform it
// follows that object, as the overhead tests need.
Canvas* MakeCanvas(Transform* parent = nullptr) {
    SceneObject* o = SceneObject::Create("canvas", parent);
    o->AddComponent<RectTransform>();
    return o->AddComponent<Canvas>();
}

/// An element at `r` (pixels, bottom-left origin) of a screen canvas; pivot at its centre.
template <typename T>
T* Element(const SceneComponent& parent, Rect r, Vector2 anchor = {0, 0}) {
    SceneObject* o = SceneObject::Create("element", &parent.GetTransform());
    auto* rect = o->AddComponent<RectTransform>();
    // With both anchors on one point nothing stretches, so the size delta is the element's whole
    // size.
    rect->SetAnchors(anchor, anchor);
    rect->SetSizeDelta(r.Size());
    // The anchored position places the pivot, here the centre, hence the added half size: {20,
    // 100, 240, 60} gives (140, 130).
    rect->SetAnchoredPosition(r.Position() + r.Size() * 0.5f);
    // The RectTransform is already on the object, so asking for that type returns it instead of
    // adding a second one.
    if constexpr (std::is_same_v<T, RectTransform>)
        return rect;
    else
        return o->AddComponent<T>();
}

Vector2 ScreenPoint(const Camera& camera, Vector3 world) {
    const Vector3 p = camera.WorldToScreenPoint(world);
    return {p.x, p.y};
}

// Truncation picks the pixel that contains the point: (100.7, 50.2) reads pixel (100, 50).
Color32 At(const Texture& t, Vector2 p) { return t.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y)); }

TEST_P(RenderTest, BoxLandsWhereTheCameraProjectsItLitOnItsFrontFace) {
    Camera* camera = MakeCamera({0, 1, -6}, {0, 0, 0});
    MakeLight({0, 0, 0});  // shining along the view: the faces the camera sees are fully lit
    const Vector3 box{1.5f, 2, 0};
    MakeMesh(PrimitiveType::Box, box, {1, 0, 0, 1});

    const auto screen = Frame();
    const Vector2 p = ScreenPoint(*camera, box);
    ASSERT_GT(p.x, kWidth / 2 + 10);  // right of and above the centre, so mirrors show
    ASSERT_GT(p.y, kHeight / 2 + 10);
    const Color32 hit = At(*screen, p);
    EXPECT_GT(hit.r, 220) << Show(hit);  // a back face would show only the ambient part
    EXPECT_LT(hit.g, 30) << Show(hit);
    EXPECT_TRUE(Near(At(*screen, {kWidth - p.x, p.y}), {0, 0, 0, 255})) << "mirrored left-right";
    EXPECT_TRUE(Near(At(*screen, {p.x, kHeight - p.y}), {0, 0, 0, 255})) << "mirrored upside down";
    EXPECT_EQ(renderer->Stats().cameras, 1);
}

TEST_P(RenderTest, TextureIsMappedUprightAndTimesTheColour) {
    Camera* camera = MakeCamera({0, 0, -6}, {0, 0, 0});
    auto picture = std::make_shared<Texture>(2, 2);
    picture->SetPixel(0, 0, {255, 0, 0, 255});  // bottom left
    picture->SetPixel(1, 0, {0, 255, 0, 255});
    picture->SetPixel(0, 1, {0, 0, 255, 255});
    picture->SetPixel(1, 1, {255, 255, 255, 255});
    // At this scale the quad spans -2 to 2 and each texel covers 2 x 2 units. The points at 1 and
    // -1 are therefore texel centres, where even smooth filtering mixes in no neighbour.
    MeshRenderer* quad = MakeMesh(PrimitiveType::Quad, {0, 0, 0}, {1, 1, 1, 1}, {4, 4, 1});
    quad->SetTexture(picture);

    struct Case {
        Vector3 world;
        Color32 expected;
    };
    const Case cases[] = {{{-1, -1, 0}, {255, 0, 0, 255}},
                          {{1, -1, 0}, {0, 255, 0, 255}},
                          {{-1, 1, 0}, {0, 0, 255, 255}},
                          {{1, 1, 0}, {255, 255, 255, 255}}};
    auto screen = Frame();
    for (const Case& c : cases) {
        const Color32 got = At(*screen, ScreenPoint(*camera, c.world));
        EXPECT_TRUE(Near(got, c.expected)) << c.world.x << ", " << c.world.y << ": " << Show(got);
    }

    // A change of the pixels is uploaded again; the colour multiplies the texture.
    picture->SetPixel(0, 0, {255, 255, 255, 255});
    quad->color = {0, 1, 0, 1};
    screen = Frame();
    // White times green gives green in the changed texel; blue times green gives black in the
    // texel above it.
    EXPECT_TRUE(Near(At(*screen, ScreenPoint(*camera, {-1, -1, 0})), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(*screen, ScreenPoint(*camera, {-1, 1, 0})), {0, 0, 0, 255}));
}

TEST_P(RenderTest, SameMeshesDrawInOneInstancedCall) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    for (int i = 0; i < 20; ++i) MakeMesh(PrimitiveType::Capsule, {i * 0.5f - 5, 0, 0}, {0, 1, 0, 1});
    for (int i = 0; i < 5; ++i) MakeMesh(PrimitiveType::Sphere, {i * 1.0f - 2, 2, 0}, {0, 0, 1, 1});
    Frame();
    // 20 capsules and 5 spheres. Blob shadows add to the draw calls but not to this count.
    EXPECT_EQ(renderer->Stats().meshInstances, 25);
    EXPECT_EQ(renderer->Stats().drawCalls, 3);  // a call per mesh, one for all blob shadows
}

TEST_P(RenderTest, RenderTextureIsReadBackAndShownByARawImage) {
    MakeCamera({0, 0, -10}, {0, 0, 0})->cullingMask = ~(1u << 8);
    Camera* minimap = MakeCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 1, 1});
    // Keeps this camera from being found by a tag lookup meant for the main one.
    minimap->GetTransform().Object().SetTag("Untagged");
    minimap->depth = -1;
    minimap->cullingMask = 1u << 8;
    auto target = std::make_shared<RenderTexture>(64, 64);
    minimap->SetTargetTexture(target);
    MeshRenderer* seenOnlyThere = MakeMesh(PrimitiveType::Box, {0, 0, 0}, {0, 1, 0, 1});
    // Layer 8 is the one bit set in the minimap's mask and the one bit cleared in the main
    // camera's, so the box can reach the screen only through the texture.
    seenOnlyThere->Object().SetLayer(8);

    Canvas* canvas = MakeCanvas();
    Element<RawImage>(*canvas, {0, 0, 80, 80})->SetTexture(target);
    const auto screen = Frame();

    const Texture& picture = target->ColorBuffer();
    EXPECT_TRUE(Near(picture.GetPixel(32, 32), {0, 255, 0, 255})) << Show(picture.GetPixel(32, 32));
    EXPECT_TRUE(Near(picture.GetPixel(2, 2), {0, 0, 255, 255})) << Show(picture.GetPixel(2, 2));
    // 64 texels are stretched over 80 pixels: pixel 40 shows texel 32, on the box, and pixel 4
    // shows texel 3, on the blue background.
    EXPECT_TRUE(Near(screen->GetPixel(40, 40), {0, 255, 0, 255})) << Show(screen->GetPixel(40, 40));
    EXPECT_TRUE(Near(screen->GetPixel(4, 4), {0, 0, 255, 255})) << Show(screen->GetPixel(4, 4));
    // The main camera does not see layer 8.
    EXPECT_TRUE(Near(screen->GetPixel(kWidth / 2, kHeight / 2), {0, 0, 0, 255}));
}

struct InkCount {
    int dark = 0, light = 0;
};

// Counts the pixels of a half-open range, so the upper edges are left out: {20, 100, 240, 60}
// covers x 20 to 259 and y 100 to 159, 14400 pixels.
InkCount CountInk(const Texture& t, Rect r) {
    InkCount n;
    for (int y = static_cast<int>(r.YMin()); y < static_cast<int>(r.YMax()); ++y)
        for (int x = static_cast<int>(r.XMin()); x < static_cast<int>(r.XMax()); ++x) {
            const Color32 c = t.GetPixel(x, y);
            // All three channels must pass, so the grey edges of smoothed letters and any strong
            // colour count as neither dark nor light.
            if (c.r < 80 && c.g < 80 && c.b < 80) ++n.dark;
            if (c.r > 200 && c.g > 200 && c.b > 200) ++n.light;
        }
    return n;
}

TEST_P(RenderTest, UiTextInksItsRectAndACanvasGroupFadesIt) {
    // Must come before the first frame with text, which needs its font from there.
    FontLibrary::SetFolder(SourceDir() / "assets");
    Canvas* canvas = MakeCanvas();
    const Rect box{20, 100, 240, 60};
    // Made before the text, so that the text is drawn over it; the other way round the white would
    // cover the letters.
    Element<Image>(*canvas, box)->SetColor(Color::White());
    auto* text = Element<Text>(*canvas, box);
    text->SetText("Arena 42");
    text->SetFontSize(36);
    text->SetColor({0, 0, 0, 1});

    InkCount ink = CountInk(*Frame(), box);
    EXPECT_GT(ink.dark, 200);
    EXPECT_GT(ink.light, 2000);
    // Reads the same frame again, in the strip below the box, which starts at y = 100. Only light
    // pixels are checked, since the black background itself counts as dark.
    EXPECT_EQ(CountInk(*ReadScreenPixels(kWidth, kHeight), {0, 0, kWidth, 90}).light, 0) << "drawn outside its rect";

    // The group sits on the text's own object, so the white image stays and any letter still drawn
    // would show up as dark pixels.
    text->Object().AddComponent<CanvasGroup>()->alpha = 0;
    ink = CountInk(*Frame(), box);
    EXPECT_EQ(ink.dark, 0);
}

TEST_P(RenderTest, RectMaskClipsWhatLiesBelowIt) {
    Canvas* canvas = MakeCanvas();
    auto* viewport = Element<RectTransform>(*canvas, {50, 50, 100, 100});
    viewport->Object().AddComponent<RectMask>();
    // Placed from the viewport's lower left corner at (50, 50), the fill spans x 0 to 200 on the
    // screen. The mask keeps 50 to 150, so the probes at 20 and 180 lie inside the fill but
    // outside the mask.
    auto* fill = Element<Image>(*viewport, {-50, 0, 200, 100});
    fill->SetColor({1, 0, 0, 1});
    const auto screen = Frame();
    EXPECT_TRUE(Near(screen->GetPixel(100, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(screen->GetPixel(20, 100), {0, 0, 0, 255})) << "drawn outside the mask";
    EXPECT_TRUE(Near(screen->GetPixel(180, 100), {0, 0, 0, 255})) << "drawn outside the mask";
}

TEST_P(RenderTest, BlobShadowDarkensTheFloorAroundAnObjectsBase) {
    Camera* camera = MakeCamera({0, 12, 0}, {90, 0, 0});
    MakeLight({90, 0, 0});
    MakeMesh(PrimitiveType::Plane, {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
    MakeMesh(PrimitiveType::Box, {0, 0.5f, 0}, {1, 0, 0, 1});
    const auto screen = Frame();
    // Seen from 12 up, the box's top edge at x = 0.5, y = 1 hides the floor as far as 0.5 * 12 /
    // 11 = 0.545. A probe at 0.55 is just past it, on the floor and still close to the base.
    const Color32 nearBase = At(*screen, ScreenPoint(*camera, {0.55f, 0, 0}));
    const Color32 open = At(*screen, ScreenPoint(*camera, {3, 0, 0}));
    EXPECT_LT(nearBase.g + 20, open.g) << Show(nearBase) << " vs " << Show(open);
    EXPECT_EQ(renderer->Stats().blobs, 1);  // the floor is too wide to cast one
}

TEST_P(RenderTest, OverheadCanvasFollowsItsObjectAndParticlesShow) {
    Camera* camera = MakeCamera({0, 1, -8}, {0, 0, 0});
    SceneObject* character = SceneObject::Create("character");
    character->GetTransform().SetPosition({2, 0, 0});
    Canvas* overhead = MakeCanvas(&character->GetTransform());
    overhead->GetTransform().SetLocalPosition({0, 2.5f, 0});
    // Anchored to the middle of the canvas, and the rect's own centre is (0, 0), so the bar is
    // centred on the canvas's position.
    Element<Image>(*overhead, {-20, -5, 40, 10}, {0.5f, 0.5f})->SetColor({1, 0, 0, 1});

    SceneObject* effect = SceneObject::Create("effect");
    effect->GetTransform().SetPosition({-2, 1, 0});
    auto* particles = effect->AddComponent<ParticleSystem>();
    // With no speed and no steady emission, the burst's particles stay where they were emitted,
    // and the pixel read there does not depend on time.
    particles->startSpeed = 0;
    particles->startSize = 1;
    particles->startColor = {1, 1, 0, 1};
    particles->emissionRate = 0;
    particles->burstCount = 5;
    particles->Stop(true);  // it started when added, before the burst was set
    particles->Play();
    // A short tick lets the burst come out before the frame is drawn.
    particles->Simulate(0.01f);
    ASSERT_GT(particles->ParticleCount(), 0);

    const auto screen = Frame();
    const Vector2 bar = ScreenPoint(*camera, {2, 2.5f, 0});
    EXPECT_TRUE(Near(At(*screen, bar), {255, 0, 0, 255})) << Show(At(*screen, bar));
    EXPECT_TRUE(Near(At(*screen, {kWidth / 2.0f, kHeight / 2.0f}), {0, 0, 0, 255}));
    const Color32 spark = At(*screen, ScreenPoint(*camera, {-2, 1, 0}));
    EXPECT_TRUE(Near(spark, {255, 255, 0, 255}, 40)) << Show(spark);

    // Behind the camera it is not drawn at all.
    character->GetTransform().SetPosition({2, 0, -20});
    EXPECT_FALSE(Near(At(*Frame(), {kWidth - bar.x, bar.y}), {255, 0, 0, 255}));
}

TEST_P(RenderTest, OverheadCanvasIsItsOwnSizeSoStretchedBarsStayOverTheHead) {
    Camera* camera = MakeCamera({0, 1, -8}, {0, 0, 0});
    SceneObject* character = SceneObject::Create("character");
    Canvas* overhead = MakeCanvas(&character->GetTransform());
    overhead->GetTransform().SetLocalPosition({0, 2.5f, 0});
    overhead->GetComponent<RectTransform>()->SetSizeDelta({120, 40});
    // A bar stretched along the bottom of the canvas, as the hit point bar is.
    auto* bar = Element<RectTransform>(*overhead, {0, 0, 0, 10});
    // Anchors at the left and right edges make the width 120 + 0: the size delta of 0 now means no
    // difference from the canvas's width.
    bar->SetAnchors({0, 0}, {1, 0});
    // Relative to the new anchors: the centre is 5 above the bottom edge, so the bar fills the
    // lowest 10 pixels.
    bar->SetAnchoredPosition({0, 5});
    bar->Object().AddComponent<Image>()->SetColor({1, 0, 0, 1});

    const auto screen = Frame();
    const Vector2 head = ScreenPoint(*camera, {0, 2.5f, 0});
    const Color32 red{255, 0, 0, 255};
    struct Probe {
        float dx, dy;
        bool inBar;
    };
    // Offsets from the canvas's centre. The bar covers x -60 to 60 and y -20 to -10, so 55 is
    // inside, 70 is past its end and y = 0 is above it.
    for (const Probe& p : {Probe{0, -15, true}, Probe{-55, -15, true}, Probe{55, -15, true},
                           Probe{-70, -15, false}, Probe{70, -15, false}, Probe{0, 0, false}}) {
        const Color32 c = At(*screen, head + Vector2{p.dx, p.dy});
        EXPECT_EQ(Near(c, red), p.inBar) << "at " << p.dx << "," << p.dy << ": " << Show(c);
    }
}

TEST_P(RenderTest, TranslucentWallIsSeenFromInside) {
    // A safe-zone wall around the camera: every face the camera sees is the inside of the mesh.
    MakeCamera({0, 1, 0}, {0, 0, 0});
    MakeLight({0, 180, 0});  // shining back at the camera, onto the far wall's outer side
    // Scaled by 20 across, the wall surrounds the camera, which stands on its axis.
    MakeMesh(PrimitiveType::Cylinder, {0, 0, 0}, {0.2f, 0.5f, 1, 0.4f}, {20, 10, 20});

    const Color32 seen = At(*Frame(), {kWidth / 2.0f, kHeight / 2.0f});
    // If inner faces were culled the pixel would stay black. At alpha 0.4 over black, blue reaches
    // 0.4 * 255 = 102 at most, and the bound of 40 leaves room for shading.
    EXPECT_GT(seen.b, 40) << Show(seen);
    EXPECT_GT(seen.b, seen.r) << Show(seen);
}

TEST_P(RenderTest, AnimatorPoseMovesAndTintsThePartAsDrawnOnly) {
    Camera* camera = MakeCamera({0, 1, -6}, {0, 0, 0});
    AnimatorController controller;
    AnimatorState raised;
    raised.name = "Raised";
    PartPose arm;
    // Matches the child object's name below; the pose finds its part by this string.
    arm.part = "Arm";
    arm.position = {0, 2, 0};
    arm.tint = {1, 0, 0, 1};
    raised.parts.push_back(arm);
    controller.states.push_back(raised);
    SceneObject* model = SceneObject::Create("model");
    // The animator gets the address of a local, so the controller has to outlive the frame drawn
    // below.
    model->AddComponent<Animator>()->controller = &controller;
    SceneObject* part = SceneObject::Create("Arm", &model->GetTransform());
    part->AddComponent<MeshRenderer>()->color = Color::White();

    const auto screen = Frame();
    EXPECT_TRUE(Near(At(*screen, ScreenPoint(*camera, {0, 2, 0})), {255, 0, 0, 255}))
        << Show(At(*screen, ScreenPoint(*camera, {0, 2, 0})));
    EXPECT_TRUE(Near(At(*screen, ScreenPoint(*camera, {0, 0, 0})), {0, 0, 0, 255}));
    // The pose is applied while drawing only: code that reads the transform still gets the part's
    // own position.
    EXPECT_EQ(part->GetTransform().Position(), Vector3::Zero());
}

TEST_P(RenderTest, ScreenshotIsAPngOfTheScreenTopRowFirst) {
    Camera* camera = MakeCamera({0, 1, -6}, {0, 0, 0});
    MakeMesh(PrimitiveType::Box, {1.5f, 2, 0}, {1, 0, 0, 1});
    const auto screen = Frame();
    const auto file = dataDir.Path() / "shot.png";
    std::string error;
    // Takes no image, only a size: it saves what is on the screen, so a frame must have been drawn
    // first.
    ASSERT_TRUE(SaveScreenshot(file, kWidth, kHeight, &error)) << error;
    const auto loaded = Texture::LoadFile(file, &error);
    ASSERT_NE(loaded, nullptr) << error;
    ASSERT_EQ(loaded->Width(), kWidth);
    const Vector2 p = ScreenPoint(*camera, {1.5f, 2, 0});
    // PNG stores its top row first while pixel (0, 0) is the bottom left one, so saving and
    // loading must both turn the rows. The mirrored probe after this would hit the box if only one
    // of them did.
    EXPECT_TRUE(Near(At(*loaded, p), {255, 0, 0, 255})) << Show(At(*loaded, p));
    EXPECT_TRUE(Near(At(*loaded, {p.x, kHeight - p.y}), {0, 0, 0, 255}));

    // The folder does not exist, so the save has to return false and name the file in its error.
    EXPECT_FALSE(SaveScreenshot(dataDir.Path() / "missing" / "shot.png", kWidth, kHeight, &error));
    EXPECT_NE(error.find("shot.png"), std::string::npos);
}

// Runs each test above once per value; the lambda turns the bool into the readable end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Gl, RenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Es30" : "Core33"; });

}  // namespace
}  // namespace arena::testing
