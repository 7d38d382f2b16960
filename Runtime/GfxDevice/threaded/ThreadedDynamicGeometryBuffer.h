#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class ThreadedGfxDevice;

// The client's dynamic geometry: chunks are written into client staging
// memory, streamed to the worker when released and drawn by a command; the
// worker copies them into a chunk of the real device's buffer. A client that
// does not record uses the real device's buffer directly.
class ThreadedDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    explicit ThreadedDynamicGeometryBuffer(ThreadedGfxDevice& client);
    ~ThreadedDynamicGeometryBuffer() override;

    bool GetChunk(int32_t vertexStride, int32_t maxVertices, int32_t maxIndices, int32_t primitive,
                  DynamicGeometryChunkHandle* outChunk) override;
    void ReleaseChunk(const DynamicGeometryChunkHandle& chunk, int32_t verticesUsed, int32_t indicesUsed) override;
    void DrawChunk(const DynamicGeometryChunkHandle& chunk, uint32_t channelMask, uint32_t layoutChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int32_t rangeCount) override;
    void BeginFrame(int32_t frame) override;
    // A recorded chunk belongs to the frame it was made in, as the real
    // buffer's chunks do: callers that keep geometry between frames make it
    // again once the frame has moved on.
    bool IsHandleValid(const DynamicGeometryChunkHandle& handle) const override;
    // The frame the client's chunks are stamped with (the real buffer's
    // frame starts where the operation runs on the real device).
    void SetFrame(int32_t frame) { m_Frame = frame; }
    // A new empty handle (no memory yet), named by the next sequence number.
    static DynamicGeometryChunkHandle NewChunkHandle();

    // The thread that writes chunks (the creator, or a graphics job's thread).
    ThreadId ownerThread;

private:
    DynamicGeometryBuffer* Real() const;
    void FreeStaging();

    ThreadedGfxDevice& m_Client;
    int32_t m_Stride = 0;
    int32_t m_Primitive = 0;
    int32_t m_MaxIndices = 0;
    void* m_Vertices = nullptr;
    void* m_Indices = nullptr;
    int32_t m_LastVertexCount = 0;
    int32_t m_LastIndexCount = 0;
    bool m_LastChunkOk = false;
    int32_t m_Frame = 0;
};
