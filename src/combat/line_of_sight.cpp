#include "src/combat/line_of_sight.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_object.h"

namespace arena {

bool ClearShot(Vector3 from, Vector3 to) {
    const Vector3 way = to - from;
    const float length = way.Magnitude();
    if (!(length > 0)) return true;
    // Bodies and props stand in the way of a ray too, but hide nobody: the ray passes them.
    static const RayFilter wallsOnly = [](const Collider& c) { return c.Object().CompareTag("Wall"); };
    PhysicsHit hit;
    return !Physics::Raycast(from, way, length, hit, Physics::kAllLayers, RayTargets::All, wallsOnly);
}

}  // namespace arena
