/*
 * Generates contacts for capsule-box and sphere-capsule pairs in place of Bullet's general convex
 * routine. RegisterWith installs a creator for each order of the two shape types; the dispatcher
 * then has it build a PairAlgorithm per touching pair. On each pass that algorithm puts the two
 * bodies in a fixed order and calls the matching contact function. Both treat the capsule as a
 * core segment with a radius around it, and the box case relies on ClosestOnSegmentToBox.
 */
#include "engine/physics/shape_pairs.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace arena::detail {

namespace {

// Below this distance a point counts as inside the box (or on the segment): no direction can
// be read from the difference, so the penetration is worked out from the faces instead.
constexpr btScalar kInside = 1e-5f;

btVector3 ClampToBox(const btVector3& p, const btVector3& half) {
    return {std::clamp(p.x(), -half.x(), half.x()), std::clamp(p.y(), -half.y(), half.y()),
            std::clamp(p.z(), -half.z(), half.z())};
}

// Returns the capsule's core segment in the coordinates of frame. Bullet's half height leaves out
// the round caps, so the ends are the cap centres and the radius has to be added separately.
Segment CoreOf(const btCapsuleShape& capsule, const btTransform& pose, const btTransform& frame) {
    const btVector3 along = pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
    return {frame.invXform(pose.getOrigin() + along), frame.invXform(pose.getOrigin() - along)};
}

// Manifolds are kept in the order (capsule, box) and (sphere, capsule): the normal handed on
// lies on the second shape and points at the first, the point is on the second's surface.
void CapsuleOnBox(const btCollisionObjectWrapper& capsuleWrap, const btCollisionObjectWrapper& boxWrap,
                  btScalar reach, btManifoldResult& result) {
    const auto& capsule = static_cast<const btCapsuleShape&>(*capsuleWrap.getCollisionShape());
    const auto& box = static_cast<const btBoxShape&>(*boxWrap.getCollisionShape());
    const btTransform& frame = boxWrap.getWorldTransform();
    const Segment s = CoreOf(capsule, capsuleWrap.getWorldTransform(), frame);
    // The margin is included so that the faces are those of the full box, not of Bullet's shrunken
    // core.
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btScalar r = capsule.getRadius();

    // Adds a contact for a core point outside the box. With r = 0.5, a point 0.3 from the surface
    // gives -0.2, an overlap, while one at 0.6 gives a gap of 0.1, kept only if reach is larger
    // than that.
    const auto addOutside = [&](const btVector3& p) {
        const btVector3 onBox = ClampToBox(p, half);
        const btVector3 away = p - onBox;
        const btScalar dist = away.length();
        if (dist < kInside || dist - r >= reach) return;
        result.addContactPoint(frame.getBasis() * (away / dist), frame(onBox), dist - r);
    };

    const btScalar t = ClosestOnSegmentToBox(s, half);
    const btVector3 closest = s.a.lerp(s.b, t);
    if ((closest - ClampToBox(closest, half)).length2() >= kInside * kInside) {
        addOutside(closest);
        // The ends too, so that a capsule lying on a face rests on two points, not on one.
        if (t > kInside) addOutside(s.a);
        // At t near 0 or 1 the closest point already is that end, so these two tests keep it from
        // being added twice.
        if (t < 1 - kInside) addOutside(s.b);
        return;
    }
    // The core reaches into the box: push it out through the face that needs the least travel.
    int bestAxis = 0;
    btScalar bestSign = 1;
    btScalar bestTravel = std::numeric_limits<btScalar>::max();
    const btVector3* deepest = &s.a;
    for (int axis = 0; axis < 3; ++axis)
        for (btScalar sign : {btScalar(1), btScalar(-1)}) {
            // To leave through a face the whole core must clear it, so the end farther behind that
            // face sets the travel. With half = 1 and ends at 0.2 and 0.9, leaving by the + face
            // takes 1 - 0.2 = 0.8, and by the - face 1 + 0.9 = 1.9.
            const bool aDeeper = sign * s.a[axis] <= sign * s.b[axis];
            const btVector3& end = aDeeper ? s.a : s.b;
            const btScalar travel = half[axis] - sign * end[axis];
            if (travel < bestTravel) {
                bestTravel = travel;
                bestAxis = axis;
                bestSign = sign;
                deepest = &end;
            }
        }
    // The chosen end may stick out past the box on another axis, so it is clamped before being
    // moved onto the face.
    btVector3 onFace = ClampToBox(*deepest, half);
    onFace[bestAxis] = bestSign * half[bestAxis];
    btVector3 normal(0, 0, 0);
    normal[bestAxis] = bestSign;
    // The surface lies a radius beyond the core: a travel of 0.8 with r = 0.5 gives a distance of
    // -1.3.
    result.addContactPoint(frame.getBasis() * normal, frame(onFace), -bestTravel - r);
}

// Reduces the pair to a point against a segment, in world space. Radii of 0.5 and 0.3 with the
// centre 0.7 from the core give a distance of -0.1.
void SphereOnCapsule(const btCollisionObjectWrapper& sphereWrap, const btCollisionObjectWrapper& capsuleWrap,
                     btScalar reach, btManifoldResult& result) {
    const auto& sphere = static_cast<const btSphereShape&>(*sphereWrap.getCollisionShape());
    const auto& capsule = static_cast<const btCapsuleShape&>(*capsuleWrap.getCollisionShape());
    const btTransform& pose = capsuleWrap.getWorldTransform();
    const btVector3 centre = sphereWrap.getWorldTransform().getOrigin();
    const btVector3 along = pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
    const btVector3 a = pose.getOrigin() + along;
    const btVector3 ab = -2 * along;
    const btScalar length2 = ab.length2();
    // A capsule of zero half height has no core direction; t = 0 avoids dividing by zero and
    // leaves a plain sphere test.
    const btScalar t = length2 > 0 ? std::clamp((centre - a).dot(ab) / length2, btScalar(0), btScalar(1)) : 0;
    const btVector3 onCore = a + ab * t;
    const btVector3 away = centre - onCore;
    const btScalar dist = away.length();
    const btScalar radii = sphere.getRadius() + capsule.getRadius();
    if (dist - radii >= reach) return;
    btVector3 normal;
    if (dist >= kInside) {
        normal = away / dist;
    } else {
        // The centre is on the core: any direction across the capsule is as short.
        normal = pose.getBasis().getColumn((capsule.getUpAxis() + 1) % 3);
    }
    result.addContactPoint(normal, onCore + normal * capsule.getRadius(), dist - radii);
}

// Handles one pair of bodies and owns its manifold from construction to destruction, so contacts
// carry over from step to step. With swapped set, Bullet passes the bodies in the opposite order
// to the one the contact functions expect.
class PairAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    PairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                  const btCollisionObjectWrapper* body1, ShapePairs::Kind kind, bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), kind_(kind), swapped_(swapped) {
        const btCollisionObject* first = (swapped ? body1 : body0)->getCollisionObject();
        const btCollisionObject* second = (swapped ? body0 : body1)->getCollisionObject();
        // The manifold is created in the fixed order too. If the bodies must not collide it stays
        // null, and processCollision does nothing.
        if (m_dispatcher->needsCollision(first, second)) manifold_ = m_dispatcher->getNewManifold(first, second);
    }
    ~PairAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) return;
        const btCollisionObjectWrapper& first = *(swapped_ ? body1 : body0);
        const btCollisionObjectWrapper& second = *(swapped_ ? body0 : body1);
        // Has to come before the contact functions, since addContactPoint writes into this
        // manifold.
        result->setPersistentManifold(manifold_);
        // Distance queries can ask for contacts farther apart than the manifold's own threshold,
        // so the larger of the two counts.
        const btScalar reach = std::max(manifold_->getContactBreakingThreshold(), result->m_closestPointDistanceThreshold);
        if (kind_ == ShapePairs::Kind::CapsuleBox)
            CapsuleOnBox(first, second, reach, *result);
        else
            SphereOnCapsule(first, second, reach, *result);
        // Moves the kept points along with the bodies and drops those that have separated.
        if (manifold_->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no continuous test of its own: Bullet's sweep handles fast bodies
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    ShapePairs::Kind kind_;
    bool swapped_;
};

}  // namespace

