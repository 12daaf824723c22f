#pragma once
// The built-in meshes, generated once on the CPU. Sizes are those of the usual unit primitives:
//   Box       1 x 1 x 1, centred
//   Sphere    diameter 1, centred
//   Capsule   radius 0.5, height 2 along Y, centred
//   Cylinder  radius 0.5, height 2 along Y, centred, with flat caps
//   Plane     10 x 10 in the XZ plane, facing up (+Y)
//   Quad      1 x 1 in the XY plane, facing back (-Z), towards a camera that looks along +Z

#include <string_view>

#include "engine/reflect/fields.h"
#include "engine/render/mesh.h"

namespace arena {

enum class PrimitiveType { None, Box, Sphere, Capsule, Cylinder, Plane, Quad };

/// The shared mesh of a primitive (an empty mesh for None).
const Mesh& PrimitiveMesh(PrimitiveType type);
/// "Box", "Sphere", ...; "None" for None.
std::string_view PrimitiveName(PrimitiveType type);
/// By name, letter case as written; false for an unknown name.
bool PrimitiveFromName(std::string_view name, PrimitiveType& out);

/// Authored by name: "primitive": "Capsule".
template <>
struct FieldTraits<PrimitiveType> {
    static bool Read(PrimitiveType& out, const Json& j, ReadContext& ctx);
    static void Write(const PrimitiveType& v, Json& j);
    static void Copy(PrimitiveType& d, const PrimitiveType& s, CloneContext&) { d = s; }
};

}  // namespace arena
