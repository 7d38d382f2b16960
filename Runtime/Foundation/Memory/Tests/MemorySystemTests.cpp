/*
 * Exercises the label-based memory router end to end: which allocator a label leads to, how blocks
 * are freed, resized and refused, what is logged, and how the totals add up. Most tests run on a
 * router owned by the fixture, so their counters and log counts do not depend on the tests before
 * them. The entry point tests at the end call the global functions and the global new and delete
 * instead, which share one process-wide router, so they measure against a baseline or first make
 * sure that the thread is initialised. The usual pattern is to record a counter, allocate, compare
 * the growth, free, and expect the recorded value back. Log recorders and captured standard output
 * surround the calls that are meant to fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
constexpr size_t kMB = 1024 * 1024;

// Googletest builds a new fixture object for each test, so m_Router is constructed again each time
// and is already initialised when the test body starts. The lifecycle test does without this
// fixture because it needs a router that is not yet initialised.
class MemorySystemTest : public ::testing::Test
{
protected:
    void* Alloc(size_t size, MemoryLabel label, int options = 0)
    {
        return m_Router->Allocate(size, 16, label, options, "test.cpp", 42);
    }
    LabelAllocator* Named(const char* name) const { return m_Router.Named(name); }
    // Turns a missing allocator into the text "(none)", so that the routing table can list
    // unroutable labels beside real ones and compare them all as strings.
    const char* NameOf(MemoryLabel label) const
    {
        LabelAllocator* a = m_Router->GetAllocatorForLabel(label);
        return a ? a->GetName() : "(none)";
    }

    // Outlives the locals of a test body. A custom allocator declared inside a test therefore has
    // to be unregistered before the body ends, or the router would keep a pointer to a destroyed
    // object.
    TestRouter m_Router;
};

using MemorySystemConcurrencyTest = MemorySystemTest;

// Rebuilds one line of the memory overview from the allocator's present counters. It must be
// called while the counters still hold the values they had when the real overview was written. The
// space before the line break belongs to the compared text.
std::string OverviewLine(LabelAllocator* a)
{
    char line[256];
    snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(), a->GetUsedBytes(),
             a->GetPeakUsedBytes(), a->GetReservedBytes());
    return line;
}
} // namespace

TEST(MemoryLabelTest, NamesFollowTheLabelValues)
{
    EXPECT_STREQ(GetMemoryLabelName(kMemTempLabels), "TempLabels");
    EXPECT_STREQ(GetMemoryLabelName(kMemDefault), "Default");
    EXPECT_STREQ(GetMemoryLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(kMemString), "String");
    EXPECT_STREQ(GetMemoryLabelName(kMemDynamicArray), "DynamicArray");
    EXPECT_STREQ(GetMemoryLabelName(kMemYaml), "Yaml");
    EXPECT_STREQ(GetMemoryLabelName(kMemCADImporter), "CADImporter");
    EXPECT_STREQ(GetMemoryLabelName(kMemAssetReference), "AssetReference");
    EXPECT_EQ(kMemAssetReference, 129);
    // The reserved entry keeps its number, which pins the values around it: adding or removing a
    // label in the middle would shift the later ones and break the names checked here.
    EXPECT_EQ(kMemReserved109, 109);
    // 130 directly follows the 129 of kMemAssetReference, and 641 is 130 + 511, the last of 512
    // labels counted from there. Such labels have no name of their own.
    EXPECT_STREQ(GetMemoryLabelName(130), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(641), "Custom");
}

TEST_F(MemorySystemTest, BuildsTheNamedAllocatorsAndRoutesEveryLabel)
{
    // The order is part of the contract: the memory overview lists the allocators by this index,
    // and the out-of-memory test relies on ALLOC_TEMP_THREAD being last.
    const char* order[] = {"ALLOC_DEFAULT",  "ALLOC_TEMP_JOB", "ALLOC_GFX",        "ALLOC_CACHEOBJECTS",
                           "ALLOC_TYPETREE", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    // A fatal assertion, because the loop below dereferences the result for the indices 0 to 6.
    ASSERT_EQ(m_Router->GetAllocatorCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(m_Router->GetAllocator(i)->GetName(), order[i]);
    EXPECT_TRUE(m_Router->IsInitialized());
    // The bucket allocator is reached through its own getter and is not one of the seven, which is
    // why the sums in the totals test add it separately.
    EXPECT_STREQ(m_Router->GetBucketAllocator()->GetName(), "ALLOC_BUCKET");

    // Pairs a label with the name of the allocator it must reach. The thread labels lead to heaps
    // named ALLOC_DEFAULT_THREAD and ALLOC_GFX_THREAD, which are absent from the indexed list
    // above. The last four rows, among them -1 and 642, must give null instead of reading outside
    // a table.
    struct Route
    {
        MemoryLabel label;
        const char* allocator;
    } routes[] = {
        {kMemTempLabels, "ALLOC_DEFAULT"},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
        {kMemTempOverflow, "ALLOC_DEFAULT"},
        {kMemDefault, "ALLOC_DEFAULT"},
        {kMemString, "ALLOC_DEFAULT"},
        {kMemThread, "ALLOC_DEFAULT_THREAD"},
        {kMemGfxThread, "ALLOC_GFX_THREAD"},
        {kMemDynamicGeometry, "ALLOC_GFX"},
        {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"},
        {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},
        {kMemTexture, "ALLOC_GFX"},
        {kMemTextureCache, "ALLOC_CACHEOBJECTS"},
        {kMemSerialization, "ALLOC_CACHEOBJECTS"},
        {kMemFile, "ALLOC_CACHEOBJECTS"},
        {kMemTypeTree, "ALLOC_TYPETREE"},
        {kMemProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
        {kMemAssetReference, "ALLOC_DEFAULT"},
        {kMemFirstCustomLabel, "(none)"},
        {641, "(none)"},
        {642, "(none)"},
        {-1, "(none)"},
    };
    for (const Route& r : routes)
        EXPECT_STREQ(NameOf(r.label), r.allocator) << r.label;
}

TEST_F(MemorySystemTest, EveryBlockIsAtLeastOneByteAnd16ByteAligned)
{
    // Alignments below 16 are raised to 16, and others are rounded up to a power of two: 4 becomes
    // 16, 48 becomes 64, while 32 and 4096 stay as they are. A size of 0 must still give a
    // distinct, usable block.
    struct Case
    {
        size_t size, alignment, expectedAlignment;
    } cases[] = {{0, 0, 16}, {0, 16, 16}, {1, 4, 16}, {10, 8, 16}, {100, 32, 32}, {100, 48, 64}, {5000, 4096, 4096}};
    for (const Case& c : cases)
    {
        void* p = m_Router->Allocate(c.size, c.alignment, kMemDefault, 0, "", 0);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_TRUE(IsAligned(p, c.expectedAlignment)) << c.size << " " << c.alignment;
        // ALLOC_DEFAULT has to answer for bucket blocks too, since a request such as 1 byte is
        // served from the buckets and not from its heap.
        EXPECT_GE(Named("ALLOC_DEFAULT")->GetBlockSize(p), c.size == 0 ? 1 : c.size);
        m_Router->Deallocate(p, kMemDefault);
    }
}

TEST_F(MemorySystemTest, SizesNearTheTopOfTheAddressSpaceAreRefusedAsOverflow)
{
    const size_t tooLarge = SIZE_MAX - 65536;
    // Serves as the old block for the refused reallocations. A refusal leaves it with the caller,
    // so the same pointer is passed again in the second round and freed at the end.
    void* block = Alloc(100, kMemDefault);
    // The quiet option does not silence an overflow. It only lowers the message from an error to a
    // warning, unlike running out of memory, where the same option suppresses the log entry.
    for (int options : {0, int(kAllocateOptionReturnNullIfOutOfMemory)})
    {
        MemoryLogRecorder log;
        EXPECT_EQ(m_Router->Allocate(tooLarge, 16, kMemDefault, options, "", 1), nullptr);
        EXPECT_EQ(m_Router->Reallocate(block, tooLarge, 16, kMemDefault, options, "", 1), nullptr);
        // One message comes from Allocate and one from Reallocate. The recorder is created anew in
        // each round, so the count starts from zero.
        ASSERT_EQ(log.Count(), 2u) << options;
        int type = options ? kLogTypeWarningValue : kLogTypeErrorValue;
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(log.At(i).message, "Overflow in memory allocator.");
            EXPECT_EQ(log.At(i).type, type);
        }
    }
    // The margin includes the alignment: one byte less passes the check and
    // is refused by the heap's own rounding instead.
    MemoryLogRecorder log;
    // This size is 16 bytes below tooLarge, exactly the alignment. The different message shows
    // that the request got past the router's check and was stopped further down.
    EXPECT_EQ(m_Router->Allocate(SIZE_MAX - 65536 - 16, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 1),
              nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).message, "Size overflow in allocator.");
    m_Router->Deallocate(block, kMemDefault);
}

TEST_F(MemorySystemTest, SmallBlocksComeFromTheBucketsOnlyForLabelsOfSplitAllocators)
{
    BucketAllocator* bucket = m_Router->GetBucketAllocator();
    // Label, size and alignment decide together. A 64-byte default block comes from the buckets at
    // alignment 16 but not at 32, and one byte above GetMaxSize() goes to the heap. The thread and
    // temporary labels bypass the buckets even at 64 bytes, whereas kMemTempOverflow uses them
    // because it routes to ALLOC_DEFAULT.
    struct Case
    {
        MemoryLabel label;
        size_t size;
        size_t alignment;
        bool fromBucket;
    } cases[] = {
        {kMemDefault, 64, 16, true},       {kMemDefault, 1, 0, true},
        {kMemTexture, 100, 8, true},       {kMemProfiler, 128, 16, true},
        {kMemTempOverflow, 32, 16, true},  {kMemTempLabels, 32, 16, true},
        {kMemDefault, 64, 32, false},      {kMemDefault, bucket->GetMaxSize() + 1, 16, false},
        {kMemThread, 64, 16, false},       {kMemGfxThread, 64, 16, false},
        {kMemTempJobAlloc, 64, 16, false}, {kMemTempAlloc, 64, 16, false},
    };
    for (const Case& c : cases)
    {
        // Read again for each case, so that the two comparisons below measure just this one
        // allocation and its release.
        const size_t count = bucket->GetAllocationCount();
        void* p = m_Router->Allocate(c.size, c.alignment, c.label, 0, "", 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(bucket->Contains(p), c.fromBucket) << c.label << " " << c.size;
        EXPECT_EQ(bucket->GetAllocationCount(), count + (c.fromBucket ? 1 : 0)) << c.label;
        // Freed under a heap label, a bucket block still goes back to the buckets.
        m_Router->Deallocate(p, c.fromBucket ? kMemThread : c.label);
        EXPECT_EQ(bucket->GetAllocationCount(), count) << c.label;
    }
}

TEST_F(MemorySystemTest, BlocksMayBeFreedUnderAnotherRegularLabelOnTheMainThread)
{
    LabelAllocator* gfx = Named("ALLOC_GFX");
    size_t before = gfx->GetUsedBytes();
    // 5000 bytes is far above the bucket sizes, so the block shows up in the used bytes of
    // ALLOC_GFX itself.
    void* texture = Alloc(5000, kMemTexture);
    EXPECT_GT(gfx->GetUsedBytes(), before);
    // The label given here belongs to a different allocator. The used bytes of ALLOC_GFX still
    // return to their old value, which shows that the owner is found from the pointer and not from
    // the label.
    m_Router->Deallocate(texture, kMemDefault);
    EXPECT_EQ(gfx->GetUsedBytes(), before);

    void* threadBlock = Alloc(3000, kMemThread);
    EXPECT_TRUE(m_Router->GetAllocatorForLabel(kMemThread)->OwnsPointer(threadBlock));
    m_Router->Deallocate(threadBlock, kMemProfiler);
    // The address is merely looked up after the free. Ownership has to end at once even though the
    // block was released under kMemProfiler.
    EXPECT_FALSE(m_Router->GetAllocatorForLabel(kMemThread)->OwnsPointer(threadBlock));
}

TEST_F(MemorySystemTest, MainThreadBlocksAboveTheBucketsReuseCachedBlocksWithTheHeapsCounts)
{
    // Requests of the split labels' sizes above the buckets: freed blocks
    // wait in the main heap's cache and serve the next fitting request; the
    // main heap counts each block's usable size either way.
    struct Case
    {
        MemoryLabel label;
        size_t first;
        // Worked through: 45000 in a 50000-byte block wastes 10 percent, so the block is reused.
        // 2000 in 3000 wastes a third and is turned down, and 1500 cannot fit in 1000. The
        // 129-byte case is the smallest size above the buckets' 128.
        size_t second; // served by the first block when it fits within a quarter
        bool reused;
    } cases[] = {
        {kMemDefault, 50000, 45000, true}, {kMemDefault, 200, 200, true},     {kMemTexture, 70000, 60000, true},
        {kMemFile, 1000, 1500, false},     {kMemTypeTree, 3000, 2000, false}, {kMemProfiler, 129, 129, true},
    };
    for (const Case& c : cases)
    {
        auto* split = static_cast<MainThreadSplitAllocator*>(m_Router->GetAllocatorForLabel(c.label));
        // The counts are taken from the main heap and not from the split allocator around it,
        // because the caching under test happens in that heap.
        DynamicHeapAllocator* main = split->GetMainHeap();
        const size_t used = main->GetUsedBytes();
        const size_t count = main->GetAllocationCount();
        void* keep = Alloc(c.first, c.label); // keeps the pool alive: its last block is never cached
        void* p = Alloc(c.first, c.label);
        ASSERT_TRUE(main->OwnsPointer(p)) << c.label;
        const size_t firstSize = main->GetBlockSize(p);
        EXPECT_GE(firstSize, c.first);
        m_Router->Deallocate(p, c.label);
        // A block waiting in the cache no longer counts as used, so just the block held by keep
        // remains on top of the starting value.
        EXPECT_EQ(main->GetUsedBytes(), used + main->GetBlockSize(keep)) << c.label;
        void* q = Alloc(c.second, c.label);
        EXPECT_EQ(q == p, c.reused) << c.label << " " << c.first;
        // The growth is the usable size of whichever block was handed out, which can exceed
        // c.second when the cached block is reused. Comparing with the requested size would fail
        // in those cases.
        EXPECT_EQ(main->GetUsedBytes(), used + main->GetBlockSize(keep) + main->GetBlockSize(q)) << c.label;
        EXPECT_EQ(main->GetAllocationCount(), count + 2) << c.label;
        EXPECT_GE(main->GetPeakUsedBytes(), main->GetUsedBytes());
        m_Router->Deallocate(q, c.label);
        m_Router->Deallocate(keep, c.label);
        EXPECT_EQ(main->GetUsedBytes(), used) << c.label;
        EXPECT_EQ(main->GetAllocationCount(), count) << c.label;
    }
}

TEST_F(MemorySystemTest, ReallocationAllocatesFreesAndMovesBetweenAllocators)
{
    // Reallocating null acts as a plain allocation, so callers need no special case for the first
    // block.
    void* p = m_Router->Reallocate(nullptr, 300, 16, kMemDefault, 0, "", 0);
    ASSERT_NE(p, nullptr);
    Fill(p, 300, 4);

    // A block owned by another label's allocator moves under the new label.
    void* moved = m_Router->Reallocate(p, 600, 16, kMemTexture, 0, "", 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(Named("ALLOC_GFX")->OwnsPointer(moved));
    EXPECT_FALSE(Named("ALLOC_DEFAULT")->OwnsPointer(p));
    // Just the first 300 bytes are defined, since the old block was no larger. The rest of the 600
    // is not checked.
    EXPECT_TRUE(HasPattern(moved, 300, 4));

    size_t count = Named("ALLOC_GFX")->GetAllocationCount();
    // A size of 0 frees the block and returns null. Here null does not mean failure, and the old
    // pointer must not be used or freed again, as the drop in the count shows.
    EXPECT_EQ(m_Router->Reallocate(moved, 0, 16, kMemTexture, 0, "", 0), nullptr);
    EXPECT_EQ(Named("ALLOC_GFX")->GetAllocationCount(), count - 1);
}

TEST_F(MemorySystemTest, FailedReallocationKeepsTheOldBlockForEveryKindOfLabel)
{
    ProbeSleepRecorder sleeps;
    for (MemoryLabel label : {kMemDefault, kMemTexture, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow})
    {
        void* p = Alloc(200, label);
        ASSERT_NE(p, nullptr) << label;
        // The label doubles as the fill value, so each kind of label is checked with a different
        // pattern.
        Fill(p, 200, static_cast<unsigned char>(label));
        MemoryLogRecorder log;
        // The out-of-memory report is printed to standard output as well as logged. Capturing it
        // keeps the expected failures out of the test output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_Router->Reallocate(p, kImpossibleSize, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "", 0),
                  nullptr);
        testing::internal::GetCapturedStdout();
        // As with realloc in C, a failed call leaves the old block valid and unchanged, and the
        // caller still has to free it.
        EXPECT_TRUE(HasPattern(p, 200, static_cast<unsigned char>(label))) << label;
        // The job allocator (also the main thread's stack overflow) takes
        // its overflow blocks without the quiet option, so it reports.
        size_t reports = label == kMemTempAlloc || label == kMemTempJobAlloc ? 1 : 0;
        EXPECT_EQ(log.Count(), reports) << label;
        m_Router->Deallocate(p, label);
    }
}

TEST_F(MemorySystemTest, FailureOfTheTemporaryOverflowEndsWithTheReport)
{
    ProbeSleepRecorder sleeps;
    void* p = Alloc(64, kMemTempOverflow);
    MemoryLogRecorder log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Router->Reallocate(p, kImpossibleSize, 16, kMemTempOverflow, 0, "", 7), nullptr);
    testing::internal::GetCapturedStdout();
    // The count is exactly one: when the overflow label itself fails, the request ends there and
    // is not passed on to yet another allocator with a report of its own.
    EXPECT_EQ(log.CountContaining("Could not allocate memory: System out of memory!"), 1u);
    // The failed reallocation did not consume p, so it is still freed here.
    m_Router->Deallocate(p, kMemTempOverflow);
}

TEST_F(MemorySystemTest, CheckingAnAllocationResultReportsOnlyANullBlock)
{
    ProbeSleepRecorder sleeps;
    int block = 0;
    {
        // Lives in its own scope, so that it is gone before the recorder for the failing call is
        // created.
        MemoryLogRecorder log;
        // A valid pointer is handed straight back without a log entry, so a caller can wrap any
        // allocation result in this check.
        EXPECT_EQ(m_Router->CheckAllocationResult(&block, 4, 4, kMemDefault, "check.cpp", 9), &block);
        EXPECT_EQ(log.Count(), 0u);
    }
    MemoryLogRecorder log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Router->CheckAllocationResult(nullptr, 64, 16, kMemDefault, "check.cpp", 9), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.At(0).message.find("Trying to allocate: 64B with 16 alignment. MemoryLabel: Default\n"
                                     "Allocation happend at: Line:9 in check.cpp"),
              std::string::npos);
}

TEST_F(MemorySystemTest, OutOfMemoryIsReportedUnlessTheCallAsksForQuietNull)
{
    ProbeSleepRecorder sleeps;
    {
        MemoryLogRecorder log;
        testing::internal::CaptureStdout();
        // The quiet form returns null with no log entry, which leaves the handling of the failure
        // to the caller.
        EXPECT_EQ(Alloc(kImpossibleSize, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.Count(), 0u);
    }

    MemoryLogRecorder log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Alloc(kImpossibleSize, kMemDefault), nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).type, kLogTypeErrorValue);

    // The expected text is put together after the failed call, from the live counters. This works
    // because the failed request leaves the counters of the allocators ahead of ALLOC_TEMP_THREAD
    // as they were when the report was written.
    std::string expected = "Could not allocate memory: System out of memory!\n"
                           "Trying to allocate: " +
                           std::to_string(kImpossibleSize) +
                           "B with 16 alignment. MemoryLabel: Default\n"
                           "Allocation happend at: Line:42 in test.cpp\n"
                           "Memory overview\n\n";
    for (int i = 0; i < m_Router->GetAllocatorCount(); ++i)
        expected += OverviewLine(m_Router->GetAllocator(i));
    // The report's own buffer is live on the stack while the overview is written.
    const std::string& message = log.At(0).message;
    // Both texts are cut before the ALLOC_TEMP_THREAD line, the last one, since its used bytes
    // differ between the report and now. The check below covers that line with the size the
    // report's buffer takes, 32768 bytes.
    EXPECT_EQ(message.substr(0, message.find("[ ALLOC_TEMP_THREAD ]")),
              expected.substr(0, expected.find("[ ALLOC_TEMP_THREAD ]")));
    EXPECT_NE(message.find("[ ALLOC_TEMP_THREAD ] used: 32768B"), std::string::npos);
    EXPECT_NE(printed.find(message), std::string::npos);

    // Labels without an allocator are reported as running out too.
    MemoryLogRecorder custom;
    testing::internal::CaptureStdout();
    // No custom allocator has been registered, so label 200 has nothing behind it and even a
    // 16-byte request fails.
    EXPECT_EQ(m_Router->Allocate(16, 16, 200, 0, "", 3), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(custom.Count(), 1u);
    EXPECT_NE(custom.At(0).message.find("MemoryLabel: Custom\n"), std::string::npos);
}

TEST_F(MemorySystemTest, OverviewWritesWholeLinesWithinTheCapacity)
{
    const std::string heading = "Memory overview\n\n";
    std::string first = OverviewLine(Named("ALLOC_DEFAULT"));
    std::string second = OverviewLine(Named("ALLOC_TEMP_JOB"));
    char buffer[1024];

    memset(buffer, 'x', sizeof(buffer));
    // The heading is 17 characters long, so a capacity of 16 cannot hold it. The result is 0 and
    // the buffer is left untouched, without even a terminator.
    EXPECT_EQ(m_Router->GetMemoryOverview(buffer, 16), 0u);
    EXPECT_EQ(buffer[0], 'x');

    // The capacity counts text without the terminator: 17 is enough for the 17-character heading,
    // and the zero byte then follows at index 17. A caller's buffer therefore needs one byte more
    // than the capacity it passes. One byte short of the first line drops that whole line instead
    // of cutting it.
    struct Case
    {
        size_t capacity;
        std::string text;
    } cases[] = {
        {17, heading},
        {heading.size() + first.size() - 1, heading},
        {heading.size() + first.size(), heading + first},
        {heading.size() + first.size() + second.size(), heading + first + second},
    };
    for (const Case& c : cases)
    {
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(m_Router->GetMemoryOverview(buffer, c.capacity), c.text.size()) << c.capacity;
        EXPECT_EQ(std::string(buffer), c.text) << c.capacity;
    }
}

TEST_F(MemorySystemTest, TemporaryStackSizeCanBeRequestedFromOneMegabyte)
{
    EXPECT_EQ(m_Router->GetTempAllocatorSize(), kMB);
    // One byte under a megabyte is refused, and the request leaves no trace.
    EXPECT_FALSE(m_Router->SetTempAllocatorRequestedSize(kMB - 1));
    EXPECT_TRUE(m_Router->SetTempAllocatorRequestedSize(kMB));
    EXPECT_TRUE(m_Router->SetTempAllocatorRequestedSize(2 * kMB));
    EXPECT_EQ(m_Router->GetTempAllocatorSize(), 2 * kMB); // empty stack: at once

    // A live block keeps the stack from being replaced. The request is still accepted with true,
    // but the size stays at 2 MB until the block is freed and the thread's frame maintenance runs.
    void* held = Alloc(100, kMemTempAlloc);
    EXPECT_TRUE(m_Router->SetTempAllocatorRequestedSize(3 * kMB));
    EXPECT_EQ(m_Router->GetTempAllocatorSize(), 2 * kMB);
    m_Router->Deallocate(held, kMemTempAlloc);
    m_Router->ThreadFrameMaintenance();
    EXPECT_EQ(m_Router->GetTempAllocatorSize(), 3 * kMB);
}

TEST_F(MemorySystemTest, TotalsAreTheSumsOfTheAllocators)
{
    // Adds the bucket allocator to the indexed allocators. Leaving it out would miss small blocks
    // such as the 64-byte request below.
    auto sumUsed = [&]
    {
        size_t total = m_Router->GetBucketAllocator()->GetUsedBytes();
        for (int i = 0; i < m_Router->GetAllocatorCount(); ++i)
            total += m_Router->GetAllocator(i)->GetUsedBytes();
        return total;
    };
    size_t before = m_Router->GetTotalAllocatedMemory();
    EXPECT_EQ(before, sumUsed());

    struct Request
    {
        MemoryLabel label;
        size_t size;
    } requests[] = {{kMemDefault, 64},    {kMemDefault, 5000},     {kMemTexture, 70000}, {kMemFile, 128},
                    {kMemTypeTree, 3000}, {kMemProfiler, 2 * kMB}, {kMemTempAlloc, 500}, {kMemThread, 900}};
    std::vector<void*> blocks;
    size_t expectedGrowth = 0;
    for (const Request& r : requests)
    {
        void* p = Alloc(r.size, r.label);
        blocks.push_back(p);
        LabelAllocator* owner = m_Router->FindAllocatorContaining(p);
        ASSERT_NE(owner, nullptr);
        // Temporary blocks count with the size that was asked for, here 500, while the other
        // allocators count the usable size of the block, which may be larger than the request.
        expectedGrowth += r.label == kMemTempAlloc ? r.size : owner->GetBlockSize(p);
    }
    EXPECT_EQ(m_Router->GetTotalAllocatedMemory(), before + expectedGrowth);
    EXPECT_EQ(m_Router->GetTotalAllocatedMemory(), sumUsed());

    size_t reserved = m_Router->GetBucketAllocator()->GetReservedBytes();
    for (int i = 0; i < m_Router->GetAllocatorCount(); ++i)
        reserved += m_Router->GetAllocator(i)->GetReservedBytes();
    EXPECT_EQ(m_Router->GetTotalReservedMemory(), reserved);
    EXPECT_EQ(m_Router->GetTotalUnusedReservedMemory(), reserved - m_Router->GetTotalAllocatedMemory());

    // Counts down from the last block to the first. The decrement sits in the condition because
    // size_t cannot go below zero: with 8 blocks the body sees 7 down to 0.
    for (size_t i = blocks.size(); i-- > 0;)
        m_Router->Deallocate(blocks[i], requests[i].label);
    EXPECT_EQ(m_Router->GetTotalAllocatedMemory(), before);
}

TEST_F(MemorySystemTest, PointersThatNoAllocatorOwnsAreIgnoredWithOneError)
{
    // Three wrong calls follow, two frees and one reallocation, yet the log must hold a single
    // entry, so repeated mistakes do not flood it.
    MemoryLogRecorder log;
    alignas(16) static char notHeap[64];
    m_Router->Deallocate(notHeap, kMemDefault);
    m_Router->Deallocate(notHeap + 16, kMemString);
    // An unknown old block is not treated like null: nothing new is allocated, because there is no
    // known size to copy from.
    EXPECT_EQ(m_Router->Reallocate(notHeap, 100, 16, kMemDefault, 0, "", 0), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).type, kLogTypeErrorValue);
    EXPECT_EQ(m_Router->FindAllocatorContaining(notHeap), nullptr);
}

TEST_F(MemorySystemTest, CustomAllocatorsServeTheirHandles)
{
    DynamicHeapAllocator custom(kMB, 0, true, nullptr, "ALLOC_CUSTOM");
    // The label returned is the handle for later calls. The router stores the address of the
    // allocator and hands the same pointer back, so custom has to stay alive while it is
    // registered.
    MemoryLabel label = m_Router->RegisterCustomAllocator(&custom);
    EXPECT_EQ(label, kMemFirstCustomLabel);
    EXPECT_EQ(m_Router->GetAllocatorForLabel(label), &custom);

    size_t total = m_Router->GetTotalAllocatedMemory();
    void* p = Alloc(1000, label);
    EXPECT_TRUE(custom.OwnsPointer(p));
    EXPECT_EQ(m_Router->FindAllocatorContaining(p), &custom);
    // Registered custom allocators take part in the total, counted by usable block size like the
    // built-in heaps.
    EXPECT_EQ(m_Router->GetTotalAllocatedMemory(), total + custom.GetBlockSize(p));
    m_Router->Deallocate(p, label);
    EXPECT_EQ(custom.GetAllocationCount(), 0u);

    EXPECT_TRUE(m_Router->UnregisterCustomAllocator(label));
    // Unregistering twice is harmless and reported by false. After that the label leads to null,
    // and allocating under it fails.
    EXPECT_FALSE(m_Router->UnregisterCustomAllocator(label));
    EXPECT_EQ(m_Router->GetAllocatorForLabel(label), nullptr);
    EXPECT_EQ(Alloc(16, label, kAllocateOptionReturnNullIfOutOfMemory), nullptr);

    // The table holds 512 allocators; the freed slot is taken first again.
    std::vector<MemoryLabel> labels;
    // The same allocator may fill many slots, and each registration gives a label of its own. The
    // labels run without gaps from the first to the first plus 511.
    for (int i = 0; i < MemorySystem::kCustomAllocatorSlots; ++i)
        labels.push_back(m_Router->RegisterCustomAllocator(&custom));
    EXPECT_EQ(labels.front(), kMemFirstCustomLabel);
    EXPECT_EQ(labels.back(), kMemFirstCustomLabel + 511);
    // With the table full, -1 is returned instead of a label, a value that routes to no allocator.
    EXPECT_EQ(m_Router->RegisterCustomAllocator(&custom), -1);
    for (MemoryLabel l : labels)
        m_Router->UnregisterCustomAllocator(l);
}

TEST_F(MemorySystemTest, FrameMaintenanceReachesEveryAllocator)
{
    auto* job = static_cast<ThreadsafeLinearAllocator*>(Named("ALLOC_TEMP_JOB"));
    int frame = job->GetFrameIndex();
    m_Router->FrameMaintenance(false);
    // The index runs in a ring of four, so frame 3 is followed by 0. The job allocator stands for
    // the others here because its index makes the call visible.
    EXPECT_EQ(job->GetFrameIndex(), (frame + 1) % 4);
}

TEST(MemorySystemLifecycleTest, BlocksMadeBeforeInitialisationSurviveItAndShutDown)
{
    // Passing false leaves the router uninitialised, so the test can allocate before
    // InitializeThread and see the change from the fallback to the real allocators.
    TestRouter router(false);
    EXPECT_FALSE(router->IsInitialized());
    LabelAllocator* fallback = router->GetFallbackAllocator();
    EXPECT_EQ(router->GetAllocatorForLabel(kMemTexture), fallback);

    void* early = router->Allocate(100, 16, kMemTexture, 0, "", 0);
    void* earlyTemp = router->Allocate(100, 16, kMemTempAlloc, 0, "", 0);
    void* kept = router->Allocate(200, 16, kMemDefault, 0, "", 0);
    EXPECT_TRUE(fallback->OwnsPointer(early));
    EXPECT_TRUE(fallback->OwnsPointer(earlyTemp));
    // Before initialisation, texture, temporary and default labels alike are served by the
    // fallback allocator.
    EXPECT_EQ(fallback->GetAllocationCount(), 3u);

    router->InitializeThread(MemorySystem::kMainThreadTempSize);
    EXPECT_TRUE(router->IsInitialized());
    size_t withBookkeeping = fallback->GetAllocationCount(); // the bucket allocator's records
    router->Deallocate(early, kMemTexture);
    // Allocated under the temporary label and freed under kMemDefault. After initialisation
    // neither label routes to the fallback any more, so the owner has to be found from the
    // pointer.
    router->Deallocate(earlyTemp, kMemDefault);
    EXPECT_EQ(fallback->GetAllocationCount(), withBookkeeping - 2);

    void* late = router->Allocate(300, 16, kMemDefault, 0, "", 0);
    EXPECT_FALSE(fallback->OwnsPointer(late));
    // Ends the router as a whole, since this is the thread that initialised it. In the concurrency
    // test the same call on a worker takes away just that worker's stack.
    router->CleanupThread();
    EXPECT_FALSE(router->IsInitialized());
    EXPECT_EQ(router->GetAllocatorCount(), 0);
    EXPECT_EQ(router->GetBucketAllocator(), nullptr);
    EXPECT_EQ(router->GetAllocatorForLabel(kMemDefault), fallback);
    EXPECT_EQ(router->GetTempAllocatorSize(), 0u);

    router->Deallocate(kept, kMemDefault);
    // Zero means that the bucket allocator's records were returned as well during the cleanup, not
    // just the three blocks of this test.
    EXPECT_EQ(fallback->GetAllocationCount(), 0u);
    // Blocks of the destroyed allocators are no longer anyone's: ignored.
    MemoryLogRecorder log;
    // Contrast with the initialised router, where a pointer without an owner logs an error. After
    // the shutdown such frees are expected, for instance from static destructors, and stay silent.
    router->Deallocate(late, kMemDefault);
    EXPECT_EQ(log.Count(), 0u);
    void* after = router->Allocate(50, 16, kMemTexture, 0, "", 0);
    EXPECT_TRUE(fallback->OwnsPointer(after));
    router->Deallocate(after, kMemTexture);
}

TEST_F(MemorySystemConcurrencyTest, ThreadsGetAndLoseTheirOwnStacks)
{
    // One front object is shared by the threads, while the stack behind GetThreadStack() depends
    // on the calling thread. Its reserved bytes cover the stacks of the threads together.
    auto* front = m_Router->GetTLSAllocator();
    size_t reserved = front->GetReservedBytes();
    std::thread worker(
        [&]
        {
            EXPECT_EQ(m_Router->GetTempAllocatorSize(), 0u);
            // Without a stack, temporary blocks are served under TempOverflow.
            void* early = Alloc(100, kMemTempAlloc);
            EXPECT_EQ(m_Router->FindAllocatorContaining(early), Named("ALLOC_DEFAULT"));
            m_Router->Deallocate(early, kMemTempAlloc);

            // Has to run on the worker itself, as does CleanupThread below, because both act on
            // the calling thread's stack.
            m_Router->InitializeThread(64 * 1024);
            EXPECT_EQ(m_Router->GetTempAllocatorSize(), 64u * 1024);
            EXPECT_EQ(front->GetReservedBytes(), reserved + 64 * 1024);
            // A worker's stack spills to kMemTempOverflow, whereas the main thread's spills to
            // kMemTempJobAlloc, as the last line of the test confirms.
            EXPECT_EQ(front->GetThreadStack()->GetOverflowLabel(), kMemTempOverflow);
            void* temp = Alloc(100, kMemTempAlloc);
            EXPECT_TRUE(front->GetThreadStack()->OwnsPointer(temp));
            // 128 KB cannot fit on a 64 KB stack, so the block ends up in ALLOC_DEFAULT. It is
            // still freed under kMemTempAlloc, since the caller cannot tell where it came from.
            void* spill = Alloc(128 * 1024, kMemTempAlloc);
            EXPECT_TRUE(Named("ALLOC_DEFAULT")->OwnsPointer(spill));
            m_Router->Deallocate(spill, kMemTempAlloc);
            m_Router->Deallocate(temp, kMemTempAlloc);
            m_Router->CleanupThread();
            EXPECT_EQ(m_Router->GetTempAllocatorSize(), 0u);
        });
    // The join comes before the reserved bytes are read again, so the worker has already given its
    // stack back by then.
    worker.join();
    EXPECT_EQ(front->GetReservedBytes(), reserved);
    EXPECT_EQ(front->GetThreadStack()->GetOverflowLabel(), kMemTempJobAlloc);
}

TEST(MemoryEntryPointTest, GlobalFunctionsServeAndClearBlocks)
{
    void* zero = LabelAlloc(0, 4, kMemDefault, 0, "", __LINE__);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(IsAligned(zero, 16));
    LabelFree(zero, kMemDefault);
    // Freeing null does nothing, as with free in C.
    LabelFree(nullptr, kMemDefault);

    auto* cleared = static_cast<unsigned char*>(LabelCalloc(10, 30, 16, kMemString, 0, "", __LINE__));
    ASSERT_NE(cleared, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(cleared[i], 0) << i;
    Fill(cleared, 300, 1);
    auto* grown = static_cast<unsigned char*>(LabelRealloc(cleared, 5000, 16, kMemString, 0, "", __LINE__));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(HasPattern(grown, 300, 1));
    // The reallocation to 0 has already released the block, so no LabelFree follows for grown.
    EXPECT_EQ(LabelRealloc(grown, 0, 16, kMemString, 0, "", __LINE__), nullptr);

    // The label comes before the alignment here, the reverse of LabelAlloc. Mixing them up could
    // compile if both are integers.
    void* aligned = LabelAllocAligned(40, kMemDefault, 256, "", __LINE__);
    EXPECT_TRUE(IsAligned(aligned, 256));
    LabelFree(aligned, kMemDefault);

    MemoryLogRecorder log;
    // The true product is about twice SIZE_MAX and does not fit in size_t. It must be refused
    // before a wrapped value is used as the size, and the message appears despite the quiet
    // option.
    EXPECT_EQ(LabelCalloc(SIZE_MAX / 2, 4, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.At(0).message, "Overflow in memory allocator.");
}

#if !defined(SORVI_SYSTEM_NEW_DELETE) || SORVI_SYSTEM_NEW_DELETE == 0
TEST(MemoryEntryPointTest, GlobalNewAndDeleteGoThroughTheRouter)
{
    // Whether the global router is initialised depends on the tests that ran before, so both
    // states are accepted. The fallback's count is compared just when it is the one serving the
    // blocks.
    LabelAllocator* fallback = GetMemorySystem()->GetFallbackAllocator();
    size_t before = GetMemorySystem()->IsInitialized() ? 0 : fallback->GetAllocationCount();
    // An array of length zero must still give a non-null pointer, here with the router's usual
    // alignment of 16.
    char* zero = new char[0];
    long* value = new long(5);
    EXPECT_TRUE(IsAligned(zero, 16));
    EXPECT_NE(GetMemorySystem()->FindAllocatorContaining(value), nullptr);
    if (!GetMemorySystem()->IsInitialized())
    {
        EXPECT_EQ(fallback->GetAllocationCount(), before + 2);
    }
    delete value;
    delete[] zero;
}

// A size no allocator can serve: the throwing forms throw after the report,
// the nothrow forms return null; none hands back null to write through.
TEST(MemoryEntryPointTest, GlobalNewThatCannotAllocateThrows)
{
    ProbeSleepRecorder sleeps;
    MemoryLogRecorder log;
    testing::internal::CaptureStdout();
    const std::align_val_t aligned{64};
    // The two sizes fail in different places: kImpossibleSize gets as far as an allocator that
    // cannot serve it, while SIZE_MAX - 8 lies within the 65536-byte margin and is refused as an
    // overflow.
    for (const size_t size : {kImpossibleSize, SIZE_MAX - 8})
    {
        SCOPED_TRACE(size);
        EXPECT_THROW((void)::operator new(size), std::bad_alloc);
        EXPECT_THROW((void)::operator new[](size), std::bad_alloc);
        EXPECT_THROW((void)::operator new(size, aligned), std::bad_alloc);
        EXPECT_THROW((void)::operator new[](size, aligned), std::bad_alloc);
        EXPECT_EQ(::operator new(size, std::nothrow), nullptr);
        EXPECT_EQ(::operator new[](size, std::nothrow), nullptr);
        EXPECT_EQ(::operator new(size, aligned, std::nothrow), nullptr);
        EXPECT_EQ(::operator new[](size, aligned, std::nothrow), nullptr);
    }
    // Goes through the standard container's own allocator. The size has to stay within the
    // vector's max_size, otherwise std::length_error would be thrown before operator new is
    // reached.
    EXPECT_THROW((void)std::vector<uint8_t>(kImpossibleSize), std::bad_alloc);
    testing::internal::GetCapturedStdout();
    // Before the router's allocators exist the fallback fails quietly.
    if (GetMemorySystem()->IsInitialized())
    {
        EXPECT_GE(log.CountContaining("Could not allocate memory: System out of memory!"), 1u);
    }
}
#endif

// The entry points' bucket path serves 1 to 128 bytes; 0 bytes take the
// routing, which gives the buckets' smallest block just the same.
TEST(MemoryEntryPointTest, BucketSizesKeepTheirBlocksThroughTheEntryPoints)
{
#if defined(SORVI_ASAN)
    GTEST_SKIP() << "sanitizer builds keep the regular labels' blocks on the C heap";
#else
    // Without this the global router may still be on its fallback, and GetBucketAllocator() would
    // give null.
    ThreadInitializeMemory();
    BucketAllocator* bucket = GetMemorySystem()->GetBucketAllocator();
    ASSERT_NE(bucket, nullptr);
    // The router is shared by the whole process, so blocks from elsewhere may already be in use.
    // The comparisons are relative to this value.
    const size_t used = bucket->GetUsedBytes();
    struct Case
    {
        size_t size;
        size_t bucketBlock; // 0: not a bucket block
    };
    // Sizes are rounded up to the bucket's block size: 17 bytes occupy 32, while 128 fits exactly.
    // One byte more leaves the buckets.
    const Case cases[] = {{0, 16}, {1, 16}, {17, 32}, {128, 128}, {129, 0}};
    for (const Case& c : cases)
    {
        void* p = LabelAlloc(c.size, 16, kMemDefault, 0, "", __LINE__);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(bucket->OwnsPointer(p), c.bucketBlock != 0) << c.size;
        if (c.bucketBlock != 0)
        {
            EXPECT_EQ(bucket->GetBlockSize(p), c.bucketBlock) << c.size;
            EXPECT_EQ(bucket->GetUsedBytes(), used + c.bucketBlock) << c.size;
        }
        LabelFree(p, kMemDefault);
        // Also checked for the 129-byte block, where the bucket's count must not have moved at
        // all.
        EXPECT_EQ(bucket->GetUsedBytes(), used) << c.size;
    }
#endif
}

// The entry points take a short path for temporary blocks at the top of the
// calling thread's stack; everything else must still reach the general path.
TEST(MemoryEntryPointTest, TemporaryBlocksKeepTheStackOrderThroughTheEntryPoints)
{
    ThreadInitializeMemory();
    StackAllocator* stack = GetThreadStackAllocator();
    ASSERT_NE(stack, nullptr);
    // The free start equals the bottom of the stack only while the stack is empty. The address
    // range test below is built on that.
    ASSERT_TRUE(stack->IsEmpty());
    const char* base = stack->GetFreeStart();
    auto onStack = [&](const void* p)
    { return static_cast<const char*>(p) >= base && static_cast<const char*>(p) < base + stack->GetCapacity(); };

    char* a = static_cast<char*>(LabelAlloc(100, 16, kMemTempAlloc, 0, "", __LINE__));
    char* b = static_cast<char*>(LabelAlloc(200, 16, kMemTempAlloc, 0, "", __LINE__));
    char* c = static_cast<char*>(LabelAlloc(300, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_TRUE(onStack(a) && onStack(b) && onStack(c));
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // 100 + 200 + 300: the counter holds the requested sizes without headers or padding.
    EXPECT_EQ(stack->GetUsedBytes(), 600u);
    EXPECT_EQ(stack->GetAllocationCount(), 3u);

    // A block below the top is only marked; freeing the top then reclaims both.
    LabelFree(b, kMemTempAlloc);
    EXPECT_EQ(stack->GetFreeStart(), c + 300);
    LabelFree(c, kMemTempAlloc);
    // Freeing c steps back over the marked b as well, so the free start lands at the end of a and
    // not at the end of b.
    EXPECT_EQ(stack->GetFreeStart(), a + 100);
    LabelFree(a, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetUsedBytes(), 0u);

    struct Case
    {
        size_t size;
        size_t alignment;
        bool fromStack;
    };
    // A request for the full capacity does not fit even on the empty stack and has to be served
    // elsewhere. The other two rows show that a size of 0 and an alignment of 64 still come from
    // the stack.
    const Case cases[] = {{0, 16, true}, {24, 64, true}, {stack->GetCapacity(), 16, false}};
    for (const Case& k : cases)
    {
        void* p = LabelAlloc(k.size, k.alignment, kMemTempAlloc, 0, "", __LINE__);
        ASSERT_NE(p, nullptr) << k.size;
        EXPECT_TRUE(IsAligned(p, k.alignment)) << k.size;
        EXPECT_EQ(onStack(p), k.fromStack) << k.size;
        LabelFree(p, kMemTempAlloc);
        // For the block served elsewhere this shows that the free did not disturb the stack.
        EXPECT_TRUE(stack->IsEmpty()) << k.size;
        EXPECT_EQ(stack->GetAllocationCount(), 0u) << k.size;
    }
}

// The last call of the process: the allocators shut down, and what the exit
// still frees or allocates (static destructors) does not crash it. The
// process is one of its own, started afresh: a copy of this one would hold
// what earlier tests left in static containers, whose nodes the shut-down
// allocators no longer hold when the exit destroys the containers.
TEST(MemorySystemShutdownTest, TheProcessStillExitsCleanlyAfterTheShutdown)
{
    // The style is a global flag of the test framework, so the old value is kept and put back at
    // the end for the tests that follow.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child frees a block from before the shutdown, then allocates and frees a new one after
    // it. Exit code 0 requires that the late allocation was not null and that the static
    // destructors run by std::exit finished without a crash.
    EXPECT_EXIT(
        {
            ThreadInitializeMemory();
            void* kept = LabelAlloc(64, 16, kMemDefault, 0, __FILE__, __LINE__);
            ShutdownMemorySystem();
            LabelFree(kept, kMemDefault);
            void* late = LabelAlloc(32, 16, kMemDefault, 0, __FILE__, __LINE__);
            LabelFree(late, kMemDefault);
            std::exit(late != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
