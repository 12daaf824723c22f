// The closed-form capsule–box and sphere–capsule contacts against Bullet's general convex test.
#include "engine/physics/shape_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>

namespace arena::detail {
namespace {

TEST(ShapePairsTest, ClosestPointOfASegmentToABox) {
    const btVector3 half(1, 0.5f, 2);
    const struct {
        const char* what;
        Segment s;
        btScalar t;
    } cases[] = {
        {"upright above the top face: its lower end", {{0.2f, 3, 0}, {0.2f, 1, 0}}, 1},
        {"upright below the bottom face: its upper end", {{0, -1, 0}, {0, -3, 0}}, 0},
        {"lying flat above the top face: the first of the equal stretch", {{-3, 1, 0}, {3, 1, 0}}, 1.0f / 3},
        {"passing an edge diagonally: the point over the edge", {{0, 2, 0}, {2, 0, 0}}, 0.625f},
        {"crossing the box: a point inside", {{0, 2, 0}, {0, -2, 0}}, 0.375f},
        {"a point, not a segment", {{5, 5, 5}, {5, 5, 5}}, 0},
    };
    for (const auto& c : cases) {
        const btScalar t = ClosestOnSegmentToBox(c.s, half);
        const btVector3 p = c.s.a.lerp(c.s.b, t);
        const btVector3 expected = c.s.a.lerp(c.s.b, c.t);
        // Where the closest stretch is a range any point of it is as close: compare distances.
        const auto distance = [&](const btVector3& q) {
            btVector3 clamped(std::clamp(q.x(), -half.x(), half.x()), std::clamp(q.y(), -half.y(), half.y()),
                              std::clamp(q.z(), -half.z(), half.z()));
            return (q - clamped).length();
        };
        EXPECT_NEAR(distance(p), distance(expected), 1e-5f) << c.what;
        if (distance(expected) > 0) {
            EXPECT_NEAR(t, c.t, 1e-4f) << c.what;
        }
    }
}

// One pair of shapes in a collision world of their own, with or without the closed forms.
struct Deepest {
    btScalar distance;
    btVector3 normalOnSecond;  ///< on the second object, pointing at the first
    int points;                ///< in all the pair's manifolds
};

class PairWorld {
public:
    explicit PairWorld(bool closedForms) {
        if (closedForms) pairs_.RegisterWith(dispatcher_);
    }
    std::optional<Deepest> Contact(btCollisionShape& first, const btTransform& firstPose, btCollisionShape& second,
                                   const btTransform& secondPose) {
        btCollisionObject a, b;
        a.setCollisionShape(&first);
        a.setWorldTransform(firstPose);
        b.setCollisionShape(&second);
        b.setWorldTransform(secondPose);
        world_.addCollisionObject(&a);
        world_.addCollisionObject(&b);
        world_.performDiscreteCollisionDetection();
        std::optional<Deepest> out;
        int points = 0;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                ++points;
                const btManifoldPoint& pt = m->getContactPoint(j);
                if (out && pt.getDistance() >= out->distance) continue;
                // Bullet's normal lies on the manifold's second body: turn it to ours.
                const btVector3 n = m->getBody1() == &b ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                out = Deepest{pt.getDistance(), n, 0};
            }
        }
        if (out) out->points = points;
        world_.removeCollisionObject(&a);
        world_.removeCollisionObject(&b);
        return out;
    }

private:
    ShapePairs pairs_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
};

btTransform RandomPose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> place(-spread, spread);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    // One draw per statement: a call's arguments are drawn in the compiler's order (GCC: right to
    // left on x86-64, left to right on aarch64). Kept in the order x86-64 drew them.
    const float roll = angle(rng), pitch = angle(rng), yaw = angle(rng);
    btQuaternion q;
    q.setEulerZYX(yaw, pitch, roll);
    const float z = place(rng), y = place(rng), x = place(rng);
    return btTransform(q, btVector3(x, y, z));
}

