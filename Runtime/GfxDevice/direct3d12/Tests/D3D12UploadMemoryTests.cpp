#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12UploadMemory.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// Where an allocation went, as text: "scratch <offset>", "buffer <offset>" or
// "dedicated <offset>".
std::string Place(const D3D12UploadOwner& owner, const D3D12UploadAllocation& a)
{
    const char* kind = "dedicated";
    if (owner.scratch.HoldsBlock() && a.resource == owner.scratch.resource)
        kind = "scratch";
    else if (owner.current != nullptr && a.resource == owner.current->resource)
        kind = "buffer";
    return std::string(kind) + " " + std::to_string(a.offset);
}
} // namespace

TEST(D3D12UploadMemoryChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        D3D12FrameRecord frame;
        D3D12FrameRecord freeRecord;
        D3D12UploadOwner owner;
        GetScratchAllocator().RetireFrame(0, 1);
        D3D12UploadAllocation a;
        AllocateUploadMemory(owner, frame, freeRecord, a, 1, 0);
        const int block = owner.scratch.blockIndex;
        ReportGLChildValue("oneByte", Place(owner, a));
        AllocateUploadMemory(owner, frame, freeRecord, a, 1, 0);
        ReportGLChildValue("secondByte", Place(owner, a));
        ReportGLChildValue("used", owner.scratch.used);
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x10000, 0);
        ReportGLChildValue("whole", a.offset != static_cast<uint64_t>(block) * 0x10000 && a.offset % 0x10000 == 0 &&
                                            a.resource == owner.scratch.resource
                                        ? 1
                                        : 0);
        ReportGLChildValue("blockKept", owner.scratch.blockIndex == block && owner.scratch.used == 512 ? 1 : 0);
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x10001, 0);
        ReportGLChildValue("over64k", Place(owner, a));
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x100000, 0);
        ReportGLChildValue("oneMiB", Place(owner, a));
        ReportGLChildValue("buffers", static_cast<long long>(frame.uploadBuffers.size()));
        AllocateUploadMemory(owner, frame, freeRecord, a, 0x100001, 0);
        ReportGLChildValue("overOneMiB", Place(owner, a));
        ReportGLChildValue("releases", static_cast<long long>(frame.releases.size()));
        D3D12StagingBuffer staging;
        CreateStagingBuffer(staging, 4718592); // 4.5 MiB
        ReportGLChildValue("staging", staging.size);
        staging.resource->Release();
        // The frame has completed: its buffers come back with nothing used.
        frame.Drain(freeRecord);
        D3D12UploadBuffer* reused = GetUploadBuffer(freeRecord);
        ReportGLChildValue("reused", reused != nullptr && reused->used == 0 ? 1 : 0);
        freeRecord.PushUploadBuffer(reused);
        freeRecord.DestroyAll();
        GetScratchAllocator().Free(owner.scratch);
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
    EXPECT_EQ(r.Get("staging"), std::to_string(5 << 20));
    EXPECT_EQ(r.Get("reused"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
