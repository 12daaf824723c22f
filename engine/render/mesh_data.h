#pragma once
// MeshData: an authored mesh, for shapes the primitives do not cover.
//
//   {"type": "MeshData", "name": "Ramp",
//    "positions": [[0,0,0], [0,1,1], [1,0,0]], "normals": [[0,1,0], [0,1,0], [0,1,0]],
//    "uvs": [[0,0], [0,1], [1,0]], "triangles": [0, 1, 2]}
//
// `normals` and `uvs` may be left out (flat normals and zero coordinates are made); when given
// they have one entry per position. The load reports every inconsistency by field and index.

#include <string>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "engine/render/mesh.h"

namespace arena {

class MeshData : public DataAsset {
    ARENA_OBJECT(MeshData, DataAsset)
public:
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;  ///< unit length after loading (or empty)
    std::vector<Vector2> uvs;
    std::vector<int> triangles;  ///< three position indices per triangle

    /// Problems of the data; empty when it makes a mesh.
    std::vector<std::string> Validate() const;
    void CheckLoaded(std::vector<std::string>& problems) const override;
    /// The mesh, built on first use; empty when the data is invalid.
    const Mesh& GetMesh() const;

    static void Describe(Fields<MeshData>& f);

private:
    mutable bool built = false;
    mutable Mesh mesh;
};

}  // namespace arena