// Random placements near each other, in both orders of the pair; both tests must see the same
// touch (or none) with the same depth and direction. The box's margin is made tiny so that
// Bullet's box has the same sharp edges as the closed form's.
TEST(ShapePairsTest, ContactsAgreeWithBulletsConvexTest) {
    PairWorld bullet(false), closed(true);
    std::mt19937 rng(12345);
    btBoxShape box(btVector3(1.5f, 0.4f, 0.8f));
    box.setMargin(1e-4f);
    btCapsuleShape capsule(0.4f, 1.0f);
    btCapsuleShapeX capsuleX(0.3f, 0.6f);
    btSphereShape sphere(0.25f);
    int compared = 0, touching = 0;
    for (int round = 0; round < 1500; ++round) {
        btCollisionShape* first;
        btCollisionShape* second;
        switch (round % 4) {
            case 0: first = &capsule, second = &box; break;
            case 1: first = &box, second = &capsuleX; break;
            case 2: first = &sphere, second = &capsule; break;
            default: first = &capsuleX, second = &sphere; break;
        }
        const btTransform p1 = RandomPose(rng, 0.2f);
        const btTransform p2 = RandomPose(rng, 1.6f);
        const std::optional<Deepest> want = bullet.Contact(*first, p1, *second, p2);
        const std::optional<Deepest> got = closed.Contact(*first, p1, *second, p2);
        // Deep penetration of a capsule's core into the box is resolved differently (through a
        // face, not along the shortest way out): compared in the next test.
        if (want && want->distance < -0.28f) continue;
        ++compared;
        // Either may miss a pair right at the contact threshold: only clear cases must agree.
        if (want && want->distance < 0.01f) {
            ASSERT_TRUE(got) << "round " << round;
        }
        if (got && got->distance < 0.01f) {
            ASSERT_TRUE(want) << "round " << round;
        }
        if (!want || !got) continue;
        ++touching;
        EXPECT_NEAR(got->distance, want->distance, 2e-3f) << "round " << round;
        EXPECT_GT(got->normalOnSecond.dot(want->normalOnSecond), 0.995f) << "round " << round;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(touching, 200);
}

TEST(ShapePairsTest, ACapsuleSunkIntoAFaceIsPushedBackOutThroughIt) {
    PairWorld closed(true);
    btBoxShape ground(btVector3(10, 0.5f, 10));
    btCapsuleShape capsule(0.4f, 1.0f);
    // The core's lower end 0.3 under the top face: 0.7 of travel with the radius.
    const btTransform pose(btQuaternion::getIdentity(), btVector3(2, 0.5f - 0.3f + 0.5f, -1));
    for (bool capsuleFirst : {true, false}) {
        const auto got = capsuleFirst ? closed.Contact(capsule, pose, ground, btTransform::getIdentity())
                                      : closed.Contact(ground, btTransform::getIdentity(), capsule, pose);
        ASSERT_TRUE(got);
        EXPECT_NEAR(got->distance, -0.7f, 1e-5f);
        const btVector3 up = capsuleFirst ? got->normalOnSecond : -got->normalOnSecond;
        EXPECT_NEAR(up.y(), 1, 1e-6f);
    }
}

TEST(ShapePairsTest, ACapsuleLyingOnAFaceRestsOnBothEnds) {
    PairWorld closed(true);
    btBoxShape ground(btVector3(10, 0.5f, 10));
    btCapsuleShapeX capsule(0.4f, 1.0f);
    const auto got = closed.Contact(capsule, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)), ground,
                                    btTransform::getIdentity());
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->distance, 0, 1e-6f);
    EXPECT_EQ(got->points, 2);
}

// A sphere query's centre right on a capsule's core still reports the touch.
TEST(ShapePairsTest, ASphereCentredOnTheCoreTouches) {
    PairWorld closed(true);
    btSphereShape sphere(0.1f);
    btCapsuleShape capsule(0.4f, 1.0f);
    const auto got = closed.Contact(sphere, btTransform::getIdentity(), capsule, btTransform::getIdentity());
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->distance, -0.5f, 1e-6f);
    EXPECT_NEAR(got->normalOnSecond.length(), 1, 1e-6f);
}

}  // namespace
}  // namespace arena::detail
