#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Memory/BucketAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/MainThreadSplitAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;

class SplitFixture : public ::testing::Test
{
protected:
    template <typename F> void OnWorker(F f)
    {
        std::thread worker(f);
        worker.join();
    }

    TestRouter m_Router{false};
    BucketAllocator m_Bucket{"ALLOC_BUCKET", 16, 8, 4 * kMB, 1, m_Router.get()};
    DynamicHeapAllocator m_Main{4 * kMB, 1024, false, nullptr, "ALLOC_DEFAULT_MAIN"};
    DynamicHeapAllocator m_Thread{kMB, 1024, true, nullptr, "ALLOC_DEFAULT_THREAD"};
    MainThreadSplitAllocator m_Split{"ALLOC_DEFAULT", &m_Bucket, &m_Main, &m_Thread, m_Router.get()};
};

using MainThreadSplitAllocatorTest = SplitFixture;
using MainThreadSplitAllocatorConcurrencyTest = SplitFixture;
} // namespace

TEST_F(MainThreadSplitAllocatorTest, SmallBlocksComeFromTheBucketsOthersFromTheMainHeap)
{
    void* small = m_Split.Allocate(128, 16);
    void* large = m_Split.Allocate(129, 16);
    void* aligned = m_Split.Allocate(64, 32);
    EXPECT_TRUE(m_Bucket.OwnsPointer(small));
    EXPECT_TRUE(m_Main.OwnsPointer(large));
    EXPECT_TRUE(m_Main.OwnsPointer(aligned));
    EXPECT_EQ(m_Split.GetBlockSize(small), 128u);
    EXPECT_EQ(m_Split.GetBlockSize(large), m_Main.GetBlockSize(large));
    EXPECT_EQ(m_Split.GetUsedBytes(), m_Main.GetUsedBytes() + m_Thread.GetUsedBytes());
    EXPECT_EQ(m_Split.GetReservedBytes(), m_Main.GetReservedBytes() + m_Thread.GetReservedBytes());
    EXPECT_TRUE(m_Split.ValidatePools());
    for (void* p : {small, large, aligned})
        EXPECT_TRUE(m_Split.FreeIfOwned(p));
    int local;
    EXPECT_FALSE(m_Split.OwnsPointer(&local));
    EXPECT_FALSE(m_Split.FreeIfOwned(&local));
    EXPECT_EQ(m_Split.GetAllocationCount(), 0u);
}

TEST_F(MainThreadSplitAllocatorTest, ReallocationMovesBucketBlocksIntoTheHeapAndKeepsThemOnFailure)
{
    char* p = static_cast<char*>(m_Split.Allocate(40, 16));
    Fill(p, 40, 6);
    char* grown = static_cast<char*>(m_Split.Reallocate(p, 4000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(m_Main.OwnsPointer(grown));
    EXPECT_TRUE(HasPattern(grown, 40, 6));
    EXPECT_EQ(m_Bucket.GetUsedBytes(), 0u);

    ProbeSleepRecorder sleeps;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Split.Reallocate(grown, kImpossibleSize, 16), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasPattern(grown, 40, 6));
    EXPECT_EQ(m_Split.GetBlockSize(grown), m_Main.GetBlockSize(grown));

    char* bucketBlock = static_cast<char*>(m_Split.Allocate(40, 16));
    Fill(bucketBlock, 40, 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Split.Reallocate(bucketBlock, kImpossibleSize, 16), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasPattern(bucketBlock, 40, 8));
    EXPECT_TRUE(m_Bucket.OwnsPointer(bucketBlock));
    m_Split.Deallocate(grown);
    m_Split.Deallocate(bucketBlock);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, OtherThreadsUseTheThreadHeap)
{
    void* fromWorker = nullptr;
    OnWorker([&] { fromWorker = m_Split.Allocate(1000, 16); });
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_TRUE(m_Thread.OwnsPointer(fromWorker));
    EXPECT_FALSE(m_Main.OwnsPointer(fromWorker));
    // The main thread may free a thread-heap block directly.
    EXPECT_TRUE(m_Split.FreeIfOwned(fromWorker));
    EXPECT_EQ(m_Thread.GetAllocationCount(), 0u);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, MainHeapBlocksFreedElsewhereWaitForTheMainThread)
{
    void* first = m_Split.Allocate(1000, 16);
    void* second = m_Split.Allocate(2000, 16);
    OnWorker(
        [&]
        {
            EXPECT_TRUE(m_Split.FreeIfOwned(first));
            EXPECT_TRUE(m_Split.FreeIfOwned(second));
        });
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 2u);
    EXPECT_EQ(m_Main.GetAllocationCount(), 2u);

    // The next main-heap allocation performs the queued frees first.
    void* next = m_Split.Allocate(500, 16);
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 0u);
    EXPECT_EQ(m_Main.GetAllocationCount(), 1u);

    OnWorker([&] { m_Split.Deallocate(next); });
    EXPECT_EQ(m_Main.GetAllocationCount(), 1u);
    m_Split.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetAllocationCount(), 0u);
    m_Split.ThreadCleanup();
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, WorkerReallocationOfAMainBlockMovesItToTheThreadHeap)
{
    char* block = static_cast<char*>(m_Split.Allocate(600, 16));
    Fill(block, 600, 2);
    char* moved = nullptr;
    OnWorker([&] { moved = static_cast<char*>(m_Split.Reallocate(block, 900, 16)); });
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(m_Thread.OwnsPointer(moved));
    EXPECT_TRUE(HasPattern(moved, 600, 2));
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 1u);
    m_Split.FrameMaintenance(true);
    EXPECT_EQ(m_Main.GetAllocationCount(), 0u);
    m_Split.Deallocate(moved);
}

TEST_F(MainThreadSplitAllocatorConcurrencyTest, BlocksOfNeitherHeapAreNotClaimedOnOtherThreads)
{
    DynamicHeapAllocator stranger(kMB, 0, true, nullptr, "ALLOC_OTHER");
    void* foreign = stranger.Allocate(300, 16);
    OnWorker(
        [&]
        {
            EXPECT_FALSE(m_Split.OwnsPointer(foreign));
            EXPECT_FALSE(m_Split.FreeIfOwned(foreign));
        });
    EXPECT_EQ(m_Split.GetDeferredFreeCount(), 0u);
    stranger.Deallocate(foreign);
}
