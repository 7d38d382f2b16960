/*
 * Exercises the ways of gathering small meshes into shared geometry chunks: batching on the
 * calling thread between a begin and an end, jobs that fill items of one chunk, jobs that write
 * into mapped buffers, and scheduled geometry jobs. A recording geometry buffer keeps the
 * requested, released and drawn sizes, which the tests compare with hand-computed layouts. In the
 * job variants the device hands out destination pointers first, and the written data is read only
 * after a call that completes the jobs. Scratch buffer growth is covered too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
class DynamicBatchingTest : public ::testing::Test
{
protected:
    // Declared before the device, so it is constructed first and destroyed after it.
    ScopedVertexCopy m_Copy{&CopyTestPositions};

    // Indices are given in the numbering of the source mesh, starting at firstVertex. The matrix
    // and the source struct are locals, so the device has to be done with both when the call
    // returns.
    void Batch(const std::vector<uint16_t>& indices, int32_t firstVertex, int32_t vertexCount)
    {
        const TestVertices source{m_Positions};
        Matrix4x4f m;
        m.SetIdentity();
        m_Device.DynamicBatchMesh(&m, reinterpret_cast<const DynamicBatchVertexSource*>(&source), firstVertex,
                                  vertexCount, indices.data(), int32_t(indices.size()), 0, -1);
    }
    // Room for 16 vertices of three floats, which gives the stride of 12 passed to
    // BeginDynamicBatching.
    float m_Positions[3 * 16] = {};
    BufferedLoggingGfxDevice m_Device;
};

TEST_F(DynamicBatchingTest, StripsJoinWithDegenerateIndices)
{
    m_Device.BeginDynamicBatching(1, nullptr, 12, nullptr, 100, 100, kTopologyTriangleStrip);
    Batch({0, 1, 2, 3}, 0, 4);
    // Indices are rebased onto the vertices already in the chunk: 5 - 5 + 4 = 4, so the run
    // becomes 4, 5, 6. Repeating 3 and 4 joins the strips through empty triangles, and the extra 6
    // makes the total an even 10, so a following strip would keep its winding.
    Batch({5, 6, 7}, 5, 3);
    m_Device.EndDynamicBatching(0);
    const RecordingGeometryBuffer& buffer = m_Device.Buffer();
    ASSERT_EQ(buffer.draws.size(), 1u);
    // 4 + 2 joining + 3 + 1 repeat of the odd run's last index.
    EXPECT_EQ(buffer.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 6}));
    EXPECT_EQ(buffer.draws[0].vertexCount, 7);
    EXPECT_EQ(buffer.requests[0].primitive, kTopologyTriangleStrip);
}

TEST_F(DynamicBatchingTest, QuadsBecomeTrianglesAndVerticesAreCopied)
{
    // The x of vertex 2. The batch starts at that vertex, so this value must land at the very
    // start of the chunk.
    m_Positions[3 * 2] = 5.0f;
    m_Device.BeginDynamicBatching(1, nullptr, 12, nullptr, 100, 8, kTopologyQuads);
    ASSERT_EQ(m_Device.Buffer().requests.size(), 1u);
    EXPECT_EQ(m_Device.Buffer().requests[0].primitive, kTopologyTriangles);
    // A quad of 4 indices turns into two triangles with 6, so room for 8 indices is requested as 8
    // / 4 * 6 = 12.
    EXPECT_EQ(m_Device.Buffer().requests[0].maxIndices, 12);
    Batch({2, 3, 4, 5, 6, 7, 8, 9}, 2, 8);
    m_Device.EndDynamicBatching(4);
    const RecordingGeometryBuffer& buffer = m_Device.Buffer();
    ASSERT_EQ(buffer.draws.size(), 1u);
    // The source indices 2 to 9 become 0 to 7, and each quad a, b, c, d is split into a, b, c and
    // a, c, d.
    EXPECT_EQ(buffer.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    float first;
    memcpy(&first, buffer.draws[0].vertices.data(), 4);
    EXPECT_EQ(first, 5.0f);
    // The chunk is drawn in world space with the batch's winding.
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_SetWorldMatrixAndType), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_SetInvertedWorldWinding), 1);
}

TEST_F(DynamicBatchingTest, NothingIsBatchedWithoutAChunkOrRoom)
{
    // With no chunk, the batch and end calls that follow have to do nothing: there is nothing to
    // release or draw.
    m_Device.Buffer().failRequests = true;
    m_Device.BeginDynamicBatching(1, nullptr, 12, nullptr, 100, 100, kTopologyTriangles);
    Batch({0, 1, 2}, 0, 3);
    m_Device.EndDynamicBatching(0);
    EXPECT_TRUE(m_Device.Buffer().released.empty());
    EXPECT_TRUE(m_Device.Buffer().draws.empty());

    m_Device.Buffer().failRequests = false;
    // The second mesh would fit the 6 indices but needs 6 vertices where 4 are allowed. It is left
    // out whole, and the first mesh is still drawn.
    m_Device.BeginDynamicBatching(1, nullptr, 12, nullptr, 4, 6, kTopologyTriangles);
    Batch({0, 1, 2}, 0, 3);
    Batch({0, 1, 2}, 0, 3);
    m_Device.EndDynamicBatching(0);
    ASSERT_EQ(m_Device.Buffer().draws.size(), 1u);
    EXPECT_EQ(m_Device.Buffer().draws[0].vertexCount, 3);
}

TEST_F(DynamicBatchingTest, StatisticsCountTheBatch)
{
    m_Device.StartFrameTimer();
    m_Device.BeginDynamicBatching(1, nullptr, 12, nullptr, 100, 100, kTopologyTriangles);
    Batch({0, 1, 2}, 0, 3);
    Batch({0, 1, 2, 0, 2, 3}, 0, 4);
    m_Device.EndDynamicBatching(0);
    const GfxDeviceStats::Counters& c = m_Device.GetFrameStats().GetCounters();
    // Two meshes leave as one draw. Triangles are 3 / 3 + 6 / 3 = 3 and vertices 3 + 4 = 7.
    EXPECT_EQ(c.drawCalls, 1);
    EXPECT_EQ(c.batchedDrawCalls, 2);
    EXPECT_EQ(c.batchedTriangles, 3);
    EXPECT_EQ(c.batchedVertices, 7);
}

// Handed to all jobs of a batch. Each FillItem call touches only the item of its own index, and
// ran is changed by the completion callback alone.
struct JobBlock
{
    DynamicBatchItem* items;
    int ran;
};

void FillItem(void* data, unsigned index)
{
    JobBlock* block = static_cast<JobBlock*>(data);
    // The pattern identifies the writer: item 1 gets vertex bytes of 2 and indices from 100 up, so
    // its sixth index is 105. Null destinations are skipped.
    DynamicBatchItem& item = block->items[index];
    if (item.vertices != nullptr)
        memset(item.vertices, int(index + 1), size_t(item.vertexCount * item.vertexStride));
    for (int32_t i = 0; item.indices != nullptr && i < item.indexCount; ++i)
        item.indices[i] = uint16_t(index * 100 + unsigned(i));
}

void CountCompletion(void* data)
{
    ++static_cast<JobBlock*>(data)->ran;
}

TEST_F(DynamicBatchingTest, JobItemsShareOneAlignedChunk)
{
    DynamicBatchItem items[3] = {
        {nullptr, nullptr, 5, 3, 12}, {nullptr, nullptr, 2, 6, 16}, {nullptr, nullptr, 0, 0, 8}};
    // The least common multiple of the strides 12 and 16. The third item's stride of 8 divides 48
    // too, so the request below keeps that stride.
    EXPECT_EQ(ComputeItemAlignment(items, 2), 48);
    JobBlock block{items, 0};
    DynamicGeometryChunkHandle chunk;
    m_Device.DynamicBatchBegin(&FillItem, &CountCompletion, nullptr, &block, 3, kTopologyTriangles, &chunk);
    const RecordingGeometryBuffer& buffer = m_Device.Buffer();
    ASSERT_EQ(buffer.requests.size(), 1u);
    EXPECT_EQ(buffer.requests[0].stride, 48);
    // 60 bytes, the second item from 64 for 32 bytes: 96 bytes, two units of 48.
    EXPECT_EQ(buffer.requests[0].maxVertices, 2);
    EXPECT_EQ(buffer.requests[0].maxIndices, 9);
    // The first item ends at byte 60, but 60 is no multiple of 16. Starting at 64 makes the second
    // item begin at whole vertex 4 of its own stride.
    EXPECT_EQ(static_cast<uint8_t*>(items[1].vertices) - static_cast<uint8_t*>(chunk.vertexData), 64);
    EXPECT_EQ(items[1].indices - static_cast<uint16_t*>(chunk.indexData), 3);
    // No vertices means a null vertex pointer. The index pointer is still set, to 3 + 6 = 9, one
    // past the reserved indices, so it must not be written through.
    EXPECT_EQ(items[2].vertices, nullptr);
    EXPECT_EQ(items[2].indices, static_cast<uint16_t*>(chunk.indexData) + 9) << "an item keeps its index pointer";
    // Drawing completes the jobs and releases the reserved sizes first.
    m_Device.FinishPendingJobChunk();
    // The completion callback runs once for the whole batch, not once per item.
    EXPECT_EQ(block.ran, 1);
    ASSERT_EQ(buffer.released.size(), 1u);
    EXPECT_EQ(buffer.released[0], std::make_pair(2, 9));
    EXPECT_EQ(static_cast<uint8_t*>(items[1].vertices)[0], 2);
    EXPECT_EQ(items[1].indices[5], 105);
}

// A job that takes its time before it writes its item.
void FillItemSlowly(void* data, unsigned index)
{
    // The delay makes it likely that the jobs are still running when the flush is called, so a
    // flush that did not wait would find ran at 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FillItem(data, index);
}

TEST_F(DynamicBatchingTest, FlushWaitsForTheJobsOfTheLastBegin)
{
    DynamicBatchItem items[2] = {{nullptr, nullptr, 2, 3, 16}, {nullptr, nullptr, 1, 0, 16}};
    JobBlock block{items, 0};
    DynamicGeometryChunkHandle chunk;
    m_Device.DynamicBatchBegin(&FillItemSlowly, &CountCompletion, nullptr, &block, 2, kTopologyTriangles, &chunk);
    // The destinations are filled in before DynamicBatchBegin returns, while the jobs may still be
    // running. Even an item without indices gets a pointer.
    EXPECT_NE(items[1].indices, nullptr);
    m_Device.DynamicBatchFlush();
    EXPECT_EQ(block.ran, 1) << "the jobs are done when the flush returns";
    ASSERT_EQ(m_Device.Buffer().released.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t*>(items[1].vertices)[0], 2);
}

struct MappedMemory
{
    uint8_t bytes[64];
};

// Calls the logging version for its record only, drops its result and returns its own memory. The
// buffer argument plays no part in the address, so writes to different buffers share the 64 bytes
// and need separate offsets.
class MappingGfxDevice : public BufferedLoggingGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        LoggingGfxDevice::BeginBufferWrite(buffer, offset, size);
        return memory.bytes + offset;
    }
    MappedMemory memory{};
};

void WriteRecord(void* data)
{
    DynamicBatchRecord* record = static_cast<DynamicBatchRecord*>(data);
    // The output pointer is read when the job runs, so the device must have mapped the channel and
    // stored the pointer by then.
    memset(record->output[0], 0x5A, record->vertexSize);
}

TEST(DynamicBatchJobBuffersTest, ChannelsMapRunAndEndTheirWrites)
{
    MappingGfxDevice device;
    GfxBufferDesc desc;
    GfxBuffer vertices(desc);
    GfxBuffer indices(desc);
    void* outputs[2] = {};
    // Channel 3 maps 16 vertex bytes from offset 8 and 4 index bytes from offset 0, which do not
    // overlap in the shared memory.
    DynamicBatchRecord record{3, &vertices, 8, 16, &indices, 0, 4, outputs};
    device.DynamicBatchDraw(&WriteRecord, &record, 1, false);
    EXPECT_EQ(outputs[0], device.memory.bytes + 8);
    // No record uses channel 7, so nothing is ended.
    device.DynamicBatchEndChannel(7);
    EXPECT_EQ(device.CountCalls(kGfxOp_EndBufferWrite), 0);
    device.DynamicBatchEndChannel(3);
    // Byte 23 is the last of the 16 written and byte 24 is untouched. Reading them here relies on
    // DynamicBatchEndChannel having waited for the job. The two ended writes are those of the
    // vertex and index buffers.
    EXPECT_EQ(device.memory.bytes[8 + 15], 0x5A);
    EXPECT_EQ(device.memory.bytes[8 + 16], 0);
    EXPECT_EQ(device.CountCalls(kGfxOp_EndBufferWrite), 2);
    // An ended channel is forgotten.
    device.DynamicBatchEndChannel(3);
    device.DynamicBatchFlush();
    EXPECT_EQ(device.CountCalls(kGfxOp_EndBufferWrite), 2);
}

TEST(ScratchBufferTest, BuffersGrowToPowersOfTwoAndAreKept)
{
    // Declared first because the logging device holds a pointer to it and must be destroyed before
    // it.
    NullGfxDevice null(kMemGfxDevice);
    LoggingGfxDevice device(&null);
    GfxBuffer* first = device.GetScratchBuffer(2, 5);
    ASSERT_NE(first, nullptr);
    // A request for 5 is rounded up to 8, which gives 224 bytes. The next request, for 8, still
    // fits and returns the same buffer.
    EXPECT_EQ(first->GetDesc().size, 8u * 7 * 4);
    EXPECT_EQ(device.GetScratchBuffer(2, 8), first);
    // 9 rounds up to 16, so the buffer is replaced and the old one deleted. From here on first
    // must not be dereferenced.
    GfxBuffer* grown = device.GetScratchBuffer(2, 9);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetDesc().size, 16u * 7 * 4);
    EXPECT_EQ(device.GetScratchBuffer(0, 3)->GetDesc().size, 4u * 2 * 4);
    EXPECT_EQ(device.GetScratchBuffer(3, 1), nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_DeleteBuffer), 1);
    device.ReleaseSharedBuffers();
    // The one deletion from growing plus the two buffers still held, for kinds 2 and 0.
    EXPECT_EQ(device.CountCalls(kGfxOp_DeleteBuffer), 3);
}
} // namespace

namespace
{
struct GeometryJobRecord
{
    int runs = 0;
    int cleanups = 0;
};

void WriteGeometryJobMarker(void* data, GeometryJobDescriptor* descriptor)
{
    ++static_cast<GeometryJobRecord*>(data)->runs;
    std::memset(descriptor->vertexDestination, 0x11, size_t(descriptor->vertexCount * descriptor->stride));
}

// Gets the whole data array instead of one job's entry, and is called once for all the jobs.
void CountGeometryJobCleanup(void** data)
{
    ++static_cast<GeometryJobRecord*>(data[0])->cleanups;
}

TEST(GeometryJobsTest, RangesFollowEachOtherAtTheirStridesInOneChunk)
{
    BufferedLoggingGfxDevice device;
    GeometryJobRecord record;
    void* data[2] = {&record, &record};
    GeometryJobDescriptor descriptors[2] = {{nullptr, nullptr, 3, 6, 24}, {nullptr, nullptr, 5, 0, 16}};
    JobGroupHandle fence;
    device.ScheduleGeometryJobs(&WriteGeometryJobMarker, &CountGeometryJobCleanup, data, descriptors, 2,
                                kTopologyTriangles, &fence);
    const RecordingGeometryBuffer& buffer = device.Buffer();
    ASSERT_EQ(buffer.requests.size(), 1u);
    // 72 bytes, then the second range from 80 (a multiple of 16) to 160: four
    // units of the strides' least common multiple, 48.
    EXPECT_EQ(buffer.requests[0].stride, 48);
    EXPECT_EQ(buffer.requests[0].maxVertices, 4);
    EXPECT_EQ(buffer.requests[0].maxIndices, 6);
    const uint8_t* base = static_cast<const uint8_t*>(descriptors[0].vertexDestination);
    // 72 rounded up to the stride of 16 is 80, so the second range starts at whole vertex 5.
    EXPECT_EQ(static_cast<const uint8_t*>(descriptors[1].vertexDestination) - base, 80);
    EXPECT_NE(descriptors[0].indexDestination, nullptr);
    EXPECT_EQ(descriptors[1].indexDestination, nullptr) << "no indices, no index destination";
    EXPECT_EQ(record.runs, 2);
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_NE(device.GetPendingGeometryChunk().vertexData, nullptr);

    device.CompletePendingGeometryJobs();
    ASSERT_EQ(buffer.released.size(), 1u);
    // The reserved sizes are released, 4 units of 48 bytes and 6 indices, matching the request.
    EXPECT_EQ(buffer.released[0].first, 4);
    EXPECT_EQ(buffer.released[0].second, 6);
    // Completing clears the pending chunk, and that is what makes the second call below release
    // nothing.
    EXPECT_EQ(device.GetPendingGeometryChunk().vertexData, nullptr);
    device.CompletePendingGeometryJobs();
    EXPECT_EQ(buffer.released.size(), 1u) << "nothing is pending any more";
}
} // namespace
