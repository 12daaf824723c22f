/*
 * Checks what the sphere overlap, ray and capsule sweep queries report, using small scenes whose
 * distances can be worked out by hand. Tests place objects with the fixture's builders, bring
 * physics up to date with Step or SyncTransforms where something changed after its collider was
 * added, then compare object names, points, normals and distances. Objects from Box and Floor have
 * no Rigidbody and count as static, while those from Ball and Character carry one; the ray and
 * sweep tables rely on that difference. Scenes that step with balls in them turn gravity off
 * first, so that positions stay predictable.
 */
#include "tests/engine/physics/physics_fixture.h"

namespace arena::testing {
namespace {

class QueryTest : public PhysicsTest {
protected:
    // Keeps the order and any duplicates of the result, so comparing against a list of names also
    // checks the order in which colliders were reported and that none came twice.
    static std::vector<std::string> NamesOf(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->Object().Name());
        return out;
    }
};

TEST_F(QueryTest, OverlapSphereReturnsTouchingCollidersInCreationOrder) {
    Physics::SetGravity({});
    // Created far to near, so creation order is not distance order.
    Box("Far", {2.4f, 0, 0}, {1, 1, 1});  // face at 1.9: inside radius 2
    Ball("Mid", {0, 1.5f, 0});
    Box("Trigger", {-1, 0, 0}, {1, 1, 1}, true);
    Ball("Outside", {0, 0, 2.6f});  // surface at 2.1
    Box("Near", {0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    // Static boxes, dynamic balls and triggers are all reported by an overlap, unlike the rays
    // further down, which pass through triggers.
    auto found = Physics::OverlapSphere({0, 0, 0}, 2);
    EXPECT_EQ(NamesOf(found), (std::vector<std::string>{"Far", "Mid", "Trigger", "Near"}));
    // With no gravity and no initial velocity nothing moves, so any difference after these steps
    // would come from the query's ordering and not from the scene.
    Step(3);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2)), NamesOf(found)) << "stable from step to step";
}

TEST_F(QueryTest, OverlapSphereUsesTheExactShapes) {
    // A box turned 45 degrees: its bounding box reaches the query sphere, its faces do not.
    SceneObject* diamond = Box("Diamond", {2.2f, 2.2f, 0}, {2, 2, 2});
    // The turned box's bounds begin at 2.2 - 1.414 = 0.79 on x and y, a corner only 1.11 from the
    // origin and so inside the 1.5 query. The solid itself is 3.11 - 1 = 2.11 away, so a test on
    // bounds alone would report it wrongly.
    diamond->GetTransform().SetEulerAngles({0, 0, 45});
    // A sphere whose bounds overlap the query's bounds corner to corner.
    Ball("Corner", {1.6f, 0, 1.6f}, 0.5f);
    Physics::SyncTransforms();  // the turn came after the collider
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.5f).empty());
    // The radius grows just past the ball's surface at 1.76 but stays short of the box, which
    // shows that the empty result above was about distance and not about colliders that can't be
    // found.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 1.8f)), (std::vector<std::string>{"Corner"}))
        << "the corner ball is 2.26 - 0.5 away, the diamond's nearest edge 2.11";
}

TEST_F(QueryTest, OverlapSphereFiltersByLayerMask) {
    Physics::SetGravity({});
    SceneObject* a = Ball("A", {0, 0, 0});
    SceneObject* b = Ball("B", {1, 0, 0});
    Ball("C", {-1, 0, 0});
    // Bit n of a query's mask stands for layer n. C keeps its default layer, so it shows up only
    // in the query without a mask.
    a->SetLayer(8);
    b->SetLayer(9);
    Physics::SyncTransforms();
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2, 1u << 8)), (std::vector<std::string>{"A"}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2, (1u << 8) | (1u << 9))),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2).size(), 3u);
    // No object is on layer 31, and the topmost bit of the mask must still be treated like the
    // others.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 2, 1u << 31).empty());
}

