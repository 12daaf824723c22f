/*
 * Checks which colliders Physics::OverlapSphere reports, in what order, and when it notices that
 * an object has moved. The tests place bodies with the PhysicsTest builders and query at once,
 * after SyncTransforms or after Step, since a changed transform counts only after one of those
 * two. Results are compared as lists of object names. The last test leaves queries aside and reads
 * a tag inside a contact callback.
 */
#include "tests/engine/physics/physics_fixture.h"

namespace arena::testing {
namespace {

class QueryTest : public PhysicsTest {
protected:
    // Keeps the query's order, so comparing the lists checks order as well as membership.
    static std::vector<std::string> NamesOf(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->Object().Name());
        return out;
    }
};

TEST_F(QueryTest, OverlapSphereReturnsTouchingCollidersInCreationOrder) {
    // Without gravity the balls stay put through Step(3), so the second query meets the same
    // placements.
    Physics::SetGravity({});
    // Created far to near, so creation order is not distance order.
    Box("Far", {2.4f, 0, 0}, {1, 1, 1});  // face at 1.9: inside radius 2
    Ball("Mid", {0, 1.5f, 0});
    Box("Trigger", {-1, 0, 0}, {1, 1, 1}, true);
    Ball("Outside", {0, 0, 2.6f});  // surface at 2.1
    Box("Near", {0.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
    auto found = Physics::OverlapSphere({0, 0, 0}, 2);
    EXPECT_EQ(NamesOf(found), (std::vector<std::string>{"Far", "Mid", "Trigger", "Near"}));
    Step(3);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2)), NamesOf(found)) << "stable from step to step";
}

TEST_F(QueryTest, OverlapSphereUsesTheExactShapes) {
    // A box turned 45 degrees: its bounding box reaches the query sphere, its faces do not.
    SceneObject* diamond = Box("Diamond", {2.2f, 2.2f, 0}, {2, 2, 2});
    // Each side's bounds now start at 2.2 - 1.41 = 0.79, a corner 1.11 from the origin, while the
    // nearest face is 3.11 - 1 = 2.11 away.
    diamond->GetTransform().SetEulerAngles({0, 0, 45});
    // A sphere whose bounds overlap the query's bounds corner to corner.
    Ball("Corner", {1.6f, 0, 1.6f}, 0.5f);
    Physics::SyncTransforms();  // the turn came after the collider
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.5f).empty());
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 1.8f)), (std::vector<std::string>{"Corner"}))
        << "the corner ball is 2.26 - 0.5 away, the diamond's nearest edge 2.11";
}

TEST_F(QueryTest, OverlapSphereFiltersByLayerMask) {
    Physics::SetGravity({});
    SceneObject* a = Ball("A", {0, 0, 0});
    SceneObject* b = Ball("B", {1, 0, 0});
    Ball("C", {-1, 0, 0});
    a->SetLayer(8);
    b->SetLayer(9);
    Physics::SyncTransforms();
    // Bit n of the mask selects layer n; without a mask, as further down, C is found on its
    // unchanged layer too.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2, 1u << 8)), (std::vector<std::string>{"A"}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 0, 0}, 2, (1u << 8) | (1u << 9))),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 2).size(), 3u);
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 2, 1u << 31).empty());
}

TEST_F(QueryTest, OverlapSphereSeesBodiesWhereTheStepLeftThem) {
    Physics::SetGravity({});
    SceneObject* mover = Ball("Mover", {0, 0, 0});
    Body(mover).SetVelocity({50, 0, 0});
    Step(5);  // 5 units away now
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());
    // Queries at the transform's position, so the transform and the collider must have moved
    // together.
    EXPECT_EQ(Physics::OverlapSphere(Pos(mover), 0.1f).size(), 1u);
}

TEST_F(QueryTest, OverlapSphereFindsEachColliderOfABodyAndSkipsRemovedOnes) {
    SceneObject* ch = Character("Hero", {0, 0, 0});
    Body(ch).SetUseGravity(false);
    SceneObject* head = SceneObject::Create("Head", &ch->GetTransform());
    head->GetTransform().SetLocalPosition({0, 2.2f, 0});
    head->AddComponent<SphereCollider>()->SetRadius(0.3f);
    // The capsule spans y 0 to 2 and the head 1.9 to 2.5. This sphere reaches down to 1.7 and
    // meets both; the next one stops at 2.4 and meets the head alone.
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.2f, 0}, 0.5f)),
              (std::vector<std::string>{"Hero", "Head"}));
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.6f, 0}, 0.2f)), (std::vector<std::string>{"Head"}));
    head->SetActive(false);
    EXPECT_EQ(NamesOf(Physics::OverlapSphere({0, 2.6f, 0}, 0.2f)), std::vector<std::string>{});
    std::vector<Collider*> reused;
    // This overload fills the caller's vector and returns the count.
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 0.1f, reused), 1);
    EXPECT_EQ(reused[0]->Object().Name(), "Hero");
}

TEST_F(QueryTest, QueriesSeeMovesAfterTheStepOrASync) {
    SceneObject* crate = Box("Crate", {0, 0, 0}, {1, 1, 1});
    crate->GetTransform().SetPosition({10, 0, 0});
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1).size(), 1u) << "not synced yet";
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1).empty());
    crate->GetTransform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1).size(), 1u);
}

TEST_F(QueryTest, OverlapSphereWithoutAWorldIsEmpty) {
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 100).empty());
}

TEST_F(QueryTest, TagsAreReadableFromTheOtherCollider) {
    Physics::SetGravity({});
    SceneObject* wall = Box("Wall", {1, 0, 0}, {0.2f, 3, 3});
    wall->SetTag("Wall");
    SceneObject* bot = Ball("Bot", {0, 0, 0});
    Body(bot).SetVelocity({3, 0, 0});
    bool hitWall = false;
    // The wall's face is at 0.9 and the ball's surface at 0.5: a gap of 0.4 at 3 units a second
    // closes well within the 20 steps.
    Rec(bot).then = [&](const PhysicsRecorder::Entry& e, Collider& other) {
        if (e.what == "ContactStay" || e.what == "ContactEnter")
            hitWall = hitWall || other.Object().CompareTag("Wall");
    };
    Step(20);
    EXPECT_TRUE(hitWall);
}

}  // namespace
}  // namespace arena::testing
