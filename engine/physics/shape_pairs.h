#pragma once
// Exact contact tests for the two shape pairs a match meets most: a character's capsule on the
// island's and arena's boxes, and a damage entity's (or a query's) sphere on a character's
// capsule. Bullet sends both through its general convex test (GJK), about ten thousand
// instructions a pair and step; these are closed forms of a few hundred. Internal to
// engine/physics.

#include <btBulletDynamicsCommon.h>

namespace arena::detail {

/// The capsule's core segment, as its two end centres in the frame of `frame`.
struct Segment {
    btVector3 a;
    btVector3 b;
};

/// The parameter t in [0, 1] of the point of a + t (b - a) closest to the box |x_i| <= half_i.
/// Where a stretch of the segment is equally close (lying flat along a face), the first.
btScalar ClosestOnSegmentToBox(const Segment& s, const btVector3& half);

/// Registers the closed forms with the dispatcher, for contacts and for closest points (the
/// overlap queries). The create functions live in this object: keep it as long as the
/// dispatcher.
class ShapePairs {
public:
    void RegisterWith(btCollisionDispatcher& dispatcher);

    enum class Kind { CapsuleBox, SphereCapsule };
    struct Create final : btCollisionAlgorithmCreateFunc {
        Kind kind = Kind::CapsuleBox;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    Create capsuleBox_;
    Create boxCapsule_;
    Create sphereCapsule_;
    Create capsuleSphere_;
};

}  // namespace arena::detail
