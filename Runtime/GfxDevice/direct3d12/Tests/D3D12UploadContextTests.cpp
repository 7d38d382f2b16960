#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

TEST(D3D12UploadContextChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        D3D12Fence copyFence(0);
        D3D12Fence frameFence(0);
        D3D12FrameRecord frame;
        D3D12SubmissionQueue queue(false, &frameFence, &copyFence);
        D3D12UploadContext uploads(copyFence, frame);
        ReportGLChildValue("ring", uploads.GetRingSize());
        ReportGLChildValue("emptyFlush", static_cast<long long>(uploads.FlushCopies()));
        ReportGLChildValue("emptyFlushSignalled", static_cast<long long>(copyFence.GetLastValue()));
        const D3D12UploadAllocation first = uploads.AllocateUpload(100, 256);
        const D3D12UploadAllocation second = uploads.AllocateUpload(100, 256);
        ReportGLChildValue("offsets", std::to_string(first.offset) + " " + std::to_string(second.offset));

        D3D12BufferResource target;
        target.size = 4096;
        CreateBufferResource(target);
        queue.RegisterResourceState(target.resource, D3D12_RESOURCE_STATE_COMMON);
        uploads.GetCopyList()->CopyBufferRegion(target.resource, 0, first.resource, first.offset, 100);
        uploads.FlushAfterCreation(true, queue);
        ReportGLChildValue("pending", static_cast<long long>(queue.GetPendingCopyFenceValue()));
        copyFence.Wait(1);
        ReportGLChildValue("copied", static_cast<long long>(copyFence.GetCompletedValue()));
        // Everything before has completed: the next region starts at 0 again.
        ReportGLChildValue("afterCompletion", static_cast<long long>(uploads.AllocateUpload(64, 256).offset));
        ID3D12Resource* oldRing = uploads.GetRingResource();
        const D3D12UploadAllocation large = uploads.AllocateUpload(4718592, 256);
        ReportGLChildValue("largeRing", uploads.GetRingSize());
        ReportGLChildValue("largeOffset", static_cast<long long>(large.offset));
        ReportGLChildValue(
            "oldRingDeferred",
            frame.releases.size() == 1 && frame.releases[0].object == static_cast<IUnknown*>(oldRing) ? 1 : 0);
        // A full ring whose regions were never copied from is simply reused.
        const D3D12UploadAllocation again = uploads.AllocateUpload(4718592, 256);
        ReportGLChildValue("reusedUnrecorded", static_cast<long long>(again.offset));
        D3D12FrameRecord none;
        frame.Drain(none);
        queue.EraseResourceState(target.resource);
        target.resource->Release();
    }
    ReportGLChildValue("lost", IsD3D12DeviceLost() ? 1 : 0);
    CleanupD3D12();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12UploadContextTest, TheRingHandsOutRegionsInOrderAndGrowsForALargeRequest)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12UploadContextChild.DISABLED_Scenario", D3D12Environment("ring"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("ring"), "4194304");
    EXPECT_EQ(r.Get("emptyFlush"), "0");
    EXPECT_EQ(r.Get("emptyFlushSignalled"), "0");
    EXPECT_EQ(r.Get("offsets"), "0 256");
    EXPECT_EQ(r.Get("pending"), "1");
    EXPECT_EQ(r.Get("copied"), "1");
    EXPECT_EQ(r.Get("afterCompletion"), "0");
    EXPECT_EQ(r.Get("largeRing"), std::to_string(5 << 20));
    EXPECT_EQ(r.Get("largeOffset"), "0");
    EXPECT_EQ(r.Get("oldRingDeferred"), "1");
    EXPECT_EQ(r.Get("reusedUnrecorded"), "0");
    // Releasing a ring with regions that no copy used does not wait for them.
    EXPECT_EQ(r.Get("lost"), "0");
    EXPECT_EQ(r.output.find("Possible device removal"), std::string::npos);
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
