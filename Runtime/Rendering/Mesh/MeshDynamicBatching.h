#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class GfxDevice;
class MeshSharedState;
struct DynamicBatchVertexSource;

// The vertex copy of dynamic batching: the channels of channelMask of
// vertexCount vertices from firstVertex, transformed into world space with
// the matrix and written packed (position, normal, the filled colour and
// texture coordinate, the stored colour and texture coordinates, tangent).
// Flags as the device layer gives them: 1 default normal, 2 default colour,
// 4 texture coordinate 0 as (0, 0), 8 default tangent, 0x10 normals by the
// inverse transpose. Answers the vertices written (0 for a source it cannot read).
int32_t CopyVerticesForDynamicBatch(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                                    const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                                    int32_t color);
// Installs the vertex copy for the device layer.
void InstallMeshBatchingServices();

// Small submeshes of one vertex layout drawn as one draw: their vertices are
// transformed on the CPU into one chunk of the device's dynamic geometry.
class MeshDynamicBatch
{
public:
    // A submesh with indices, at most 300 vertices, vertices times channels
    // at most 900 and a batchable vertex layout.
    static bool CanBatch(const MeshSharedState& mesh, int32_t subMesh, uint32_t channelMask);
    // Whether two meshes' vertices can share one batch (same channels, formats and topology).
    static bool SameLayout(const MeshSharedState& a, int32_t subMeshA, const MeshSharedState& b, int32_t subMeshB);
    // Vertices and indices one submesh adds to a batch (at most).
    static void CountSubMesh(const MeshSharedState& mesh, int32_t subMesh, uint32_t& vertices, uint32_t& indices);

    // Opens a batch for meshes laid out as mesh's, with room for the counts.
    void Begin(GfxDevice& device, const MeshSharedState& mesh, int32_t subMesh, uint32_t channelMask,
               uint32_t vertexCapacity, uint32_t indexCapacity);
    void Add(const MeshSharedState& mesh, int32_t subMesh, const Matrix4x4f& world, bool nonUniformScale);
    // Draws what was added.
    void End();

private:
    GfxDevice* m_Device = nullptr;
    uint32_t m_Channels = 0;
    uint32_t m_Flags = 0;
};
