/*
 * Runs one Direct3D 12 scenario in a child process and judges it in the parent by the name and
 * value pairs the child reports. The child goes through state tracking in one context, reuse of
 * view heaps, and submission of lists whose first states must be matched to what the queue has on
 * record. The parent starts it twice, the second time with -force-gfx-direct, and holds both runs
 * to the same results, down to one pixel read back. Only the thread name may differ.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12SubmissionQueue.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
ID3D12Resource* MakeTarget()
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = 4;
    desc.Height = 4;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    D3D12_HEAP_PROPERTIES heap = {};
    GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_DEFAULT);
    ID3D12Resource* target = nullptr;
    // The starting state here has to agree with the one ClearAndReadBack registers, because the
    // queue settles barriers from its own record.
    GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                              nullptr, SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&target));
    return target;
}

ID3D12Resource* MakeReadback()
{
    // Four rows at a pitch of 256 bytes, the alignment Direct3D 12 asks of texture rows in a
    // buffer. A row of four pixels fills only 16 of them.
    return CreateD3D12ReadbackBuffer(4 * 256);
}

// Clears a target in one context and copies it out in a second one; the
// copy's source state is fixed up at the end of the first.
void ClearAndReadBack(D3D12SubmissionQueue& queue, D3D12Fence& frame)
{
    ID3D12Resource* target = MakeTarget();
    ID3D12Resource* readback = MakeReadback();
    queue.RegisterResourceState(target, D3D12_RESOURCE_STATE_RENDER_TARGET);
    ID3D12DescriptorHeap* views = nullptr;
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    GetD3D12Device()->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap),
                                           reinterpret_cast<void**>(&views));
    D3D12_CPU_DESCRIPTOR_HANDLE view = {};
    views->GetCPUDescriptorHandleForHeapStart(&view);
    GetD3D12Device()->CreateRenderTargetView(target, nullptr, view);

    D3D12CommandContext clear;
    D3D12CommandContext copy;
    // The first use of a resource in a context records no barrier, only the state it needs; what
    // came before is known no earlier than at submission.
    clear.TrackResourceState(target, D3D12_RESOURCE_STATE_RENDER_TARGET);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    clear.GetCommandList()->ClearRenderTargetView(view, colour, 0, nullptr);
    copy.TrackResourceState(target, D3D12_RESOURCE_STATE_COPY_SOURCE);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = target;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint.Footprint = {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1, 256};
    copy.GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    // Back to where the device expects render targets after the frame.
    copy.TrackResourceState(target, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // Read before submission, so this counts only the barrier the copy context recorded itself.
    ReportGLChildValue("copyBarriers", copy.GetRecordedBarrierCount());

    // The array order is the execution order. The clear ends in RENDER_TARGET and the copy begins
    // in COPY_SOURCE, and that gap is closed by a barrier added to the clear context.
    D3D12CommandContext* contexts[2] = {&clear, &copy};
    const uint64_t value = frame.NextValue();
    queue.ExecuteContexts(value, contexts, 2);
    // These two entries sit between the lists and the signal, so the queue has to get past them to
    // reach the fence.
    queue.AppendInert(kD3D12CommandNothing);
    queue.AppendInert(9999);
    queue.SignalFence(value);
    // With a threaded queue the lists are submitted elsewhere, so the counts, the final state and
    // the pixels are read only after this wait. The releases below need it too, as the GPU must be
    // done with the resources.
    ReportGLChildValue("completed", static_cast<long long>(frame.Wait(value)));
    ReportGLChildValue("clearBarriers", clear.GetRecordedBarrierCount()); // the fix-up for the copy
    ReportGLChildValue("lists", queue.GetLastListCount());
    uint16_t state = 0;
    queue.GetResourceState(target, state);
    ReportGLChildValue("finalState", state);
    void* pixels = nullptr;
    const D3D12_RANGE all = {0, 4 * 256};
    readback->Map(0, &all, &pixels);
    char text[16];
    // Picks the second pixel of the second row: 256 / 4 = 64 values per row, plus 1, is index 65.
    snprintf(text, sizeof(text), "%08x", static_cast<const uint32_t*>(pixels)[256 / 4 + 1]);
    ReportGLChildValue("pixel", text);
    readback->Unmap(0, nullptr);
    // The queue's entry goes first, while the pointer still names a live resource.
    queue.EraseResourceState(target);
    views->Release();
    readback->Release();
    target->Release();
}
} // namespace

// The DISABLED_ prefix keeps an ordinary run from starting this by itself; the parent test below
// asks for it by name.
TEST(D3D12SubmissionChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    D3D12ValidationHook hook;
    // The hook has to be in place before the Vulkan instance is created, and it outlives
    // CleanupD3D12 because its messenger is destroyed along with the instance.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        // This block closes before CleanupD3D12, so what it holds goes while the device still
        // exists. The fences are declared ahead of the queue that takes their addresses, and so
        // are destroyed after it.
        D3D12Fence frame(0);
        D3D12Fence copyFence(0);
        {
            // Tracking within one context.
            D3D12CommandContext context;
            ID3D12Resource* resource = MakeReadback();
            context.TrackResourceState(resource, D3D12_RESOURCE_STATE_COPY_DEST);
            ReportGLChildValue("firstTrack", context.GetRecordedBarrierCount());
            ReportGLChildValue("firstState", context.GetState());
            context.TrackResourceState(resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
            // Asking again for the current state adds nothing: COPY_DEST to COPY_SOURCE gave one
            // barrier and the total stays at 1.
            context.TrackResourceState(resource, D3D12_RESOURCE_STATE_COPY_SOURCE);
            ReportGLChildValue("secondTrack", context.GetRecordedBarrierCount());
            ReportGLChildValue("equalTransition", context.Transition(resource, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                                                     D3D12_RESOURCE_STATE_COPY_SOURCE)
                                                      ? 1
                                                      : 0);
            context.Reset(); // recording: left alone
            ReportGLChildValue("keptStates", static_cast<long long>(context.GetTrackedStates().size()));
            context.Close();
            // Now that the list is closed, Reset does drop the tracked states, and the count goes
            // from 1 to 0.
            context.Reset();
            ReportGLChildValue("resetStates", static_cast<long long>(context.GetTrackedStates().size()));
            context.Close();
            resource->Release();
        }
        {
            // View heaps: a request that does not fit replaces the heap; the
            // old one comes back only once its frame has been drained.
            D3D12ReleaseNodePool nodes;
            // Both records refer to the node pool, so the pool is declared first and destroyed
            // last.
            D3D12FrameRecord frameRecord(nodes);
            D3D12FrameRecord freeRecord(nodes);
            D3D12GraphicsContext context;
            D3D12CpuViewHeap* first = context.GetRenderTargetViewHeap(8, frameRecord, freeRecord);
            // Set by hand to reach the edge of the 512 views: 2 more make exactly 512 and stay in
            // this heap, while 3 more would need at least 513 and call for another.
            first->used = 510;
            D3D12CpuViewHeap* same = context.GetRenderTargetViewHeap(2, frameRecord, freeRecord);
            D3D12CpuViewHeap* second = context.GetRenderTargetViewHeap(3, frameRecord, freeRecord);
            ReportGLChildValue("viewHeaps", std::to_string(first->capacity) + " " + std::to_string(same == first) +
                                                " " + std::to_string(second != first));
            // The next recording (after the frame completed) takes a heap of
            // the free record, never the one the last recording left current.
            context.GetCommandList();
            context.Close();
            context.Reset();
            frameRecord.Drain(freeRecord);
            D3D12CpuViewHeap* third = context.GetRenderTargetViewHeap(1, frameRecord, freeRecord);
            ReportGLChildValue("viewHeapReused", third == first || third == second ? 1 : 0);
            ReportGLChildValue("depthViews", context.GetDepthStencilViewHeap(1, frameRecord, freeRecord)->capacity);
            // Hands over what the frame record holds by now, so that destroying the free record's
            // contents covers it as well.
            frameRecord.Drain(freeRecord);
            freeRecord.DestroyAll();
            context.Close();
        }
        D3D12SubmissionQueue queue(!HasCommandLineArgument(CommandLineOption::ForceGfxDirect), &frame, &copyFence);
        if (queue.IsThreaded())
        {
            // Linux gives a thread's name here, cut to 15 characters, which is why the parent
            // expects "D3D12 Submissio".
            std::ifstream comm("/proc/self/task/" + std::to_string(queue.GetThread().GetThreadId()) + "/comm");
            std::string name;
            std::getline(comm, name);
            ReportGLChildValue("thread", name);
        }
        ClearAndReadBack(queue, frame);
        {
            // A recorded list with its states: the registered buffer is
            // brought to the list's before-state by a fix-up list first; the
            // unregistered one is left alone.
            ID3D12Resource* registered = MakeReadback();
            ID3D12Resource* unknown = MakeReadback();
            queue.RegisterResourceState(registered, D3D12_RESOURCE_STATE_COPY_DEST);
            D3D12CommandContext work;
            work.GetCommandList();
            // Direct3D 12 executes closed lists only. This one stays empty, since the test is
            // about the states handed over with it.
            work.Close();
            const D3D12SubmissionQueue::StateEntry entries[2] = {
                {registered, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_DEST},
                {unknown, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_DEST}};
            uint64_t value = frame.NextValue();
            queue.ExecuteWithStates(value, work.GetCommandList(), entries, 2);
            queue.SignalFence(value);
            frame.Wait(value);
            ReportGLChildValue("statesListsInPlace", queue.GetLastListCount());
            // The queue's record now says COPY_SOURCE while the entry still names COPY_DEST, so a
            // fix-up list goes ahead of the work: 2 lists where the first round had 1.
            queue.RegisterResourceState(registered, D3D12_RESOURCE_STATE_COPY_SOURCE);
            // Allowed because the wait above has returned; a command allocator must not be reset
            // while the GPU still runs its lists.
            work.Reset();
            work.GetCommandList();
            work.Close();
            value = frame.NextValue();
            queue.ExecuteWithStates(value, work.GetCommandList(), entries, 2);
            JobGroupHandle none;
            queue.WaitForJobs(none);
            queue.SignalFence(value);
            frame.Wait(value);
            ReportGLChildValue("statesListsFixed", queue.GetLastListCount());
            uint16_t state = 0;
            // Passing through ExecuteWithStates twice must not have given the unregistered buffer
            // an entry.
            ReportGLChildValue("unknownState", queue.GetResourceState(unknown, state) ? 1 : 0);
            queue.EraseResourceState(registered);
            registered->Release();
            unknown->Release();
        }
    }
    CleanupD3D12();
    // Checked after the cleanup so that messages raised during teardown count too. A failure here
    // reaches the parent as a nonzero exit code.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12SubmissionTest, StatesAreFixedUpAtSubmissionThreadedAndDirectAlike)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    std::string pixels[2];
    const char* arguments[2] = {"", "-force-gfx-direct"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(arguments[i]);
        const GLChildResult r =
            RunGLChildTest("D3D12SubmissionChild.DISABLED_Scenario", D3D12Environment("submit", arguments[i]));
        // Stops at once with the child's output, as the values of a failed child would only add
        // noise.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("firstTrack"), "0");
        EXPECT_EQ(r.Get("firstState"), "0");
        EXPECT_EQ(r.Get("secondTrack"), "1");
        EXPECT_EQ(r.Get("equalTransition"), "0");
        EXPECT_EQ(r.Get("keptStates"), "1");
        EXPECT_EQ(r.Get("resetStates"), "0");
        EXPECT_EQ(r.Get("thread"), i == 0 ? "D3D12 Submissio" : "");
        EXPECT_EQ(r.Get("copyBarriers"), "1");  // COPY_SOURCE -> RENDER_TARGET inside the copy
        EXPECT_EQ(r.Get("clearBarriers"), "1"); // RENDER_TARGET -> COPY_SOURCE at the end of the clear
        EXPECT_EQ(r.Get("lists"), "2");         // the target started in its global state: no fix-up list
        EXPECT_EQ(r.Get("finalState"), std::to_string(D3D12_RESOURCE_STATE_RENDER_TARGET));
        EXPECT_NE(r.Get("completed"), "0");
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        EXPECT_EQ(r.Get("viewHeaps"), "512 1 1");
        EXPECT_EQ(r.Get("viewHeapReused"), "1");
        EXPECT_EQ(r.Get("depthViews"), "128");
        EXPECT_EQ(r.Get("statesListsInPlace"), "1");
        EXPECT_EQ(r.Get("statesListsFixed"), "2");
        EXPECT_EQ(r.Get("unknownState"), "0");
        pixels[i] = r.Get("pixel");
    }
    // The clear colour 1, 0.5, 0, 1 is stored as bytes ff 80 00 ff, with 0.5 * 255 = 127.5 rounded
    // to 128. Read as a little-endian number, the last byte comes first: ff0080ff.
    EXPECT_EQ(pixels[0], "ff0080ff");
    EXPECT_EQ(pixels[0], pixels[1]);
}
