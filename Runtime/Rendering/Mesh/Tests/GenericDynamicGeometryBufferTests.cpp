/*
 * Exercises dynamic geometry chunks through a device that logs its calls and remembers its draws.
 * A chunk is reserved with GetChunk, filled, closed with ReleaseChunk, which takes the counts
 * really used, and then drawn with DrawChunk; the handle ties these steps together and is valid
 * only within its frame. Some tests drive a buffer directly, others reach it through the device's
 * immediate mode or geometry jobs. Buffer creations and deletions are counted to show when storage
 * is reused or replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/Rendering/Mesh/GenericDynamicGeometryBuffer.h"

namespace
{
// A device that makes plain buffers, reports a bound pass and records the
// ranges it draws.
class DrawCountingDevice : public LoggingGfxDevice
{
public:
    // Done here and not left to the base destructor: once that runs, virtual calls no longer reach
    // the DeleteBuffer below, which frees the buffers made by this class.
    ~DrawCountingDevice() override { DestroyDynamicGeometryBuffer(); }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, uint32_t flags) override
    {
        // Called only so that the operation is logged for CountCalls; its result is dropped and a
        // real buffer returned in its place.
        LoggingGfxDevice::CreateBuffer(desc, data, flags);
        return new GfxBuffer(desc);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        LoggingGfxDevice::DeleteBuffer(buffer);
        delete buffer;
    }
    bool IsShaderActive(int32_t) override { return true; }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        return CreateGenericDynamicGeometryBuffer(this, 1, 0, 0);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
        // Only the first range of a call is kept, so the size of drawn counts draw calls, not
        // ranges.
        drawn.push_back(ranges[0]);
        indexed.push_back(indexBuffer != nullptr);
    }
    // Parallel to indexed: entry i of both describes the same DrawBuffers call.
    std::vector<DrawBuffersRange> drawn;
    std::vector<bool> indexed;
};

// Atomic because a worker may set it while the test thread reads it.
std::atomic<bool> s_SlowJobDone{false};
// Writes its destination after a pause, as a geometry job still running.
void SlowGeometryJob(void*, GeometryJobDescriptor* descriptor)
{
    // Long enough that the job is very likely still running when the test asks for the next chunk;
    // without a wait there, the flag would still read false.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::memset(descriptor->vertexDestination, 0xAB, size_t(descriptor->vertexCount * descriptor->stride));
    // Set last, so a true flag means the whole destination has been written.
    s_SlowJobDone.store(true);
}
} // namespace

// The thread's device (a client, say) has a geometry job writing into a
// chunk of another device's buffer; before that buffer takes its next chunk
// (and may move its storage) the job has finished.
TEST(GenericDynamicGeometryBufferTest, ThePendingJobOfTheThreadsDeviceFinishesBeforeTheNextChunk)
{
    // The job system is shared by the whole process, so the test starts one only when there is
    // none, and shuts down only what it started.
    const bool hadJobs = IsJobSystemCreated();
    if (!hadJobs)
    {
        CurrentThread::SetAsMainThread();
        InitializeJobSystem(2);
    }
    DrawCountingDevice owner;
    DrawCountingDevice client;
    // Put back at the end, because client is a local and the thread must not keep a pointer to it
    // after the test.
    GfxDevice* const previous = GetGfxDevice();
    SetGfxDeviceForThread(&client);
    // Cleared for repeated runs in one process, where the flag would still be true from the run
    // before.
    s_SlowJobDone.store(false);
    GeometryJobDescriptor descriptor{nullptr, nullptr, 64, 0, 16};
    client.ScheduleGeometryJobs(&SlowGeometryJob, nullptr, nullptr, &descriptor, 1, kTopologyTriangles, nullptr);
    ASSERT_NE(descriptor.vertexDestination, nullptr);
    DynamicGeometryChunkHandle handle;
    // The chunk is asked of owner while the thread's device is client, so the wait has to reach
    // across to the other device's job.
    EXPECT_TRUE(owner.GetDynamicGeometryBuffer()->GetChunk(16, 4096, 0, kTopologyTriangles, &handle));
    EXPECT_TRUE(s_SlowJobDone.load());
    client.FinishPendingJobChunk();
    SetGfxDeviceForThread(previous);
    if (!hadJobs)
        ShutdownJobSystem();
}

namespace
{
TEST(GenericDynamicGeometryBufferTest, ImmediateModeDrawsThroughTheDevice)
{
    DrawCountingDevice device;
    device.ImmediateBegin(kTopologyTriangles, -1);
    for (int i = 0; i < 6; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_EQ(device.drawn[0].vertexCount, 6u);
    EXPECT_EQ(device.drawn[0].topology, kTopologyTriangles);
    EXPECT_FALSE(device.indexed[0]);
    // The vertex buffer is kept for the next chunk of the same size.
    device.ImmediateBegin(kTopologyTriangles, -1);
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(float(i), 0.0f, 0.0f);
    device.ImmediateEnd();
    // Each chunk gets a buffer of exactly its size.
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateBuffer), 2);
    // The six-vertex buffer does not fit a three-vertex chunk, so it is deleted and replaced: two
    // creations and one deletion, with the second buffer still alive here.
    EXPECT_EQ(device.CountCalls(kGfxOp_DeleteBuffer), 1);
}

TEST(GenericDynamicGeometryBufferTest, RangesAreInBytesAndCountsNeverExceedTheReservation)
{
    DrawCountingDevice device;
    // Declared after the device it points to, so it is destroyed first, while the device still
    // exists.
    GenericDynamicGeometryBuffer buffer(&device);
    DynamicGeometryChunkHandle chunk;
    EXPECT_FALSE(buffer.GetChunk(12, 4, 6, 0, nullptr));
    ASSERT_TRUE(buffer.GetChunk(12, 4, 6, kTopologyTriangles, &chunk));
    // Nine vertices are claimed but four were reserved, so the record is held to 4 and a later
    // draw cannot run past the chunk.
    buffer.ReleaseChunk(chunk, 9, 6);
    EXPECT_EQ(buffer.GetChunkRecord(chunk)->vertexCount, 4u);
    // Vertex byte 13 lies inside vertex 1, so the draw starts at vertex 2.
    const DynamicGeometryDrawRange range{12, 13, 2, 6, 3};
    buffer.DrawChunk(chunk, 1, 1, nullptr, &range, 1);
    ASSERT_EQ(device.drawn.size(), 1u);
    // The index offset stays in bytes: 6 bytes skip three 16-bit indices, and the three drawn are
    // the rest of the six reserved.
    EXPECT_EQ(device.drawn[0].firstIndexByte, 6u);
    EXPECT_EQ(device.drawn[0].indexCount, 3u);
    EXPECT_EQ(device.drawn[0].baseVertex, 2u);
    EXPECT_TRUE(device.indexed[0]);
    // One buffer for the vertices and one for the indices.
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateBuffer), 2);
}

TEST(GenericDynamicGeometryBufferTest, DefaultRangeCoversTheWholeIndexedChunk)
{
    DrawCountingDevice device;
    GenericDynamicGeometryBuffer buffer(&device);
    DynamicGeometryChunkHandle chunk;
    ASSERT_TRUE(buffer.GetChunk(16, 4, 6, kTopologyTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 4, 6);
    // With no ranges given, the draw covers the counts passed to ReleaseChunk, starting at index
    // byte 0.
    buffer.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_EQ(device.drawn[0].indexCount, 6u);
    EXPECT_EQ(device.drawn[0].vertexCount, 4u);
    EXPECT_EQ(device.drawn[0].firstIndexByte, 0u);
}

TEST(GenericDynamicGeometryBufferTest, QuadsBecomeTrianglesOnDevicesWithoutQuads)
{
    const uint16_t source[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t converted[12] = {};
    // Each group of four corners gives two triangles that share the diagonal from the first to the
    // third corner, so 8 indices become 12 and the output needs one and a half times the input's
    // room.
    GenericDynamicGeometryBuffer::GenerateQuadTriangleIndices(converted, source, 8);
    EXPECT_EQ(std::vector<uint16_t>(converted, converted + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    DrawCountingDevice device;
    GenericDynamicGeometryBuffer buffer(&device);
    // Indexed quads through the scratch.
    DynamicGeometryChunkHandle indexed;
    ASSERT_TRUE(buffer.GetChunk(12, 8, 8, 2, &indexed));
    // The indices have to be written before ReleaseChunk; the record read after it already
    // describes the triangles.
    std::copy(source, source + 8, static_cast<uint16_t*>(indexed.indexData));
    buffer.ReleaseChunk(indexed, 8, 8);
    const DynamicGeometryChunkRecord* record = buffer.GetChunkRecord(indexed);
    EXPECT_EQ(record->topology, kTopologyTriangles);
    EXPECT_EQ(record->indexCount, 12u);
    // Six plain vertices make one quad; the last two are ignored.
    DynamicGeometryChunkHandle plain;
    ASSERT_TRUE(buffer.GetChunk(12, 6, 0, 2, &plain));
    buffer.ReleaseChunk(plain, 6, 0);
    // The chunk was reserved without indices, yet its record is indexed: 6 / 4 gives one whole
    // quad, hence six generated indices.
    EXPECT_EQ(buffer.GetChunkRecord(plain)->indexCount, 6u);
    EXPECT_TRUE(buffer.GetChunkRecord(plain)->indexed);
    buffer.DrawChunk(plain, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_EQ(device.drawn[0].indexCount, 6u);
    EXPECT_EQ(device.drawn[0].topology, kTopologyTriangles);
    // Fewer than four vertices draw nothing.
    DynamicGeometryChunkHandle tiny;
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, 2, &tiny));
    buffer.ReleaseChunk(tiny, 3, 0);
    buffer.DrawChunk(tiny, 1, 1, nullptr, nullptr, 0);
    // Three vertices make no whole quad, so the count stays at the one draw made for the plain
    // chunk.
    EXPECT_EQ(device.drawn.size(), 1u);
}

TEST(GenericDynamicGeometryBufferTest, HandleGoesStaleWhenTheNextFrameOfItsSideBegins)
{
    DrawCountingDevice device;
    GenericDynamicGeometryBuffer buffer(&device);
    DynamicGeometryChunkHandle chunk;
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kTopologyTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 3, 0);
    EXPECT_TRUE(buffer.IsHandleValid(chunk));
    const int32_t id = chunk.sequence;
    // A valid handle keeps its chunk id.
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kTopologyTriangles, &chunk));
    buffer.ReleaseChunk(chunk, 3, 0);
    EXPECT_EQ(chunk.sequence, id);
    // Static, so the frame it advances is not this buffer's own. The handle goes stale at once,
    // before BeginFrame runs on the buffer.
    const uint32_t ended = GenericDynamicGeometryBuffer::AdvanceMainThreadFrame();
    EXPECT_FALSE(buffer.IsHandleValid(chunk));
    // Takes the number of the frame that just ended, as returned above, and discards the records
    // kept for it.
    buffer.BeginFrame(int32_t(ended));
    EXPECT_EQ(buffer.GetChunkRecord(chunk), nullptr) << "the ended frame's records are gone";
    // A stale handle gets a new id of the new frame.
    ASSERT_TRUE(buffer.GetChunk(12, 3, 0, kTopologyTriangles, &chunk));
    EXPECT_TRUE(buffer.IsHandleValid(chunk));
    // Chunk ids start again at 0 in the new frame, so an id alone does not identify a chunk across
    // frames.
    EXPECT_EQ(chunk.sequence, 0);
    buffer.ReleaseChunk(chunk, 3, 0);
}
} // namespace
