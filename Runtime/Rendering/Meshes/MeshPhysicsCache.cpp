/*
 * Creates physics meshes on demand through one process-wide interface pointer and keeps a handle
 * per kind. The getters and CreateRequested share CreateIfAbsent, so a handle is built once and
 * reused until it is reset or released. When no interface is installed or creation gives null, the
 * handle stays null and the next request tries again.
 */
#include "Runtime/Rendering/Meshes/MeshPhysicsCache.h"

#include <atomic>

namespace
{
std::atomic<PhysicsMeshInterface*> s_PhysicsMeshInterface{nullptr};

PhysicsMeshHandle CreateIfAbsent(PhysicsMeshHandle& handle, Mesh& mesh, int kind)
{
    if (handle == nullptr)
    {
        if (PhysicsMeshInterface* physics = GetPhysicsMeshInterface())
            handle = physics->CreatePhysicsMesh(mesh, kind);
    }
    return handle;
}
} // namespace

PhysicsMeshInterface* GetPhysicsMeshInterface()
{
    // Acquire pairs with the release store in the setter: a thread that sees the pointer also sees
    // the writes made before it was installed.
    return s_PhysicsMeshInterface.load(std::memory_order_acquire);
}

void SetPhysicsMeshInterface(PhysicsMeshInterface* object)
{
    s_PhysicsMeshInterface.store(object, std::memory_order_release);
}

void MeshPhysicsCache::Reset()
{
    // Drops the handles without releasing them, so Release has to run first for handles still
    // held.
    m_Kind0 = nullptr;
    m_Kind1 = nullptr;
    m_Changed = false;
}

void MeshPhysicsCache::Release()
{
    // Handles can only exist while a module made them; should it be gone,
    // they went with it.
    PhysicsMeshInterface* physics = GetPhysicsMeshInterface();
    if (m_Kind0 != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind0(m_Kind0);
    m_Kind0 = nullptr;
    if (m_Kind1 != nullptr && physics != nullptr)
        physics->ReleasePhysicsMeshKind1(m_Kind1);
    m_Kind1 = nullptr;
}

void MeshPhysicsCache::MarkChanged()
{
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
