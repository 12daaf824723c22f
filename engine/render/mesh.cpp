/*
 * Grows a mesh's bounding box from its first position, so the origin is not forced in.
 */
#include "engine/render/mesh.h"

namespace arena {

Bounds Mesh::GetBounds() const {
    if (positions.empty()) return {};
    Bounds b{positions.front(), positions.front()};
    for (const Vector3& p : positions) {
        b.min = Vector3::Min(b.min, p);
        b.max = Vector3::Max(b.max, p);
    }
    return b;
}

}  // namespace arena
