#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

class Mesh;

// The physics module's collision meshes of one Mesh: cooked on demand or when
// the mesh's usage flags ask for them, taken from pre-cooked bytes stored in
// the mesh, marked stale when the geometry changes and released with the
// mesh. Everything goes through the physics interface (GetPhysicsInterface);
// without the module no collision mesh is made.
class MeshCollisionData
{
public:
    // m_MeshUsageFlags bits that ask for a collision mesh as soon as the mesh exists.
    static constexpr int kBuildConvexMesh = 2;
    static constexpr int kBuildTriangleMesh = 4;

    MeshCollisionData() { Reset(); }
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    // Both handles none, the rebuild flag cleared.
    void Reset();
    // Releases the triangle mesh, then the convex mesh, each when present.
    void Release();
    // Geometry changed: set the rebuild flag when a handle exists.
    void MarkDirty();

    // The handle, cooked first from the mesh when there is none.
    PhysicsMeshHandle GetTriangleMesh(Mesh& mesh);
    PhysicsMeshHandle GetConvexMesh(Mesh& mesh);
    // Cooks what the usage flags ask for and is absent.
    void PrepareForUsage(Mesh& mesh, int meshUsageFlags);
    // Installs pre-cooked bytes (empty arrays install nothing).
    void InstallBaked(const DynamicArray<uint8_t>& convex, const DynamicArray<uint8_t>& triangles);

    bool NeedsRebuild() const { return m_Rebuild; }
    PhysicsMeshHandle GetTriangleHandle() const { return m_TriangleMesh; }
    PhysicsMeshHandle GetConvexHandle() const { return m_ConvexMesh; }

private:
    ListNode m_Link;
    PhysicsMeshHandle m_ConvexMesh;
    PhysicsMeshHandle m_TriangleMesh;
    bool m_Rebuild;
};
