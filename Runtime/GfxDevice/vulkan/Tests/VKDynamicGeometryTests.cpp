#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"

namespace
{
// Buffers in host memory; writes and draws are kept for the test to read.
class HostBuffer final : public GfxBuffer
{
public:
    explicit HostBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc), bytes(desc.size) {}
    std::vector<uint8_t> bytes;
};

class HostBufferDevice final : public GfxDeviceWithoutOperations
{
public:
    HostBufferDevice() : GfxDeviceWithoutOperations(kMemGfxDevice) {}
    ~HostBufferDevice() override { DestroyDynamicGeometryBuffer(); }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void*, uint32_t) override
    {
        created.push_back(desc);
        return new HostBuffer(desc);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deleted;
        delete static_cast<HostBuffer*>(buffer);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        writes.push_back({buffer, offset, size});
        HostBuffer* host = static_cast<HostBuffer*>(buffer);
        return offset + size <= host->bytes.size() ? host->bytes.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t, const DrawBuffersRange* ranges,
                     int32_t rangeCount, VertexDeclaration*, uint32_t) override
    {
        draws.push_back({indexBuffer, streams[0], std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
    }

    struct Write
    {
        GfxBuffer* buffer;
        size_t offset, size;
    };
    struct Draw
    {
        GfxBuffer* indexBuffer;
        VertexStreamSource stream;
        std::vector<DrawBuffersRange> ranges;
    };
    std::vector<GfxBufferDesc> created;
    int deleted = 0;
    std::vector<Write> writes;
    std::vector<Draw> draws;
};

class VulkanDynamicGeometryTest : public ::testing::Test
{
protected:
    VulkanDynamicGeometryTest()
        : buffer(std::make_unique<DynamicGeometryBufferVK>(&device, DynamicGeometryBufferVK::kVertexAreaSize,
                                                           DynamicGeometryBufferVK::kIndexAreaSize))
    {
        buffer->BeginFrame(6);
    }
    ~VulkanDynamicGeometryTest() override
    {
        buffer.reset();
        EXPECT_EQ(device.deleted, int(device.created.size()));
    }

    DynamicGeometryChunkHandle Chunk(int stride, int vertices, int indices, int topology = 0)
    {
        DynamicGeometryChunkHandle handle;
        EXPECT_TRUE(buffer->GetChunk(stride, vertices, indices, topology, &handle));
        return handle;
    }

    HostBufferDevice device;
    std::unique_ptr<DynamicGeometryBufferVK> buffer;
};
} // namespace

TEST_F(VulkanDynamicGeometryTest, ChunksShareStreamedBuffersAndStartAtWholeVertices)
{
    // The first chunk starts at 0 of a buffer of at least the area size.
    DynamicGeometryChunkHandle first = Chunk(20, 5, 0);
    ASSERT_EQ(device.created.size(), 1u);
    EXPECT_EQ(device.created[0].size, 0x400000u);
    EXPECT_EQ(device.created[0].target, 1u);
    EXPECT_EQ(device.created[0].mode, 2u);
    EXPECT_EQ(device.writes.back().offset, 0u);
    buffer->ReleaseChunk(first, 5, 0);
    // It ended at byte 100: at stride 24 the next starts at 120, vertex 5.
    DynamicGeometryChunkHandle second = Chunk(24, 10, 0);
    EXPECT_EQ(device.writes.back().offset, 120u);
    buffer->ReleaseChunk(second, 10, 0);
    buffer->DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indexBuffer, nullptr);
    EXPECT_EQ(device.draws[0].stream.stride, 24u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 5u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 10u);
    EXPECT_EQ(device.created.size(), 1u);

    // 5 MiB does not fit behind them: the next buffer, the next power of two.
    DynamicGeometryChunkHandle large = Chunk(16, 5 * 1024 * 1024 / 16, 0);
    ASSERT_EQ(device.created.size(), 2u);
    EXPECT_EQ(device.created[1].size, 8u * 1024 * 1024);
    EXPECT_EQ(device.writes.back().offset, 0u);
    EXPECT_EQ(device.writes.back().buffer, buffer->GetVertexBuffer(1));
    buffer->ReleaseChunk(large, 16, 0);

    // Indexed: the index range starts where the chunk's indices went, the
    // base vertex where its vertices did.
    DynamicGeometryChunkHandle indexed = Chunk(16, 4, 6);
    static_cast<uint16_t*>(indexed.indexData)[0] = 3;
    buffer->ReleaseChunk(indexed, 4, 6);
    DynamicGeometryChunkHandle next = Chunk(16, 4, 6);
    buffer->ReleaseChunk(next, 4, 6);
    buffer->DrawChunk(next, 1, 1, nullptr, nullptr, 0);
    const DrawBuffersRange& range = device.draws.back().ranges[0];
    EXPECT_NE(device.draws.back().indexBuffer, nullptr);
    EXPECT_EQ(range.firstIndexByte, 12u);
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(range.baseVertex, (256u + 64u) / 16u);

    // A new frame starts at the beginning of the first buffer again.
    buffer->BeginFrame(7);
    Chunk(8, 4, 0);
    EXPECT_EQ(device.writes.back().buffer, buffer->GetVertexBuffer(0));
    EXPECT_EQ(device.writes.back().offset, 0u);
}

