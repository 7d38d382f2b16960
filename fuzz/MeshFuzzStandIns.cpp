// What Mesh reaches beyond its stored form, for the fuzz programs: they run
// without a graphics device and without the physics module, so nothing is
// uploaded, no device buffer exists and no collision mesh is made.

#include "Runtime/Rendering/Mesh/Mesh.h"

void Mesh::UploadMeshData() {}

void Mesh::RebuildIfLost() {}

void Mesh::DeleteDeviceBuffers() {}

void Mesh::DeleteSkinBuffers() {}

GfxBuffer* Mesh::GetSkinBuffer(int)
{
    return nullptr;
}

bool Mesh::GetMeshBuffers(MeshDrawBuffers&, uint32_t, Mesh*, bool)
{
    return false;
}

void MeshCollisionData::Reset()
{
    m_ConvexMesh = nullptr;
    m_TriangleMesh = nullptr;
    m_Rebuild = false;
}

void MeshCollisionData::Release() {}

void MeshCollisionData::MarkDirty() {}

PhysicsMeshHandle MeshCollisionData::GetTriangleMesh(Mesh&)
{
    return nullptr;
}

PhysicsMeshHandle MeshCollisionData::GetConvexMesh(Mesh&)
{
    return nullptr;
}

void MeshCollisionData::PrepareForUsage(Mesh&, int) {}

void MeshCollisionData::InstallBaked(const DynamicArray<uint8_t>&, const DynamicArray<uint8_t>&) {}