TEST_F(QueryTest, OverlapSphereSeesBodiesWhereTheStepLeftThem) {
    Physics::SetGravity({});
    SceneObject* mover = Ball("Mover", {0, 0, 0});
    Body(mover).SetVelocity({50, 0, 0});
    Step(5);  // 5 units away now
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());
    // Queries around the position the transform reports, so this also proves that the transform
    // and the collider agree after the step, whatever the exact distance travelled.
    EXPECT_EQ(Physics::OverlapSphere(Pos(mover), 0.1f).size(), 1u);
}

TEST_F(QueryTest, OverlapSphereFindsEachColliderOfABodyAndSkipsRemovedOnes) {
    SceneObject* ch = Character("Hero", {0, 0, 0});
    Body(ch).SetUseGravity(false);
    SceneObject* head = SceneObject::Create("Head", &ch->GetTransform());
    // Positioned before the collider is added, so no sync is needed ahead of the first query.
    head->GetTransform().SetLocalPosition({0, 2.2f, 0});
    head->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // The capsule ends at y = 2 and the head spans 1.9 to 2.5, so a sphere reaching down to 1.7
    // touches both. Each collider is named after its own object, not after the object that holds
    // the body.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.2f, 0}, 0.5f)),
              (std::vector<std::string>{"Hero", "Head"}));
    // This sphere's lowest point is 2.4: under the head's top at 2.5, but clear of the capsule's
    // at 2.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.6f, 0}, 0.2f)), (std::vector<std::string>{"Head"}));
    // Deactivating the object takes its collider out of queries at once, with no step or sync in
    // between.
    head->SetActive(false);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.6f, 0}, 0.2f)), std::vector<std::string>{});
    std::vector<Collider*> reused;
    // This overload fills the caller's vector and returns the number of colliders found.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 0.1f, reused), 1);
    EXPECT_EQ(reused[0]->Object().Name(), "Hero");
}

TEST_F(QueryTest, QueriesSeeMovesAfterTheStepOrASync) {
    SceneObject* crate = Box("Crate", {0, 0, 0}, {1, 1, 1});
    crate->GetTransform().SetPosition({10, 0, 0});
    // Moving a transform alone leaves the collider at its old place, so the query still finds the
    // crate at the origin.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1).size(), 1u) << "not synced yet";
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());
    crate->GetTransform().SetPosition({0, 0, 0});
    // No explicit sync this time: the step itself has to carry the new position over to the
    // collider.
    Step();
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1).size(), 1u);
}

TEST_F(QueryTest, OverlapSphereWithoutAWorldIsEmpty) {
    // Nothing has been created in this test, so the query must cope with having nothing to search,
    // even at a large radius.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 100).empty());
}

