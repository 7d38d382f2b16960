/*
 * Builds meshes for the mesh tests and reads single vertices and triangle lists back out of them
 * as plain values. Including the header also registers the mesh type with the test type system.
 * MeshPtr owns a mesh made by Object::Produce and destroys it through DestroyObjectInstance.
 */
#pragma once

#include <memory>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace MeshTestSupport
{
inline void RegisterMesh(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(43) == nullptr)
        Mesh::RegisterClass(registry);
}
// An inline variable is one object for the whole program, however many test files include this
// header.
inline const TypeSystemTestRegistration s_MeshRegistration(&RegisterMesh);

struct MeshDeleter
{
    void operator()(Mesh* mesh) const { DestroyObjectInstance(mesh); }
};
using MeshPtr = std::unique_ptr<Mesh, MeshDeleter>;

inline MeshPtr NewMesh()
{
    return MeshPtr(Object::Produce<Mesh>());
}

// A quad of 4 vertices in the xy plane (two triangles), with normals and uv0.
inline MeshPtr NewQuad(float offsetX = 0.0f)
{
    MeshPtr mesh = NewMesh();
    const Vector3f positions[4] = {{offsetX, 0, 0}, {offsetX + 1, 0, 0}, {offsetX + 1, 1, 0}, {offsetX, 1, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Positions come first: they set the vertex count, which the other arrays must match in length
    // and which the indices must stay below.
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUV(0, uv, 2, 4);
    mesh->SetTrianglesImpl(indices, 6, -1, true);
    return mesh;
}

inline std::vector<uint32_t> Triangles(const Mesh& mesh, size_t submesh)
{
    DynamicArray<uint32_t> out(kMemTempAlloc);
    mesh.GetSubMeshTriangles(out, submesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

inline Vector3f Position(const Mesh& mesh, uint32_t v)
{
    const VertexData& data = mesh.GetVertexData();
    Vector3f p;
    // Channel 0 is the position channel. memcpy reads the bytes without requiring them to be
    // aligned for Vector3f.
    memcpy(&p, data.GetChannelPointer(kShaderChannelPosition) + size_t(v) * data.GetChannelStride(0), sizeof(p));
    return p;
}

inline Vector3f ChannelVector3(const Mesh& mesh, int channel, uint32_t v)
{
    const VertexData& data = mesh.GetVertexData();
    Vector3f p;
    memcpy(&p, data.GetChannelPointer(channel) + size_t(v) * data.GetChannelStride(channel), sizeof(p));
    return p;
}
} // namespace MeshTestSupport
