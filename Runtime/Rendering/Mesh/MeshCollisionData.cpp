/*
 * Holds up to two physics meshes for one Mesh, where a null handle means absent. Getters and usage
 * flags cook through CookIfAbsent, which fills the member it is handed, while baked bytes go
 * through InstallOne and replace what is there. The kind picks the matching create and release
 * calls.
 */
#include "Runtime/Rendering/Mesh/MeshCollisionData.h"

namespace
{
constexpr int kTriangleKind = 0;
constexpr int kConvexKind = 1;

PhysicsMeshHandle CookIfAbsent(PhysicsMeshHandle& handle, Mesh& mesh, int kind)
{
    if (handle == nullptr)
    {
        // Without the module the handle stays null, so a later call tries again.
        if (PhysicsInterface* physics = GetPhysicsInterface())
            handle = physics->CreatePhysicsMesh(mesh, kind);
    }
    return handle;
}

void InstallOne(PhysicsMeshHandle& handle, const DynamicArray<uint8_t>& bytes, int kind)
{
    if (bytes.Empty())
        return;
    PhysicsInterface* physics = GetPhysicsInterface();
    if (physics == nullptr)
        return;
    // The old mesh is released before its handle is overwritten, or it would leak.
    if (handle != nullptr)
    {
        if (kind == kTriangleKind)
            physics->ReleasePhysicsMeshKind0(handle);
        else
            physics->ReleasePhysicsMeshKind1(handle);
    }
    handle = physics->CreatePhysicsMeshFromBaked(kind, bytes.Data(), bytes.Size());
}
} // namespace

void MeshCollisionData::Reset()
{
    m_Link = ListNode();
    m_ConvexMesh = nullptr;
    m_TriangleMesh = nullptr;
    m_Rebuild = false;
}

void MeshCollisionData::Release()
{
    // Handles exist only while a module made them; should it be gone, they went with it.
    PhysicsInterface* physics = GetPhysicsInterface();
    if (m_TriangleMesh != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind0(m_TriangleMesh);
    m_TriangleMesh = nullptr;
    if (m_ConvexMesh != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind1(m_ConvexMesh);
    // Null handles turn a second Release into a no-op, as when BeforeDestroy is followed by the
    // destructor.
    m_ConvexMesh = nullptr;
}

void MeshCollisionData::MarkDirty()
{
    // With no handle nothing is stale: the next cook starts from the mesh as it is then.
    if (m_TriangleMesh != nullptr || m_ConvexMesh != nullptr)
        m_Rebuild = true;
}

PhysicsMeshHandle MeshCollisionData::GetTriangleMesh(Mesh& mesh)
{
    return CookIfAbsent(m_TriangleMesh, mesh, kTriangleKind);
}

PhysicsMeshHandle MeshCollisionData::GetConvexMesh(Mesh& mesh)
{
    return CookIfAbsent(m_ConvexMesh, mesh, kConvexKind);
}

void MeshCollisionData::PrepareForUsage(Mesh& mesh, int meshUsageFlags)
{
    // The bits are tested separately: flags 6 cook both meshes, 4 the triangle mesh alone.
    if (meshUsageFlags & kBuildTriangleMesh)
        CookIfAbsent(m_TriangleMesh, mesh, kTriangleKind);
    if (meshUsageFlags & kBuildConvexMesh)
        CookIfAbsent(m_ConvexMesh, mesh, kConvexKind);
}

void MeshCollisionData::InstallBaked(const DynamicArray<uint8_t>& convex, const DynamicArray<uint8_t>& triangles)
{
    InstallOne(m_ConvexMesh, convex, kConvexKind);
    InstallOne(m_TriangleMesh, triangles, kTriangleKind);
}
