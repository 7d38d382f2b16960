// Dynamic batching of small meshes into one chunk, and geometry that graphics
// jobs write into reserved chunks and mapped buffers.
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{

// Scratch arrays of a draw: on the stack below 2000 bytes, else TempAlloc.
template <typename T> class ScratchArray
{
public:
    // Storage is left uninitialised, so callers write an element before reading it. A count of 0
    // stays on the stack and gives a non-null pointer.
    explicit ScratchArray(size_t count)
    {
        // The test is strict: 999 uint16_t values (1998 bytes) stay on the stack, while 1000
        // (exactly 2000 bytes) are allocated.
        if (count * sizeof(T) < sizeof(m_Local))
            m_Data = reinterpret_cast<T*>(m_Local);
        else
            m_Data = static_cast<T*>(LabelAlloc(count * sizeof(T), alignof(T), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    ~ScratchArray()
    {
        // The pointer itself tells where the memory came from, so no separate flag is kept.
        if (m_Data != reinterpret_cast<T*>(m_Local))
            LabelFree(m_Data, kMemTempAlloc);
    }
    // A copy would carry a pointer into the other object's m_Local, or free the same allocation
    // twice.
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    // Null only when the allocation failed, so callers test it before use.
    T* Data() { return m_Data; }

private:
    alignas(16) unsigned char m_Local[2000];
    T* m_Data;
};

// Triangles or other primitives for the statistics. By the time a batch ends its quad indices have
// already been expanded to triangles, so quads are counted from vertices instead: 8 vertices are 2
// quads, hence 4 triangles.
int32_t BatchPrimitiveCount(int32_t topology, int32_t vertices, int32_t indices)
{
    if (topology == kTopologyQuads)
        return vertices / 4 * 2;
    return GetPrimitiveCount(topology, indices);
}

// A batch reserved for at least this many bytes of vertices copies them on
// jobs when the job system has workers; a smaller one copies each mesh as it
// is added, which costs less than handing the copies over. Positions alone
// (12-byte vertices) take a vector loop that copies them about as fast as
// they are recorded, and always stay on the calling thread.
constexpr int64_t kJobCopyMinBytes = 65536;
constexpr int32_t kJobCopyMinStride = 16;
// A share of the copies goes to a job once it holds this many bytes of
// vertices (or its room for copies is full) and the next mesh arrives.
constexpr int64_t kJobCopyShareBytes = 12288;
constexpr int32_t kJobCopiesPerShare = 64;

// One mesh's vertex copy as the batch recorded it, with its own copy of the
// source record: the caller may reuse its record for the next mesh.
struct DeferredVertexCopy
{
    DynamicBatchVertexSource source;
    Matrix4x4f matrix;
    // The batch's write position when the mesh was added. Each recorded mesh has its own range of
    // the chunk, which is why shares can run at the same time without locking.
    uint8_t* destination;
    int32_t firstVertex;
    int32_t vertexCount;
    uint32_t flags;
    int32_t color;
};

// The copies one job runs.
struct JobCopyShare
{
    // One copy interface serves the whole share; RecordCopy starts another share when the
    // interface changes.
    DynamicBatchVertexCopyInterface* copy;
    uint32_t channelMask;
    // Entries of copies below this count are filled in; the rest are uninitialised.
    int32_t count;
    int32_t vertexCount;
    DeferredVertexCopy copies[kJobCopiesPerShare];
};

struct KickedShare
{
    // Owned by the list entry: the memory is freed in DestroyDynamicBatchJobCopies after the fence
    // has been waited for.
    JobCopyShare* share;
    JobGroupHandle fence;
};
} // namespace

// The shares of a batch: the one being filled and those on jobs.
struct DynamicBatchJobCopies
{
    uint32_t channelMask = 0;
    int32_t stride = 0;
    // Null before the first copy and again after each kick; RecordCopy allocates a share on
    // demand.
    JobCopyShare* open = nullptr;
    DynamicArray<KickedShare> kicked{kMemTempJobAlloc};
};

namespace
{
// Used both as the job's entry point and as a direct call from FinishJobCopies. It only reads the
// share, whose memory has to outlive the run.
void RunShare(void* data)
{
    const JobCopyShare& share = *static_cast<const JobCopyShare*>(data);
    for (int32_t i = 0; i < share.count; ++i)
    {
        const DeferredVertexCopy& c = share.copies[i];
        share.copy->CopyVertices(&c.source, share.channelMask, c.destination, c.matrix, c.firstVertex, c.vertexCount,
                                 c.flags, c.color);
    }
}

// On null the batch simply has no jobCopies, and DynamicBatchMesh then copies every mesh on the
// calling thread.
DynamicBatchJobCopies* CreateJobCopies(uint32_t channelMask, int32_t stride)
{
    void* memory = LabelAlloc(sizeof(DynamicBatchJobCopies), alignof(DynamicBatchJobCopies), kMemTempJobAlloc, 0,
                              __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    DynamicBatchJobCopies* copies = new (memory) DynamicBatchJobCopies();
    copies->channelMask = channelMask;
    copies->stride = stride;
    return copies;
}

// Hands the open share to a job (false, the share kept, when it cannot be
// remembered).
bool KickOpenShare(DynamicBatchJobCopies& j)
{
    // The entry is added before the job is submitted. Once a job runs, its share must be in the
    // list, or nobody would wait for it or free it.
    if (j.kicked.PushBack(KickedShare{j.open, JobGroupHandle{}}) == nullptr)
        return false;
    SubmitJob(j.kicked.Back().fence, &RunShare, j.open);
    j.open = nullptr;
    return true;
}

// Records one copy; false when it must run now instead.
bool RecordCopy(DynamicBatchJobCopies& j, DynamicBatchVertexCopyInterface* copy, const DeferredVertexCopy& c)
{
    // The limits are tested before a copy is added, so a share can exceed the byte limit by its
    // last mesh. With a stride of 32, a share holding 300 vertices (9600 bytes) still takes a mesh
    // of 200; the resulting 16000 bytes make the next mesh kick it.
    JobCopyShare* open = j.open;
    if (open != nullptr &&
        (open->copy != copy || open->count == kJobCopiesPerShare ||
         int64_t(open->vertexCount) * j.stride >= kJobCopyShareBytes) &&
        !KickOpenShare(j))
        return false;
    // Reached with no share yet or just after a kick. If the allocation fails, the shares already
    // kicked are unaffected and the caller copies this one mesh itself.
    if (j.open == nullptr)
    {
        j.open = static_cast<JobCopyShare*>(
            LabelAlloc(sizeof(JobCopyShare), alignof(JobCopyShare), kMemTempJobAlloc, 0, __FILE__, __LINE__));
        if (j.open == nullptr)
            return false;
        j.open->copy = copy;
        j.open->channelMask = j.channelMask;
        j.open->count = 0;
        j.open->vertexCount = 0;
    }
    j.open->copies[j.open->count++] = c;
    j.open->vertexCount += c.vertexCount;
    return true;
}

// Runs the open share on the calling thread and waits for the others.
void FinishJobCopies(DynamicBatchJobCopies& j)
{
    // The open share stays set after it has run; DestroyDynamicBatchJobCopies frees it. Running it
    // before the waits lets the calling thread work while the jobs finish.
    if (j.open != nullptr)
        RunShare(j.open);
    for (KickedShare& kicked : j.kicked)
        WaitForJobGroup(kicked.fence);
}
} // namespace

// The open share is freed without being run, so a batch whose vertices are still wanted needs
// FinishJobCopies first.
void DestroyDynamicBatchJobCopies(DynamicBatchJobCopies*& copies)
{
    if (copies == nullptr)
        return;
    // A share still on a job writes into its chunk until it is done.
    for (KickedShare& kicked : copies->kicked)
    {
        WaitForJobGroup(kicked.fence);
        LabelFree(kicked.share, kMemTempJobAlloc);
    }
    LabelFree(copies->open, kMemTempJobAlloc);
    // The object was built with placement new in labelled memory, so its destructor is called by
    // hand before that memory is freed.
    copies->~DynamicBatchJobCopies();
    LabelFree(copies, kMemTempJobAlloc);
    copies = nullptr;
}

// The mesh code copies batched vertices.
SORVI_DEFINE_SEAM(DynamicBatchVertexCopySeam, DynamicBatchVertexCopyInterface, NullDynamicBatchVertexCopyInterface,
                  GfxDevice, kRequired)

int32_t CopyRebasedIndices(const uint16_t* source, int32_t count, int32_t firstVertex, int32_t baseVertex, bool strip,
                           uint16_t lastWritten, uint16_t* destination)
{
    if (count <= 0)
        return 0;
    // Negative when the mesh's vertices land earlier in the chunk than in their source. For
    // example, firstVertex 10 and baseVertex 4 give -6, and source index 12 becomes 6.
    const int32_t delta = baseVertex - firstVertex;
    int32_t written = 0;
    if (strip && baseVertex > 0)
    {
        // Repeating the last index and then the new run's first one yields triangles without area
        // between the strips. With lastWritten 3, source {10, 11, 12}, firstVertex 10 and
        // baseVertex 4, the output is 3, 4, 4, 5, 6, 6: two to join, three of the run and one of
        // padding.
        destination[written++] = lastWritten;
        destination[written++] = static_cast<uint16_t>(source[0] + delta);
    }
    // A plain loop over the run, which the compiler widens.
    uint16_t* run = destination + written;
    // The addition wraps at 16 bits, so a negative delta works too: -6 becomes 65530, and 10 +
    // 65530 truncates to 4.
    const uint16_t shift = static_cast<uint16_t>(delta);
    for (int32_t i = 0; i < count; ++i)
        run[i] = static_cast<uint16_t>(source[i] + shift);
    written += count;
    // With the padding a strip run always writes an even number of indices, so the next run starts
    // at an even position and its triangles keep their facing.
    if (strip && (count & 1) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

// Indices past the last full quad are dropped: 10 indices are 2 quads and give 12. The destination
// must not overlap the source, since six values are written for each four read and would overtake
// the reading.
int32_t ExpandQuadIndices(const uint16_t* source, int32_t count, uint16_t* destination)
{
    const int32_t quads = count / 4;
    for (int32_t q = 0; q < quads; ++q)
    {
        const uint16_t* s = source + 4 * q;
        uint16_t* d = destination + 6 * q;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[0];
        d[4] = s[2];
        d[5] = s[3];
    }
    return quads * 6;
}

int32_t ComputeItemAlignment(const DynamicBatchItem* items, int32_t count)
{
    int32_t alignment = 1;
    for (int32_t i = 0; i < count; ++i)
        if (items[i].vertexStride > 0)
            alignment = std::lcm(alignment, items[i].vertexStride);
    return alignment;
}

// Reserves one chunk for the whole batch and resets the counters that DynamicBatchMesh advances
// and EndDynamicBatching reads. If there is no buffer, the stride is not positive or the
// reservation fails, chunkOpen stays 0; the mesh calls then return at once and the end draws
// nothing.
void GfxDevice::BeginDynamicBatching(uint32_t channelMask, const ChannelInfo* layout, int32_t stride,
                                     VertexDeclaration* declaration, int32_t vertexCount, int32_t indexCount,
                                     int32_t topology)
{
    DynamicBatchingState& b = m_Batching;
    b.startTime = GetHighResolutionTime();
    b.channelMask = channelMask;
    b.layout = layout;
    b.stride = stride;
    b.declaration = declaration;
    b.vertexCapacity = vertexCount;
    b.topology = topology;
    // Quads are stored as triangles, six indices for every four, so room is reserved for the
    // expanded count: 400 quad indices need 600.
    b.indexCapacity = topology == kTopologyQuads ? indexCount / 4 * 6 : indexCount;
    b.vertexCount = 0;
    b.indexCount = 0;
    b.meshCount = 0;
    b.chunk = DynamicGeometryChunkHandle();
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    const int32_t requested = topology == kTopologyQuads ? kTopologyTriangles : topology;
    b.chunkOpen = buffer != nullptr && stride > 0 &&
                          buffer->GetChunk(stride, b.vertexCapacity, b.indexCapacity, requested, &b.chunk)
                      ? 1
                      : 0;
    b.vertexWrite = b.chunkOpen != 0 ? static_cast<uint8_t*>(b.chunk.vertexData) : nullptr;
    b.indexWrite = b.chunkOpen != 0 ? static_cast<uint16_t*>(b.chunk.indexData) : nullptr;
    // Copies left by a batch that was begun but not ended are waited for and freed here, before
    // the pointer is set again.
    DestroyDynamicBatchJobCopies(b.jobCopies);
    // With a stride of 32 the byte limit is reached at 2048 reserved vertices. The decision uses
    // the reserved size, because the size actually filled is not known yet.
    if (b.chunkOpen != 0 && stride >= kJobCopyMinStride && int64_t(b.vertexCapacity) * stride >= kJobCopyMinBytes &&
        GetJobWorkerCount() > 0)
        b.jobCopies = CreateJobCopies(channelMask, stride);
}

// Appends one mesh to the open chunk. Indices are written right away on this thread, since a strip
// join reads the previous mesh's last index; vertices may be copied later by a job. The counters
// move only at the end, so a mesh that returns early leaves the batch unchanged.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f* matrix, const DynamicBatchVertexSource* vertices,
                                 int32_t firstVertex, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                                 uint32_t transformFlags, int32_t extra)
{
    DynamicBatchingState& b = m_Batching;
    if (b.chunkOpen == 0 || indexCount < 0 || vertexCount < 0)
        return;
    DynamicBatchVertexCopyInterface* copy = DynamicBatchVertexCopySeam().Installed();
    if (copy == nullptr)
    {
        ErrorString("Dynamic batching has no vertex copy installed; the mesh is not batched");
        return;
    }
    const bool quads = b.topology == kTopologyQuads;
    const bool strip = b.topology == kTopologyTriangleStrip;
    const int32_t runCount = quads ? indexCount / 4 * 6 : indexCount;
    // Uses the same join condition as CopyRebasedIndices, whose baseVertex is b.vertexCount, so
    // the bound covers whatever is written below.
    const int32_t needed = MaxRebasedIndexCount(runCount, b.vertexCount > 0, strip);
    // A mesh that does not fit the chunk is left out instead of overrunning it.
    if (b.vertexCount + vertexCount > b.vertexCapacity || b.indexCount + needed > b.indexCapacity)
        return;
    // Outside quads the count is 0, which costs no allocation, and the caller's indices are used
    // directly.
    ScratchArray<uint16_t> expanded(quads ? size_t(runCount) : 0);
    const uint16_t* run = indices;
    if (quads)
    {
        if (expanded.Data() == nullptr)
            return;
        ExpandQuadIndices(indices, indexCount, expanded.Data());
        run = expanded.Data();
    }
    // indexWrite points one past the last index written, and before the first mesh there is
    // nothing behind it to read.
    const uint16_t last = b.indexCount > 0 ? b.indexWrite[-1] : 0;
    const int32_t written = CopyRebasedIndices(run, runCount, firstVertex, b.vertexCount, strip, last, b.indexWrite);
    // A large batch's copies run on jobs, a share at a time; one that cannot
    // be recorded runs now.
    if (b.jobCopies == nullptr || vertices == nullptr ||
        !RecordCopy(
            *b.jobCopies, copy,
            DeferredVertexCopy{*vertices, *matrix, b.vertexWrite, firstVertex, vertexCount, transformFlags, extra}))
        copy->CopyVertices(vertices, b.channelMask, b.vertexWrite, *matrix, firstVertex, vertexCount, transformFlags,
                           extra);
    // Advances by the requested vertex count and not by what CopyVertices answers, as a deferred
    // copy has not run yet. This keeps the next mesh's base vertex in step with its place in the
    // chunk.
    b.vertexWrite += size_t(vertexCount) * size_t(b.stride);
    b.indexWrite += written;
    b.vertexCount += vertexCount;
    b.indexCount += written;
    ++b.meshCount;
}

// Closes the batch in a fixed order: finish the vertex copies, release the chunk with the counts
// really used, then draw it. Releasing earlier would let jobs write into memory already handed
// back.
void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchingState& b = m_Batching;
    if (b.jobCopies != nullptr)
        FinishJobCopies(*b.jobCopies);
    DestroyDynamicBatchJobCopies(b.jobCopies);
    if (b.chunkOpen == 0)
        return;
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    buffer->ReleaseChunk(b.chunk, b.vertexCount, b.indexCount);
    Matrix4x4f identity;
    // Each mesh's matrix was applied while its vertices were copied, so the chunk is drawn with
    // identity; another matrix would transform them twice.
    identity.SetIdentity();
    SetWorldMatrixAndType(&identity, transformType);
    buffer->DrawChunk(b.chunk, b.channelMask, b.channelMask, b.declaration, nullptr, 0);
    b.chunk = DynamicGeometryChunkHandle();
    if (m_Stats.IsTimerRunning())
    {
        GfxDeviceStats::Counters& c = m_Stats.GetCounters();
        // The whole batch is one draw call; the meshes it merged are counted separately.
        ++c.drawCalls;
        c.batchedDrawCalls += b.meshCount;
        c.batchedTriangles += BatchPrimitiveCount(b.topology, b.vertexCount, b.indexCount);
        c.batchedVertices += b.vertexCount;
    }
    // A second end without a new begin returns early and cannot draw the chunk again.
    b.chunkOpen = 0;
}

void GfxDevice::FinishPendingJobChunk()
{
    CompletePendingGeometryJobs();
}

// Only one job-built chunk can be pending per device, so ScheduleGeometryJobs and
// DynamicBatchBegin come here before reserving another.
void GfxDevice::CompletePendingGeometryJobs()
{
    PendingJobChunk& p = m_PendingJobChunk;
    if (!p.pending)
        return;
    p.pending = false;
    // The wait happens even when the chunk's handle is no longer valid, because the jobs still use
    // their caller's data.
    WaitForJobGroup(p.fence);
    // The chunk came from the device's buffer, which therefore exists; a
    // chunk of a frame that has ended is no longer the buffer's to close.
    if (m_DynamicGeometryBuffer != nullptr && m_DynamicGeometryBuffer->IsHandleValid(p.chunk))
        m_DynamicGeometryBuffer->ReleaseChunk(p.chunk, p.reservedVertices, p.reservedIndices);
    // Drops the fence and handle, which also ends the life of the fence that DynamicBatchBegin
    // passed to its callback.
    p = PendingJobChunk{};
}

namespace
{
// What the parallel job of ScheduleGeometryJobs reads; freed by its completion.
struct GeometryJobGroup
{
    GeometryJobFunction job;
    GeometryJobCleanup cleanup;
    // May be null; each job then receives null as its data.
    void** data;
    GeometryJobDescriptor* descriptors;
};

void RunGeometryJob(void* userData, unsigned index)
{
    GeometryJobGroup& group = *static_cast<GeometryJobGroup*>(userData);
    group.job(group.data != nullptr ? group.data[index] : nullptr, &group.descriptors[index]);
}

// Cleanup gets the whole data array, not one entry per job, and runs before the group is deleted
// because the group holds its pointer.
void FinishGeometryJobs(void* userData)
{
    GeometryJobGroup* group = static_cast<GeometryJobGroup*>(userData);
    if (group->cleanup != nullptr)
        group->cleanup(group->data);
    delete group;
}
} // namespace

// Lays out all descriptors in one chunk, fills in their destinations and runs one job per
// descriptor. The group keeps only pointers, so the descriptors and jobData must stay alive until
// the jobs are done.
void GfxDevice::ScheduleGeometryJobs(GeometryJobFunction jobFunction, GeometryJobCleanup cleanupFunction,
                                     void** jobData, GeometryJobDescriptor* descriptors, int32_t count,
                                     int32_t topology, JobGroupHandle* outFence)
{
    CompletePendingGeometryJobs();
    if (jobFunction == nullptr || descriptors == nullptr || count <= 0)
    {
        // Without work the cleanup still runs, here on the calling thread, so the job data is
        // released either way.
        if (cleanupFunction != nullptr)
            cleanupFunction(jobData);
        return;
    }
    int32_t alignment = 1;
    for (int32_t i = 0; i < count; ++i)
        if (descriptors[i].stride > 0)
            alignment = std::lcm(alignment, descriptors[i].stride);
    // Each descriptor starts at a multiple of its own stride. For 3 vertices of 12 bytes and then
    // 2 of 16, the first ends at byte 36, the second starts at 48 and ends at 80. The common
    // stride is 48, so 2 units are reserved.
    size_t vertexBytes = 0;
    size_t indexTotal = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const size_t stride = size_t(std::max(descriptors[i].stride, 1));
        vertexBytes =
            (vertexBytes + stride - 1) / stride * stride + size_t(std::max(descriptors[i].vertexCount, 0)) * stride;
        indexTotal += size_t(std::max(descriptors[i].indexCount, 0));
    }
    const int32_t vertexUnits = int32_t((vertexBytes + size_t(alignment) - 1) / size_t(alignment));
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    DynamicGeometryChunkHandle handle;
    const bool reserved =
        buffer != nullptr && buffer->GetChunk(alignment, vertexUnits, int32_t(indexTotal), topology, &handle);
    // Repeats the rounding of the sizing loop step for step; if the two differed, a destination
    // could run past the reserved chunk.
    size_t offset = 0;
    size_t firstIndex = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        GeometryJobDescriptor& d = descriptors[i];
        const size_t stride = size_t(std::max(d.stride, 1));
        offset = (offset + stride - 1) / stride * stride;
        // Null without a chunk or without vertices. The jobs run even when the reservation failed,
        // so a job function has to accept null destinations.
        d.vertexDestination =
            reserved && d.vertexCount > 0 ? static_cast<uint8_t*>(handle.vertexData) + offset : nullptr;
        d.indexDestination =
            reserved && d.indexCount > 0 ? static_cast<uint16_t*>(handle.indexData) + firstIndex : nullptr;
        offset += size_t(std::max(d.vertexCount, 0)) * stride;
        firstIndex += size_t(std::max(d.indexCount, 0));
    }
    JobGroupHandle fence;
    SubmitParallelJob(fence, &RunGeometryJob, new GeometryJobGroup{jobFunction, cleanupFunction, jobData, descriptors},
                      count, &FinishGeometryJobs);
    // A reserved chunk is left pending and closed by the next CompletePendingGeometryJobs. Without
    // one there is nothing to close later, so the jobs are finished here and the caller gets an
    // empty fence.
    if (reserved)
        m_PendingJobChunk = PendingJobChunk{handle, vertexUnits, int32_t(indexTotal), fence, true};
    else
        WaitForJobGroup(fence);
    if (outFence != nullptr)
        *outFence = reserved ? fence : JobGroupHandle{};
}

void GfxDevice::DynamicBatchBegin(DynamicBatchJobFunction jobFunction, DynamicBatchCompletion completionFunction,
                                  DynamicBatchFenceCallback fenceCallback, void* jobData, int32_t itemCount,
                                  int32_t topology, DynamicGeometryChunkHandle* chunk)
{
    FinishPendingJobChunk();
    // The job data must begin with a pointer to the item array; the rest of it is not looked at
    // here.
    DynamicBatchItem* items = jobData != nullptr ? *static_cast<DynamicBatchItem**>(jobData) : nullptr;
    if (items == nullptr || itemCount <= 0)
        return;
    const int32_t alignment = ComputeItemAlignment(items, itemCount);
    // Two entries per item: the byte offset of its vertices, then the number of its first index.
    // They are kept because the chunk's address is known only after all sizes have been added up.
    ScratchArray<size_t> offsets(size_t(itemCount) * 2);
    if (offsets.Data() == nullptr)
        return;
    size_t vertexBytes = 0;
    size_t indexTotal = 0;
    for (int32_t i = 0; i < itemCount; ++i)
    {
        const size_t stride = size_t(std::max(items[i].vertexStride, 1));
        vertexBytes = (vertexBytes + stride - 1) / stride * stride;
        offsets.Data()[2 * i] = vertexBytes;
        offsets.Data()[2 * i + 1] = indexTotal;
        vertexBytes += size_t(std::max(items[i].vertexCount, 0)) * stride;
        indexTotal += size_t(std::max(items[i].indexCount, 0));
    }
    const int32_t vertexUnits = int32_t((vertexBytes + size_t(alignment) - 1) / size_t(alignment));
    DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer();
    DynamicGeometryChunkHandle handle;
    const bool reserved =
        buffer != nullptr && buffer->GetChunk(alignment, vertexUnits, int32_t(indexTotal), topology, &handle);
    for (int32_t i = 0; i < itemCount; ++i)
    {
        uint8_t* vertexBase = static_cast<uint8_t*>(handle.vertexData);
        uint16_t* indexBase = static_cast<uint16_t*>(handle.indexData);
        items[i].vertices = reserved && items[i].vertexCount > 0 ? vertexBase + offsets.Data()[2 * i] : nullptr;
        // Every item keeps its index pointer; only an item without vertices gets none.
        items[i].indices = reserved ? indexBase + offsets.Data()[2 * i + 1] : nullptr;
    }
    JobGroupHandle fence;
    SubmitParallelJob(fence, jobFunction, jobData, itemCount, completionFunction);
    if (reserved)
    {
        // The reserved sizes are stored in units of the common stride, matching the GetChunk call,
        // and are given back to ReleaseChunk later.
        m_PendingJobChunk = PendingJobChunk{handle, vertexUnits, int32_t(indexTotal), fence, true};
        if (chunk != nullptr)
            *chunk = handle;
    }
    else
        WaitForJobGroup(fence);
    // The callback gets the address of the device's own fence, which holds only until the pending
    // chunk is completed. Null means the jobs have already finished.
    if (fenceCallback != nullptr)
        fenceCallback(reserved ? &m_PendingJobChunk.fence : nullptr);
}

// Maps the buffers of each record on the calling thread and queues one job per record to fill
// them. The job gets the record's address, so the records must live until their channel is ended.
void GfxDevice::DynamicBatchDraw(DynamicBatchRecordJob jobFunction, DynamicBatchRecord* records, int32_t recordCount,
                                 bool)
{
    // Devices without a client have no client buffers: every buffer is real.
    JobSubmitBatch batch(0, JobSubmitBatch::kNeverKick);
    for (int32_t r = 0; r < recordCount; ++r)
    {
        DynamicBatchRecord& record = records[r];
        // The low 24 bits select the channel; DynamicBatchEndChannel applies the same mask, so
        // both find the same entry.
        const uint32_t id = uint32_t(record.channel) & 0xFFFFFFu;
        if (id >= m_JobChannels.Size() && !m_JobChannels.Resize(size_t(id) + 1))
            continue;
        DynamicBatchChannel& channel = m_JobChannels[id];
        void* vertices = nullptr;
        void* indices = nullptr;
        if (record.vertexBuffer != nullptr)
        {
            vertices = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexSize);
            // The buffer and size are remembered so that DynamicBatchEndChannel can end the write
            // once the job is done.
            channel.vertexBuffer = record.vertexBuffer;
            channel.vertexBytes = record.vertexSize;
        }
        if (record.indexBuffer != nullptr)
        {
            indices = BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexSize);
            channel.indexBuffer = record.indexBuffer;
            channel.indexBytes = record.indexSize;
        }
        channel.open = true;
        if (record.output != nullptr)
        {
            // Stored before the job is submitted, so the job can read its addresses from here. An
            // entry is null when the record has no such buffer.
            record.output[0] = vertices;
            record.output[1] = indices;
        }
        // Copied first because channel.fence is overwritten by the new job's fence. Two records on
        // one channel thus run one after the other, while different channels stay independent.
        const JobGroupHandle previous = channel.fence;
        if (jobFunction != nullptr)
            batch.SubmitJobAfter(channel.fence, jobFunction, &record, previous);
    }
    batch.KickJobs();
}

