#pragma once
// The geometry a graphic hands to the renderer: vertices in canvas units relative to the
// graphic's pivot, with colours and texture coordinates, and triangles as index triples.

#include <cstdint>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/rect.h"
#include "engine/base/vector.h"

namespace arena {

struct UiVertex {
    Vector2 position;  ///< canvas units, relative to the rect's pivot
    Color color;
    Vector2 uv;  ///< texture coordinates, 0-1
};

class UiMesh {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  ///< three per triangle, counter-clockwise

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    /// Returns the new vertex's index.
    uint32_t AddVertex(Vector2 position, Color color, Vector2 uv = {}) {
        vertices.push_back({position, color, uv});
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    /// Two triangles covering `r`, texture rectangle `uv`.
    void AddQuad(const Rect& r, Color color, const Rect& uv = {0, 0, 1, 1}) {
        uint32_t a = AddVertex(r.Min(), color, uv.Min());
        uint32_t b = AddVertex({r.XMin(), r.YMax()}, color, {uv.XMin(), uv.YMax()});
        uint32_t c = AddVertex(r.Max(), color, uv.Max());
        uint32_t d = AddVertex({r.XMax(), r.YMin()}, color, {uv.XMax(), uv.YMin()});
        AddTriangle(a, c, b);
        AddTriangle(a, d, c);
    }
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

}  // namespace arena
