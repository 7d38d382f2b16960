#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;
struct ChannelInfo;
struct DynamicBatchVertexSource;

// Copies count indices, each rebased (value - firstVertex + baseVertex). A
// strip that follows earlier vertices (baseVertex > 0) is joined to them by
// two degenerate indices first; a strip run of odd length repeats its last
// index once more so the next join keeps the winding. Answers the indices
// written: count, plus 2 for a join, plus 1 for an odd strip run.
int32_t CopyRebasedIndices(const uint16_t* source, int32_t count, int32_t firstVertex, int32_t baseVertex, bool strip,
                           uint16_t lastWritten, uint16_t* destination);
// The most CopyRebasedIndices writes for a run of count indices.
inline int32_t MaxRebasedIndexCount(int32_t count, bool joined, bool strip)
{
    return count + (strip && joined ? 2 : 0) + (strip && (count & 1) != 0 ? 1 : 0);
}
// (a, b, c, d) of every quad into (a, b, c, a, c, d); count / 4 × 6 written.
int32_t ExpandQuadIndices(const uint16_t* source, int32_t count, uint16_t* destination);

// The vertex copy of dynamic batching: transforms the selected channels of
// vertexCount vertices from firstVertex into destination with the world
// matrix (flags as in the job records: 1 default normal, 2 default colour, 4
// texture coordinate 0 as (0, 0), 8 default tangent, 0x10 normals by the
// inverse transpose). Answers the vertices written. The mesh code installs
// it; while none is installed meshes are not batched (nodes are drawn one by
// one).
class DynamicBatchVertexCopyInterface
{
public:
    virtual int32_t CopyVertices(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                                 const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                                 int32_t color) = 0;

protected:
    ~DynamicBatchVertexCopyInterface() = default;
};

class NullDynamicBatchVertexCopyInterface final : public DynamicBatchVertexCopyInterface
{
public:
    int32_t CopyVertices(const DynamicBatchVertexSource*, uint32_t, uint8_t*, const Matrix4x4f&, int32_t, int32_t,
                         uint32_t, int32_t) override
    {
        return 0;
    }
};

Seam<DynamicBatchVertexCopyInterface>& DynamicBatchVertexCopySeam();

// One item of a job-built chunk: the chunk memory it gets, what it writes.
struct DynamicBatchItem
{
    void* vertices;
    uint16_t* indices;
    int32_t vertexCount;
    int32_t indexCount;
    int32_t vertexStride;
};

// One buffer pair a job of DynamicBatchDraw writes into.
struct DynamicBatchRecord
{
    int32_t channel;
    GfxBuffer* vertexBuffer;
    size_t vertexOffset;
    size_t vertexSize;
    GfxBuffer* indexBuffer;
    size_t indexOffset;
    size_t indexSize;
    // Receives the mapped vertex and index memory.
    void** output;
};
using DynamicBatchRecordJob = void (*)(void* record);

// The vertex copies a large batch leaves to jobs until it ends.
struct DynamicBatchJobCopies;

// The state of mesh dynamic batching of a device.
struct DynamicBatchingState
{
    int32_t chunkOpen = 0;
    double startTime = 0.0;
    uint32_t channelMask = 0;
    const ChannelInfo* layout = nullptr;
    int32_t vertexCapacity = 0;
    int32_t indexCapacity = 0;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t meshCount = 0;
    int32_t topology = 0;
    int32_t stride = 0;
    DynamicGeometryChunkHandle chunk;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
    // Null while the batch copies each mesh's vertices as it is added.
    DynamicBatchJobCopies* jobCopies = nullptr;
};

// One channel of job-written buffers.
struct DynamicBatchChannel
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    size_t vertexBytes = 0;
    size_t indexBytes = 0;
    JobGroupHandle fence;
    bool open = false;
};

// The job-built chunk a device has reserved and not yet released.
struct PendingJobChunk
{
    DynamicGeometryChunkHandle chunk;
    int32_t reservedVertices = 0;
    int32_t reservedIndices = 0;
    JobGroupHandle fence;
    bool pending = false;
};

// Frees a batch's recorded vertex copies (nothing when null) and clears the pointer.
void DestroyDynamicBatchJobCopies(DynamicBatchJobCopies*& copies);

// Least common multiple of the strides of the items (0 strides skipped; 1
// when none).
int32_t ComputeItemAlignment(const DynamicBatchItem* items, int32_t count);
