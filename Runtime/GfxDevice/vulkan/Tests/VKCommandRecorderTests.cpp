/*
 * Tests command recording and the frame bookkeeping it depends on, against a fake driver whose
 * calls are counted. A recorder either calls Vulkan directly or writes a record into its stream,
 * depending on the level passed to Begin, and the tests tell the two apart by call counts and by
 * decoding the stream. The later tests drive the frame fences: advancing a frame completes the one
 * three back, and that in turn lets recorders, semaphores and released objects be reused or
 * destroyed.
 */
#include <gtest/gtest.h>

#include <new>

#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

namespace
{
// The record kinds of a stream in order.
std::vector<uint32_t> Kinds(const VKCommandStream& stream)
{
    // Records have no length field that could be used to step over them, so each payload is read
    // exactly as it was written. A wrong skip would turn payload bytes into the next kind. An
    // unlisted kind is still added and then ends the walk.
    std::vector<uint32_t> kinds;
    VKCommandStreamReader reader(stream.Data(), stream.Size());
    uint32_t kind = 0;
    while (reader.ReadU32(kind))
    {
        kinds.push_back(kind);
        // Skip the payloads of the kinds these tests write.
        if (kind == kVKRecordExecuteSecondary || kind == kVKRecordEndRenderPass)
            reader.Read(8, 8);
        else if (kind == kVKRecordBufferBarriers)
        {
            uint32_t src = 0, dst = 0, count = 0;
            reader.ReadU32(src);
            reader.ReadU32(dst);
            reader.ReadU32(count);
            // The array follows its count and is aligned to 8; a count of 0 has to leave the
            // reader at the next record.
            reader.ReadArray<VkBufferMemoryBarrier>(count, 8);
        }
        else if (kind == kVKRecordCopyBuffer)
        {
            uint64_t a = 0, b = 0;
            uint32_t count = 0;
            reader.ReadU64(a);
            reader.ReadU64(b);
            reader.ReadU32(count);
            reader.ReadArray<VkBufferCopy>(count, 8);
        }
        else
            break;
    }
    return kinds;
}

VkBufferMemoryBarrier Barrier()
{
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.size = VK_WHOLE_SIZE;
    return barrier;
}

class VulkanRecorderTest : public ::testing::Test
{
protected:
    // Runs after the member fake is constructed, so the counting wrappers are installed later than
    // the fake. Reset then gives every test counts that start at 0.
    void SetUp() override
    {
        VKCallCounter::Install();
        VKCallCounter::Reset();
    }
    ScopedFakeVulkan fake;
};

// A released object that notes its destruction.
class TrackedResource final : public VKResource
{
public:
    TrackedResource(DeferredReleaseQueue* queue, std::vector<int>* dead, int id)
        : VKResource(queue), m_Dead(dead), m_Id(id)
    {
    }
    // The vector gets the ids in order of destruction. It must still exist when the object dies,
    // also when that happens from within the queue.
    ~TrackedResource() override { m_Dead->push_back(m_Id); }

    // Places the object in memory from the engine's aligned allocator instead of using new.
    // Callers give it up through Release and never delete it themselves.
    static TrackedResource* Make(DeferredReleaseQueue* queue, std::vector<int>* dead, int id)
    {
        void* memory = LabelAllocAligned(sizeof(TrackedResource), kMemGfxDevice, 16, __FILE__, __LINE__);
        return new (memory) TrackedResource(queue, dead, id);
    }

private:
    std::vector<int>* m_Dead;
    int m_Id;
};
} // namespace

