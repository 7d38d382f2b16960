/*
 * Exercises the allocators for short-lived memory: the per-thread stack, the TLS front that
 * forwards to the calling thread's stack, and the linear allocator shared between threads. The
 * tests drive each one through filling up, spilling into the kMemTempOverflow allocator, freeing
 * out of order, reallocating and frame maintenance. Several read the block header in front of the
 * user pointer, so they depend on its layout as well as on the public calls. Log output is
 * recorded where a misuse or a leak has to be reported.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;
constexpr size_t kStackSize = 64 * 1024;

// The router is declared before the stack because the stack is constructed with a pointer to it
// and must be destroyed first.
class StackAllocatorTest : public ::testing::Test
{
protected:
    LabelAllocator* Overflow() const { return m_Router->GetAllocatorForLabel(kMemTempOverflow); }

    TestRouter m_Router;
    StackAllocator m_Stack{kStackSize, kMemTempOverflow, "ALLOC_TEMP_THREAD", m_Router.get()};
};

// Blocks are 1 MB and at most 64 of them exist, numbers the tests below rely on. The router again
// has to outlive the allocator.
class ThreadsafeLinearAllocatorTest : public ::testing::Test
{
protected:
    TestRouter m_Router;
    ThreadsafeLinearAllocator m_Linear{kMB, 64, "ALLOC_TEMP_JOB", m_Router.get()};
};
} // namespace

TEST_F(StackAllocatorTest, FreedBlocksAreReclaimedOnceTheBlocksAboveThemGo)
{
    char* first = static_cast<char*>(m_Stack.Allocate(100, 16));
    const char* afterFirst = m_Stack.GetFreeStart();
    char* second = static_cast<char*>(m_Stack.Allocate(200, 16));
    char* third = static_cast<char*>(m_Stack.Allocate(300, 16));
    ASSERT_TRUE(first && second && third);
    // The free start is the exact end of the block; padding is added only when the next block is
    // placed.
    EXPECT_EQ(afterFirst, first + 100);
    EXPECT_TRUE(IsAligned(second, 16));
    // The first block ends at offset 100. The next user pointer needs room for a header and
    // 16-byte alignment, so 100 is padded to 112 and the header follows.
    EXPECT_EQ(second, first + 112 + StackAllocator::kHeaderSize);
    // Used bytes are the requested sizes, 100 + 200 + 300; headers are reported apart, as
    // overhead.
    EXPECT_EQ(m_Stack.GetUsedBytes(), 600u);
    EXPECT_EQ(m_Stack.GetOverheadBytes(), 3 * StackAllocator::kHeaderSize);
    EXPECT_EQ(m_Stack.GetBlockSize(third), 300u);

    m_Stack.Deallocate(second);
    EXPECT_EQ(m_Stack.GetFreeStart(), third + 300); // still held by the third block
    EXPECT_EQ(m_Stack.GetUsedBytes(), 400u);
    m_Stack.Deallocate(third);
    // The second block was freed earlier but lay under the third. Freeing the third releases both,
    // so the free start drops to the end of the first.
    EXPECT_EQ(m_Stack.GetFreeStart(), afterFirst);
    m_Stack.Deallocate(first);
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_EQ(m_Stack.GetAllocationCount(), 0u);
    EXPECT_EQ(m_Stack.GetPeakUsedBytes(), 600u);
}

TEST_F(StackAllocatorTest, RequestsThatDoNotFitGoToTheOverflowAllocator)
{
    // A request for the full capacity cannot fit, because its header needs room too.
    void* whole = m_Stack.Allocate(kStackSize, 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(Overflow()->OwnsPointer(whole));
    EXPECT_TRUE(m_Stack.IsEmpty());
    EXPECT_TRUE(m_Stack.OwnsPointer(whole)); // the overflow allocator decides
    m_Stack.Deallocate(whole);
    EXPECT_FALSE(Overflow()->OwnsPointer(whole));

    // The largest block that still fits, then one byte more than is left.
    size_t fits = kStackSize - 2 * StackAllocator::kHeaderSize;
    // The header and this block take kStackSize - kHeaderSize bytes together, which leaves exactly
    // kHeaderSize bytes free.
    void* big = m_Stack.Allocate(fits, 16);
    EXPECT_FALSE(m_Stack.IsEmpty());
    void* spill = m_Stack.Allocate(StackAllocator::kHeaderSize + 1, 16);
    EXPECT_TRUE(Overflow()->OwnsPointer(spill));
    m_Stack.Deallocate(spill);
    m_Stack.Deallocate(big);
    EXPECT_TRUE(m_Stack.IsEmpty());
}

TEST_F(StackAllocatorTest, ReallocationGrowsTheTopInPlaceAndMovesOtherBlocks)
{
    char* low = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* top = static_cast<char*>(m_Stack.Allocate(64, 16));
    Fill(low, 64, 1);
    Fill(top, 64, 2);
    // Nothing lies above this block, so it can grow without moving; used bytes become 64 + 5000 =
    // 5064.
    EXPECT_EQ(m_Stack.Reallocate(top, 5000, 16), top);
    EXPECT_EQ(m_Stack.GetBlockSize(top), 5000u);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 5064u);
    EXPECT_EQ(m_Stack.Reallocate(low, 32, 16), low); // shrinking stays in place

    // The block on top prevents growth in place. Only 32 bytes are compared afterwards, since the
    // shrink above gave up the rest.
    char* moved = static_cast<char*>(m_Stack.Reallocate(low, 256, 16));
    ASSERT_NE(moved, low);
    EXPECT_TRUE(HasPattern(moved, 32, 1));
    EXPECT_TRUE(HasPattern(top, 64, 2));

    // Beyond the stack and its overflow: null, the block is kept.
    ProbeSleepRecorder sleeps;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Stack.Reallocate(moved, kImpossibleSize, 16), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(HasPattern(moved, 32, 1));
    EXPECT_EQ(m_Stack.GetBlockSize(moved), 256u);
    // Freed from the top down: the moved block was placed above the grown one. The old place of
    // the low block, freed by the move, goes with them.
    for (void* p : {static_cast<void*>(moved), static_cast<void*>(top)})
        m_Stack.Deallocate(p);
    EXPECT_TRUE(m_Stack.IsEmpty());
}

TEST_F(StackAllocatorTest, ARequestedSizeWaitsUntilTheStackIsEmpty)
{
    void* p = m_Stack.Allocate(10, 16);
    // A live pointer would dangle if the memory were replaced now, so the request is only
    // remembered. A maintenance call with a live block leaves it pending, and the one after the
    // free applies it.
    m_Stack.SetRequestedSize(2 * kStackSize);
    EXPECT_EQ(m_Stack.GetCapacity(), kStackSize);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetCapacity(), kStackSize);
    m_Stack.Deallocate(p);
    m_Stack.FrameMaintenance(false);
    EXPECT_EQ(m_Stack.GetCapacity(), 2 * kStackSize);
    EXPECT_EQ(m_Stack.GetReservedBytes(), 2 * kStackSize);

    // On an empty stack the size changes at once.
    m_Stack.SetRequestedSize(kStackSize / 2);
    EXPECT_EQ(m_Stack.GetCapacity(), kStackSize / 2);
}

TEST_F(StackAllocatorTest, FreeingAStaleOrRepeatedBlockChangesNothing)
{
    void* a = m_Stack.Allocate(40, 16);
    void* b = m_Stack.Allocate(40, 16);
    m_Stack.Deallocate(a);
    // The first block lies under the second, so its memory is still inside the used range when it
    // is freed again. Count and used bytes must drop once, from 2 to 1 and from 80 to 40.
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 1u);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 40u);
    m_Stack.Deallocate(b);
    EXPECT_TRUE(m_Stack.IsEmpty());
    // By now the stack is empty, so this pointer lies beyond the free start; the count must stay
    // at zero and not wrap.
    m_Stack.Deallocate(b);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 0u);
}

TEST(TLSAllocatorTest, ForwardsToTheCallingThreadsStackOnly)
{
    TestRouter router(false);
    TLSAllocator front("ALLOC_TEMP_THREAD", router.get());
    // Until a stack is attached to this thread, the front reports itself unavailable and returns
    // null from allocations.
    EXPECT_FALSE(front.IsAvailable());
    EXPECT_EQ(front.Allocate(16, 16), nullptr);
    EXPECT_FALSE(front.FreeIfOwned(nullptr));

    void* storage = router->Allocate(sizeof(StackAllocator), 16, kMemManager, 0, "", __LINE__);
    auto* stack = new (storage) StackAllocator(kStackSize, kMemTempOverflow, "ALLOC_TEMP_THREAD", router.get());
    front.ThreadInitialize(stack);
    EXPECT_TRUE(front.IsAvailable());
    EXPECT_EQ(front.GetThreadStack(), stack);
    void* p = front.Allocate(100, 16);
    EXPECT_TRUE(front.OwnsPointer(p));
    EXPECT_EQ(front.GetBlockSize(p), 100u);
    EXPECT_EQ(front.GetUsedBytes(), 100u);
    EXPECT_EQ(front.GetReservedBytes(), kStackSize);

    // This thread never calls ThreadInitialize, so it sees no stack and does not recognise a
    // pointer from the other thread's one.
    std::thread other(
        [&]
        {
            EXPECT_FALSE(front.IsAvailable());
            EXPECT_FALSE(front.OwnsPointer(p));
        });
    other.join();

    // The block goes back while the stack is still attached; after the cleanup the front has
    // nothing to forward to.
    front.Deallocate(p);
    front.ThreadCleanup();
    EXPECT_FALSE(front.IsAvailable());
    EXPECT_EQ(front.GetReservedBytes(), 0u);
}

TEST_F(ThreadsafeLinearAllocatorTest, BlocksCarryATaggedHeaderAndDoubleFreesAreCaught)
{
    MemoryLogRecorder log;
    char* p = static_cast<char*>(m_Linear.Allocate(100, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    EXPECT_TRUE(m_Linear.OwnsPointer(p));
    EXPECT_EQ(m_Linear.GetBlockSize(p), 100u);
    auto* header = reinterpret_cast<ThreadsafeLinearAllocator::Header*>(p - ThreadsafeLinearAllocator::kHeaderSize);
    // The frame number sits in the top four bits of the tag. It is 0 before any maintenance, so
    // the tag equals the plain constant.
    EXPECT_EQ(header->tag, ThreadsafeLinearAllocator::kLiveTag);
    EXPECT_EQ(header->offsetWord & 0x1FF, 0u); // block 0, not overflow
    // The block is charged for the worst-case alignment padding, 16 - 1 bytes, whether or not it
    // was needed.
    EXPECT_EQ(m_Linear.GetUsedBytes(), 100 + 16 + ThreadsafeLinearAllocator::kHeaderSize - 1);
    EXPECT_EQ(m_Linear.GetReservedBytes(), kMB);

    m_Linear.Deallocate(p);
    // The header can still be read after the free because the linear block keeps its memory.
    EXPECT_EQ(header->tag, ThreadsafeLinearAllocator::kFreedTag);
    EXPECT_EQ(log.Count(), 0u);
    // The freed tag gives the second free away; it is logged and changes nothing else.
    m_Linear.Deallocate(p);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).message, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
    EXPECT_EQ(log.At(0).type, kLogTypeErrorValue);
}

TEST_F(ThreadsafeLinearAllocatorTest, RequestsThatCannotFitABlockOverflow)
{
    // Ten bytes less than a block is still too much once the header and up to 15 bytes of padding
    // are added.
    void* p = m_Linear.Allocate(kMB - 10, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Linear.GetLiveOverflowCount(), 1);
    auto* header = reinterpret_cast<ThreadsafeLinearAllocator::Header*>(static_cast<char*>(p) -
                                                                        ThreadsafeLinearAllocator::kHeaderSize);
    EXPECT_TRUE(header->offsetWord & ThreadsafeLinearAllocator::kOverflowBit);
    EXPECT_TRUE(m_Linear.OwnsPointer(p));
    m_Linear.Deallocate(p);
    EXPECT_EQ(m_Linear.GetLiveOverflowCount(), 0);
}

TEST_F(ThreadsafeLinearAllocatorTest, FullBlocksOverflowUntilOneBlockEmpties)
{
    // Each allocation takes a little over half a block, so one fits a block.
    const size_t size = kMB / 2 + 1024;
    std::vector<void*> blocks;
    // Every pass finds the current block too full and opens another, until all 64 exist.
    for (int i = 0; i < 64; ++i)
        blocks.push_back(m_Linear.Allocate(size, 16));
    EXPECT_EQ(m_Linear.GetBlockCount(), 64);
    EXPECT_EQ(m_Linear.GetLiveOverflowCount(), 0);

    void* spilled = m_Linear.Allocate(size, 16);
    EXPECT_EQ(m_Linear.GetLiveOverflowCount(), 1);
    // -1 means that no block can take requests, which sends later ones straight to the overflow
    // allocator.
    EXPECT_EQ(m_Linear.GetCurrentBlock(), -1);
    m_Linear.Deallocate(spilled);

    // With no current block, freeing the last allocation of a block makes that block current at
    // once.
    m_Linear.Deallocate(blocks[10]);
    EXPECT_EQ(m_Linear.GetCurrentBlock(), 10);
    void* reused = m_Linear.Allocate(size, 16);
    EXPECT_EQ(m_Linear.GetLiveOverflowCount(), 0);
    auto* header = reinterpret_cast<ThreadsafeLinearAllocator::Header*>(static_cast<char*>(reused) -
                                                                        ThreadsafeLinearAllocator::kHeaderSize);
    EXPECT_EQ(header->offsetWord & 0xFF, 10u);
    // The old pointer is stale, so the list takes the new one for the final loop to free.
    blocks[10] = reused;
    for (void* p : blocks)
        m_Linear.Deallocate(p);
    EXPECT_EQ(m_Linear.GetUsedBytes(), 0u);
}

TEST_F(ThreadsafeLinearAllocatorTest, AllocationsAliveForFourFramesAreReported)
{
    MemoryLogRecorder log;
    void* old = m_Linear.Allocate(64, 16);
    // The allocation is counted in slot 0. Three calls move on to slots 1, 2 and 3; the fourth
    // returns to slot 0 and finds it still counted.
    for (int frame = 1; frame <= 3; ++frame)
    {
        m_Linear.FrameMaintenance(false);
        EXPECT_EQ(log.Count(), 0u) << frame;
    }
    m_Linear.FrameMaintenance(false);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).message, "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is "
                                 "not allowed and likely a leak");
    EXPECT_EQ(log.At(0).type, kLogTypeWarningValue);

    // Slot 0 was cleared by the last report and slot 1 is empty, so only the warning about
    // remaining allocations is added.
    m_Linear.FrameMaintenance(true);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(
        log.At(1).message,
        "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance");
    m_Linear.Deallocate(old);
    m_Linear.FrameMaintenance(true);
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(ThreadsafeLinearAllocatorTest, ReallocationKeepsBlocksThatAreLargeEnough)
{
    char* p = static_cast<char*>(m_Linear.Allocate(200, 16));
    Fill(p, 200, 3);
    EXPECT_EQ(m_Linear.Reallocate(p, 150, 16), p);
    // Shrinking to 150 left the recorded size at 200, so the move to 400 bytes still copies all
    // 200.
    char* moved = static_cast<char*>(m_Linear.Reallocate(p, 400, 16));
    ASSERT_NE(moved, p);
    EXPECT_TRUE(HasPattern(moved, 200, 3));
    EXPECT_EQ(m_Linear.Reallocate(moved, 0, 16), nullptr);
}
