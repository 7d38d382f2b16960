#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Jobs/Tests/JobTestHelpers.h"

// Workers take many ready jobs in one step while many are pending. These
// tests hold such shares against waits, several groups at once and a
// shutdown in the middle.

namespace
{
void CountJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

struct WaitingJobs
{
    JobScheduler* scheduler = nullptr;
    JobGroupHandle awaited;
    std::atomic<int> waited{0};
};

void WaitForAwaited(void* data, unsigned)
{
    WaitingJobs* w = static_cast<WaitingJobs*>(data);
    w->scheduler->WaitForGroup(w->awaited.group, w->awaited.version);
    w->waited.fetch_add(1);
}

// Waits without helping, so that only the scheduler's own worker runs jobs.
void PollUntilDone(const JobGroupHandle& fence)
{
    while (!JobScheduler::IsGroupDone(fence.group, fence.version))
        std::this_thread::yield();
}

// A queue of one worker, held at a gate job until Open, so that the test
// thread arranges the ready stack and the group queue alone.
class GatedJobQueueConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobPools();
        scheduler = new JobScheduler(1, 0x10000, -1, 0, "Test Queue", "Test Worker");
        gateFence = scheduler->SubmitGroup(WaitAtJobGate, &gate, JobGroupHandle(), kJobStartNow);
        while (!gate.started.load())
            std::this_thread::yield();
    }
    void TearDown() override
    {
        Open();
        PollUntilDone(gateFence);
        EXPECT_EQ(scheduler->GetPendingJobCount(), 0);
        delete scheduler;
        DestroyJobPools();
    }
    void Open() { gate.open = true; }

    JobScheduler* scheduler = nullptr;
    JobGate gate;
    JobGroupHandle gateFence;
};
} // namespace

TEST_F(GatedJobQueueConcurrencyTest, AJobThatWaitsHandsBackTheJobsItTookWithIt)
{
    // The ready stack, top to bottom: 15 jobs that wait for the next group's
    // only job, that job, then enough filler that the worker takes a share
    // of 16.
    std::atomic<int> filler{0};
    std::vector<JobArrayEntry> fillerJobs(2000, JobArrayEntry{CountJob, &filler});
    JobGroupHandle fillerFence =
        scheduler->SubmitJobArray(fillerJobs.data(), int(fillerJobs.size()), JobGroupHandle(), kJobStartNow);
    std::atomic<int> awaitedRuns{0};
    WaitingJobs waiting;
    waiting.scheduler = scheduler;
    waiting.awaited = scheduler->SubmitGroup(CountJob, &awaitedRuns, JobGroupHandle(), kJobStartNow);
    JobGroupHandle waitingFence =
        scheduler->ScheduleParallelGroup(WaitForAwaited, &waiting, 15, nullptr, JobGroupHandle(), kJobStartNow);
    Open();

    // Had the worker kept the awaited job behind the first waiting job,
    // nobody could ever run it.
    PollUntilDone(waitingFence);
    EXPECT_EQ(waiting.waited.load(), 15);
    EXPECT_EQ(awaitedRuns.load(), 1);
    PollUntilDone(fillerFence);
    EXPECT_EQ(filler.load(), 2000);
}

TEST(JobShareConcurrencyTest, SharesThatSpanSeveralGroupsAccountForEachGroupApart)
{
    CreateJobPools();
    {
        JobScheduler scheduler(4, 0x10000, -1, 0, "Test Queue", "Test Worker");
        std::atomic<int> faults{0};
        std::vector<std::thread> submitters;
        for (int t = 0; t < 3; ++t)
            submitters.emplace_back(
                [&scheduler, &faults, t]
                {
                    for (int round = 0; round < 20; ++round)
                    {
                        // Sizes around the share boundaries, started at once
                        // so that the groups lie next to each other on the
                        // ready stack.
                        const int n = 1 + (round * 37 + t * 101) % 700;
                        ParallelRecord loop(n);
                        JobGroupHandle fence = scheduler.ScheduleParallelGroup(RecordIndex, &loop, n, RecordCompletion,
                                                                               JobGroupHandle(), kJobStartNow);
                        scheduler.WaitForGroup(fence.group, fence.version);
                        for (int i = 0; i < n; ++i)
                            if (loop.calls[i].load() != 1)
                                faults.fetch_add(1);
                        if (loop.completions.load() != 1 || loop.doneSeenByCompletion.load() != n)
                            faults.fetch_add(1);
                    }
                });
        for (std::thread& t : submitters)
            t.join();
        EXPECT_EQ(faults.load(), 0);
        EXPECT_EQ(scheduler.GetPendingJobCount(), 0);
    }
    DestroyJobPools();
}

