/*
 * Builds the vertex data of the built-in shapes and maps PrimitiveType to names and JSON. Flat
 * shapes come from AddGrid, round ones from Revolve or the cylinder's own loops; they append
 * vertices to a Mesh through AddVertex and then add indices to them. On both paths a triangle (a,
 * b, c) is wound so that Cross(b - a, c - a) points along its normals. The enum value indexes both
 * the mesh array and kNames, so enum, meshes and names must keep the same order.
 */
#include "engine/render/primitive_mesh.h"

#include <array>
#include <cmath>

#include "engine/base/math_util.h"
#include "engine/scene/ref_fields.h"

namespace arena {

namespace {

constexpr int kLongitudes = 24;  // segments around Y of round primitives
constexpr int kLatitudes = 16;   // rings from pole to pole of the sphere and the capsule caps
constexpr float kRadius = 0.5f;

// Pushes to the three arrays together, so that the returned index is valid in all of them.
uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n.Normalized());
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

/// A flat grid facing `n`, seen from the front with `right` to the right and `up` up (both are
/// half extents). The corner order bottom-left, top-left, top-right is clockwise from the front.
void AddGrid(Mesh& m, Vector3 center, Vector3 n, Vector3 right, Vector3 up, int segments) {
    // The mesh may already hold vertices: MakeBox puts six grids into one, so its second face
    // starts at 4.
    const auto first = static_cast<uint32_t>(m.positions.size());
    for (int row = 0; row <= segments; ++row) {
        for (int col = 0; col <= segments; ++col) {
            const float u = static_cast<float>(col) / static_cast<float>(segments);
            const float v = static_cast<float>(row) / static_cast<float>(segments);
            // u and v are mapped from 0..1 to -1..1 because `right` and `up` are half extents:
            // with `right` 5 long and 10 segments, col 3 gives u = 0.3 and lies 2 left of the
            // centre.
            AddVertex(m, center + right * (u * 2 - 1) + up * (v * 2 - 1), n, {u, v});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t row = 0; row < static_cast<uint32_t>(segments); ++row) {
        for (uint32_t col = 0; col < static_cast<uint32_t>(segments); ++col) {
            // A row has one vertex more than it has cells. With 10 segments and first = 0, the
            // cell at row 1, col 2 has bl = 13 and tl = 24.
            const uint32_t bl = first + row * stride + col, br = bl + 1, tl = bl + stride, tr = tl + 1;
            m.indices.insert(m.indices.end(), {bl, tl, tr, bl, tr, br});
        }
    }
}

/// A triangle of a closed round surface, wound to face along its vertices' normals; one whose
/// corners coincide (at a pole) is left out.
void AddOutwardTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 cross = Vector3::Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // The sine of a float pi is tiny but not zero, so corners at the lower pole only nearly
    // coincide; an exact test against zero would miss them.
    if (cross.SqrMagnitude() < 1e-12f) return;
    const Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
    if (Vector3::Dot(cross, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

/// Rings of vertices around Y joined by quads. Each ring is (polar angle from +Y, height offset).
Mesh Revolve(const std::vector<std::pair<float, float>>& rings, float totalHeight) {
    Mesh m;
    for (const auto& [theta, offset] : rings) {
        // The `<=` gives 25 vertices per ring: the last repeats the first position with u = 1
        // instead of 0. Sharing the first one would squeeze the whole texture backwards into the
        // last quad.
        for (int j = 0; j <= kLongitudes; ++j) {
            const float phi = 2 * math::kPi * static_cast<float>(j) / kLongitudes;
            const Vector3 dir{std::sin(theta) * std::sin(phi), std::cos(theta),
                              std::sin(theta) * std::cos(phi)};
            const Vector3 p = dir * kRadius + Vector3{0, offset, 0};
            // v follows the height, not the angle: the capsule's top has p.y = 1, so v = 1 / 2 +
            // 0.5 = 1, and its bottom gets 0.
            AddVertex(m, p, dir, {static_cast<float>(j) / kLongitudes, p.y / totalHeight + 0.5f});
        }
    }
    const uint32_t stride = kLongitudes + 1;
    for (uint32_t i = 0; i + 1 < rings.size(); ++i) {
        for (uint32_t j = 0; j < kLongitudes; ++j) {
            // a and b lie on one ring, c and d on the next. Where one of the rings is a pole, one
            // of the two triangles collapses and is dropped, and the other closes the surface.
            const uint32_t a = i * stride + j, b = a + 1, c = a + stride, d = c + 1;
            AddOutwardTriangle(m, a, c, d);
            AddOutwardTriangle(m, a, d, b);
        }
    }
    return m;
}

Mesh MakeBox() {
    Mesh m;
    const float h = 0.5f;
    // Each face: its normal and the direction that is up when looking at it.
    const std::array<std::pair<Vector3, Vector3>, 6> faces = {{
        {Vector3::Forward(), Vector3::Up()},
        {Vector3::Back(), Vector3::Up()},
        {Vector3::Right(), Vector3::Up()},
        {Vector3::Left(), Vector3::Up()},
        {Vector3::Up(), Vector3::Forward()},
        {Vector3::Down(), Vector3::Back()},
    }};
    // Cross(n, up) is the viewer's right: for the Forward face it is -X. Faces share no vertices,
    // since each corner needs a different normal per face.
    for (const auto& [n, up] : faces) AddGrid(m, n * h, n, Vector3::Cross(n, up) * h, up * h, 1);
    return m;
}

Mesh MakeSphere() {
    std::vector<std::pair<float, float>> rings;
    for (int i = 0; i <= kLatitudes; ++i)
        rings.emplace_back(math::kPi * static_cast<float>(i) / kLatitudes, 0.0f);
    return Revolve(rings, 1);
}

Mesh MakeCapsule() {
    // The two half spheres pulled apart by the straight part; the equator ring is doubled.
    std::vector<std::pair<float, float>> rings;
    // Both loops include the equator, i = 8, once raised to y = 0.5 and once lowered to -0.5. The
    // quads between these two rings form the straight side.
    for (int i = 0; i <= kLatitudes / 2; ++i)
        rings.emplace_back(math::kPi * static_cast<float>(i) / kLatitudes, 0.5f);
    for (int i = kLatitudes / 2; i <= kLatitudes; ++i)
        rings.emplace_back(math::kPi * static_cast<float>(i) / kLatitudes, -0.5f);
    return Revolve(rings, 2);
}

// Side and caps have separate rim vertices because their normals differ there: radial on the side,
// vertical on the caps.
Mesh MakeCylinder() {
    Mesh m;
    const uint32_t stride = kLongitudes + 1;
    for (int side = 0; side < 2; ++side) {
        const float y = side == 0 ? -1.0f : 1.0f;
        for (int j = 0; j <= kLongitudes; ++j) {
            const float phi = 2 * math::kPi * static_cast<float>(j) / kLongitudes;
            const Vector3 dir{std::sin(phi), 0, std::cos(phi)};
            AddVertex(m, dir * kRadius + Vector3{0, y, 0}, dir,
                      {static_cast<float>(j) / kLongitudes, (y + 1) / 2});
        }
    }
    for (uint32_t j = 0; j < kLongitudes; ++j) {
        const uint32_t a = j, b = j + 1, c = j + stride, d = c + 1;
        AddOutwardTriangle(m, a, c, d);
        AddOutwardTriangle(m, a, d, b);
    }
    for (float y : {-1.0f, 1.0f}) {
        const Vector3 n{0, y, 0};
        const uint32_t center = AddVertex(m, n, n, {0.5f, 0.5f});
        const auto first = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j <= kLongitudes; ++j) {
            const float phi = 2 * math::kPi * static_cast<float>(j) / kLongitudes;
            const Vector3 dir{std::sin(phi), 0, std::cos(phi)};
            AddVertex(m, dir * kRadius + n, n, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f});
        }
        // Both caps pass the same corner order. It already faces up, so AddOutwardTriangle keeps
        // it for the top and swaps it for the bottom.
        for (uint32_t j = 0; j < kLongitudes; ++j) AddOutwardTriangle(m, center, first + j, first + j + 1);
    }
    return m;
}

Mesh MakePlane() {
    Mesh m;
    AddGrid(m, Vector3::Zero(), Vector3::Up(), Vector3::Right() * 5, Vector3::Forward() * 5, 10);
    return m;
}

Mesh MakeQuad() {
    Mesh m;
    AddGrid(m, Vector3::Zero(), Vector3::Back(), Vector3::Right() * 0.5f, Vector3::Up() * 0.5f, 1);
    return m;
}

constexpr std::array<std::string_view, 7> kNames = {"None",     "Box",   "Sphere", "Capsule",
                                                    "Cylinder", "Plane", "Quad"};

}  // namespace

const Mesh& PrimitiveMesh(PrimitiveType type) {
    // All seven meshes are built on the first call and live until the program ends, so callers may
    // keep the reference.
    static const std::array<Mesh, 7> meshes = {Mesh{},         MakeBox(),   MakeSphere(), MakeCapsule(),
                                               MakeCylinder(), MakePlane(), MakeQuad()};
    const auto index = static_cast<size_t>(type);
    // A value outside the enum gets the empty mesh; a negative one turns into a huge index and
    // lands here too.
    return index < meshes.size() ? meshes[index] : meshes[0];
}

std::string_view PrimitiveName(PrimitiveType type) {
    const auto index = static_cast<size_t>(type);
    return index < kNames.size() ? kNames[index] : kNames[0];
}

bool PrimitiveFromName(std::string_view name, PrimitiveType& out) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            // `out` is written only on a match, so a failed Read leaves the field's earlier value
            // in place.
            out = static_cast<PrimitiveType>(i);
            return true;
        }
    }
    return false;
}

void FieldTraits<PrimitiveType>::Write(const PrimitiveType& v, Json& j) {
    j = std::string(PrimitiveName(v));
}

bool FieldTraits<PrimitiveType>::Read(PrimitiveType& out, const Json& j, ReadContext& ctx) {
    if (j.is_string() && PrimitiveFromName(j.get_ref<const std::string&>(), out)) return true;
    std::string names;
    for (std::string_view n : kNames) names += (names.empty() ? "" : ", ") + std::string(n);
    ctx.Error("expected a primitive name (" + names + "), got " +
              (j.is_string() ? "'" + j.get<std::string>() + "'" : detail::JsonTypeName(j)));
    return false;
}

}  // namespace arena
