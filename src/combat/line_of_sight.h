#pragma once
// Whether a wall stands between two points, as a player judges a shot.

#include "engine/base/vector.h"

namespace arena {

/// False when a wall (a solid collider on an object tagged "Wall") crosses the segment, as the
/// physics world stands.
bool ClearShot(Vector3 from, Vector3 to);

}  // namespace arena