TEST_F(VulkanDynamicGeometryTest, ANewFrameEmptiesItsParitysRecordsAndTheFramelessOnes)
{
    DynamicGeometryChunkHandle even = Chunk(16, 4, 0);
    buffer->ReleaseChunk(even, 4, 0);
    DynamicGeometryChunkHandle frameless;
    frameless.sequence = 0;
    frameless.frameTag = -1;
    ASSERT_NE(DynamicGeometryBufferVK::GetChunkRecord(frameless, true), nullptr);
    buffer->BeginFrame(7);
    EXPECT_NE(DynamicGeometryBufferVK::GetChunkRecord(even, false), nullptr) << "frame 6's records stay";
    EXPECT_EQ(DynamicGeometryBufferVK::GetChunkRecord(frameless, false), nullptr);
    EXPECT_FALSE(buffer->IsHandleValid(even));
    DynamicGeometryChunkHandle odd = Chunk(16, 4, 0);
    VKChunkRecord* record = DynamicGeometryBufferVK::GetChunkRecord(odd, false);
    // Records keep their addresses while the list grows.
    for (int i = 0; i < 200; ++i)
        buffer->ReleaseChunk(Chunk(16, 1, 0), 1, 0);
    EXPECT_EQ(DynamicGeometryBufferVK::GetChunkRecord(odd, false), record);
    buffer->BeginFrame(8);
    EXPECT_EQ(DynamicGeometryBufferVK::GetChunkRecord(even, false), nullptr);
}

TEST_F(VulkanDynamicGeometryTest, QuadsAreDrawnAsTwoTrianglesEach)
{
    DynamicGeometryChunkHandle quads = Chunk(12, 8, 8, 2);
    uint16_t* indices = static_cast<uint16_t*>(quads.indexData);
    for (uint16_t i = 0; i < 8; ++i)
        indices[i] = uint16_t(7 - i);
    buffer->ReleaseChunk(quads, 8, 8);
    buffer->DrawChunk(quads, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    EXPECT_EQ(range.topology, 0);
    EXPECT_EQ(range.indexCount, 12u);
    const HostBuffer* index = static_cast<const HostBuffer*>(device.draws[0].indexBuffer);
    ASSERT_NE(index, nullptr);
    const uint16_t* written = reinterpret_cast<const uint16_t*>(index->bytes.data() + range.firstIndexByte);
    const uint16_t expected[12] = {7, 6, 5, 7, 5, 4, 3, 2, 1, 3, 1, 0};
    EXPECT_EQ(memcmp(written, expected, sizeof(expected)), 0);
    // Without indices the quads' vertices go four by four.
    DynamicGeometryChunkHandle plain = Chunk(12, 4, 0, 2);
    buffer->ReleaseChunk(plain, 4, 0);
    buffer->DrawChunk(plain, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(device.draws.back().ranges[0].indexCount, 6u);
    EXPECT_NE(device.draws.back().indexBuffer, nullptr);
}

// A chunk that geometry jobs fill stays open while the render loop takes and
// draws others: each keeps the bytes it asked for, and a release gives the
// unused tail back only when nothing was placed behind it.
TEST_F(VulkanDynamicGeometryTest, ChunksOpenAtOnceNeverShareBytes)
{
    DynamicGeometryChunkHandle open = Chunk(24, 4, 6);
    DynamicGeometryChunkHandle quad = Chunk(88, 768, 0, 2);
    // Behind all four of the open chunk's vertices, at the next multiple of 88.
    EXPECT_EQ(static_cast<uint8_t*>(quad.vertexData) - static_cast<uint8_t*>(open.vertexData), 176);
    DynamicGeometryChunkHandle indexed = Chunk(24, 2, 3);
    EXPECT_EQ(static_cast<uint16_t*>(indexed.indexData) - static_cast<uint16_t*>(open.indexData), 6);
    buffer->ReleaseChunk(indexed, 2, 3);
    // The quad chunk is no longer last: its 767 unused vertices stay its own.
    buffer->ReleaseChunk(quad, 4, 0);
    buffer->ReleaseChunk(open, 4, 6);
    buffer->DrawChunk(open, 1, 1, nullptr, nullptr, 0);
    buffer->DrawChunk(indexed, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].baseVertex, 0u);
    EXPECT_EQ(device.draws[0].ranges[0].firstIndexByte, 0u);
    EXPECT_EQ(device.draws[1].ranges[0].baseVertex, (176u + 88u * 768u + 23u) / 24u);
    EXPECT_EQ(device.draws[1].ranges[0].firstIndexByte, 12u);

    // The last chunk gives its unused tail back: the next starts at its end.
    DynamicGeometryChunkHandle last = Chunk(24, 100, 0);
    const size_t lastAt = device.writes.back().offset;
    buffer->ReleaseChunk(last, 1, 0);
    Chunk(24, 1, 0);
    EXPECT_EQ(device.writes.back().offset, lastAt + 24u);
}

TEST_F(VulkanDynamicGeometryTest, QuadChunksOpenAtOnceKeepTheirOwnIndices)
{
    DynamicGeometryChunkHandle first = Chunk(12, 4, 4, 2);
    DynamicGeometryChunkHandle second = Chunk(12, 4, 4, 2);
    ASSERT_NE(first.indexData, second.indexData);
    for (uint16_t i = 0; i < 4; ++i)
    {
        static_cast<uint16_t*>(first.indexData)[i] = i;
        static_cast<uint16_t*>(second.indexData)[i] = uint16_t(3 - i);
    }
    buffer->ReleaseChunk(second, 4, 4);
    buffer->ReleaseChunk(first, 4, 4);
    buffer->DrawChunk(first, 1, 1, nullptr, nullptr, 0);
    buffer->DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    const uint16_t expected[2][6] = {{0, 1, 2, 0, 2, 3}, {3, 2, 1, 3, 1, 0}};
    for (int d = 0; d < 2; ++d)
    {
        const HostBuffer* index = static_cast<const HostBuffer*>(device.draws[size_t(d)].indexBuffer);
        ASSERT_NE(index, nullptr);
        const uint16_t* written =
            reinterpret_cast<const uint16_t*>(index->bytes.data() + device.draws[size_t(d)].ranges[0].firstIndexByte);
        EXPECT_EQ(memcmp(written, expected[d], sizeof(expected[d])), 0) << "chunk " << d;
    }
}

// A chunk of several writers' vertices (their common multiple as its stride)
// draws a writer's range at the writer's own stride.
TEST_F(VulkanDynamicGeometryTest, ARangeDrawsAtItsOwnStride)
{
    DynamicGeometryChunkHandle shared = Chunk(24, 10, 0);
    buffer->ReleaseChunk(shared, 10, 0);
    const DynamicGeometryDrawRange range{12, 48, 6, 0, 0};
    buffer->DrawChunk(shared, 1, 1, nullptr, &range, 1);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].stream.stride, 12u);
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 4u);
}

