/*
 * Runs the Vulkan task executor against a fake driver and compares the calls that reach it with
 * what was queued. The fixture repeats its tests in immediate and threaded mode; separate tests
 * cover the thread's name and a long run through the ring. Work is recorded into command
 * recorders, handed to the executor, submitted, and then awaited with Sync. Results may be read
 * only after that Sync, because in threaded mode another thread produces them. Recorders must
 * outlive the executor's use of them, so they are retired after Shutdown.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

namespace
{
class RecordingPresenter final : public VKPresenterInterface
{
public:
    void PresentImage(int32_t imageIndex, VkSemaphore waitSemaphore) override
    {
        presented.push_back(imageIndex);
        semaphore = waitSemaphore;
    }
    std::vector<int32_t> presented;
    VkSemaphore semaphore = VK_NULL_HANDLE;
};

class Tracked final : public RefCounted
{
public:
    Tracked(MemoryLabel label, bool* gone) : RefCounted(label), m_Gone(gone) {}
    ~Tracked() override { *m_Gone = true; }

private:
    // Points at a flag of the test, which has to outlive the object because the destructor writes
    // to it.
    bool* m_Gone;
};

// Makes a recognisable handle from a number; the tests pass such values along and compare them,
// and no object stands behind them.
template <typename T> T FakeHandle(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

// The executor on the fake driver, in the mode of the test's parameter.
class VulkanExecutorTest : public ::testing::TestWithParam<ExecutorMode>
{
protected:
    void SetUp() override
    {
        VKCallCounter::Install();
        VKCallCounter::Reset();
        context.device = FakeDevice();
        context.queues[0] = context.queues[1] = FakeHandle<VkQueue>(0x9);
        executor = std::make_unique<VKTaskExecutor>(context, GetParam(), &presenter);
        executor->Start();
        primary = Take(true);
        executor->SetCommandBuffer(primary);
    }
    void TearDown() override
    {
        // The executor has to stop first, since its thread may still be replaying the recorders
        // that the loop below gives back.
        executor->Shutdown();
        executor.reset();
        for (const auto& [recorder, isPrimary] : taken)
        {
            if (isPrimary)
                recorders.RetirePrimaryRecorder(0, recorder);
            else
                recorders.RetireSecondaryRecorder(0, recorder);
        }
    }
    // A recorder of the test's queues, handed back to them at the end.
    VKCommandRecorder* Take(bool isPrimary)
    {
        VKCommandRecorder* recorder =
            isPrimary ? recorders.AcquirePrimaryRecorder() : recorders.AcquireSecondaryRecorder();
        // The kind is kept beside the recorder because primary and secondary recorders are retired
        // through different calls.
        taken.emplace_back(recorder, isPrimary);
        return recorder;
    }
    void Execute(std::initializer_list<VKCommandRecorder*> list)
    {
        // This array ends with the call, while threaded replay may come later, so the test also
        // relies on the executor not needing the array after it returns.
        std::vector<VKCommandRecorder*> recordings(list);
        executor->ExecuteCommandBuffers(recordings.data(), int32_t(recordings.size()));
    }

    ScopedFakeVulkan fake;
    VKContext context;
    RecordingPresenter presenter;
    VKRecorderQueues recorders{FakeDevice(), 0};
    std::unique_ptr<VKTaskExecutor> executor;
    VKCommandRecorder* primary = nullptr;
    std::vector<std::pair<VKCommandRecorder*, bool>> taken;
};
} // namespace

TEST_P(VulkanExecutorTest, StreamRecordsReplayInOrderIntoThePrimary)
{
    VKCommandRecorder* secondary = Take(false);
    secondary->Begin(kRecordingSecondaryOutsidePass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer recorded = secondary->End();
    const VkBufferCopy region = {0, 0, 16};
    // Recorded after End, this copy is not part of the secondary command buffer but a stream
    // record of its own, to be replayed into the primary. The other recorder does the same in
    // reverse, copy first and command buffer second.
    secondary->CopyBuffer(FakeHandle<VkBuffer>(1), FakeHandle<VkBuffer>(2), 1, &region);
    VKCommandRecorder* other = Take(false);
    other->CopyBuffer(FakeHandle<VkBuffer>(1), FakeHandle<VkBuffer>(2), 0, nullptr);
    other->Begin(kRecordingSecondaryOutsidePass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    other->End();
    Execute({secondary, other});
    executor->Submit(FakeHandle<VkFence>(0x44));
    executor->Sync();
    // The two middle copies come from different recorders: the first stream ends with its copy and
    // the second begins with one, which shows that order holds within and across streams.
    EXPECT_EQ(VKCallCounter::CommandCalls(), (std::vector<std::string>{"vkCmdExecuteCommands", "vkCmdCopyBuffer",
                                                                       "vkCmdCopyBuffer", "vkCmdExecuteCommands"}));
    ASSERT_EQ(fake.state.executed.size(), 2u);
    EXPECT_EQ(fake.state.executed[0], std::vector<VkCommandBuffer>{recorded});
    EXPECT_EQ(fake.state.copyRegionCounts, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(fake.state.submits.size(), 1u);
    EXPECT_EQ(fake.state.submits[0].commandBuffers.size(), 1u);
    EXPECT_EQ(fake.state.submits[0].fence, FakeHandle<VkFence>(0x44));
}

TEST_P(VulkanExecutorTest, PrimaryRecordingsAreSubmittedAsTheyAre)
{
    VKCommandRecorder* upload = Take(true);
    upload->Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer u = upload->End();
    VKCommandRecorder* main = Take(true);
    main->Begin(kRecordingPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer m = main->End();
    Execute({upload, main});
    executor->Submit(VK_NULL_HANDLE);
    executor->Sync();
    ASSERT_EQ(fake.state.submits.size(), 1u);
    // Both buffers go to the queue directly in list order. The fixture's own primary is absent, as
    // nothing was replayed into it, and no vkCmd call is made.
    EXPECT_EQ(fake.state.submits[0].commandBuffers, (std::vector<VkCommandBuffer>{u, m}));
    EXPECT_TRUE(VKCallCounter::CommandCalls().empty());
}

TEST_P(VulkanExecutorTest, DeferredPassesBeginAtTheirEndWithTheRenderPassItNames)
{
    VKCommandRecorder* pass = Take(false);
    VkClearValue clear = {};
    clear.color.float32[0] = 0.25f;
    VkRenderPassBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = FakeHandle<VkRenderPass>(0x77);
    info.framebuffer = FakeHandle<VkFramebuffer>(0x66);
    info.clearValueCount = 1;
    info.pClearValues = &clear;
    VkCommandBuffer inside[2];
    // The render pass given at the end decides which one the replay begins: a null handle keeps
    // the 0x77 from the begin info, and 0x88 replaces it. The begin call therefore cannot be
    // issued until the end record is known.
    for (VkRenderPass final : {VkRenderPass(VK_NULL_HANDLE), FakeHandle<VkRenderPass>(0x88)})
    {
        pass->Begin(kRecordingSecondaryInPass, info.renderPass, info.framebuffer);
        pass->BeginRenderPass(&info);
        inside[0] = pass->End();
        pass->Begin(kRecordingSecondaryInPass, info.renderPass, info.framebuffer);
        inside[1] = pass->End();
        pass->EndRenderPass(final);
    }
    clear.color.float32[0] = 0.0f;
    Execute({pass});
    executor->Submit(VK_NULL_HANDLE);
    executor->Sync();
    ASSERT_EQ(fake.state.beginRenderPasses.size(), 2u);
    EXPECT_EQ(fake.state.beginRenderPasses[0].renderPass, info.renderPass);
    EXPECT_EQ(fake.state.beginRenderPasses[1].renderPass, FakeHandle<VkRenderPass>(0x88));
    EXPECT_EQ(fake.state.beginRenderPasses[0].framebuffer, info.framebuffer);
    // One call per pass for all its secondaries.
    ASSERT_EQ(fake.state.executed.size(), 2u);
    // The array was overwritten in the second round, so it holds that pass's buffers and is
    // compared with the second execute call.
    EXPECT_EQ(fake.state.executed[1], (std::vector<VkCommandBuffer>{inside[0], inside[1]}));
    EXPECT_EQ(VKCallCounter::CommandCalls(),
              (std::vector<std::string>{"vkCmdBeginRenderPass", "vkCmdExecuteCommands", "vkCmdEndRenderPass",
                                        "vkCmdBeginRenderPass", "vkCmdExecuteCommands", "vkCmdEndRenderPass"}));
}

TEST_P(VulkanExecutorTest, OnlyTheFirstSubmissionWaitsAndPresentsSignal)
{
    // The semaphore is used up by the first submission: the counts are 1 for the first and 0 for
    // the second, even though both were queued after this one call.
    executor->SetWaitSemaphore(1, FakeHandle<VkSemaphore>(0x31));
    executor->Submit(VK_NULL_HANDLE);
    executor->Submit(VK_NULL_HANDLE);
    executor->SubmitAndPresent(2, FakeHandle<VkFence>(0x45));
    executor->ClearCommandBuffer();
    executor->Submit(VK_NULL_HANDLE);
    executor->Sync();
    ASSERT_EQ(fake.state.submits.size(), 4u);
    EXPECT_EQ(fake.state.submits[0].waitSemaphores, 1u);
    EXPECT_EQ(fake.state.submits[1].waitSemaphores, 0u);
    // Empty submissions still reach the queue.
    EXPECT_TRUE(fake.state.submits[1].commandBuffers.empty());
    EXPECT_EQ(fake.state.submits[2].signalSemaphores, 1u);
    EXPECT_EQ(fake.state.submits[2].fence, FakeHandle<VkFence>(0x45));
    EXPECT_EQ(presenter.presented, std::vector<int32_t>{2});
    // The presenter must wait on the same semaphore that the presenting submission signals, or the
    // image could be shown before its rendering is finished.
    EXPECT_EQ(presenter.semaphore, executor->GetPresentSemaphore());
}

TEST_P(VulkanExecutorTest, FailedSubmissionStillSignalsItsFenceOrMarksTheDeviceLost)
{
    ConsoleCapture log;
    // One scripted failure makes the executor submit again with no batches but with the same
    // fence. Vulkan signals a fence even for an empty submission, so whoever waits on 0x46 is not
    // left hanging.
    fake.state.submitResults = {VK_ERROR_OUT_OF_HOST_MEMORY};
    executor->Submit(FakeHandle<VkFence>(0x46));
    executor->Sync();
    ASSERT_EQ(fake.state.submits.size(), 2u);
    EXPECT_EQ(fake.state.submits[1].submitCount, 0u);
    EXPECT_EQ(fake.state.submits[1].fence, FakeHandle<VkFence>(0x46));
    EXPECT_FALSE(IsVulkanDeviceLost());
    // The message is matched as a whole, file and line text included, so changing that text in the
    // executor breaks this check.
    EXPECT_EQ(log.Count("Vulkan error VK_ERROR_OUT_OF_HOST_MEMORY (-1) file: Runtime/GfxDevice/vulkan/VKTaskExecutor, "
                        "line: 746\n"),
              1u);

    // Four results are enough for two queue calls per Submit, so a retry would meet a lost device
    // as well.
    fake.state.submitResults = {VK_ERROR_DEVICE_LOST, VK_ERROR_DEVICE_LOST, VK_ERROR_DEVICE_LOST, VK_ERROR_DEVICE_LOST};
    executor->Submit(FakeHandle<VkFence>(0x47));
    executor->Submit(FakeHandle<VkFence>(0x48));
    executor->Sync();
    EXPECT_TRUE(IsVulkanDeviceLost());
    size_t lostReports = 0;
    for (const std::string& message : log.Messages())
        lostReports += message.rfind("Vulkan device lost", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lostReports, 1u);
}

TEST_P(VulkanExecutorTest, ReleasesHappenAfterEarlierTasks)
{
    bool gone = false;
    Tracked* object = NewRefCounted<Tracked>(kMemTempJobAlloc, &gone);
    // The object now has two references, so the first queued release leaves it alive and the
    // second destroys it. Each Sync comes before the flag is read because the release may run on
    // the other thread.
    object->Retain();
    executor->ReleaseObject(object);
    executor->Sync();
    EXPECT_FALSE(gone);
    executor->ReleaseObject(object);
    executor->Sync();
    EXPECT_TRUE(gone);
    JobGroupHandle empty;
    // Waiting for an empty handle must return at once and leave it empty.
    executor->WaitForJob(empty);
    EXPECT_TRUE(empty.IsEmpty());
}

// Covers every TEST_P of the fixture, including the one defined further down, because GoogleTest
// expands the suites when the run starts. The lambda supplies the readable suffix for each mode.
INSTANTIATE_TEST_SUITE_P(Modes, VulkanExecutorTest, ::testing::Values(kExecutorImmediate, kExecutorThreaded),
                         [](const ::testing::TestParamInfo<ExecutorMode>& info)
                         { return info.param == kExecutorImmediate ? "Immediate" : "Threaded"; });

TEST(VulkanExecutorThreadTest, SubmissionThreadCarriesItsNameCutForTheSystem)
{
    ScopedFakeVulkan fake;
    VKContext context;
    context.device = FakeDevice();
    VKTaskExecutor executor(context, kExecutorThreaded, nullptr);
    executor.Start();
    // Sync proves that the thread is running before its name is read from the system.
    executor.Sync();
    EXPECT_STREQ(executor.GetThread()->GetName(), "Vulkan Submission Thread");
    std::ifstream comm("/proc/self/task/" + std::to_string(executor.GetThread()->GetThreadId()) + "/comm");
    std::string name;
    std::getline(comm, name);
    // Linux keeps at most 15 characters of a thread name, so the 24 of the full name are cut here
    // while GetName still returns them all.
    EXPECT_EQ(name, "Vulkan Submissi");
    executor.Shutdown();
    // The thread object stays reachable after Shutdown and merely reports that it is no longer
    // running.
    EXPECT_FALSE(executor.GetThread()->IsRunning());

    // Immediate mode has no thread, and both Sync and Shutdown have to work without a preceding
    // Start.
    VKTaskExecutor immediate(context, kExecutorImmediate, nullptr);
    immediate.Sync();
    immediate.Shutdown();
    EXPECT_EQ(immediate.GetThread(), nullptr);
}

TEST(VulkanExecutorConcurrencyTest, FramesPassThroughTheRingInOrder)
{
    ScopedFakeVulkan fake;
    VKContext context;
    context.device = FakeDevice();
    VKRecorderQueues recorders(FakeDevice(), 0);
    // Recorded once and only read by the submission thread afterwards.
    std::vector<VKCommandRecorder*> streams;
    for (int i = 0; i < 8; ++i)
    {
        VKCommandRecorder* recorder = recorders.AcquireSecondaryRecorder();
        recorder->Begin(kRecordingSecondaryOutsidePass, VK_NULL_HANDLE, VK_NULL_HANDLE);
        recorder->End();
        recorder->CopyBuffer(FakeHandle<VkBuffer>(1), FakeHandle<VkBuffer>(2), 0, nullptr);
        streams.push_back(recorder);
    }
    VKCommandRecorder* primary = recorders.AcquirePrimaryRecorder();
    VKTaskExecutor executor(context, kExecutorThreaded, nullptr);
    executor.Start();
    executor.SetCommandBuffer(primary);
    // Far more than the ring holds at once.
    constexpr int kFrames = 3000;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // The eight streams are reused in turn, 375 times each, so a replay must leave the
        // recording unchanged.
        executor.ExecuteCommandBuffers(&streams[size_t(frame) % streams.size()], 1);
        // The fence carries the frame number, which lets the check below detect lost or swapped
        // submissions. Adding 1 keeps frame 0 from using the null handle.
        executor.Submit(FakeHandle<VkFence>(uintptr_t(frame + 1)));
        // Syncing this rarely lets the producer run ahead and fill the ring, so waiting for space
        // and wrapping around get exercised too.
        if (frame % 500 == 0)
            executor.Sync();
    }
    executor.Sync();
    ASSERT_EQ(fake.state.submits.size(), size_t(kFrames));
    for (int frame = 0; frame < kFrames; ++frame)
    {
        ASSERT_EQ(fake.state.submits[size_t(frame)].fence, FakeHandle<VkFence>(uintptr_t(frame + 1)));
        ASSERT_EQ(fake.state.submits[size_t(frame)].commandBuffers.size(), 1u);
    }
    EXPECT_EQ(fake.state.copyRegionCounts.size(), size_t(kFrames));
    executor.Shutdown();
    for (VKCommandRecorder* recorder : streams)
        recorders.RetireSecondaryRecorder(0, recorder);
    recorders.RetirePrimaryRecorder(0, primary);
}

TEST_P(VulkanExecutorTest, LongRecordingListsAreReplayedWhole)
{
    VKCommandRecorder* secondary = Take(false);
    secondary->CopyBuffer(FakeHandle<VkBuffer>(1), FakeHandle<VkBuffer>(2), 0, nullptr);
    // More pointers than a quarter of the ring holds.
    std::vector<VKCommandRecorder*> many(5000, secondary);
    executor->ExecuteCommandBuffers(many.data(), int32_t(many.size()));
    executor->Submit(VK_NULL_HANDLE);
    executor->Sync();
    EXPECT_EQ(fake.state.copyRegionCounts.size(), many.size());
    EXPECT_EQ(fake.state.submits.size(), 1u);
}
