/*
 * Checks mesh geometry from two sources, the built-in primitives and meshes authored as data.
 * Primitives are measured against a table of bounds and, for the flat ones and the box, exact
 * counts, then walked vertex by vertex and triangle by triangle. MeshData is first asked for its
 * list of problems and then for the mesh it builds, which is empty when the data is invalid. Both
 * sources share one winding rule: a triangle is clockwise seen from its front.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/render/mesh_data.h"
#include "engine/render/primitive_mesh.h"
#include "tests/support/engine_test.h"

namespace arena::testing {
namespace {

TEST(PrimitiveMesh, EveryPrimitiveIsWellFormedFacesOutwardAndHasItsSize) {
    struct Case {
        PrimitiveType type;
        Vector3 min, max;
        bool closed;        // every normal points away from the centre
        // -1 leaves the counts unchecked, as for the round shapes.
        int vertices = -1;  // exact counts of the flat ones
        int triangles = -1;
    };
    // The box has four vertices and two triangles on each of six faces, 24 and 12, because corners
    // are not shared between faces. The plane is a grid of 11 x 11 vertices with 10 x 10 x 2 = 200
    // triangles.
    const std::vector<Case> cases = {
        {PrimitiveType::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, 24, 12},
        {PrimitiveType::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {PrimitiveType::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveType::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveType::Plane, {-5, 0, -5}, {5, 0, 5}, false, 121, 200},
        {PrimitiveType::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false, 4, 2},
    };
    for (const Case& c : cases) {
        const std::string name(PrimitiveName(c.type));
        const Mesh& m = PrimitiveMesh(c.type);
        ASSERT_GT(m.TriangleCount(), 0u) << name;
        // Asserted, not just expected: the loops below index normals and uvs by vertex number and
        // would read past the end if the arrays were shorter.
        ASSERT_EQ(m.normals.size(), m.VertexCount()) << name;
        ASSERT_EQ(m.uvs.size(), m.VertexCount()) << name;
        ASSERT_EQ(m.indices.size() % 3, 0u) << name;
        if (c.vertices >= 0) {
            EXPECT_EQ(m.VertexCount(), static_cast<size_t>(c.vertices)) << name;
            EXPECT_EQ(m.TriangleCount(), static_cast<size_t>(c.triangles)) << name;
        }
        const Bounds b = m.GetBounds();
        EXPECT_TRUE(Vector3::ApproxEqual(b.min, c.min, 1e-5f) && Vector3::ApproxEqual(b.max, c.max, 1e-5f))
            << name << " bounds (" << b.min.x << ", " << b.min.y << ", " << b.min.z << ") - (" << b.max.x
            << ", " << b.max.y << ", " << b.max.z << ")";
        for (size_t v = 0; v < m.VertexCount(); ++v) {
            EXPECT_NEAR(m.normals[v].Magnitude(), 1, 1e-5f) << name << " normal " << v;
            EXPECT_TRUE(m.uvs[v].x >= 0 && m.uvs[v].x <= 1 && m.uvs[v].y >= 0 && m.uvs[v].y <= 1) << name;
            if (c.closed) {
                // Works because these shapes are centred on the origin, so a position is also the
                // direction outwards. On the flat shapes normal and position are at right angles
                // and the product is 0.
                EXPECT_GT(Vector3::Dot(m.normals[v], m.positions[v]), 0) << name << " vertex " << v;
            }
        }
        // Counted over the whole mesh and reported once, so a broken primitive does not print a
        // line per triangle.
        int badWinding = 0, outOfRange = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const uint32_t a = m.indices[t], bi = m.indices[t + 1], ci = m.indices[t + 2];
            // Must come before the positions are looked up; such a triangle is skipped because it
            // has no valid corners to test.
            if (a >= m.VertexCount() || bi >= m.VertexCount() || ci >= m.VertexCount()) {
                ++outOfRange;
                continue;
            }
            // Clockwise seen from the front: the cross product points along the normals.
            const Vector3 face =
                Vector3::Cross(m.positions[bi] - m.positions[a], m.positions[ci] - m.positions[a]);
            // The three normals are added so that smooth shapes are judged by their average
            // direction. A triangle without area has a zero cross product and counts as bad too.
            if (Vector3::Dot(face, m.normals[a] + m.normals[bi] + m.normals[ci]) <= 0) ++badWinding;
        }
        EXPECT_EQ(outOfRange, 0) << name;
        EXPECT_EQ(badWinding, 0) << name;
    }
    // None has no triangles, so it would fail the first assert above and is checked by itself.
    EXPECT_EQ(PrimitiveMesh(PrimitiveType::None).VertexCount(), 0u);
}

class MeshDataTest : public EngineTest {};

TEST_F(MeshDataTest, ValidateNamesEachInconsistency) {
    struct Case {
        std::string name;
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;
        std::vector<Vector2> uvs;
        std::vector<int> triangles;
        // Part of the expected message, matched anywhere in the text.
        std::string problem;  // empty: valid
    };
    const std::vector<Vector3> tri = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // The number in triangles[2] is a place in the flat index list, not a triangle: in {0, 1, 3}
    // it is the third index that is out of range.
    const std::vector<Case> cases = {
        {"valid, normals and uvs left out", tri, {}, {}, {0, 1, 2}, ""},
        {"too few positions", {{0, 0, 0}}, {}, {}, {0, 0, 0}, "positions: a mesh needs at least three"},
        {"no triangles", tri, {}, {}, {}, "triangles: a mesh needs at least one triangle"},
        {"partial triangle", tri, {}, {}, {0, 1, 2, 0}, "triangles: 4 indices is not a whole number"},
        {"index past the end", tri, {}, {}, {0, 1, 3}, "triangles[2]: index 3 is outside the 3 positions"},
        {"negative index", tri, {}, {}, {0, -1, 2}, "triangles[1]: index -1"},
        {"normal count", tri, {{0, 0, -1}}, {}, {0, 1, 2}, "normals: 1 normals for 3 positions"},
        {"zero normal",
         tri,
         {{0, 0, -1}, {0, 0, 0}, {0, 0, -1}},
         {},
         {0, 1, 2},
         "normals[1]: a normal needs a direction"},
        {"uv count", tri, {}, {{0, 0}, {1, 1}}, {0, 1, 2}, "uvs: 2 uvs for 3 positions"},
    };
    for (const Case& c : cases) {
        MeshData data;
        data.positions = c.positions;
        data.normals = c.normals;
        data.uvs = c.uvs;
        data.triangles = c.triangles;
        const std::vector<std::string> problems = data.Validate();
        if (c.problem.empty()) {
            // The message is built with a guard because front() on an empty vector is undefined.
            EXPECT_TRUE(problems.empty()) << c.name << ": " << (problems.empty() ? "" : problems.front());
            continue;
        }
        bool found = false;
        // One matching message is enough; the data may have other problems as well.
        for (const std::string& p : problems) found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.name << ": no problem says '" << c.problem << "'";
    }
}

TEST_F(MeshDataTest, MeshMadeFromDataFillsMissingNormalsAndInvalidDataDrawsNothing) {
    MeshData data;
    data.SetName("Flap");
    data.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    data.triangles = {0, 1, 2};  // clockwise seen from -Z
    const Mesh& m = data.GetMesh();
    ASSERT_EQ(m.VertexCount(), 3u);
    // The cross product of the edges (0, 1, 0) and (1, 0, 0) is (0, 0, -1), which is
    // Vector3::Back.
    for (Vector3 n : m.normals) EXPECT_TRUE(Vector3::ApproxEqual(n, Vector3::Back())) << "faces its front";
    EXPECT_EQ(m.uvs.size(), 3u);

    MeshData broken;
    broken.SetName("Broken");
    broken.positions = data.positions;
    broken.triangles = {0, 1, 7};
    // Created before the first GetMesh, so the warning from that call is captured.
    LogCapture log;
    EXPECT_EQ(broken.GetMesh().VertexCount(), 0u);
    // Asked a second time on purpose: the mesh stays empty and the warning count below must still
    // be 1.
    EXPECT_EQ(broken.GetMesh().VertexCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Broken' draws nothing: triangles[2]: index 7"));
}

}  // namespace
}  // namespace arena::testing
