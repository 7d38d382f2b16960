#pragma once

#include <cstdint>

class Mesh;
class SerializedFileWriter;

// The geometry of the built-in primitive meshes, built on the engine's own
// Mesh for the built-in resource file our tools write: "Cube.fbx" (a unit
// cube, 24 vertices), "Quad.fbx" (a unit quad facing -z), "New-Plane.fbx"
// (10 by 10 in the xz plane, 11 by 11 vertices), "New-Sphere.fbx" (radius
// 0.5), "New-Cylinder.fbx" (height 2, radius 0.5) and "New-Capsule.fbx"
// (height 2, radius 0.5). Positions, normals, tangents and texture
// coordinates 0, one submesh of triangles, bounds recalculated.
// False for another name.
bool BuildBuiltinPrimitiveMesh(const char* resourceName, Mesh& mesh);

// Adds the six primitives to a writer of the built-in resource file, each at
// its local id of the built-in table and named after its shape ("Cube", ...).
void AddBuiltinPrimitiveMeshes(SerializedFileWriter& writer);
