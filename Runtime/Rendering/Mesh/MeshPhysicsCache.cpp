/*
 * Creates and releases a mesh's two physics handles through the physics module. The getters and
 * the flag-driven creation share one helper, so a handle is made once and reused until it is
 * released or reset.
 */
#include "Runtime/Rendering/Mesh/MeshPhysicsCache.h"

namespace
{
// The handle is taken by reference so that a new one lands in the cache's field; without a module
// it stays null and the next call tries again.
PhysicsMeshHandle CreateIfAbsent(PhysicsMeshHandle& handle, Mesh& mesh, int kind)
{
    if (handle == nullptr)
    {
        if (PhysicsInterface* physics = GetPhysicsInterface())
            handle = physics->CreatePhysicsMesh(mesh, kind);
    }
    return handle;
}
} // namespace

void MeshPhysicsCache::Reset()
{
    m_Kind0 = nullptr;
    m_Kind1 = nullptr;
    m_Changed = false;
}

void MeshPhysicsCache::Release()
{
    // Handles can only exist while a module made them; should it be gone,
    // they went with it.
    PhysicsInterface* physics = GetPhysicsInterface();
    if (m_Kind0 != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind0(m_Kind0);
    m_Kind0 = nullptr;
    if (m_Kind1 != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind1(m_Kind1);
    m_Kind1 = nullptr;
}

void MeshPhysicsCache::MarkChanged()
{
    // Without a handle there is nothing to rebuild, so the flag stays as it was.
    if (m_Kind0 != nullptr || m_Kind1 != nullptr)
        m_Changed = true;
}

PhysicsMeshHandle MeshPhysicsCache::GetKind0(Mesh& mesh)
{
    return CreateIfAbsent(m_Kind0, mesh, 0);
}

PhysicsMeshHandle MeshPhysicsCache::GetKind1(Mesh& mesh)
{
    return CreateIfAbsent(m_Kind1, mesh, 1);
}

void MeshPhysicsCache::CreateRequested(Mesh& mesh, int meshUsageFlags)
{
    if (meshUsageFlags & kCreateKind0Flag)
        CreateIfAbsent(m_Kind0, mesh, 0);
    if (meshUsageFlags & kCreateKind1Flag)
        CreateIfAbsent(m_Kind1, mesh, 1);
}