// Ends the writes of one channel; an unknown or already ended one is ignored, so DynamicBatchFlush
// can pass every index.
void GfxDevice::DynamicBatchEndChannel(int32_t channelId)
{
    const uint32_t id = uint32_t(channelId) & 0xFFFFFFu;
    if (id >= m_JobChannels.Size() || !m_JobChannels[id].open)
        return;
    DynamicBatchChannel& channel = m_JobChannels[id];
    channel.open = false;
    // The jobs must be done before the writes end, as they still store into the mapped memory.
    WaitForJobGroup(channel.fence);
    if (channel.vertexBuffer != nullptr)
        EndBufferWrite(channel.vertexBuffer, channel.vertexBytes);
    if (channel.indexBuffer != nullptr)
        EndBufferWrite(channel.indexBuffer, channel.indexBytes);
    // Clears the fence as well, so the next use of this channel does not wait on finished jobs.
    channel = DynamicBatchChannel();
}

void GfxDevice::DynamicBatchFlush()
{
    // The jobs of the last DynamicBatchBegin write into memory their caller
    // may release once this returns.
    FinishPendingJobChunk();
    for (size_t i = 0; i < m_JobChannels.Size(); ++i)
        DynamicBatchEndChannel(int32_t(i));
    m_JobChannels.Clear();
}