TEST_F(QueryTest, RaycastMeetsTheNearestSolidOnItsLayersAndPassesTriggers) {
    Physics::SetGravity({});
    Floor();
    Box("Wall", {5, 1, 0}, {1, 2, 4});
    Box("Mist", {2, 1, 0}, {1, 2, 4}, true);
    Ball("Crate", {0, 1, 3});
    Box("Far", {0, 1, -6}, {1, 2, 1})->SetLayer(3);
    Physics::SyncTransforms();  // the layer came after the collider
    constexpr uint32_t all = Physics::kAllLayers;
    constexpr RayTargets any = RayTargets::All, fixed = RayTargets::Static;
    // Rays from `from` towards `to`, as far as `to`.
    const struct {
        const char* what;
        Vector3 from, to;
        uint32_t layers;
        // RayTargets::Static leaves out objects with a Rigidbody, which is why the same ray meets
        // the ball with one value and passes it with the other.
        RayTargets targets;
        const char* hit;  ///< nullptr: nothing met
        Vector3 point, normal;
    } cases[] = {
        {"down onto the floor", {1, 3, 1}, {1, -7, 1}, all, any, "Floor", {1, 0, 1}, {0, 1, 0}},
        {"through a trigger to the wall", {0, 1, 0}, {10, 1, 0}, all, any, "Wall", {4.5f, 1, 0}, {-1, 0, 0}},
        {"short of the wall", {0, 1, 0}, {4, 1, 0}, all, any, nullptr, {}, {}},
        {"a body", {0, 1, 0}, {0, 1, 10}, all, any, "Crate", {0, 1, 2.5f}, {0, 0, -1}},
        {"past a body", {0, 1, 0}, {0, 1, 10}, all, fixed, nullptr, {}, {}},
        {"a layer", {0, 1, 0}, {0, 1, -10}, 1u << 3, fixed, "Far", {0, 1, -5.5f}, {0, 0, 1}},
        {"past a layer", {0, 1, 0}, {0, 1, -10}, 1u << 0, any, nullptr, {}, {}},
        {"out of the wall it starts in", {5, 1, 0}, {-5, 1, 0}, all, fixed, nullptr, {}, {}},
        {"nowhere", {1, 3, 1}, {1, 3, 1}, all, any, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsHit hit;
        // Zero for the "nowhere" case, where the direction is a zero vector too; the ray must then
        // report a miss.
        const float length = Vector3::Distance(c.from, c.to);
        // The direction is passed without normalising it. The floor case hands over a vector of
        // length 10 yet expects a distance of 3, so hit distances are in world units and not
        // fractions of the direction.
        const bool met = Physics::Raycast(c.from, c.to - c.from, length, hit, c.layers, c.targets);
        ASSERT_EQ(met, c.hit != nullptr);
        if (!met) continue;
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->Object().Name(), c.hit);
        EXPECT_NEAR(Vector3::Distance(hit.point, c.point), 0, 1e-3f);
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 1e-3f);
        EXPECT_NEAR(hit.distance, Vector3::Distance(c.from, c.point), 1e-3f);
    }
}

TEST_F(QueryTest, AFilteredRayPassesWhatItRejectsAndStopsAtTheNearestItAccepts) {
    Physics::SetGravity({});
    Box("Crate", {2, 1, 0}, {1, 2, 4});
    Box("Near wall", {5, 1, 0}, {1, 2, 4})->SetTag("Wall");
    Box("Far wall", {8, 1, 0}, {1, 2, 4})->SetTag("Wall");
    Physics::SyncTransforms();
    // Returning true accepts a collider; a rejected one doesn't end the ray, which goes on to the
    // next.
    const RayFilter walls = [](const Collider& c) { return c.Object().CompareTag("Wall"); };
    const RayFilter none = [](const Collider&) { return false; };
    PhysicsHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 20, hit, Physics::kAllLayers, RayTargets::All, walls));
    EXPECT_EQ(hit.collider->Object().Name(), "Near wall") << "through the crate, not past the near wall";
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(
        Physics::Raycast({10, 1, 0}, {-1, 0, 0}, 20, hit, Physics::kAllLayers, RayTargets::All, walls));
    EXPECT_EQ(hit.collider->Object().Name(), "Far wall") << "the nearest from the other side";
    // The crate's face is 1.5 away and the near wall's 4.5, so a reach of 3 meets only what the
    // filter rejects.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 3, hit, Physics::kAllLayers, RayTargets::All, walls))
        << "the crate alone is within reach";
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 20, hit, Physics::kAllLayers, RayTargets::All, none));
}

