#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Mesh;

// One input of mesh combining.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Optional second mesh of the same vertex count whose channels replace the mesh's.
    Mesh* additionalVertexStreams = nullptr;
    int32_t sourceSubmesh = 0;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset{1, 1, 0, 0};
    Vector4f realtimeLightmapScaleOffset{1, 1, 0, 0};
    int32_t baseVertex = 0;

    CombineInstance() { transform.SetIdentity(); }
};

bool IsValidCombineInstance(const CombineInstance& instance);

// The script entry: checks the inputs, then combines vertices and indices into target.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices);
// The vertex half: vertex data, skin, bind poses and bone name hashes. False
// (target unchanged, error logged) when the result would exceed the vertices
// 16-bit indices can address.
bool CombineMeshVertices(const CombineInstance* instances, size_t count, const char* name, Mesh& target,
                         bool useMatrices);
// The index half: one submesh per instance, or one for all with mergeSubMeshes.
void CombineMeshIndices(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes,
                        bool useVertexOffsets);
// One instance's triangles shifted to its vertices (reversed under a mirroring
// transform); returns the number of indices appended.
size_t AppendInstanceIndices(const CombineInstance& instance, bool useVertexOffsets, uint32_t& runningOffset,
                             DynamicArray<uint32_t>& output);
void CombineMeshSkin(const CombineInstance* instances, size_t count, Mesh& target);

// The two halves of static batching. The vertex half makes a new mesh (label
// BaseObject) named name from the instances' meshes, with matrices, lightmap
// scale-offsets and additional streams; null when the vertices are refused.
// The index half writes one submesh per instance, shifted by its baseVertex.
Mesh* StaticBatchingCombineVertices(const CombineInstance* instances, size_t count, const char* name);
void StaticBatchingCombineIndices(const CombineInstance* instances, size_t count, Mesh& target);
