#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

#include <cstdint>

class GfxDevice;
class VertexDeclaration;

// One chunk of a dynamic geometry buffer: where its vertices and indices go,
// its sequence number and its frame tag (top bit set for the render thread).
struct DynamicGeometryChunkHandle
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    int32_t sequence = -1;
    int32_t frameTag = 0;
};

// A part of a chunk drawn by one DrawChunk range.
struct DynamicGeometryDrawRange
{
    int32_t vertexStride;
    int32_t firstVertex;
    int32_t vertexCount;
    int32_t firstIndex;
    int32_t indexCount;
};
static_assert(sizeof(DynamicGeometryDrawRange) == 20);

// The per-frame buffer of dynamic vertex and index chunks, one per device.
// The buffers themselves belong to the mesh code, which installs the maker of
// its generic buffer (used by devices without one of their own) through
// GenericDynamicGeometryBufferSeam.
class DynamicGeometryBuffer
{
public:
    virtual ~DynamicGeometryBuffer() = default;
    // Reserves room for maxVertices of the stride and maxIndices 16-bit
    // indices of a primitive kind; false when it cannot.
    virtual bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t primitive,
                          DynamicGeometryChunkHandle* outChunk) = 0;
    // Closes the writes of a chunk with the counts actually used.
    virtual void ReleaseChunk(const DynamicGeometryChunkHandle& chunk, int32_t verticesUsed, int32_t indicesUsed) = 0;
    // Draws a released chunk: the channels the pass reads, the channels the
    // chunk's layout holds, its declaration, and the ranges (null: all of it).
    virtual void DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t channelMask, uint32_t layoutChannelMask,
                           VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges,
                           int32_t rangeCount) = 0;
    // Starts a new frame of the buffer.
    virtual void BeginFrame(int32_t frame) = 0;
    // True while the chunk still belongs to the buffer's current frame.
    virtual bool IsHandleValid(const DynamicGeometryChunkHandle& handle) const { return handle.sequence != -1; }
};

// Makes the generic buffer for a device (arguments as the devices pass them);
// the mesh code above the device layer installs it. Without it no buffer is
// made.
class GenericDynamicGeometryBufferInterface
{
public:
    virtual DynamicGeometryBuffer* Create(GfxDevice* device, int32_t mode, int32_t vertexBytes, int32_t indexBytes) = 0;

protected:
    ~GenericDynamicGeometryBufferInterface() = default;
};

class NullGenericDynamicGeometryBufferInterface final : public GenericDynamicGeometryBufferInterface
{
public:
    DynamicGeometryBuffer* Create(GfxDevice*, int32_t, int32_t, int32_t) override { return nullptr; }
};

Seam<GenericDynamicGeometryBufferInterface>& GenericDynamicGeometryBufferSeam();

// Null when no maker is installed or it fails.
DynamicGeometryBuffer* CreateGenericDynamicGeometryBuffer(GfxDevice* device, int32_t mode, int32_t vertexBytes,
                                                          int32_t indexBytes);

// The vertex declaration of a channel layout for a channel mask. The mesh
// code installs its source when the areas register (the layouts and
// declarations are its own); without it the device layer draws with a null
// declaration.
struct DynamicVertexLayout
{
    // Channels 0 to 7 (position, normal, colour, texture coordinates 0-3,
    // tangent): stream, byte offset, format, dimension (0 absent).
    uint8_t channels[8][4];
    int32_t stride;
};
class VertexDeclarationSourceInterface
{
public:
    virtual VertexDeclaration* GetDeclaration(GfxDevice& device, const DynamicVertexLayout& layout,
                                              uint32_t channelMask) = 0;

protected:
    ~VertexDeclarationSourceInterface() = default;
};

class NullVertexDeclarationSourceInterface final : public VertexDeclarationSourceInterface
{
public:
    VertexDeclaration* GetDeclaration(GfxDevice&, const DynamicVertexLayout&, uint32_t) override { return nullptr; }
};

Seam<VertexDeclarationSourceInterface>& VertexDeclarationSourceSeam();

VertexDeclaration* GetDynamicVertexDeclaration(GfxDevice& device, const DynamicVertexLayout& layout,
                                               uint32_t channelMask);
