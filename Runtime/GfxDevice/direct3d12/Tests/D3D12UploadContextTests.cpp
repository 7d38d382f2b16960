/*
 * Drives a copy-queue upload ring and two kinds of upload target on a D3D12 device in a child
 * process, then checks the outcome in a parent test. The child passes its results out as named
 * values and the parent looks them up by the same names, so both sides have to change together.
 * One upload context and one target buffer live through the whole scenario, so later steps depend
 * on the ring state, fence values and deferred releases that earlier steps left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

// The DISABLED_ prefix keeps an ordinary gtest run from executing this; the parent test below
// starts it by its full name.
TEST(D3D12UploadContextChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    // The hook is installed before InitializeD3D12 so that device creation is covered too. It is
    // declared before the installer and therefore outlives it.
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        D3D12Fence copyFence(0);
        D3D12Fence frameFence(0);
        D3D12ReleaseNodePool nodes;
        D3D12FrameRecord frame(nodes);
        D3D12SubmissionQueue queue(false, &frameFence, &copyFence);
        D3D12UploadContext uploads(copyFence, frame);
        ReportGLChildValue("ring", uploads.GetRingSize());
        // With nothing recorded the flush returns 0 and the fence's last value stays 0, so the
        // first real flush gets value 1.
        ReportGLChildValue("emptyFlush", static_cast<long long>(uploads.FlushCopies()));
        ReportGLChildValue("emptyFlushSignalled", static_cast<long long>(copyFence.GetLastValue()));
        const D3D12UploadAllocation first = uploads.AllocateUpload(100, 256);
        // The first 100 bytes end before the next 256-byte boundary, so this region starts at 256.
        const D3D12UploadAllocation second = uploads.AllocateUpload(100, 256);
        ReportGLChildValue("offsets", std::to_string(first.offset) + " " + std::to_string(second.offset));

        D3D12BufferResource target;
        target.size = 4096;
        CreateBufferResource(target);
        queue.RegisterResourceState(target.resource, D3D12_RESOURCE_STATE_COMMON);
        uploads.GetCopyList()->CopyBufferRegion(target.resource, 0, first.resource, first.offset, 100);
        uploads.FlushAfterCreation(true, queue);
        ReportGLChildValue("pending", static_cast<long long>(queue.GetPendingCopyFenceValue()));
        // Without this wait the offset reported after it would depend on GPU timing.
        copyFence.Wait(1);
        ReportGLChildValue("copied", static_cast<long long>(copyFence.GetCompletedValue()));
        // Everything before has completed: the next region starts at 0 again.
        ReportGLChildValue("afterCompletion", static_cast<long long>(uploads.AllocateUpload(64, 256).offset));
        ID3D12Resource* oldRing = uploads.GetRingResource();
        // 4718592 bytes are 4.5 MiB, more than the 4 MiB ring holds, so a new ring of 5 MiB takes
        // over and the region starts at 0.
        const D3D12UploadAllocation large = uploads.AllocateUpload(4718592, 256);
        ReportGLChildValue("largeRing", uploads.GetRingSize());
        ReportGLChildValue("largeOffset", static_cast<long long>(large.offset));
        void* deferred = nullptr;
        uint32_t kind = 0;
        const bool one = frame.releases.GetCount() == 1 && frame.releases.Pop(deferred, kind);
        ReportGLChildValue("oldRingDeferred", one && deferred == static_cast<IUnknown*>(oldRing) ? 1 : 0);
        // Pop took the entry out of the record, so it goes back in for the final Drain to deal
        // with.
        frame.releases.Push(deferred, kind);
        // A full ring whose regions were never copied from is simply reused.
        const D3D12UploadAllocation again = uploads.AllocateUpload(4718592, 256);
        ReportGLChildValue("reusedUnrecorded", static_cast<long long>(again.offset));
        {
            // Both targets write one word into the buffer: the copy queue's
            // first, then a context's, whose list waits for the copy.
            D3D12UploadTarget copyTarget(uploads);
            D3D12UploadAllocation word = copyTarget.AllocateUpload(4, 0);
            *reinterpret_cast<uint32_t*>(word.cpu) = 0x11223344;
            copyTarget.CopyBufferRegion(D3D12_RESOURCE_STATE_COMMON, target.resource, 0, word.resource, word.offset, 4);
            // Leaves a copy fence value pending in the queue for ExecuteContexts to pick up.
            uploads.FlushAfterCreation(true, queue);
            D3D12FrameRecord contextFrame(nodes);
            D3D12FrameRecord freeRecord(nodes);
            D3D12CommandContext context;
            D3D12UploadTarget contextTarget(context, contextFrame, freeRecord);
            word = contextTarget.AllocateUpload(4, 0);
            *reinterpret_cast<uint32_t*>(word.cpu) = 0x55667788;
            contextTarget.CopyBufferRegion(D3D12_RESOURCE_STATE_COMMON, target.resource, 4, word.resource, word.offset,
                                           4);
            // Reported before the transitions below, so the barrier count covers only what
            // CopyBufferRegion recorded.
            ReportGLChildValue("targets",
                               std::to_string(copyTarget.UsesCopyQueue()) + " " +
                                   std::to_string(contextTarget.UsesCopyQueue()) + " " +
                                   std::to_string(context.GetRecordedBarrierCount()) + " " +
                                   std::to_string(word.resource == context.GetUploadOwner().scratch.resource));
            ID3D12Resource* out = CreateD3D12ReadbackBuffer(256);
            context.Transition(target.resource, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_SOURCE);
            context.GetCommandList()->CopyBufferRegion(out, 0, target.resource, 0, 8);
            // Returns the buffer to COMMON, the state it was registered with in the queue.
            context.Transition(target.resource, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COMMON);
            D3D12CommandContext* contexts[1] = {&context};
            const uint64_t value = frameFence.NextValue();
            queue.ExecuteContexts(value, contexts, 1);
            ReportGLChildValue("waitedForCopy", static_cast<long long>(queue.GetPendingCopyFenceValue()));
            queue.SignalFence(value);
            // The readback buffer holds the two words only once the GPU has finished, and the
            // upload memory freed below must no longer be in use by then.
            frameFence.Wait(value);
            void* bytes = nullptr;
            const D3D12_RANGE all = {0, 8};
            out->Map(0, &all, &bytes);
            char text[24];
            snprintf(text, sizeof(text), "%08x %08x", static_cast<uint32_t*>(bytes)[0],
                     static_cast<uint32_t*>(bytes)[1]);
            ReportGLChildValue("written", text);
            out->Unmap(0, nullptr);
            out->Release();
            // The scratch block goes back before its allocator is destroyed, and the context's
            // frame is drained into freeRecord so that DestroyAll can dispose of what it held.
            GetScratchAllocator().Free(context.GetUploadOwner().scratch);
            contextFrame.Drain(freeRecord);
            freeRecord.DestroyAll();
            DestroyScratchAllocator();
        }
        D3D12FrameRecord none(nodes);
        frame.Drain(none);
        queue.EraseResourceState(target.resource);
        target.resource->Release();
    }
    // Read after the inner scope closes, so that destroying the upload context and the queue is
    // covered, but before the device is torn down.
    ReportGLChildValue("lost", IsD3D12DeviceLost() ? 1 : 0);
    CleanupD3D12();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12UploadContextTest, TheRingHandsOutRegionsInOrderAndGrowsForALargeRequest)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12UploadContextChild.DISABLED_Scenario", D3D12Environment("ring"));
    // A failed assertion in the child makes its exit code non-zero; its output is then printed
    // here.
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
    // In order: the copy target uses the copy queue, the context target does not, two barriers
    // were recorded, and the context's word lies in its scratch block.
    EXPECT_EQ(r.Get("targets"), "1 0 2 1"); // the context's copy goes to COPY_DEST and back
    // Zero means that ExecuteContexts consumed the pending copy value.
    EXPECT_EQ(r.Get("waitedForCopy"), "0");
    EXPECT_EQ(r.Get("written"), "11223344 55667788");
    // Releasing a ring with regions that no copy used does not wait for them.
    EXPECT_EQ(r.Get("lost"), "0");
    EXPECT_EQ(r.output.find("Possible device removal"), std::string::npos);
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
