#pragma once

#include <cstdint>

class Mesh;

// An opaque physics mesh made by the 3D physics module from a Mesh.
using PhysicsMeshHandle = void*;

// The three mesh operations of the 3D physics module. Kind 0 and kind 1 are
// the module's two physics mesh forms; the cache passes them through
// unchanged. The module installs its object at initialisation and removes
// it at clean-up; while none is installed no physics mesh is made.
class PhysicsMeshInterface
{
public:
    virtual ~PhysicsMeshInterface() = default;
    // Creates a physics mesh of the kind from the mesh with the module's
    // default creation parameters; null when it cannot.
    virtual PhysicsMeshHandle CreatePhysicsMesh(Mesh& mesh, int kind) = 0;
    virtual void ReleasePhysicsMeshKind0(PhysicsMeshHandle handle) = 0;
    virtual void ReleasePhysicsMeshKind1(PhysicsMeshHandle handle) = 0;
};

PhysicsMeshInterface* GetPhysicsMeshInterface();
void SetPhysicsMeshInterface(PhysicsMeshInterface* object);

// The physics meshes of one Mesh, made on first use and released with it.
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
