/*
 * Checks how jobs are collected before they reach the queue and how work is cut into pieces. The
 * fixture tests use a job system of three workers: JobSubmitBatch holds submissions back until a
 * kick, and JobFenceArray gathers several groups behind one handle. The job functions write to
 * atomic counters in objects on the test's stack, so the fences must be done before those objects
 * go out of scope. The block range and item batch tests are arithmetic on the calling thread; one
 * of them asserts that no job system exists, which relies on the fixture's TearDown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"

namespace
{
// A main queue of three workers.
class JobBatchConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CurrentThread::SetAsMainThread();
        // One of the four processors is left to the calling thread, which gives three workers. The
        // kick size and the job counts expected further down are derived from that 3, so a change
        // here changes them too.
        InitializeJobSystem(4);
        ASSERT_EQ(GetJobWorkerCount(), 3);
    }
    void TearDown() override { ShutdownJobSystem(); }
};

void CountJob(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// The maximum equals the worker count, 3. The third and the sixth submission reach it, kick by
// themselves and bring the collected count back to 0, which leaves the seventh job alone in the
// batch until the explicit KickJobs.
TEST_F(JobBatchConcurrencyTest, PerWorkerMaximumKicksAfterEveryThreeJobs)
{
    std::atomic<int> count{0};
    JobSubmitBatch batch(0, JobSubmitBatch::kKickPerWorker);
    EXPECT_EQ(batch.GetMaximumJobs(), 3);
    JobGroupHandle fences[7];
    int expectedCollected[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i)
    {
        batch.SubmitJobAfter(fences[i], CountJob, &count, JobGroupHandle());
        EXPECT_EQ(batch.GetCollectedJobCount(), expectedCollected[i]) << "job " << i;
    }
    EXPECT_FALSE(IsJobGroupDone(fences[6])) << "the seventh job waits for the next kick";
    batch.KickJobs();
    for (JobGroupHandle& fence : fences)
        WaitForJobGroup(fence);
    EXPECT_EQ(count.load(), 7);
}

TEST_F(JobBatchConcurrencyTest, NeverKickingBatchPublishesOnlyOnKickJobs)
{
    std::atomic<int> count{0};
    JobSubmitBatch batch(0, JobSubmitBatch::kNeverKick);
    batch.KickJobs(); // empty: nothing happens
    JobGroupHandle fences[20];
    for (JobGroupHandle& fence : fences)
        batch.SubmitJobAfter(fence, CountJob, &count, JobGroupHandle());
    EXPECT_EQ(batch.GetCollectedJobCount(), 20);
    // Used as a probe: the call takes a job from the queue if there is one, so false shows that
    // none of the 20 collected jobs has been published.
    EXPECT_FALSE(RunOneQueuedJob()) << "nothing is queued before the kick";
    EXPECT_EQ(count.load(), 0);
    batch.KickJobs();
    EXPECT_EQ(batch.GetCollectedJobCount(), 0);
    for (JobGroupHandle& fence : fences)
        WaitForJobGroup(fence);
    EXPECT_EQ(count.load(), 20);
}

// A fence is usable as soon as the job is collected, even though the queue knows nothing of it
// yet. The kick that follows must then cope with a group that has already run: a total of 2, not
// 3, shows that the first job is not run a second time.
TEST_F(JobBatchConcurrencyTest, WaitingBeforeTheKickRunsTheJobOnTheWaiter)
{
    std::atomic<int> count{0};
    JobSubmitBatch batch(0, JobSubmitBatch::kNeverKick);
    JobGroupHandle first, second;
    batch.SubmitJobAfter(first, CountJob, &count, JobGroupHandle());
    batch.SubmitJobAfter(second, CountJob, &count, JobGroupHandle());
    WaitForJobGroup(first);
    EXPECT_EQ(count.load(), 1);
    batch.KickJobs(); // the group that already ran is only accounted for by the queue
    WaitForJobGroup(second);
    EXPECT_EQ(count.load(), 2);
}

// Shared by a parallel group and the job that depends on it. The initial -1 in seen tells a
// dependent job that never ran from one that ran too early and read 0.
struct OrderRecord
{
    static constexpr int kFirst = 30;
    std::atomic<int> first{0};
    std::atomic<int> seen{-1};
    std::atomic<int> completions{0};
};

void OrderFirst(void* data, unsigned)
{
    static_cast<OrderRecord*>(data)->first.fetch_add(1);
}

void OrderFirstDone(void* data)
{
    static_cast<OrderRecord*>(data)->completions.fetch_add(1);
}

void OrderSecond(void* data)
{
    auto* r = static_cast<OrderRecord*>(data);
    r->seen = r->first.load();
}

// Both groups go through one batch, in odd rounds without automatic kicks and in even rounds with
// a maximum of 8. The dependent job must read all 30 increments whichever way the groups were
// published.
TEST_F(JobBatchConcurrencyTest, DependenciesInsideABatchHold)
{
    for (int round = 0; round < 100; ++round)
    {
        OrderRecord r;
        JobGroupHandle a, b;
        JobSubmitBatch batch(0, round % 2 ? JobSubmitBatch::kNeverKick : 8);
        batch.SubmitParallelJobAfter(a, OrderFirst, &r, OrderRecord::kFirst, OrderFirstDone, JobGroupHandle());
        batch.SubmitJobAfter(b, OrderSecond, &r, a);
        batch.KickJobs();
        WaitForJobGroup(b);
        ASSERT_EQ(r.seen.load(), OrderRecord::kFirst);
        // The completion is checked only after a wait on a itself, since the assertion on seen
        // covers just the iterations.
        WaitForJobGroup(a);
        ASSERT_EQ(r.completions.load(), 1);
    }
}

struct FenceArrayRecord
{
    std::atomic<int> iterations{0};
    std::atomic<int> completions{0};
};

void FenceArrayIteration(void* data, unsigned)
{
    static_cast<FenceArrayRecord*>(data)->iterations.fetch_add(1);
}

void FenceArrayCompletion(void* data)
{
    static_cast<FenceArrayRecord*>(data)->completions.fetch_add(1);
}

// The four groups get 10, 20, 30 and 40 iterations and a record each, so a lost or doubled group
// shows in its own counter. The holder becomes waitable for all of them once it is closed.
TEST_F(JobBatchConcurrencyTest, ClosedFenceArrayWaitsForEveryJobAdded)
{
    for (int round = 0; round < 50; ++round)
    {
        FenceArrayRecord records[4];
        JobGroupHandle holder;
        JobFenceArray::Begin(holder, 4);
        ASSERT_TRUE(JobFenceArray::IsOpen(holder));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(JobFenceArray::AddParallelJobAfter(holder, FenceArrayIteration, &records[i], 10 * (i + 1),
                                                           JobGroupHandle(), FenceArrayCompletion, 0));
        // The refused group must not run either: it would add one iteration to records[0], and the
        // check for exactly 10 below would fail.
        EXPECT_FALSE(JobFenceArray::AddParallelJobAfter(holder, FenceArrayIteration, &records[0], 1, JobGroupHandle(),
                                                        nullptr, 0))
            << "the array is full";
        JobFenceArray::Close(holder, 0);
        EXPECT_FALSE(JobFenceArray::IsOpen(holder));
        WaitForJobGroup(holder);
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_EQ(records[i].iterations.load(), 10 * (i + 1));
            ASSERT_EQ(records[i].completions.load(), 1);
        }
    }
}

// Covers a capacity of zero, an array closed without a single group, and Begin on a holder that is
// still open.
TEST_F(JobBatchConcurrencyTest, FenceArrayEdges)
{
    JobGroupHandle holder;
    JobFenceArray::Begin(holder, 0);
    EXPECT_TRUE(holder.IsEmpty());
    JobFenceArray::Close(holder, 0); // nothing to close

    JobFenceArray::Begin(holder, 2);
    JobFenceArray::Close(holder, 0); // no fence added: the block is simply freed
    EXPECT_TRUE(holder.IsEmpty());

    // Beginning again over an open array closes that one first.
    FenceArrayRecord r;
    JobFenceArray::Begin(holder, 1);
    JobFenceArray::AddParallelJobAfter(holder, FenceArrayIteration, &r, 5, JobGroupHandle(), nullptr, 0);
    JobFenceArray::Begin(holder, 1);
    // No wait precedes this check, so the second Begin itself must not return before the five
    // iterations of the first array are finished.
    EXPECT_EQ(r.iterations.load(), 5);
    JobFenceArray::Close(holder, 0);
    EXPECT_TRUE(holder.IsEmpty());
}

// The item count is divided by the items per job and rounded up, so 25 items at 10 each need 3
// jobs, while 1000 single items hit the limit of 8 that three workers allow. The clamped variant
// stops at the worker count.
TEST_F(JobBatchConcurrencyTest, JobCountsFollowTheWorkers)
{
    EXPECT_EQ(CalculateJobCount(100, 10), 8) << "min(2 * 3 + 2, 10, 16)";
    EXPECT_EQ(CalculateJobCount(1000, 1), 8);
    EXPECT_EQ(CalculateJobCount(25, 10), 3);
    EXPECT_EQ(CalculateJobCountClampedToWorkers(100, 10), 3);
    EXPECT_EQ(CalculateJobCountClampedToWorkers(5, 10), 1);
    BlockRange ranges[kMaxBlockRanges];
    // 100 items over 8 jobs give ranges of 13, rounded up from 12.5. Seven full ranges cover 0 to
    // 90, and the last one starts at 91 with the 9 items left.
    ASSERT_EQ(CalculateJobCountForItems(ranges, 100, 10), 8);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(ranges[i].startIndex, 13 * i);
        EXPECT_EQ(ranges[i].rangeSize, 13);
        EXPECT_EQ(ranges[i].rangesTotal, 8);
    }
    EXPECT_EQ(ranges[7].startIndex, 91);
    EXPECT_EQ(ranges[7].rangeSize, 9);
}

TEST(BlockRangeTest, WithoutWorkersOneJobOrNone)
{
    ASSERT_FALSE(IsJobSystemCreated());
    EXPECT_EQ(CalculateJobCount(100, 10), 1);
    // The two functions differ without workers: the plain count still yields one job for the
    // caller, the clamped one yields 0, so code that uses it has to handle no jobs at all.
    EXPECT_EQ(CalculateJobCountClampedToWorkers(100, 10), 0);
    BlockRange ranges[kMaxBlockRanges];
    ASSERT_EQ(CalculateJobCountForItems(ranges, 100, 10), 1);
    EXPECT_EQ(ranges[0].startIndex, 0);
    EXPECT_EQ(ranges[0].rangeSize, 100);
}

// The range size is items / jobs rounded up, and the number of ranges follows from that size, so
// it can be below the number of jobs. For 17 items and 16 jobs the size is 2, which makes 8 full
// ranges and a ninth with 1 item.
TEST(BlockRangeTest, ConfigureMakesCeilSizedRanges)
{
    struct Case
    {
        int items, jobs, ranges, size, lastSize;
    } cases[] = {
        {100, 8, 8, 13, 9}, {10, 3, 3, 4, 2}, {9, 3, 3, 3, 3}, {5, 8, 5, 1, 1}, {17, 16, 9, 2, 1}, {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[kMaxBlockRanges];
        ASSERT_EQ(ConfigureBlockRanges(ranges, c.items, c.jobs), c.ranges) << c.items << "/" << c.jobs;
        // With a single range the first is also the last, so it has the last range's size.
        EXPECT_EQ(ranges[0].rangeSize, c.ranges == 1 ? c.lastSize : c.size);
        EXPECT_EQ(ranges[c.ranges - 1].rangeSize, c.lastSize);
        EXPECT_EQ(ranges[c.ranges - 1].startIndex + ranges[c.ranges - 1].rangeSize, c.items);
    }
    BlockRange ranges[kMaxBlockRanges];
    EXPECT_EQ(ConfigureBlockRanges(ranges, 0, 4), 0);
    EXPECT_EQ(ConfigureBlockRanges(ranges, 10, 0), 0);
}

TEST(BlockRangeTest, EndAndTakeLastScanFromTheBack)
{
    // Fields are start, size and total. Ranges 2 and 3 are empty, so the end comes from range 1: 3
    // + 2 = 5.
    BlockRange ranges[4] = {{0, 3, 4}, {3, 2, 4}, {5, 0, 4}, {8, 0, 4}};
    EXPECT_EQ(GetBlockRangeEnd(ranges, 4), 5);
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 4, 0), 4);
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 4, 0), 3);
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 4, 0), -1) << "never from the range at the lower index";
    EXPECT_EQ(ranges[0].rangeSize, 3);
    EXPECT_EQ(GetBlockRangeEnd(ranges, 4), 3);
    // Range 1 is used up by now. A lower index of -1 opens range 0 as well, whose last item is 2.
    EXPECT_EQ(TakeLastFromBlockRanges(ranges, 4, -1), 2);
    ranges[0].rangeSize = 0;
    EXPECT_EQ(GetBlockRangeEnd(ranges, 4), 0);
}

TEST(DistributeItemsToBatchesTest, RunsFillBatchesPieceByPiece)
{
    ItemBatch batches[8] = {};
    // Batches hold 4 items and ids start at 100. The first run puts 3 items in batch 0; the second
    // splits its 6 into 1 for the rest of batch 0, 4 for batch 1 and 1 for batch 2.
    ItemBatchPacker packer = {0, 0, 100, batches, 4};
    DynamicArray<ItemBatchEntry> entries(kMemTest);
    DynamicArray<uint32_t> ids(kMemTest);
    ItemBatchRun run;

    ASSERT_TRUE(DistributeItemsToBatches(run, packer, 3, entries, ids));
    EXPECT_EQ(run.firstEntry, 0u);
    EXPECT_EQ(run.entryCount, 1u);
    ASSERT_TRUE(DistributeItemsToBatches(run, packer, 6, entries, ids)); // 1 + 4 + 1
    EXPECT_EQ(run.firstEntry, 1u);
    EXPECT_EQ(run.entryCount, 3u);
    ASSERT_TRUE(DistributeItemsToBatches(run, packer, 0, entries, ids));
    EXPECT_EQ(run.entryCount, 0u);

    struct Expected
    {
        uint32_t offset, count, id;
    } expected[] = {{0, 3, 100}, {0, 1, 101}, {1, 4, 101}, {5, 1, 101}};
    // An offset counts from the start of the run, not of the batch: the pieces of the second run
    // begin at 0, 1 and 5. All three carry the same id, 101.
    ASSERT_EQ(entries.Size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(entries[i].offset, expected[i].offset) << i;
        EXPECT_EQ(entries[i].count, expected[i].count) << i;
        EXPECT_EQ(ids[i], expected[i].id) << i;
    }
    EXPECT_EQ(packer.currentBatch, 2u);
    EXPECT_EQ(packer.usedInBatch, 1u);
    EXPECT_EQ(packer.nextId, 103u) << "every run takes an id, the empty one too";
    EXPECT_EQ(batches[0].entryCount, 2u);
    EXPECT_EQ(batches[1].firstEntry, 2u);
    EXPECT_EQ(batches[1].entryCount, 1u);
    EXPECT_EQ(batches[2].firstEntry, 3u);
    EXPECT_EQ(batches[2].entryCount, 1u);

    ItemBatchPacker empty = {0, 0, 0, batches, 0};
    EXPECT_FALSE(DistributeItemsToBatches(run, empty, 5, entries, ids)) << "batches of 0 items";
}
} // namespace
