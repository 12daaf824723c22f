/*
 * Tests the segment between two points against each solid wall box, clipping it axis by axis in
 * the box's own frame, and stops at the first wall hit.
 */
#include "src/client/line_of_sight.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/box_collider.h"
#include "engine/scene/world.h"

namespace arena::client {

bool ClearShot(Vector3 from, Vector3 to) {
    for (BoxCollider* box : World::Get().FindAllOfType<BoxCollider>()) {
        if (box->IsTrigger() || !box->Object().CompareTag("Wall")) continue;
        // The segment in the box's own frame, where the box is centre +- half size on each axis.
        const Transform& frame = box->GetTransform();
        const Vector3 a = frame.InverseTransformPoint(from) - box->Center();
        const Vector3 b = frame.InverseTransformPoint(to) - box->Center();
        const Vector3 size = box->Size();
        const float starts[3] = {a.x, a.y, a.z};
        const float ends[3] = {b.x, b.y, b.z};
        const float halves[3] = {size.x / 2, size.y / 2, size.z / 2};
        // The part of the segment inside the box so far, as fractions of its length; each axis can
        // only narrow it.
        float enter = 0;
        float leave = 1;
        for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
            const float start = starts[axis];
            const float delta = ends[axis] - start;
            const float half = halves[axis];
            // Parallel to this pair of faces: dividing by delta is impossible, and a start outside
            // them rules the box out.
            if (delta == 0) {
                if (std::abs(start) > half) leave = -1;
                continue;
            }
            // With half 1, start -3 and delta 4, the fractions are 0.5 and 1.
            float t0 = (-half - start) / delta;
            float t1 = (half - start) / delta;
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (enter <= leave) return false;
    }
    return true;
}

}  // namespace arena::client
