#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"

// The physics meshes of one Mesh, made on first use and released with it,
// through the 3D physics module's interface (GetPhysicsInterface). Kind 0 and
// kind 1 are the module's two physics mesh forms; the cache passes them
// through unchanged. While no module is installed no physics mesh is made.
class MeshPhysicsCache
{
public:
    // Mesh usage flags that ask for a physics mesh as soon as the mesh exists.
    static constexpr int kCreateKind0Flag = 4;
    static constexpr int kCreateKind1Flag = 2;

    MeshPhysicsCache() { Reset(); }
    MeshPhysicsCache(const MeshPhysicsCache&) = delete;
    MeshPhysicsCache& operator=(const MeshPhysicsCache&) = delete;

    // Both handles null, the changed flag cleared.
    void Reset();
    // Releases the kind-0 handle, then the kind-1 handle, each when present.
    void Release();
    // Run whenever the mesh's vertex or index data change: the physics
    // module rebuilds its meshes when it next reads the flag.
    void MarkChanged();

    // The handle, created first from the mesh when there is none.
    PhysicsMeshHandle GetKind0(Mesh& mesh);
    PhysicsMeshHandle GetKind1(Mesh& mesh);
    // Creates the handles that the usage flags ask for and that are absent.
    void CreateRequested(Mesh& mesh, int meshUsageFlags);

    bool HasChanged() const { return m_Changed; }
    void ClearChanged() { m_Changed = false; }

private:
    PhysicsMeshHandle m_Kind0;
    PhysicsMeshHandle m_Kind1;
    bool m_Changed;
};
