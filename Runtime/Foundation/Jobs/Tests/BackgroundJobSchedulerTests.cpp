/*
 * Runs the background scheduler with real worker threads and checks job dependencies, callbacks
 * handed to the main thread, and shut-down. The fixture creates the whole job system before each
 * of its tests and tears it down afterwards; the last test does this itself because it checks
 * counts after the shut-down. Jobs and callbacks write to objects on the test's stack, so a test
 * has to wait for its jobs, or shut down, before those objects go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/BackgroundJobScheduler.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
class BackgroundJobSchedulerConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test body plays the main thread: it is the thread that calls RunQueuedCallbacks.
        CurrentThread::SetAsMainThread();
        // A fixed count of 3 gives the main queue 3 - 1 = 2 workers on every machine.
        InitializeJobSystem(3);
        background = GetBackgroundJobScheduler();
        ASSERT_NE(background, nullptr);
    }
    void TearDown() override
    {
        ShutdownJobSystem();
        EXPECT_EQ(GetBackgroundJobScheduler(), nullptr);
    }

    BackgroundJobScheduler* background = nullptr;
};

void CountCallback(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

TEST_F(BackgroundJobSchedulerConcurrencyTest, SixteenLowPriorityBackgroundWorkers)
{
    JobScheduler* scheduler = background->GetJobScheduler();
    EXPECT_EQ(scheduler->GetThreadCount(), 16);
    EXPECT_STREQ(scheduler->GetQueueName(), "BackgroundWorker");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scheduler->GetWorker(i)->GetPriority(), Thread::kLowPriority);
    std::string name;
    JobGroupHandle fence;
    background->SubmitJob(fence, RecordThreadName, &name, JobGroupHandle());
    // Polled rather than waited for: a waiting thread would run the job itself.
    while (!JobScheduler::IsGroupDone(fence.group, fence.version))
        std::this_thread::yield();
    // The queue name has 16 characters, so its final "r" is cut off.
    EXPECT_EQ(name, "BackgroundWorke") << "the system keeps 15 characters of the name";
}

struct StepRecord
{
    std::atomic<int> step{0};
    // Starting at -1 tells a second job that never ran from one that ran too early, which would
    // store 0.
    std::atomic<int> secondSawFirst{-1};
};

void FirstStep(void* data)
{
    static_cast<StepRecord*>(data)->step = 1;
}

void SecondStep(void* data)
{
    auto* r = static_cast<StepRecord*>(data);
    r->secondSawFirst = r->step.load();
}

TEST_F(BackgroundJobSchedulerConcurrencyTest, SubmittedJobsRespectTheirDependency)
{
    JobScheduler* scheduler = background->GetJobScheduler();
    // Repeating the pair gives a wrong order more chances to show. Waiting for second is enough
    // before r goes out of scope, since second cannot start until first is done.
    for (int round = 0; round < 50; ++round)
    {
        StepRecord r;
        JobGroupHandle first, second;
        background->SubmitJob(first, FirstStep, &r, JobGroupHandle());
        background->SubmitJob(second, SecondStep, &r, first);
        scheduler->WaitForGroup(second.group, second.version);
        ASSERT_EQ(r.secondSawFirst.load(), 1);
    }
}

struct CallbackChain
{
    BackgroundJobScheduler* background;
    std::atomic<int> calls{0};
};

void RequeueOnce(void* data)
{
    auto* chain = static_cast<CallbackChain*>(data);
    // fetch_add returns the old value, so the callback requeues itself on its first call and not
    // on its second, which ends the chain at 2 calls.
    if (chain->calls.fetch_add(1) == 0)
        chain->background->QueueMainThreadCallback(RequeueOnce, chain);
}

TEST_F(BackgroundJobSchedulerConcurrencyTest, CallbacksFromAnyThreadRunOnTheMainThread)
{
    std::atomic<int> count{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back(
            [&]
            {
                for (int i = 0; i < 500; ++i)
                    background->QueueMainThreadCallback(CountCallback, &count);
            });
    // Joining first guarantees that all 4 * 500 = 2000 callbacks are queued before the single run
    // that must execute them.
    for (std::thread& t : producers)
        t.join();
    background->RunQueuedCallbacks();
    EXPECT_EQ(count.load(), 2000);
    background->RunQueuedCallbacks();
    EXPECT_EQ(count.load(), 2000) << "each callback runs once";

    CallbackChain chain{background};
    background->QueueMainThreadCallback(RequeueOnce, &chain);
    background->RunQueuedCallbacks();
    EXPECT_EQ(chain.calls.load(), 2) << "a callback queued during the run runs in the same run";
}

void QueueFromJob(void* data)
{
    GetBackgroundJobScheduler()->QueueMainThreadCallback(CountCallback, data);
}

TEST_F(BackgroundJobSchedulerConcurrencyTest, JobsHandResultsBackThroughCallbacks)
{
    std::atomic<int> count{0};
    JobGroupHandle fences[20];
    for (JobGroupHandle& fence : fences)
        background->SubmitJob(fence, QueueFromJob, &count, JobGroupHandle());
    // Each job queues its callback while it runs, so every job must be finished before the
    // callbacks are run, or the count could fall short of 20.
    for (JobGroupHandle& fence : fences)
        background->GetJobScheduler()->WaitForGroup(fence.group, fence.version);
    background->RunQueuedCallbacks();
    EXPECT_EQ(count.load(), 20);
}

TEST(BackgroundJobSchedulerShutdownConcurrencyTest, ShutdownFinishesJobsAndDropsCallbacks)
{
    InitializeJobSystem(3);
    BackgroundJobScheduler* background = GetBackgroundJobScheduler();
    ASSERT_NE(background, nullptr);
    std::atomic<int> jobs{0}, callbacks{0};
    // No fence is kept or waited for, so reaching 100 depends on the shut-down letting queued jobs
    // finish.
    for (int i = 0; i < 100; ++i)
    {
        JobGroupHandle fence;
        background->SubmitJob(fence, CountCallback, &jobs, JobGroupHandle());
    }
    background->QueueMainThreadCallback(CountCallback, &callbacks);
    ShutdownJobSystem();
    EXPECT_EQ(jobs.load(), 100) << "the background queue stops when idle";
    EXPECT_EQ(callbacks.load(), 0) << "queued callbacks are dropped";
}
} // namespace
