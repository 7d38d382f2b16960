#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Core/InstancingLayout.h"

class RefCounted;

// A submesh as the batch draw reads it.
struct SubMeshInfo
{
    // A triangle-list copy of a strip or quad submesh's indices.
    uint32_t triangulatedFirstByte;
    uint32_t triangulatedIndexCount;
    uint32_t firstByte;
    uint32_t indexCount;
    int32_t topology;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// One vertex channel: stream, byte offset, format (0 float, 1 half, 2 colour
// bytes, 3 bytes, 4 opaque 4-byte components), dimension (0 absent); the
// mesh code's channel record has this layout.
struct MeshChannel
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

// The vertices of a mesh as the vertex copy of dynamic batching reads them:
// the channel table, the streams (the first byte of each inside data and its
// stride), the data and its vertex count and size in bytes. The sizes let a
// recorder copy exactly the vertices a call names.
struct DynamicBatchVertexSource
{
    struct Stream
    {
        uint32_t channelMask;
        uint32_t offset;
        uint32_t stride;
    };
    MeshChannel channels[8];
    Stream streams[4];
    const uint8_t* data;
    uint32_t vertexCount;
    uint32_t dataSize;
};

// What the batch draw reads of a mesh's shared state.
struct MeshNodeMeshData
{
    MeshChannel channels[8];
    uint32_t channelsPresent;
    bool batchableLayout;
    const SubMeshInfo* submeshes;
    int32_t submeshCount;
    // The 16-bit index data; empty when the size is 0.
    const uint8_t* indexData;
    size_t indexBytes;
    // The vertices as the vertex copy of dynamic batching reads them.
    const DynamicBatchVertexSource* vertexSource;
    // The shared state's reference count, taken while jobs read the mesh.
    RefCounted* reference;
};

// The buffers of a node's draw prepared for a channel mask.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[4] = {};
    VertexDeclaration* declaration = nullptr;
};

// What the mesh batch draw reads of the render nodes; the owner of the
// render nodes implements it.
class MeshNodeSource : public InstancedNodeSource
{
public:
    // The node's mesh (null when it draws none) and its additional-vertex-streams mesh.
    virtual void GetNodeMeshData(int32_t node, const MeshNodeMeshData** shared,
                                 const MeshNodeMeshData** additional) const = 0;
    // False when the mesh has no vertex format or neither buffer.
    virtual bool PrepareDrawBuffers(int32_t node, uint32_t channelMask, MeshDrawBuffers& out) = 0;
    // Non-zero for a renderer of a combined static batch.
    virtual uint16_t GetStaticBatchSubmeshCount(int32_t node) const = 0;
    virtual uint32_t GetMeshIdentity(int32_t node) const = 0;
    // The node's own single-draw callback.
    virtual void DrawSingle(int32_t node, uint32_t channelMask, int32_t subset) = 0;
};

// The batch-draw callback of every node that draws a mesh submesh.
void DrawMeshNodeBatch(MeshNodeSource& queue, const RenderNodeBatch& batch, uint32_t channelMask);
void DrawStaticBatchRanges(GfxDevice& device, Matrix4x4f world, const MeshNodeMeshData& combined,
                           const MeshDrawBuffers& buffers, const RenderNodePair* pairs, int32_t count,
                           uint32_t channelMask);
bool CanDynamicBatchMesh(uint32_t channelMask, uint32_t vertexCount, const MeshNodeMeshData& mesh);
bool IsBatchableVertexLayout(const MeshChannel channels[8]);
bool ChannelFormatsMatch(const MeshNodeMeshData& mesh, uint32_t channelMask, const MeshChannel formats[8]);
// Bits 2 to 6 (colour, texture coordinates) with every bit between the lowest
// and the highest set of them also set; other bits unchanged.
uint32_t FillChannelMaskGaps(uint32_t channelMask);
// Bytes of one component of a channel format (0 for an unknown format).
int32_t GetMeshChannelFormatSize(uint8_t format);
// The submesh a subset draws: the subset clamped to the last submesh.
const SubMeshInfo& ClampedSubMesh(const MeshNodeMeshData& mesh, int32_t subset);

// Dynamic batching of a run of at least two small mesh nodes by graphics jobs
// into one chunk (channel mask M of the pass, mesh channels K, their formats F,
// topology T).
void DynamicBatchMeshNodes(GfxDevice& device, MeshNodeSource& queue, const RenderNodePair* pairs, int32_t count,
                           uint32_t channelMask, uint32_t meshChannels, const MeshChannel formats[8], int32_t topology);