TEST(JobShareConcurrencyTest, StopNowInTheMiddleOfSharesLeavesEveryFenceDone)
{
    CreateJobPools();
    std::atomic<int> count{0};
    std::vector<JobGroupHandle> fences;
    {
        JobScheduler scheduler(3, 0x10000, -1, 0, "Test Queue", "Test Worker");
        std::vector<JobArrayEntry> jobs(3000, JobArrayEntry{CountJob, &count});
        for (int i = 0; i < 4; ++i)
            fences.push_back(scheduler.SubmitJobArray(jobs.data(), int(jobs.size()), JobGroupHandle(), i % 2));
        while (count.load() == 0)
            std::this_thread::yield();
        scheduler.Shutdown(JobScheduler::kQuitNow);
        EXPECT_LE(count.load(), 4 * 3000);
        for (const JobGroupHandle& fence : fences)
            EXPECT_TRUE(JobScheduler::IsGroupDone(fence.group, fence.version));
    }
    DestroyJobPools();
}

namespace
{
struct OrderedCounts
{
    std::atomic<int> runs{0};
    std::atomic<int> completions{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<int> lastChainStep{-1};
};

struct ChainStep
{
    OrderedCounts* counts;
    int step;
};

void RunChainStep(void* data)
{
    ChainStep* s = static_cast<ChainStep*>(data);
    // Each step depends on the one before it.
    if (s->counts->lastChainStep.exchange(s->step) != s->step - 1)
        s->counts->outOfOrder.fetch_add(1);
    s->counts->runs.fetch_add(1);
}

void CountIndex(void* data, unsigned)
{
    static_cast<OrderedCounts*>(data)->runs.fetch_add(1);
}

void CountCompletion(void* data)
{
    static_cast<OrderedCounts*>(data)->completions.fetch_add(1);
}
} // namespace

TEST_F(GatedJobQueueConcurrencyTest, GroupsDequeuedTogetherAllStartWithTheirDependencies)
{
    // While the only worker is held, the group queue fills with a chain of
    // dependent single jobs, parallel groups with completions, and one group
    // the test thread starts itself before the worker gets to it.
    OrderedCounts chained, parallel, early;
    std::vector<ChainStep> steps(12);
    std::vector<JobGroupHandle> fences;
    JobGroupHandle previous;
    for (int i = 0; i < 12; ++i)
    {
        steps[i] = ChainStep{&chained, i};
        previous = scheduler->SubmitGroup(RunChainStep, &steps[i], previous, 0);
        fences.push_back(previous);
        fences.push_back(
            scheduler->ScheduleParallelGroup(CountIndex, &parallel, 5, CountCompletion, JobGroupHandle(), 0));
    }
    JobGroupHandle startedEarly = scheduler->SubmitGroup(CountJob, &early.runs, JobGroupHandle(), 0);
    fences.push_back(startedEarly);
    scheduler->WaitForGroup(startedEarly.group, startedEarly.version);
    EXPECT_EQ(early.runs.load(), 1);
    Open();

    for (const JobGroupHandle& fence : fences)
        PollUntilDone(fence);
    EXPECT_EQ(chained.runs.load(), 12);
    EXPECT_EQ(chained.outOfOrder.load(), 0);
    EXPECT_EQ(parallel.runs.load(), 12 * 5);
    EXPECT_EQ(parallel.completions.load(), 12);
    EXPECT_EQ(early.runs.load(), 1);
}
