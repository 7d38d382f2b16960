#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class GfxBuffer;

// What one chunk of a frame holds.
struct DynamicGeometryChunkRecord
{
    bool indexed = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // Submesh topology numbering; -1 in a record never filled.
    int32_t topology = -1;
    // Where the chunk's bytes start in its frame's memory.
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// The dynamic geometry buffer of the devices without one of their own. Chunks
// are addressed by handles stamped with the frame of their side (main or
// render thread) and stay drawable until that side's next frame begins.
// Devices that cannot draw quads get them as triangle lists.
// STAND-IN: GenericDynamicGeometryBuffer: chunks live in memory and are uploaded when drawn; no mapped device buffers
class GenericDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    explicit GenericDynamicGeometryBuffer(GfxDevice* device);
    ~GenericDynamicGeometryBuffer() override;

    bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t topology,
                  DynamicGeometryChunkHandle* handle) override;
    void ReleaseChunk(const DynamicGeometryChunkHandle& handle, int32_t verticesUsed, int32_t indicesUsed) override;
    // Ranges are in bytes: first vertex byte and first index byte.
    void DrawChunk(const DynamicGeometryChunkHandle& handle, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override;
    // Starts the render side's frame after frame F (and forgets frame F's main-side chunks).
    void BeginFrame(int32_t frame) override;

    // True while the handle's frame is the current frame of its side.
    bool IsHandleValid(const DynamicGeometryChunkHandle& handle) const override;
    // A fresh chunk id of this buffer's side.
    void NewChunkHandle(DynamicGeometryChunkHandle& handle) const;
    // Ends the main side's frame; returns the index of the frame that ended.
    static uint32_t AdvanceMainThreadFrame();
    // Null when the handle names no record of a current table.
    const DynamicGeometryChunkRecord* GetChunkRecord(const DynamicGeometryChunkHandle& handle) const;

    // Six indices a, b, c, a, c, d per whole quad of n entries (source null:
    // consecutive vertices); the last n mod 4 entries are ignored.
    static void GenerateQuadTriangleIndices(uint16_t* destination, const uint16_t* source, uint32_t n);

    static DynamicGeometryBuffer* Create(GfxDevice* device, int32_t mode, int32_t vertexBytes, int32_t indexBytes);

private:
    struct FrameTable
    {
        DynamicArray<DynamicGeometryChunkRecord> records{kMemRenderer};
        DynamicArray<uint8_t> vertices{kMemGfxDevice};
        DynamicArray<uint16_t> indices{kMemGfxDevice};
        void Clear();
    };
    FrameTable& TableOf(const DynamicGeometryChunkHandle& handle);
    const FrameTable* TableOf(const DynamicGeometryChunkHandle& handle) const;
    DynamicGeometryChunkRecord* Record(const DynamicGeometryChunkHandle& handle, bool create);
    bool EmulatesQuads(int32_t topology) const;
    void ConvertQuadsToTriangles(const DynamicGeometryChunkHandle& handle);
    bool Upload(GfxBuffer*& buffer, uint32_t& capacity, uint32_t target, const void* data, uint32_t bytes);

    GfxDevice* m_Device;
    bool m_RenderSide;
    // Two main-side tables by frame parity, one render-side table.
    FrameTable m_Tables[3];
    DynamicArray<uint16_t> m_QuadScratch{kMemTempAlloc};
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexCapacity = 0;
    uint32_t m_IndexCapacity = 0;
};