TEST_F(QueryTest, ACapsuleSweepStopsAtStaticSolidsItRunsInto) {
    Physics::SetGravity({});
    Floor();
    Box("Wall", {5, 1.5f, 0}, {1, 3, 6});
    Box("Sheet", {0, 1.5f, -30}, {6, 3, 0.05f});  // thinner than any step of the sweep
    Box("Mist", {2, 1, 0}, {1, 2, 4}, true);
    Ball("Crate", {0, 1, 3});
    Box("Other", {-5, 1.5f, 0}, {1, 3, 6})->SetLayer(3);
    Physics::SyncTransforms();  // the layer came after the collider
    constexpr uint32_t all = Physics::kAllLayers;
    // A character's capsule (radius 0.5, 2 tall); standing on the floor, its centre is at 1.
    const struct {
        const char* what;
        // Both are positions of the capsule's centre. Its side is 0.5 further out, so a wall face
        // at x = 4.5 stops the centre at 4.
        Vector3 from, to;
        uint32_t layers;
        const char* hit;  ///< nullptr: the way is free
        float distance;   ///< how far the centre gets
    } cases[] = {
        {"into the wall, through the trigger", {0, 1, 0}, {8, 1, 0}, all, "Wall", 4},
        {"along the floor it stands on", {0, 1, 0}, {0, 1, -8}, all, nullptr, 0},
        {"down into the floor it stands on", {0, 1, 0}, {0, -3, 0}, all, "Floor", 0},
        {"up off the floor", {0, 1, 0}, {0, 9, 0}, all, nullptr, 0},
        {"away from the wall it leans on", {4, 1, 0}, {1, 1, 0}, all, nullptr, 0},
        {"past a body", {0, 1.5f, 0}, {0, 1.5f, 8}, all, nullptr, 0},
        {"through a thin sheet at speed", {0, 1.5f, 0}, {0, 1.5f, -60}, all, "Sheet", 29.475f},
        {"into a wall of another layer", {0, 1.5f, 0}, {-8, 1.5f, 0}, 1u << 0, nullptr, 0},
        {"into it on its layer", {0, 1.5f, 0}, {-8, 1.5f, 0}, 1u << 3, "Other", 4},
        {"nowhere", {0, 1, 0}, {0, 1, 0}, all, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsHit hit;
        // Several cases start already touching a surface. Such contact counts only when the move
        // goes into it: downwards gives a hit at distance 0, while sliding along, lifting off or
        // backing away is free.
        const bool met = Physics::SweepCapsule(c.from, c.to, 0.5f, 2, hit, c.layers);
        ASSERT_EQ(met, c.hit != nullptr);
        if (!met) continue;
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->Object().Name(), c.hit);
        // For the sheet, the near face is at 30 - 0.025 = 29.975, and taking off the radius leaves
        // 29.475. Sweeps are allowed a looser tolerance here than rays.
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        EXPECT_LT(Vector3::Dot(hit.normal, c.to - c.from), 0) << "the surface faces the move";
    }
}

TEST_F(QueryTest, RaysAndSweepsWithoutAWorldMeetNothing) {
    PhysicsHit hit;
    // As with the overlap, no object exists yet, and both calls must return false instead of
    // needing a scene.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, 100, hit));
    EXPECT_FALSE(Physics::SweepCapsule({0, 1, 0}, {0, -10, 0}, 0.5f, 2, hit));
}

TEST_F(QueryTest, TagsAreReadableFromTheOtherCollider) {
    Physics::SetGravity({});
    SceneObject* wall = Box("Wall", {1, 0, 0}, {0.2f, 3, 3});
    wall->SetTag("Wall");
    SceneObject* bot = Ball("Bot", {0, 0, 0});
    // The gap to the wall is 0.9 - 0.5 = 0.4, so the ball arrives after roughly 0.13 seconds, well
    // within the steps run below.
    Body(bot).SetVelocity({3, 0, 0});
    bool hitWall = false;
    // Runs inside the physics callback, while the other collider can still be used. The flag only
    // ever turns true, so later contacts can't undo it.
    Rec(bot).then = [&](const PhysicsRecorder::Entry& e, Collider& other) {
        if (e.what == "ContactStay" || e.what == "ContactEnter")
            hitWall = hitWall || other.Object().CompareTag("Wall");
    };
    Step(20);
    EXPECT_TRUE(hitWall);
}

}  // namespace
}  // namespace arena::testing