// Answers a buffer with room for at least count elements, reusing the present one when it is large
// enough. Growing deletes the old buffer and does not carry its contents over, so callers should
// not hold on to an earlier pointer.
GfxBuffer* GfxDevice::GetScratchBuffer(int32_t kind, int32_t count)
{
    if (kind < 0 || kind > 2 || count < 0)
        return nullptr;
    const size_t words = kind == 2 ? 7 : 2;
    if (m_ScratchBuffers[kind] != nullptr && m_ScratchCounts[kind] >= count)
        return m_ScratchBuffers[kind];
    if (m_ScratchBuffers[kind] != nullptr)
        DeleteBuffer(m_ScratchBuffers[kind]);
    m_ScratchBuffers[kind] = nullptr;
    m_ScratchCounts[kind] = 0;
    // Rounds up to a power of two so that slowly growing requests seldom recreate the buffer. A
    // count of 5 gives 8 elements, which for kind 2 is 8 × 7 × 4 = 224 bytes; a count of 0 gives
    // one element.
    size_t elements = 1;
    while (elements < size_t(count))
        elements *= 2;
    float* contents =
        static_cast<float*>(LabelAlloc(elements * words * sizeof(float), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (contents == nullptr)
        return nullptr;
    memset(contents, 0, elements * words * sizeof(float));
    // Kind 2 starts with -1 in the third word of each element and zero in the others.
    if (kind == 2)
        for (size_t e = 0; e < elements; ++e)
            contents[e * words + 2] = -1.0f;
    GfxBufferDesc desc;
    desc.size = uint32_t(elements * words * sizeof(float));
    m_ScratchBuffers[kind] = CreateBuffer(desc, contents, 0);
    LabelFree(contents, kMemTempAlloc);
    // The count is set only on success; after a failure it stays 0 and the next call tries again.
    if (m_ScratchBuffers[kind] != nullptr)
        m_ScratchCounts[kind] = int32_t(elements);
    return m_ScratchBuffers[kind];
}

void GfxDevice::ReleaseSharedBuffers()
{
    DestroyImmediateModeState(m_Immediate);
    m_Immediate = nullptr;
    for (int kind = 0; kind < 3; ++kind)
    {
        if (m_ScratchBuffers[kind] != nullptr)
            DeleteBuffer(m_ScratchBuffers[kind]);
        // Leaves each slot as it was before first use, so a later GetScratchBuffer creates a new
        // buffer instead of returning a deleted one.
        m_ScratchBuffers[kind] = nullptr;
        m_ScratchCounts[kind] = 0;
    }
}
