// Spawn areas and shape primitives: bounds, fixed axes, and independence from rotation and scale.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/random.h"
#include "src/data/simple_cube_data.h"
#include "src/data/simple_line_data.h"
#include "src/data/simple_sphere_data.h"
#include "src/data/spawn_area.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

using testing::DataTest;

// Puts a T on a new object that already stands at the position, so the results of its methods can
// be checked against known world coordinates.
template <typename T>
T* Place(Vector3 position) {
    SceneObject* o = SceneObject::Create("shape");
    o->GetTransform().SetPosition(position);
    return o->AddComponent<T>();
}

// The sizes are full widths centred on the area, so a width of 4 allows 2 to either side of x =
// 10, and a depth of 1 allows 0.5 around z = -4. The height is not randomised.
TEST_F(DataTest, SpawnPositionsStayInTheRectangleAtTheAreasHeight) {
    auto* area = Place<SpawnArea>({10, 2, -4});
    EXPECT_EQ(area->GetSpawnPosition(), Vector3(10, 2, -4));  // no size: exactly its position
    area->areaSizeX = 4;
    area->areaSizeZ = 1;
    for (int i = 0; i < 200; ++i) {
        const Vector3 p = area->GetSpawnPosition();
        EXPECT_LE(std::fabs(p.x - 10), 2.0f);
        EXPECT_LE(std::fabs(p.z + 4), 0.5f);
        EXPECT_EQ(p.y, 2);
    }
}

TEST_F(DataTest, FixedAxesAreOffsetsAndDrawNothing) {
    auto* cube = Place<SimpleCubeData>({1, 1, 1});
    cube->size = {10, 10, 10};
    cube->isFixRandomX = cube->isFixRandomY = cube->isFixRandomZ = true;
    cube->fixRandomX = 2;
    cube->fixRandomY = -3;
    cube->fixRandomZ = 0.5f;
    // Seeding twice alike makes the next Value equal first only if nothing was drawn in between. A
    // fixed axis that still used up a random number would shift every later draw.
    Random::Seed(11);
    const float first = Random::Value();
    Random::Seed(11);
    // Each fixed value is added to the cube's position and the size is ignored: 1 + 2, 1 - 3 and 1
    // + 0.5.
    EXPECT_EQ(cube->GetRandomPosition(), Vector3(3, -2, 1.5f));
    EXPECT_EQ(Random::Value(), first);

    auto* line = Place<SimpleLineData>({0, 5, 0});
    // With both ends equal, any point drawn on the line is that point, so the result is exact
    // without a seed.
    line->fromPoint = line->toPoint = {1, 2, 3};
    EXPECT_EQ(line->GetRandomPosition(), Vector3(1, 7, 3));
    line->isFixRandomY = true;
    line->fixRandomY = -1;
    // The fixed value replaces the line's own y instead of adding to it: 5 - 1 = 4, not 5 + 2 - 1.
    // The end point getter below ignores it.
    EXPECT_EQ(line->GetRandomPosition(), Vector3(1, 4, 3));
    EXPECT_EQ(line->GetFromPosition(), Vector3(1, 7, 3));
}

TEST_F(DataTest, ShapesDrawWithinTheirExtents) {
    auto* cube = Place<SimpleCubeData>({0, 0, 0});
    cube->size = {2, 4, 6};
    auto* sphere = Place<SimpleSphereData>({0, 0, 0});
    sphere->radius = 2;
    auto* line = Place<SimpleLineData>({0, 0, 0});
    line->fromPoint = {0, 0, 0};
    line->toPoint = {4, 0, 8};
    float farthest = 0;
    for (int i = 0; i < 500; ++i) {
        const Vector3 c = cube->GetRandomPosition();
        EXPECT_TRUE(std::fabs(c.x) <= 1 && std::fabs(c.y) <= 2 && std::fabs(c.z) <= 3);
        const Vector3 s = sphere->GetRandomPosition();
        EXPECT_TRUE(std::fabs(s.x) <= 2 && std::fabs(s.y) <= 2 && std::fabs(s.z) <= 2);
        // Points come from the cube around the sphere, whose corners lie about 3.46 away. Nearly
        // half of that cube is outside the ball, so 500 draws are ample to exceed the radius.
        farthest = std::fmax(farthest, std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z));
        const Vector3 l = line->GetRandomPosition();
        // One random fraction serves all three axes. Separate draws per axis would leave the
        // segment and break z = 2x.
        EXPECT_NEAR(l.z, l.x * 2, 1e-4f);
        EXPECT_TRUE(l.x >= 0 && l.x <= 4 && l.y == 0);
    }
    EXPECT_GT(farthest, 2.0f);  // the bounding cube, not the ball
    EXPECT_EQ(sphere->gizmosColor, Color::Magenta());
}

TEST_F(DataTest, MovingAShapeMovesItsResultsAndRotationOrScaleChangeNothing) {
    auto* plain = Place<SimpleCubeData>({0, 0, 0});
    auto* moved = Place<SimpleCubeData>({5, 6, 7});
    moved->GetTransform().SetRotation(Quaternion::Euler(30, 60, 90));
    moved->GetTransform().SetLocalScale({3, 3, 3});
    plain->size = moved->size = {2, 2, 2};
    // Both cubes draw from the same seed and so get the same offsets, which leaves the difference
    // in position as the only difference in the results.
    Random::Seed(3);
    const Vector3 a = plain->GetRandomPosition();
    Random::Seed(3);
    const Vector3 b = moved->GetRandomPosition();
    EXPECT_NEAR(b.x - a.x, 5, 1e-5f);
    EXPECT_NEAR(b.y - a.y, 6, 1e-5f);
    EXPECT_NEAR(b.z - a.z, 7, 1e-5f);
}

}  // namespace
}  // namespace arena
