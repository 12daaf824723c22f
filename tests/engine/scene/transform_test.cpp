/*
 * Checks how a transform's world pose follows from its parents, how reparenting treats that pose,
 * and that a cycle of parents is refused. Expected values are worked out by hand from small round
 * numbers and compared with a tolerance, since rotations leave rounding errors.
 */
#include "tests/engine/scene/scene_fixture.h"

namespace arena {
namespace {

class TransformTest : public testing::SceneTest {};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(TransformTest, WorldPoseComposesParents) {
    SceneObject* p = SceneObject::Create("p");
    p->GetTransform().SetPosition({1, 0, 0});
    p->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    p->GetTransform().SetLocalScale({2, 2, 2});
    SceneObject* c = SceneObject::Create("c", &p->GetTransform());
    c->GetTransform().SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +Z into +X; the parent's scale doubles the offset.
    ExpectNear(c->GetTransform().Position(), {3, 0, 0});
    ExpectNear(c->GetTransform().Forward(), {1, 0, 0});
    // The inverse undoes each step in turn: subtracting the position gives (2, 0, 0), turning back
    // gives (0, 0, 2) and dividing by the scale gives (0, 0, 1).
    ExpectNear(p->GetTransform().InverseTransformPoint({3, 0, 0}), {0, 0, 1});
    c->GetTransform().SetPosition({1, 5, 0});
    // The offset from the parent is (0, 5, 0); yaw leaves Y alone and the scale of 2 halves it.
    ExpectNear(c->GetTransform().LocalPosition(), {0, 2.5f, 0});
}

TEST_F(TransformTest, ReparentKeepsOrResetsWorldPose) {
    SceneObject* p = SceneObject::Create("p");
    p->GetTransform().SetPosition({5, 0, 0});
    SceneObject* a = SceneObject::Create("a");
    a->GetTransform().SetPosition({1, 1, 1});
    a->GetTransform().SetParent(&p->GetTransform(), true);
    ExpectNear(a->GetTransform().Position(), {1, 1, 1});
    ExpectNear(a->GetTransform().LocalPosition(), {-4, 1, 1});

    SceneObject* b = SceneObject::Create("b");
    b->GetTransform().SetPosition({1, 1, 1});
    b->GetTransform().SetParent(&p->GetTransform(), false);
    // With false the local position (1, 1, 1) is kept instead, so the object moves to 5 + 1 on X.
    ExpectNear(b->GetTransform().Position(), {6, 1, 1});

    // A transform cannot become its own descendant.
    p->GetTransform().SetParent(&a->GetTransform());
    EXPECT_EQ(p->GetTransform().Parent(), nullptr);
    EXPECT_EQ(p->GetTransform().Find("a"), &a->GetTransform());
    EXPECT_EQ(p->GetTransform().Find("missing"), nullptr);
    EXPECT_TRUE(a->GetTransform().IsChildOf(p->GetTransform()));
}

}  // namespace
}  // namespace arena
