#include "engine/render/mesh_data.h"

#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void MeshData::Describe(Fields<MeshData>& f) {
    f("positions", &MeshData::positions)("normals", &MeshData::normals)("uvs", &MeshData::uvs)(
        "triangles", &MeshData::triangles);
}

ARENA_REGISTER(MeshData)

namespace {
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

std::vector<std::string> MeshData::Validate() const {
    std::vector<std::string> problems;
    auto problem = [&](std::string text) {
        // A broken file can repeat one fault thousands of times; a few lines say enough.
        if (problems.size() < 8) problems.push_back(std::move(text));
    };
    if (positions.size() < 3) problem("positions: a mesh needs at least three positions");
    if (triangles.empty()) problem("triangles: a mesh needs at least one triangle");
    if (triangles.size() % 3 != 0)
        problem("triangles: " + std::to_string(triangles.size()) +
                " indices is not a whole number of triangles");
    if (!normals.empty() && normals.size() != positions.size())
        problem("normals: " + std::to_string(normals.size()) + " normals for " +
                std::to_string(positions.size()) + " positions");
    if (!uvs.empty() && uvs.size() != positions.size())
        problem("uvs: " + std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) +
                " positions");
    for (size_t i = 0; i < positions.size(); ++i)
        if (!Finite(positions[i])) problem("positions[" + std::to_string(i) + "]: not a finite number");
    // A squared length below 1e-12 means a normal shorter than 0.000001, too short to give a
    // dependable direction.
    for (size_t i = 0; i < normals.size(); ++i)
        if (!Finite(normals[i]) || normals[i].SqrMagnitude() < 1e-12f)
            problem("normals[" + std::to_string(i) + "]: a normal needs a direction");
    for (size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= positions.size())
            problem("triangles[" + std::to_string(i) + "]: index " + std::to_string(triangles[i]) +
                    " is outside the " + std::to_string(positions.size()) + " positions");
    return problems;
}

void MeshData::CheckLoaded(std::vector<std::string>& problems) const {
    for (std::string& p : Validate()) problems.push_back(std::move(p));
}

const Mesh& MeshData::GetMesh() const {
    if (built) return mesh;
    // Set before the check, so invalid data is checked and logged once and later calls return the
    // empty mesh.
    built = true;
    if (std::vector<std::string> problems = Validate(); !problems.empty()) {
        Log::Warning("[MeshData] '{}' draws nothing: {}", Name(), problems.front());
        return mesh;
    }
    mesh.positions = positions;
    mesh.uvs = uvs.empty() ? std::vector<Vector2>(positions.size()) : uvs;
    for (int i : triangles) mesh.indices.push_back(static_cast<uint32_t>(i));
    if (!normals.empty()) {
        for (Vector3 n : normals) mesh.normals.push_back(n.Normalized());
        return mesh;
    }
    // No normals authored: each vertex takes the sum of the faces that use it.
    mesh.normals.assign(positions.size(), Vector3::Zero());
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // The cross product keeps its length, twice the face's area, so large faces pull a shared
        // normal harder. Corners (0,0,0), (0,1,1), (1,0,0) give (0,1,-1), which ends as about (0,
        // 0.71, -0.71) at vertices no other face uses.
        const Vector3 face = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        for (uint32_t v : {a, b, c}) mesh.normals[v] += face;
    }
    // Vertices without a face, and those whose faces cancel out, have a zero sum with no
    // direction; they get Up.
    for (Vector3& n : mesh.normals) n = n.SqrMagnitude() > 0 ? n.Normalized() : Vector3::Up();
    return mesh;
}

}  // namespace arena
