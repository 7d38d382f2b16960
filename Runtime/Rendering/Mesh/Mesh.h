#pragma once

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Rendering/Mesh/MeshPhysicsCache.h"

class TypeRegistry;

// Vertex and index data. Registered as "Mesh", 43; its data and behaviour come with
// its subsystem.
// STAND-IN: Mesh: no vertex, index, submesh, blend-shape or skin data, no upload; only usage flags, physics cache
class Mesh : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Mesh, NamedObject)

    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // The physics meshes go with the mesh.
    ~Mesh() override { m_PhysicsCache.Release(); }
    static void RegisterClass(TypeRegistry& registry);

    // Which physics meshes to make as soon as the mesh exists
    // (MeshPhysicsCache's flags).
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    MeshPhysicsCache& GetPhysicsCache() { return m_PhysicsCache; }

private:
    int m_MeshUsageFlags = 0;
    MeshPhysicsCache m_PhysicsCache;
};
