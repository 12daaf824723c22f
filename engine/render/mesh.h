#pragma once
// Mesh: vertex data for the renderer. Every vertex has a position, a unit normal and a texture
// coordinate; triangles index the vertices, three per triangle. Front faces wind clockwise seen
// from the side their normal points to (the left-handed convention of vector.h), so
// Cross(b - a, c - a) points along the face's normal.

#include <cstdint>
#include <vector>

#include "engine/base/vector.h"

namespace arena {

struct Bounds {
    Vector3 min;
    Vector3 max;
    Vector3 Center() const { return (min + max) * 0.5f; }
    Vector3 Size() const { return max - min; }
};

struct Mesh {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;  ///< three per triangle

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
    /// The box around every position; zero for an empty mesh.
    Bounds GetBounds() const;
};

}  // namespace arena
