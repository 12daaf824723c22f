#pragma once
// Whether a wall stands between two points, as the client players judge a shot.

#include "engine/base/vector.h"

namespace arena::client {

/// False when a wall (a solid collider on an object tagged "Wall") crosses the segment, as the
/// physics world stands.
bool ClearShot(Vector3 from, Vector3 to);

}  // namespace arena::client