// Returns the position along the segment, 0 at a and 1 at b, of the point nearest a box centred on
// the origin. For half = 1, a = (-3, 2, 0) and b = (3, 2, 0), the cuts are 0, 1/3, 2/3 and 1. The
// first interval gives 12 / 36 = 1/3 at squared distance 1; the later ones only equal that, so 1/3
// is returned.
btScalar ClosestOnSegmentToBox(const Segment& s, const btVector3& half) {
    // The squared distance to the box is a sum of one quadratic per axis outside its slab; it
    // changes form only where the segment crosses a slab's face, so between those crossings
    // its minimum is read in closed form.
    const btVector3 d = s.b - s.a;
    // Room for both ends plus at most two crossings on each of three axes.
    btScalar cuts[8];
    int count = 0;
    cuts[count++] = 0;
    for (int i = 0; i < 3; ++i) {
        // An axis the segment hardly moves along has no usable crossing, and dividing by d[i]
        // would blow up.
        if (std::abs(d[i]) < 1e-12f) continue;
        for (btScalar face : {half[i], -half[i]}) {
            const btScalar t = (face - s.a[i]) / d[i];
            if (!(t > 0 && t < 1)) continue;
            int at = count++;
            // Insertion keeps the cuts sorted, so neighbours bound an interval without crossings.
            for (; at > 0 && cuts[at - 1] > t; --at) cuts[at] = cuts[at - 1];
            cuts[at] = t;
        }
    }
    cuts[count++] = 1;
    btScalar bestT = 0;
    btScalar bestDistance2 = std::numeric_limits<btScalar>::max();
    for (int k = 0; k + 1 < count; ++k) {
        const btScalar from = cuts[k];
        const btScalar to = cuts[k + 1];
        const btScalar mid = (from + to) / 2;
        btScalar slope = 0;
        btScalar curve = 0;
        for (int i = 0; i < 3; ++i) {
            // No face is crossed inside the interval, so the midpoint tells which side of each
            // slab all of it lies on.
            const btScalar p = s.a[i] + d[i] * mid;
            if (p > -half[i] && p < half[i]) continue;
            const btScalar face = p >= half[i] ? half[i] : -half[i];
            slope += (s.a[i] - face) * d[i];
            curve += d[i] * d[i];
        }
        // Half the derivative of the squared distance is slope + curve * t, which is zero at
        // -slope / curve. With curve at 0 the distance is constant here, so the interval's start
        // will do.
        const btScalar t = curve > 0 ? std::clamp(-slope / curve, from, to) : from;
        const btVector3 p = s.a + d * t;
        const btScalar distance2 = (p - ClampToBox(p, half)).length2();
        // Strictly less, so among equal distances the smallest t wins.
        if (distance2 < bestDistance2) {
            bestDistance2 = distance2;
            bestT = t;
        }
    }
    return bestT;
}