TEST_F(VulkanRecorderTest, BarriersGoDirectOutsidePassesAndIntoTheStreamInside)
{
    VKCommandRecorder recorder(FakeDevice(), 0);
    EXPECT_EQ(recorder.GetLevel(), kRecordingIdle);
    const VkBufferMemoryBarrier barrier = Barrier();
    // No buffer open: deferred even though the level would record directly.
    recorder.CopyBuffer(VK_NULL_HANDLE, VK_NULL_HANDLE, 0, nullptr);
    recorder.Begin(kRecordingSecondaryInPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    // Goes into the stream ahead of the record that End writes for the secondary buffer, so the
    // barrier precedes the secondary's commands.
    recorder.BufferBarriers(1, 2, 1, &barrier);
    EXPECT_EQ(VKCallCounter::Count(VKCallCounter::k_vkCmdPipelineBarrier), 0);
    recorder.End();
    recorder.Begin(kRecordingSecondaryOutsidePass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    recorder.BufferBarriers(1, 2, 1, &barrier);
    EXPECT_EQ(VKCallCounter::Count(VKCallCounter::k_vkCmdPipelineBarrier), 1);
    recorder.End();
    // There is one barrier record for two BufferBarriers calls, as the second went straight to
    // Vulkan. Each End adds an execute record, also for the first buffer, into which nothing was
    // recorded directly.
    EXPECT_EQ(Kinds(recorder.GetStream()),
              (std::vector<uint32_t>{kVKRecordCopyBuffer, kVKRecordBufferBarriers, kVKRecordExecuteSecondary,
                                     kVKRecordExecuteSecondary}));
    // A zero-region copy is a record with count 0 and nothing after it.
    VKCommandStreamReader reader(recorder.GetStream().Data(), recorder.GetStream().Size());
    // The start values differ from what is expected, so a read that leaves its target untouched
    // cannot pass as a count of 0.
    uint32_t kind = 0, count = 99;
    uint64_t source = 1, destination = 1;
    ASSERT_TRUE(reader.ReadU32(kind) && reader.ReadU64(source) && reader.ReadU64(destination) && reader.ReadU32(count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(recorder.GetUsedBufferCount(), 2u);
}

TEST_F(VulkanRecorderTest, PrimaryRecordsPassesDirectlyAndEndAlsoWritesItsRecord)
{
    VKCommandRecorder recorder(FakeDevice(), 0);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    VkRenderPassBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    // Made-up handle values, which the test merely compares and never dereferences.
    info.renderPass = reinterpret_cast<VkRenderPass>(uintptr_t(0x77));
    recorder.BeginRenderPass(&info);
    EXPECT_EQ(recorder.GetCurrentRenderPass(), info.renderPass);
    // The handle differs from the one the pass began with, and the pass still ends: a direct end
    // does not depend on this argument.
    recorder.EndRenderPass(reinterpret_cast<VkRenderPass>(uintptr_t(0x99)));
    EXPECT_EQ(recorder.GetCurrentRenderPass(), VK_NULL_HANDLE);
    ASSERT_EQ(fake.state.beginRenderPasses.size(), 1u);
    EXPECT_EQ(VKCallCounter::CommandCalls(), (std::vector<std::string>{"vkCmdBeginRenderPass", "vkCmdEndRenderPass"}));
    const VkCommandBuffer ended = recorder.End();
    EXPECT_EQ(Kinds(recorder.GetStream()), std::vector<uint32_t>{kVKRecordExecuteSecondary});
    // End hands the command buffer to the caller and forgets it, so the recorder has none open
    // until the next Begin.
    EXPECT_EQ(recorder.GetCommandBuffer(), VK_NULL_HANDLE);
    EXPECT_NE(ended, VK_NULL_HANDLE);

    // Inside a secondary the pass is written down instead.
    recorder.Begin(kRecordingSecondaryInPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    recorder.BeginRenderPass(&info);
    EXPECT_TRUE(recorder.IsRenderPassInStream());
    recorder.EndRenderPass(VK_NULL_HANDLE);
    EXPECT_FALSE(recorder.IsRenderPassInStream());
    // Still the one pass begun by the primary; the second begin never reached the driver.
    EXPECT_EQ(fake.state.beginRenderPasses.size(), 1u);
}

TEST_F(VulkanRecorderTest, ResetReusesCommandBuffersUnlessPoolsAreRemade)
{
    VKCommandRecorder recorder(FakeDevice(), 0);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer first = recorder.End();
    recorder.Reset();
    // Reset moves the used command buffer to the free list and empties the stream. The next Begin
    // takes it from there, so the allocation count stays at 1.
    EXPECT_EQ(recorder.GetFreeBufferCount(), 1u);
    EXPECT_EQ(recorder.GetStream().Size(), 0u);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    EXPECT_EQ(recorder.End(), first);
    EXPECT_EQ(VKCallCounter::Count(VKCallCounter::k_vkAllocateCommandBuffers), 1);

    // With this cap set, Reset replaces the whole pool. The command buffers belong to the old pool
    // and cannot outlive it, so the free list has to be empty and the next Begin allocates again.
    GetGraphicsCaps().vk.recreateCommandPools = true;
    const VkCommandPool pool = recorder.GetPool();
    recorder.Reset();
    EXPECT_EQ(recorder.GetFreeBufferCount(), 0u);
    EXPECT_NE(recorder.GetPool(), pool);
    recorder.Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    recorder.End();
    EXPECT_EQ(VKCallCounter::Count(VKCallCounter::k_vkAllocateCommandBuffers), 2);
}

TEST_F(VulkanRecorderTest, RecycleQueueFreesCompletedFramesFromTheFront)
{
    FrameRecycleQueue<int> queue;
    queue.Retire(5, 1);
    queue.Retire(6, 2);
    queue.Retire(5, 3);
    // Frees from the front until it meets an unfinished frame. Item 1 is freed, item 2 of frame 6
    // stops the walk, and item 3 waits behind it although its frame 5 is complete.
    queue.RecycleCompleted(5);
    EXPECT_EQ(queue.FreeCount(), 1u);
    EXPECT_EQ(queue.PendingCount(), 2u);
    queue.RecycleCompleted(6);
    EXPECT_EQ(queue.FreeCount(), 3u);
    int item = 0;
    ASSERT_TRUE(queue.Pop(item));
    // Item 3 was freed last and comes out first: the free list is a stack.
    EXPECT_EQ(item, 3);

    VKRecorderQueues recorders(FakeDevice(), 0);
    VKCommandRecorder* primary = recorders.AcquirePrimaryRecorder();
    recorders.RetirePrimaryRecorder(4, primary);
    // The recorder was retired in frame 4, so completing 3 does not release it and the next
    // acquire has to supply another.
    recorders.RecycleCompleted(3);
    VKCommandRecorder* fresh = recorders.AcquirePrimaryRecorder();
    EXPECT_NE(fresh, primary);
    recorders.RetirePrimaryRecorder(5, fresh);
    recorders.RecycleCompleted(4);
    EXPECT_EQ(recorders.AcquirePrimaryRecorder(), primary);
    // Recorders are handed back so that the test ends without holding any. Frame 4 behind frame 5
    // does not matter, as nothing is recycled after this.
    recorders.RetirePrimaryRecorder(4, primary);
    recorders.RetireSecondaryRecorder(4, recorders.AcquireSecondaryRecorder());
}

TEST_F(VulkanRecorderTest, FrameRingKeepsThreeFramesInFlight)
{
    CreateFrameFences(FakeDevice(), 3);
    // Numbering starts at the ring size, so the completed frame, always three back here, begins at
    // 0 and does not underflow.
    EXPECT_EQ(GetCurrentFrame(), 3u);
    EXPECT_EQ(GetCompletedFrame(), 0u);
    const FrameFenceRing& ring = GetFrameFenceRing();
    for (int frame = 0; frame < 5; ++frame)
    {
        const uint64_t current = GetCurrentFrame();
        EXPECT_EQ(AcquireFrameFence(FakeDevice()), ring.fences[current % 3]);
        AdvanceFrame(FakeDevice());
        EXPECT_EQ(GetCurrentFrame(), current + 1);
        EXPECT_EQ(GetCompletedFrame(), GetCurrentFrame() - 3);
        // The wait is on the fence of the frame three back.
        EXPECT_EQ(fake.state.waitedFences.back(), uint64_t(ring.fences[(current + 1) % 3]));
    }
    const uint64_t before = GetCurrentFrame();
    WaitForAllFrames(FakeDevice());
    // The loop ended at frame 8, which now counts as complete. The current frame jumps to 11,
    // which restores the distance of three and keeps the same slot, as 8 % 3 and 11 % 3 are both
    // 2.
    EXPECT_EQ(GetCompletedFrame(), before);
    EXPECT_EQ(GetCurrentFrame(), before + 3);

    // A lost device never waits.
    const size_t waits = fake.state.waitedFences.size();
    // Comes after the checks that need real waits, since nothing in this test takes the mark back.
    MarkVulkanDeviceLost();
    AdvanceFrame(FakeDevice());
    WaitForAllFrames(FakeDevice());
    EXPECT_EQ(fake.state.waitedFences.size(), waits);

    SemaphorePool semaphores(FakeDevice());
    const VkSemaphore s = semaphores.GetSemaphore();
    semaphores.RetireSemaphore(10, s);
    semaphores.RecycleSemaphores(9);
    // The retired semaphore belongs to frame 10 and just 9 is complete, so the pool must supply a
    // different one.
    EXPECT_NE(semaphores.GetSemaphore(), s);
    semaphores.RecycleSemaphores(10);
    EXPECT_EQ(semaphores.GetSemaphore(), s);
}

TEST_F(VulkanRecorderTest, ObjectsDieOnceTheirFrameHasCompleted)
{
    CreateFrameFences(FakeDevice(), 3);
    DeferredReleaseQueue queue(FakeDevice());
    std::vector<int> dead;
    // Never used: destroyed at once unless deferral is asked for.
    TrackedResource::Make(&queue, &dead, 0)->Release(false);
    EXPECT_EQ(dead, std::vector<int>{0});
    TrackedResource::Make(&queue, &dead, 1)->Release(true);
    EXPECT_EQ(queue.Size(), 1u);

    // This is frame 3 with frame 0 completed. The object used here can die when the completed
    // frame reaches 3, which takes the current frame to 6.
    const uint64_t frameN = GetCurrentFrame();
    TrackedResource* used = TrackedResource::Make(&queue, &dead, 2);
    used->MarkUsed();
    AdvanceFrame(FakeDevice());
    TrackedResource* later = TrackedResource::Make(&queue, &dead, 3);
    later->MarkUsed();
    used->Release(false);
    later->Release(false);
    // Object 1 was never used by a frame and goes right away; 2 and 3 were queued despite
    // Release(false), because their frames 3 and 4 are in flight.
    queue.ProcessCompleted();
    EXPECT_EQ(dead, (std::vector<int>{0, 1}));
    // Frames N+1 and N+2 presented: N is still in flight.
    AdvanceFrame(FakeDevice());
    queue.ProcessCompleted();
    EXPECT_EQ(dead, (std::vector<int>{0, 1}));
    // The advance to N+3 completes N; the object of N+1 waits.
    AdvanceFrame(FakeDevice());
    EXPECT_EQ(GetCurrentFrame(), frameN + 3);
    queue.ProcessCompleted();
    EXPECT_EQ(dead, (std::vector<int>{0, 1, 2}));

    // An in-flight object at the front holds back a completed one behind it.
    TrackedResource* front = TrackedResource::Make(&queue, &dead, 4);
    front->MarkUsed();
    front->Release(true);
    // Object 5 has no use to wait for, but it is queued behind object 4 of frame 6. Advancing to 7
    // completes frame 4, which frees object 3 and nothing after it.
    TrackedResource::Make(&queue, &dead, 5)->Release(true);
    AdvanceFrame(FakeDevice());
    queue.ProcessCompleted();
    EXPECT_EQ(dead, (std::vector<int>{0, 1, 2, 3}));
    // Destroys the rest without looking at frames. The vector is declared after the queue and is
    // gone before it, so the queue has to be emptied here.
    queue.DestroyAll();
    EXPECT_EQ(dead, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(VulkanRecorderTest, FailedFenceWaitsAreReportedAndTheFramesMoveOn)
{
    CreateFrameFences(FakeDevice(), 3);
    // Installed after the fences are created, so the waits of the two calls below are the ones
    // that fail.
    VulkanEntryPoints::vkWaitForFences = [](VkDevice, uint32_t, const VkFence*, VkBool32, uint64_t)
    { return VK_TIMEOUT; };
    ConsoleCapture log;
    AdvanceFrame(FakeDevice());
    WaitForAllFrames(FakeDevice());
    // One message for each call, also for the one that waits for all frames. The text contains the
    // source position, so moving the checks in VKFence changes what is expected here.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Vulkan error VK_TIMEOUT (2) file: Runtime/GfxDevice/vulkan/VKFence, line: 86\n",
                                  "Vulkan error VK_TIMEOUT (2) file: Runtime/GfxDevice/vulkan/VKFence, line: 95\n"}));
    // The counters move as if the waits had succeeded: 3 to 4 by the advance, then 4 becomes the
    // completed frame and 4 + 3 = 7 the current one.
    EXPECT_EQ(GetCurrentFrame(), 7u);
    EXPECT_EQ(GetCompletedFrame(), 4u);
}
