/*
 * Checks how upload memory is chosen by request size, and how a dynamic geometry buffer keeps its
 * chunks across frames, by running a scenario in a child process and comparing the reported values
 * in a parent test. One owner and one frame record carry state from each allocation to the next,
 * so the order of the requests decides the expected offsets and counts. The geometry part runs in
 * the same child, after that owner's scratch block is freed and before the shared scratch
 * allocator is destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// Where an allocation went, as text: "scratch <offset>", "buffer <offset>" or
// "dedicated <offset>".
std::string Place(const D3D12UploadOwner& owner, const D3D12UploadAllocation& a)
{
    // Classifies by comparing the allocation's resource with what the owner holds now, so call it
    // before another request replaces the owner's block or buffer. "dedicated" is what remains
    // when neither matches.
    const char* kind = "dedicated";
    // HoldsBlock is asked first, so the scratch resource is compared only while the owner has a
    // block.
    if (owner.scratch.HoldsBlock() && a.resource == owner.scratch.resource)
        kind = "scratch";
    else if (owner.current != nullptr && a.resource == owner.current->resource)
        kind = "buffer";
    return std::string(kind) + " " + std::to_string(a.offset);
}
// A device stand-in: one frame record, counters, and the last draw.
class GeometryHost final : public D3D12DynamicGeometryHost
{
public:
    D3D12ReleaseNodePool nodes;
    // Both records are built from nodes, so nodes has to stay declared before them; it is then
    // also destroyed after them.
    D3D12FrameRecord frame{nodes};
    D3D12FrameRecord freeRecord{nodes};
    // Element 0 counts vertex uploads and element 1 index uploads, as CountDynamicUpload
    // subscripts with its bool.
    uint32_t uploads[2] = {0, 0};
    uint32_t bytes[2] = {0, 0};
    D3D12_VERTEX_BUFFER_VIEW vertices = {};
    bool indexed = false;
    D3D12_INDEX_BUFFER_VIEW indices = {};
    std::vector<DrawBuffersRange> ranges;

    D3D12FrameRecord& GetCurrentFrameRecord() override { return frame; }
    D3D12FrameRecord& GetFreeRecord() override { return freeRecord; }
    void CountDynamicUpload(bool index, uint32_t size) override
    {
        ++uploads[index];
        bytes[index] += size;
    }
    void DrawPreparedBuffers(const D3D12_VERTEX_BUFFER_VIEW* views, uint32_t, const D3D12_INDEX_BUFFER_VIEW* index,
                             const DrawBuffersRange* draws, int32_t count, VertexDeclaration*, uint32_t) override
    {
        vertices = views[0];
        // A draw without an index view leaves indices as it was, so this flag tells whether that
        // view belongs to the last draw.
        indexed = index != nullptr;
        if (index != nullptr)
            indices = *index;
        // Copied, so the ranges can be read after the caller's array is gone.
        ranges.assign(draws, draws + count);
    }
};

// Chunks of generated geometry in the frame's upload memory, drawn from their
// GPU addresses; an odd frame leaves the even frame's chunks readable.
void RunDynamicGeometry()
{
    GeometryHost host;
    {
        // The inner scope destroys the buffer before the host's records are drained below.
        D3D12DynamicGeometryBuffer buffer(host);
        buffer.BeginFrame(2);
        DynamicGeometryChunkHandle even;
        ReportGLChildValue(
            "chunk",
            buffer.GetChunk(32, 100, 60, 0, &even) && even.vertexData != nullptr && even.indexData != nullptr ? 1 : 0);
        // Of the 100 vertices and 60 indices requested, 90 and 54 are used. The record then holds
        // 90 * 32 = 2880 vertex bytes and 54 * 2 = 108 index bytes.
        buffer.ReleaseChunk(even, 90, 54);
        const D3D12ChunkRecord* record = D3D12DynamicGeometryBuffer::GetChunkRecord(even, false);
        ReportGLChildValue("record", std::to_string(record->vertexBytes) + " " + std::to_string(record->indexBytes) +
                                         " " + std::to_string(record->vertexAddress % 1024) + " " +
                                         std::to_string(record->indexAddress % 1024));
        // The counters keep the requested sizes, 100 * 32 = 3200 and 60 * 2 = 120, although the
        // chunk was released with fewer.
        ReportGLChildValue("counted", std::to_string(host.uploads[0]) + " " + std::to_string(host.bytes[0]) + " " +
                                          std::to_string(host.uploads[1]) + " " + std::to_string(host.bytes[1]));
        const DynamicGeometryDrawRange range = {32, 320, 20, 12, 30};
        buffer.DrawChunk(even, 1, 1, nullptr, &range, 1);
        // The expected index format 57 is DXGI_FORMAT_R16_UINT, which matches the two bytes per
        // index.
        ReportGLChildValue(
            "drawn", std::to_string(host.vertices.SizeInBytes) + " " + std::to_string(host.vertices.StrideInBytes) +
                         " " + std::to_string(host.indexed) + " " + std::to_string(host.indices.Format) + " " +
                         std::to_string(host.ranges[0].baseVertex) + " " + std::to_string(host.ranges[0].indexCount));
        // A chunk too large for a scratch block goes to a 1 MiB buffer.
        DynamicGeometryChunkHandle large;
        // 16 * 4097 = 65552 bytes, 16 more than a 64 KiB scratch block holds; no indices are
        // requested.
        buffer.GetChunk(16, 0x1000 + 1, 0, 0, &large);
        ReportGLChildValue("largeInBuffer", buffer.GetUploadOwner().current != nullptr &&
                                                    large.vertexData >= buffer.GetUploadOwner().current->cpu
                                                ? 1
                                                : 0);
        // Frame 3 is odd, so the chunk record of frame 2 survives, yet its handle no longer counts
        // as valid. The owner also lets go of its current upload buffer here.
        buffer.BeginFrame(3);
        ReportGLChildValue("evenKept", D3D12DynamicGeometryBuffer::GetChunkRecord(even, false) == record ? 1 : 0);
        ReportGLChildValue("evenValid", buffer.IsHandleValid(even) ? 1 : 0);
        ReportGLChildValue("forgotBuffer", buffer.GetUploadOwner().current == nullptr ? 1 : 0);
        // Frame 4 is even again, and starting it clears the record left by frame 2.
        buffer.BeginFrame(4);
        ReportGLChildValue("evenCleared", D3D12DynamicGeometryBuffer::GetChunkRecord(even, false) == nullptr ? 1 : 0);
    }
    host.frame.Drain(host.freeRecord);
    host.freeRecord.DestroyAll();
}
} // namespace

TEST(D3D12UploadMemoryChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    // Installed before InitializeD3D12 so that messages from device creation are counted as well.
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        D3D12ReleaseNodePool nodes;
        D3D12FrameRecord frame(nodes);
        D3D12FrameRecord freeRecord(nodes);
        D3D12UploadOwner owner;
        GetScratchAllocator().RetireFrame(0, 1);
        D3D12UploadAllocation a;
        AllocateUploadMemory(owner, frame, freeRecord, a, 1, 0);
        // Remembered to show that the 64 KiB request below uses another block and leaves this one
        // with the owner.
        const int block = owner.scratch.blockIndex;
        ReportGLChildValue("oneByte", Place(owner, a));
        AllocateUploadMemory(owner, frame, freeRecord, a, 1, 0);
        ReportGLChildValue("secondByte", Place(owner, a));
        ReportGLChildValue("used", owner.scratch.used);
        // A full 64 KiB cannot fit behind the 512 bytes in use. The request gets a block of its
        // own, at another multiple of 0x10000 in the same resource, and the owner keeps its partly
        // filled block.
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x10000, 0);
        ReportGLChildValue("whole", a.offset != static_cast<uint64_t>(block) * 0x10000 && a.offset % 0x10000 == 0 &&
                                            a.resource == owner.scratch.resource
                                        ? 1
                                        : 0);
        ReportGLChildValue("blockKept", owner.scratch.blockIndex == block && owner.scratch.used == 512 ? 1 : 0);
        // One byte more than a scratch block holds, so the request moves on to an upload buffer.
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x10001, 0);
        ReportGLChildValue("over64k", Place(owner, a));
        // Exactly 1 MiB still goes to an upload buffer, while the request for one byte more below
        // gets a buffer of its own.
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x100000, 0);
        ReportGLChildValue("oneMiB", Place(owner, a));
        ReportGLChildValue("buffers", static_cast<long long>(frame.uploadBuffers.GetCount()));
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x100001, 0);
        ReportGLChildValue("overOneMiB", Place(owner, a));
        // The dedicated buffer is the one entry here: it is handed to the frame's release list,
        // not to the upload buffers that get reused.
        ReportGLChildValue("releases", static_cast<long long>(frame.releases.GetCount()));
        D3D12StagingBuffer staging;
        CreateStagingBuffer(staging, 4718592); // 4.5 MiB
        ReportGLChildValue("staging", staging.size);
        // Created without a frame record, so draining the frame would not release it.
        staging.resource->Release();
        // The frame has completed: its buffers come back with nothing used.
        frame.Drain(freeRecord);
        D3D12UploadBuffer* reused = GetUploadBuffer(freeRecord);
        ReportGLChildValue("reused", reused != nullptr && reused->used == 0 ? 1 : 0);
        // GetUploadBuffer took the buffer out of freeRecord, so it is pushed back for DestroyAll
        // to destroy.
        freeRecord.PushUploadBuffer(reused);
        freeRecord.DestroyAll();
        // The block has to go back while the allocator still exists; RunDynamicGeometry needs that
        // allocator too, so it is destroyed last.
        GetScratchAllocator().Free(owner.scratch);
        RunDynamicGeometry();
        DestroyScratchAllocator();
    }
    CleanupD3D12();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12UploadMemoryTest, RequestsGoToScratchBlocksUploadBuffersOrBuffersOfTheirOwnBySize)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12UploadMemoryChild.DISABLED_Scenario", D3D12Environment("upload"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("oneByte"), "scratch 0");
    EXPECT_EQ(r.Get("secondByte"), "scratch 256"); // one byte takes 256
    EXPECT_EQ(r.Get("used"), "512");
    EXPECT_EQ(r.Get("whole"), "1");
    EXPECT_EQ(r.Get("blockKept"), "1");
    EXPECT_EQ(r.Get("over64k"), "buffer 0");
    EXPECT_EQ(r.Get("oneMiB"), "buffer 0"); // did not fit behind 0x10001: a second buffer
    EXPECT_EQ(r.Get("buffers"), "2");
    EXPECT_EQ(r.Get("overOneMiB"), "dedicated 0");
    EXPECT_EQ(r.Get("releases"), "1");
    // The 4.5 MiB request is rounded up to 5 MiB.
    EXPECT_EQ(r.Get("staging"), std::to_string(5 << 20));
    EXPECT_EQ(r.Get("reused"), "1");
    EXPECT_EQ(r.Get("chunk"), "1");
    EXPECT_EQ(r.Get("record"), "2880 108 0 0"); // the used counts; both parts 1024-aligned
    EXPECT_EQ(r.Get("counted"), "1 3200 1 120");
    EXPECT_EQ(r.Get("drawn"), "2880 32 1 57 10 30"); // byte offset 320 / stride 32
    EXPECT_EQ(r.Get("largeInBuffer"), "1");
    EXPECT_EQ(r.Get("evenKept"), "1");
    // Together with evenKept this shows that a record can still be readable after its handle has
    // expired.
    EXPECT_EQ(r.Get("evenValid"), "0");
    EXPECT_EQ(r.Get("forgotBuffer"), "1");
    EXPECT_EQ(r.Get("evenCleared"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
