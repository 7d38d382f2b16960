/*
 * Exercises the job system from submission to shutdown, with real worker threads in most tests.
 * The fixture's test thread submits groups and waits on their fences; a waiting thread runs queued
 * jobs itself, so tests that need a job to run on a worker poll instead of waiting. Records on the
 * stack collect atomic counts and have to outlive the groups that write to them. Later tests drive
 * JobScheduler directly, where the pools are created before the scheduler and destroyed after it,
 * and check what each kind of shutdown does with queued jobs. The last part covers the semaphore's
 * counting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Futex.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
// A main queue of four workers, started by the test thread, which plays the
// main thread.
class JobSystemConcurrencyTest : public ::testing::Test
{
protected:
    static constexpr int kProcessors = 5;

    void SetUp() override
    {
        CurrentThread::SetAsMainThread();
        InitializeJobSystem(kProcessors);
        ASSERT_EQ(GetJobWorkerCount(), kProcessors - 1);
    }
    void TearDown() override
    {
        // Blockers must be let go first: a worker that still spins in one could not finish its job
        // during the shutdown. Without any blockers this merely sets the flag.
        ReleaseBlockers();
        ShutdownJobSystem();
    }

    // Occupies every worker with a job that spins until ReleaseBlockers, so
    // that only the test thread runs what it submits next.
    void BlockAllWorkers()
    {
        // Cleared before the submissions, because a flag left true by an earlier release would let
        // the new blockers return at once.
        m_Release = false;
        m_Blocked = 0;
        for (int i = 0; i < GetJobWorkerCount(); ++i)
            SubmitJob(m_Blockers.emplace_back(), Blocker, this);
        // A blocker does not return before the release, so one worker can hold just one, and a
        // full count means that no worker is free. The loop yields rather than waits on the
        // fences, as a wait could run a blocker on this thread, which would then spin forever.
        while (m_Blocked.load() < GetJobWorkerCount())
            std::this_thread::yield();
    }
    void ReleaseBlockers()
    {
        // The flag has to be set before the waits, which could not end otherwise.
        m_Release = true;
        for (JobGroupHandle& fence : m_Blockers)
            WaitForJobGroup(fence);
        m_Blockers.clear();
    }

private:
    static void Blocker(void* data)
    {
        auto* self = static_cast<JobSystemConcurrencyTest*>(data);
        self->m_Blocked.fetch_add(1);
        while (!self->m_Release.load())
            std::this_thread::yield();
    }

    std::atomic<bool> m_Release{false};
    std::atomic<int> m_Blocked{0};
    std::vector<JobGroupHandle> m_Blockers;
};

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on with its
// next check.
void ExpectEachIndexOnce(const ParallelRecord& r)
{
    for (int i = 0; i < r.count; ++i)
        ASSERT_EQ(r.calls[i].load(), 1) << "index " << i;
}

// Sizes run from a single index to far more than the workers, and rounds alternate between queued
// and immediately started groups. The wait also clears the handle, which is why the fence is empty
// afterwards.
TEST_F(JobSystemConcurrencyTest, ParallelForCallsEveryIndexOnceThenTheCompletionOnce)
{
    for (int n : {1, 2, 7, 64, 1000})
    {
        for (int round = 0; round < 20; ++round)
        {
            ParallelRecord r(n);
            JobGroupHandle fence;
            SubmitParallelJob(fence, RecordIndex, &r, n, RecordCompletion, round % 2 ? kJobStartNow : 0);
            WaitForJobGroup(fence);
            EXPECT_TRUE(fence.IsEmpty());
            ExpectEachIndexOnce(r);
            ASSERT_EQ(r.completions.load(), 1);
            ASSERT_EQ(r.doneSeenByCompletion.load(), n) << "the completion runs after every iteration";
        }
    }
}

TEST_F(JobSystemConcurrencyTest, FenceIsNotDoneWhileTheCompletionRuns)
{
    ParallelRecord r(16);
    // Set before the submission so that the completion cannot slip through. The polling below must
    // stay free of waits: a wait would last until the completion returns, and this thread is the
    // one that allows it.
    r.completionMayReturn = false;
    JobGroupHandle fence;
    SubmitParallelJob(fence, RecordIndex, &r, 16, RecordCompletion);
    while (!r.completionStarted.load())
        std::this_thread::yield();
    EXPECT_FALSE(IsJobGroupDone(fence));
    r.completionMayReturn = true;
    WaitForJobGroup(fence);
    EXPECT_EQ(r.completions.load(), 1);
}

// The two kinds of empty submission treat the fence differently. A parallel job of 0 iterations
// leaves it empty, while an empty job array keeps the handle of the finished group that it held
// before.
TEST_F(JobSystemConcurrencyTest, EmptySubmissionsLeaveFencesEmptyOrUntouched)
{
    JobGroupHandle never;
    EXPECT_TRUE(IsJobGroupDone(never));
    WaitForJobGroup(never);

    ParallelRecord r(1);
    JobGroupHandle fence;
    SubmitParallelJob(fence, RecordIndex, &r, 0, RecordCompletion);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(r.done.load() + r.completions.load(), 0) << "0 iterations call nothing";

    SubmitParallelJob(fence, RecordIndex, &r, 1, nullptr);
    // The variant that does not clear keeps group and version in the handle, which gives the next
    // step something to compare with.
    WaitForJobGroupNoClear(fence);
    JobGroupHandle before = fence;
    SubmitJobArray(fence, nullptr, 0);
    EXPECT_EQ(fence.group, before.group);
    EXPECT_EQ(fence.version, before.version);
    EXPECT_TRUE(IsJobGroupDone(fence));
}

void CountJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

TEST_F(JobSystemConcurrencyTest, SubmittingIntoAFenceWaitsForItsGroupFirst)
{
    BlockAllWorkers(); // the first job cannot run unless the second submission runs it
    std::atomic<int> count{0};
    JobGroupHandle fence;
    SubmitJob(fence, CountJob, &count);
    SubmitJob(fence, CountJob, &count);
    // Exactly 1: the second submission had to finish the first group on this thread before it
    // reused the fence, and its own job cannot have run while the workers are blocked.
    EXPECT_EQ(count.load(), 1);
    WaitForJobGroup(fence);
    EXPECT_EQ(count.load(), 2);
}

// waiter is a plain field, so it must be set before the submission and left alone afterwards; the
// jobs only read it.
struct ThreadRecord
{
    std::atomic<int> onWaiter{0};
    std::atomic<int> elsewhere{0};
    ThreadId waiter = 0;
};

void RecordThread(void* data, unsigned)
{
    auto* r = static_cast<ThreadRecord*>(data);
    (GetCurrentThreadID() == r->waiter ? r->onWaiter : r->elsewhere).fetch_add(1);
}

// With the workers held, all 50 iterations can run nowhere but inside the wait, on the test
// thread.
TEST_F(JobSystemConcurrencyTest, WaitingThreadRunsTheQueuedJobsItself)
{
    BlockAllWorkers();
    ThreadRecord r;
    r.waiter = GetCurrentThreadID();
    JobGroupHandle fence;
    SubmitParallelJob(fence, RecordThread, &r, 50, nullptr);
    WaitForJobGroup(fence);
    EXPECT_EQ(r.onWaiter.load(), 50);
    EXPECT_EQ(r.elsewhere.load(), 0);
}

// The first index of a parallel-for spins until every other index has run:
// the threads that hold queued jobs of the group behind it (a worker takes
// several at once while many are pending) must not keep those indices from
// the others. Bounded, so that a fault shows as a failure, not a hang.
struct FirstWaitsRecord
{
    static constexpr int kIndices = 4096;
    std::atomic<int> othersDone{0};
    std::atomic<bool> sawAllOthers{false};
    std::atomic<int> calls{0};
};

void FirstWaitsForTheRest(void* data, unsigned index)
{
    auto* r = static_cast<FirstWaitsRecord*>(data);
    r->calls.fetch_add(1);
    if (index != 0)
    {
        r->othersDone.fetch_add(1);
        return;
    }
    // Index 0 yields here without helping, so the other 4095 indices need other threads. If some
    // are stuck behind it, the loop ends after ten seconds and sawAllOthers stays false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r->othersDone.load() < FirstWaitsRecord::kIndices - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    r->sawAllOthers = r->othersDone.load() == FirstWaitsRecord::kIndices - 1;
}

TEST_F(JobSystemConcurrencyTest, IndicesHeldBehindABusyJobAreTakenByOtherThreads)
{
    for (int round = 0; round < 20; ++round)
    {
        FirstWaitsRecord r;
        JobGroupHandle fence;
        SubmitParallelJob(fence, FirstWaitsForTheRest, &r, FirstWaitsRecord::kIndices, nullptr,
                          round % 2 ? kJobStartNow : 0);
        WaitForJobGroup(fence);
        ASSERT_TRUE(r.sawAllOthers.load()) << "round " << round;
        ASSERT_EQ(r.calls.load(), FirstWaitsRecord::kIndices);
    }
}

// A dependency chain: every job of the first group increments a counter; the
// second group's job checks that all of them finished before it started.
struct ChainRecord
{
    // The two -1 values mark a job that has not run, apart from one that read a count of 0.
    static constexpr int kFirstJobs = 40;
    std::atomic<int> first{0};
    std::atomic<int> secondSawFirst{-1};
    std::atomic<int> thirdSawSecond{-1};
};

void ChainFirst(void* data, unsigned)
{
    auto* r = static_cast<ChainRecord*>(data);
    // The pauses make an iteration last a little, so that a second group started too early would
    // read fewer than 40.
    for (int spin = 0; spin < 200; ++spin)
        CpuPause();
    r->first.fetch_add(1);
}

void ChainSecond(void* data)
{
    auto* r = static_cast<ChainRecord*>(data);
    r->secondSawFirst = r->first.load();
}

// Copies what the second job saw. The value 40 can arrive here only if both dependencies held, one
// after the other.
void ChainThird(void* data)
{
    auto* r = static_cast<ChainRecord*>(data);
    r->thirdSawSecond = r->secondSawFirst.load();
}

// The start flags vary with the round: a starts now every third round, b every second. The early
// wait on a falls on rounds 0, 4, 8 and so on, when b was submitted without kJobStartNow.
TEST_F(JobSystemConcurrencyTest, DependenciesOrderJobs)
{
    for (int round = 0; round < 200; ++round)
    {
        ChainRecord r;
        JobGroupHandle a, b, c;
        SubmitParallelJob(a, ChainFirst, &r, ChainRecord::kFirstJobs, nullptr, round % 3 == 0 ? kJobStartNow : 0);
        SubmitJobAfter(b, ChainSecond, &r, a, round % 2 ? kJobStartNow : 0);
        SubmitJobAfter(c, ChainThird, &r, b);
        if (round % 4 == 0)
            WaitForJobGroup(a); // waiting on the dependency first must not disturb the chain
        WaitForJobGroup(c);
        ASSERT_EQ(r.secondSawFirst.load(), ChainRecord::kFirstJobs) << "round " << round;
        ASSERT_EQ(r.thirdSawSecond.load(), ChainRecord::kFirstJobs) << "round " << round;
        WaitForJobGroup(b);
    }
}

TEST_F(JobSystemConcurrencyTest, GroupStartedNowStartsItsQueuedDependencyFirst)
{
    BlockAllWorkers(); // the dependency stays in the group queue
    ChainRecord r;
    JobGroupHandle a, b;
    SubmitParallelJob(a, ChainFirst, &r, ChainRecord::kFirstJobs, nullptr);
    SubmitJobAfter(b, ChainSecond, &r, a, kJobStartNow);
    // Reliable, not a matter of timing: the workers are held and the test thread has not waited
    // yet, so nobody could have run a's jobs.
    EXPECT_FALSE(IsJobGroupDone(a));
    // b is running (attached to a, which its scheduling started); helping
    // for b runs a's jobs here, then b's.
    WaitForJobGroup(b);
    EXPECT_EQ(r.secondSawFirst.load(), ChainRecord::kFirstJobs);
    EXPECT_TRUE(IsJobGroupDone(a));
}

struct NestedRecord
{
    std::atomic<int> inner{0};
};

void InnerJob(void* data, unsigned)
{
    static_cast<NestedRecord*>(data)->inner.fetch_add(1);
}

void OuterJob(void* data, unsigned)
{
    JobGroupHandle fence;
    SubmitParallelJob(fence, InnerJob, data, 16, nullptr);
    WaitForJobGroup(fence); // a waiting worker helps, so this cannot starve the pool
}

// 32 outer jobs are more than the four workers and the test thread together. If waiting threads
// merely slept, each could end up inside an outer job with nobody left for the inner ones. The
// total is 32 * 16 = 512.
TEST_F(JobSystemConcurrencyTest, JobsThatWaitForJobsDoNotStarveThePool)
{
    NestedRecord r;
    JobGroupHandle fence;
    SubmitParallelJob(fence, OuterJob, &r, 32, nullptr);
    WaitForJobGroup(fence);
    EXPECT_EQ(r.inner.load(), 32 * 16);
}

void JobArrayEntryFunction(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

TEST_F(JobSystemConcurrencyTest, JobArrayRunsEveryEntry)
{
    std::atomic<int> counters[5] = {};
    JobArrayEntry jobs[5];
    // An own counter for each entry shows an entry that ran twice in place of another, which a
    // shared sum would hide.
    for (int i = 0; i < 5; ++i)
        jobs[i] = JobArrayEntry{JobArrayEntryFunction, &counters[i]};
    JobGroupHandle fence;
    SubmitJobArray(fence, jobs, 5);
    WaitForJobGroup(fence);
    for (std::atomic<int>& c : counters)
        EXPECT_EQ(c.load(), 1);
}

// The worker must have entered the job before the wait begins; otherwise the test thread could
// take the job itself instead of sleeping.
TEST_F(JobSystemConcurrencyTest, MainThreadSleepsUntilTheGroupCompletes)
{
    for (int round = 0; round < 20; ++round)
    {
        JobGate r;
        JobGroupHandle fence;
        SubmitJob(fence, WaitAtJobGate, &r);
        while (!r.started.load())
            std::this_thread::yield();
        // The ready stack is empty, so the main thread attaches a waiter and sleeps.
        std::thread releaser(
            [&r]
            {
                std::this_thread::yield();
                r.open = true;
            });
        WaitForJobGroup(fence);
        // The releaser holds a reference to r, so it has to end before r goes out of scope at the
        // end of the round.
        releaser.join();
        EXPECT_TRUE(r.open.load());
    }
}

// Each thread submits 300 pairs in which b depends on a. In odd rounds a is waited on before b and
// then once more, which makes the last wait one on a cleared handle. The total is 4 * 300 * 2 =
// 2400.
TEST_F(JobSystemConcurrencyTest, ManyThreadsSubmitAndWaitAtOnce)
{
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&total]
            {
                for (int i = 0; i < 300; ++i)
                {
                    JobGroupHandle a, b;
                    SubmitJob(a, CountJob, &total);
                    SubmitJobAfter(b, CountJob, &total, a);
                    if (i % 2)
                        WaitForJobGroup(a);
                    WaitForJobGroup(b);
                    WaitForJobGroup(a);
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(total.load(), 4 * 300 * 2);
}

TEST_F(JobSystemConcurrencyTest, MainQueueIsNamedAndItsWorkersToo)
{
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_STREQ(scheduler->GetQueueName(), "Sorvi Job System");
    EXPECT_STREQ(scheduler->GetThreadName(), "Worker Thread");
    std::string name;
    JobGroupHandle fence;
    SubmitJob(fence, RecordThreadName, &name);
    // Polls because a wait could run the job on the test thread and record that thread's name. The
    // string is not atomic, so it is read only once the group is done.
    while (!IsJobGroupDone(fence))
        std::this_thread::yield();
    EXPECT_EQ(name, "Worker Thread");
    WaitForJobGroup(fence);
}

// A request of -1 means one worker fewer than the processors; other requests are taken as they
// are. Both are then clamped: 200 processors give 199 and so 128, 0 processors give -1 and so 1,
// and a request of 0 or -5 also ends at 1.
TEST(JobWorkerCountTest, ProcessorsMinusOneClampedTo1Through128)
{
    struct Case
    {
        int requested, processors, workers;
    } cases[] = {
        {-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7}, {-1, 129, 128}, {-1, 200, 128},
        {-1, 0, 1}, {-5, 8, 1}, {0, 8, 1},  {6, 8, 6},      {300, 8, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateMainJobWorkerCount(c.requested, c.processors), c.workers)
            << c.requested << " " << c.processors;
}

// Runs real jobs at both ends of the clamp. One processor still gets one worker, and 200 stop at
// 128.
TEST(JobWorkerCountConcurrencyTest, MainQueueFollowsTheProcessorCount)
{
    for (int processors : {1, 200})
    {
        InitializeJobSystem(processors);
        EXPECT_EQ(GetJobWorkerCount(), processors == 1 ? 1 : 128);
        std::atomic<int> count{0};
        JobGroupHandle fence;
        SubmitParallelJob(
            fence, [](void* data, unsigned) { CountJob(data); }, &count, 300, nullptr);
        WaitForJobGroup(fence);
        EXPECT_EQ(count.load(), 300);
        ShutdownJobSystem();
    }
}

// Without a job system the submission itself runs the iterations and the completion, so the
// results are there with no wait and the fence stays empty.
TEST(JobSystemWithoutQueueTest, SubmissionsRunAtOnceOnTheCallingThread)
{
    ASSERT_FALSE(IsJobSystemCreated());
    EXPECT_EQ(GetJobWorkerCount(), 0);
    EXPECT_FALSE(RunOneQueuedJob());
    ParallelRecord r(10);
    JobGroupHandle fence;
    SubmitParallelJob(fence, RecordIndex, &r, 10, RecordCompletion);
    EXPECT_TRUE(fence.IsEmpty());
    ExpectEachIndexOnce(r);
    EXPECT_EQ(r.completions.load(), 1);
    std::atomic<int> count{0};
    SubmitJob(fence, CountJob, &count);
    EXPECT_EQ(count.load(), 1);
}

// The jobs alternate between flags 0 and 1, so the shutdown meets both kinds. Nothing waits on
// them: the count of 200 comes from the workers and the shutdown alone.
TEST(JobSchedulerConcurrencyTest, StopWhenIdleRunsEverythingQueued)
{
    CreateJobPools();
    std::atomic<int> count{0};
    {
        JobScheduler scheduler(2, 0x10000, -1, 0, "Test Queue", "Test Worker");
        for (int i = 0; i < 200; ++i)
            scheduler.SubmitGroup(CountJob, &count, JobGroupHandle(), i % 2);
        scheduler.Shutdown(JobScheduler::kQuitWhenIdle);
        EXPECT_EQ(count.load(), 200);
    }
    // The scheduler's scope has closed by now; the pools must not go before the scheduler that
    // uses them.
    DestroyJobPools();
}

TEST(JobSchedulerConcurrencyTest, StopNowLeavesQueuedJobsUnrunAndTheirFencesDone)
{
    CreateJobPools();
    std::atomic<int> count{0};
    {
        // Zero workers and no waiting thread leave nobody to run a job, so both groups are certain
        // to be pending at the shutdown. Their fences still become done, and a later wait on them
        // would not hang.
        JobScheduler scheduler(0, 0x10000, -1, 0, "Test Queue", "Test Worker");
        JobGroupHandle queued = scheduler.SubmitGroup(CountJob, &count, JobGroupHandle(), 0);
        JobGroupHandle started = scheduler.SubmitGroup(CountJob, &count, JobGroupHandle(), kJobStartNow);
        EXPECT_FALSE(JobScheduler::IsGroupDone(queued.group, queued.version));
        scheduler.Shutdown(JobScheduler::kQuitNow);
        EXPECT_EQ(count.load(), 0);
        EXPECT_TRUE(JobScheduler::IsGroupDone(queued.group, queued.version));
        EXPECT_TRUE(JobScheduler::IsGroupDone(started.group, started.version));
    }
    DestroyJobPools();
}

// A queue of its own (a subsystem's builder thread, say) shares the pools of
// nodes with the job system: stopping and starting the job system again
// beside it, or stopping the queue while the job system runs, leaves the
// other one working. Each queue runs a round of jobs after every step.
TEST(JobSchedulerConcurrencyTest, QueuesStopAndStartInAnyOrderBesideEachOther)
{
    std::atomic<int> count{0};
    // Grows by 50 with each round on either queue, and the count is compared after every step, so
    // a lost round shows where it happened. Three passes of three rounds give 450, and the four
    // rounds after them end at 650.
    int expected = 0;
    auto roundOn = [&](JobScheduler& scheduler)
    {
        JobGroupHandle fence = scheduler.ScheduleParallelGroup([](void* data, unsigned) { CountJob(data); }, &count, 50,
                                                               nullptr, JobGroupHandle(), kJobStartNow);
        scheduler.WaitForGroup(fence.group, fence.version);
        expected += 50;
        EXPECT_EQ(count.load(), expected);
    };
    auto roundOnMain = [&]
    {
        JobGroupHandle fence;
        SubmitParallelJob(
            fence, [](void* data, unsigned) { CountJob(data); }, &count, 50, nullptr);
        WaitForJobGroup(fence);
        expected += 50;
        EXPECT_EQ(count.load(), expected);
    };

    auto own = std::make_unique<JobScheduler>(1, 0x10000, -1, 0, "Test Queue", "Test Worker");
    for (int pass = 0; pass < 3; ++pass)
    {
        InitializeJobSystem(3);
        roundOnMain();
        roundOn(*own);
        ShutdownJobSystem();
        roundOn(*own);
    }
    InitializeJobSystem(3);
    // The reverse of the loop's order: the separate queue goes away while the job system keeps
    // running.
    own.reset();
    roundOnMain();
    own = std::make_unique<JobScheduler>(1, 0x10000, -1, 0, "Test Queue", "Test Worker");
    roundOn(*own);
    ShutdownJobSystem();
    roundOn(*own);
    own.reset();
    InitializeJobSystem(3);
    roundOnMain();
    ShutdownJobSystem();
}

// Jobs still queued when the job system shuts down are run, not dropped.
TEST(JobSystemTest, ShutdownRunsTheJobsStillQueued)
{
    InitializeJobSystem(2);
    // Static because the job is a lambda without captures, passed as a plain function. It is
    // therefore reset by hand, so that a repeated run of the test starts from 0.
    static std::atomic<int> s_Ran{0};
    s_Ran = 0;
    constexpr int kJobs = 40;
    // Two processors give a single worker, and every job sleeps, so submitting outruns it and jobs
    // are still queued when the shutdown begins. No fence is waited on, as a wait would drain the
    // queue from this thread.
    for (int i = 0; i < kJobs; ++i)
    {
        JobGroupHandle fence;
        SubmitJob(
            fence,
            [](void*)
            {
                ThreadSleep(0.002);
                ++s_Ran;
            },
            nullptr, kJobStartNow);
    }
    ShutdownJobSystem();
    EXPECT_EQ(s_Ran.load(), kJobs);
}

TEST(JobSemaphoreTest, CountNeverExceedsTheMaximum)
{
    JobSemaphore semaphore(4);
    semaphore.Release(2);
    EXPECT_EQ(semaphore.GetCount(), 2);
    // 2 + 10 is cut to the maximum of 4. The four waits that follow therefore return without
    // blocking and take the count to 0.
    semaphore.Release(10);
    EXPECT_EQ(semaphore.GetCount(), 4) << "never above the maximum";
    for (int i = 0; i < 4; ++i)
        semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(JobSemaphoreConcurrencyTest, ReleaseWakesAsManySleepersAsItWasAskedFor)
{
    JobSemaphore semaphore(3);
    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 3; ++i)
        sleepers.emplace_back(
            [&]
            {
                semaphore.Wait();
                woken.fetch_add(1);
            });
    // A negative count is the number of threads waiting, so -3 means that all three have
    // registered. An earlier release could be used up by a thread that had not begun to wait, and
    // the exact counts below would no longer hold.
    while (semaphore.GetCount() != -3)
        std::this_thread::yield();
    semaphore.Release(1);
    while (woken.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(semaphore.GetCount(), -2) << "two still sleep";
    // From -2, a release of 5 wakes the two sleepers and leaves 3, which is just the maximum.
    semaphore.Release(5);
    for (std::thread& t : sleepers)
        t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 3) << "the rest of the release is kept, up to the maximum";
}
} // namespace

// A worker that looked for work just before the groups were queued and the
// stop came sees the stop next: it still runs what was queued before it.
TEST(JobSchedulerConcurrencyTest, StopWhenIdleRightAfterQueuingRunsEveryGroup)
{
    CreateJobPools();
    for (int round = 0; round < 1000; ++round)
    {
        // Declared before the scheduler, so it is destroyed after it and outlives the jobs that
        // write to it.
        std::atomic<int> count{0};
        JobScheduler scheduler(1, 0x10000, -1, 0, "Test Queue", "Test Worker");
        // Some rounds let the worker settle into its idle wait first.
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 100));
        // Odd rounds come here after a sleep of 0 to 600 microseconds, even rounds straight after
        // the scheduler was built, so the groups meet the worker at different points of its start
        // and its idle wait.
        for (int i = 0; i < 20; ++i)
            scheduler.SubmitGroup(CountJob, &count, scheduler.GetDefaultDependency(), 0);
        scheduler.Shutdown(JobScheduler::kQuitWhenIdle);
        ASSERT_EQ(count.load(), 20) << "round " << round;
    }
    DestroyJobPools();
}