// A graphics-job context's buffer draws, on its own device, the chunks the
// device made in the frame it follows; its own writes start anew once per
// frame, and following never empties the device's records.
TEST_F(VulkanDynamicGeometryTest, AContextBufferDrawsTheDevicesChunksOfTheFrameItFollows)
{
    HostBufferDevice worker;
    {
        DynamicGeometryBufferVK context(&worker, DynamicGeometryBufferVK::kContextVertexAreaSize,
                                        DynamicGeometryBufferVK::kIndexAreaSize);
        DynamicGeometryChunkHandle line = Chunk(24, 8, 0);
        buffer->ReleaseChunk(line, 8, 0);
        EXPECT_FALSE(context.IsHandleValid(line));
        context.FollowFrame(buffer->GetFrame());
        ASSERT_TRUE(context.IsHandleValid(line));
        context.DrawChunk(line, 1, 1, nullptr, nullptr, 0);
        ASSERT_EQ(worker.draws.size(), 1u);
        EXPECT_EQ(worker.draws[0].stream.buffer, buffer->GetVertexBuffer(0));
        EXPECT_EQ(worker.draws[0].ranges[0].vertexCount, 8u);

        // The context's own chunk goes on after its earlier ones in the frame...
        DynamicGeometryChunkHandle own;
        ASSERT_TRUE(context.GetChunk(12, 4, 0, 0, &own));
        context.ReleaseChunk(own, 4, 0);
        ASSERT_TRUE(context.GetChunk(12, 4, 0, 0, &own));
        EXPECT_EQ(worker.writes.back().offset, 48u);
        context.ReleaseChunk(own, 4, 0);
        context.FollowFrame(buffer->GetFrame());
        ASSERT_TRUE(context.GetChunk(12, 4, 0, 0, &own));
        EXPECT_EQ(worker.writes.back().offset, 96u);
        context.ReleaseChunk(own, 4, 0);
        // ...and starts at the beginning in the next one, where the device's
        // chunk of the frame before is still drawn.
        context.FollowFrame(buffer->GetFrame() + 1);
        ASSERT_TRUE(context.GetChunk(12, 4, 0, 0, &own));
        EXPECT_EQ(worker.writes.back().offset, 0u);
        context.ReleaseChunk(own, 4, 0);
        buffer->DrawChunk(line, 1, 1, nullptr, nullptr, 0);
        EXPECT_EQ(device.draws.size(), 1u);
    }
    EXPECT_EQ(worker.deleted, int(worker.created.size()));
}
