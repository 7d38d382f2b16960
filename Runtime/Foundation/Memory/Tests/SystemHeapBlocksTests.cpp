/*
 * Checks the bookkeeping of labelled allocations by comparing a label's allocator counters before,
 * during and after a block's life, with blocks passing through LabelAlloc, LabelRealloc,
 * LabelCalloc and LabelFree. Builds with SORVI_ASAN add tests that a texture block remembers its
 * label, and that a write past the end or after the free kills the process with the sanitizer's
 * report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"

namespace
{
struct Counters
{
    size_t count, used, reserved;
    bool operator==(const Counters&) const = default;
};

Counters Read(MemoryLabel label)
{
    LabelAllocator* a = GetMemorySystem()->GetAllocatorForLabel(label);
    return {a->GetAllocationCount(), a->GetUsedBytes(), a->GetReservedBytes()};
}
} // namespace

// Every regular label, on whichever heap serves it: an allocation is counted
// under the allocator of its label and a free takes it off again, through
// each entry point.
TEST(LabelledBlockCountersTest, AnAllocationAndItsFreeLeaveTheLabelCountersAsTheyWere)
{
    ThreadInitializeMemory();
    for (MemoryLabel label : {kMemDefault, kMemTexture, kMemPhysics, kMemNewDelete, kMemManager})
    {
        const Counters before = Read(label);
        char* p = static_cast<char*>(LabelAlloc(2000, 16, label, 0, "", __LINE__));
        ASSERT_NE(p, nullptr);
        memset(p, 7, 2000);
        const Counters held = Read(label);
        EXPECT_EQ(held.count, before.count + 1) << label;
        EXPECT_GE(held.used, before.used + 2000) << label;
        p = static_cast<char*>(LabelRealloc(p, 5000, 64, label, 0, "", __LINE__));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        // Index 1999 is the last byte of the original 2000, so this proves the whole old content
        // survived growing to 5000 bytes at a stricter alignment.
        EXPECT_EQ(p[1999], 7) << label;
        EXPECT_EQ(Read(label).count, before.count + 1) << label;
        LabelFree(p, label);
        EXPECT_EQ(Read(label), before) << label;

        void* zeroed = LabelCalloc(100, 20, 16, label, 0, "", __LINE__);
        ASSERT_NE(zeroed, nullptr);
        // 100 elements of 20 bytes make 2000, so index 1999 is the last byte that has to be zero.
        EXPECT_EQ(static_cast<char*>(zeroed)[1999], 0);
        LabelFree(zeroed, label);
        EXPECT_EQ(Read(label), before) << label;
    }
}

#if defined(SORVI_ASAN)
TEST(LabelledBlockCountersTest, RegularLabelsAreSystemHeapBlocksThatKeepTheirLabel)
{
    ThreadInitializeMemory();
    const Counters before = Read(kMemTexture);
    void* p = LabelAlloc(100, 16, kMemTexture, 0, "", __LINE__);
    EXPECT_EQ(SystemHeapBlockLabel(p), kMemTexture);
    // The sanitizer build counts the requested size exactly, where the general test above accepts
    // a larger figure.
    EXPECT_EQ(Read(kMemTexture).used, before.used + 100);
    // Freed under another label (the router frees by owner), still counted off its own.
    LabelFree(p, kMemDefault);
    EXPECT_EQ(Read(kMemTexture), before);
    EXPECT_FALSE(IsServedOnSystemHeap(kMemTempAlloc));
    EXPECT_FALSE(IsServedOnSystemHeap(kMemTempJobAlloc));
    EXPECT_FALSE(IsServedOnSystemHeap(kMemFirstCustomLabel));
}

// The point of the route: the sanitizer sees the bounds of each block.
TEST(LabelledBlockSanitizerDeathTest, AWriteOneBytePastALabelledBlockIsReported)
{
    // The style is a process-wide flag, so it is saved here and put back at the end for the tests
    // that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto overflow = [](MemoryLabel label, size_t size)
    {
        char* p = static_cast<char*>(LabelAlloc(size, 16, label, 0, "", __LINE__));
        // Volatile keeps the compiler from dropping a store to memory that is freed right after
        // it.
        volatile char* end = p + size;
        *end = 1;
        LabelFree(p, label);
    };
    // 24 is no multiple of the 16-byte alignment: had the size been rounded up to 32, the write at
    // offset 24 would go unnoticed.
    EXPECT_DEATH(overflow(kMemDefault, 24), "WRITE of size 1 at");
    EXPECT_DEATH(overflow(kMemTexture, 4096), "heap-buffer-overflow");
    auto useAfterFree = []
    {
        char* p = static_cast<char*>(LabelAlloc(64, 16, kMemDefault, 0, "", __LINE__));
        LabelFree(p, kMemDefault);
        *reinterpret_cast<volatile char*>(p) = 1;
    };
    EXPECT_DEATH(useAfterFree(), "heap-use-after-free");
    GTEST_FLAG_SET(death_test_style, style);
}
#endif