btCollisionAlgorithm* ShapePairs::Create::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                   const btCollisionObjectWrapper* body0,
                                                                   const btCollisionObjectWrapper* body1) {
    static_assert(sizeof(PairAlgorithm) <= sizeof(btConvexConvexAlgorithm),
                  "the dispatcher's pool holds algorithms up to the size of Bullet's own");
    // The memory belongs to the dispatcher, so the algorithm is built in place and must go back to
    // that dispatcher, not to delete.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(PairAlgorithm));
    return new (memory) PairAlgorithm(ci, body0, body1, kind, m_swapped);
}

// The dispatcher stores plain pointers to these creators, so this object must outlive its use of
// them.
void ShapePairs::RegisterWith(btCollisionDispatcher& dispatcher) {
    capsuleBox_.kind = boxCapsule_.kind = Kind::CapsuleBox;
    sphereCapsule_.kind = capsuleSphere_.kind = Kind::SphereCapsule;
    boxCapsule_.m_swapped = capsuleSphere_.m_swapped = true;
    const struct {
        int first, second;
        Create* create;
    } pairs[] = {
        {CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox_},
        {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule_},
        {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &sphereCapsule_},
        {CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &capsuleSphere_},
    };
    // Bullet looks creators up by ordered type pair, hence both orders. Closest-point queries use
    // a table of their own, which needs the same entries.
    for (const auto& p : pairs) {
        dispatcher.registerCollisionCreateFunc(p.first, p.second, p.create);
        dispatcher.registerClosestPointsCreateFunc(p.first, p.second, p.create);
    }
}

}  // namespace arena::detail
