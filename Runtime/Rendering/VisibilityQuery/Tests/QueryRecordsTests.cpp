/*
 * Tests the records that a query keeps in memory supplied by its caller: the workspace and its
 * arena, the context opened on it, index lists, portal bits, table views and the results of each
 * job. A workspace is created in an aligned block and may be bound to visibility data. A context
 * borrows arena space between Open and Close, and binding borrows it until the next bind, so the
 * cursor shows whether all was returned. Merging gathers the lists of several jobs into the first
 * result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Keeps statistics as name=value strings in the order they arrive and drops all drawing, so a test
// can compare a whole report at once.
class RecordingSink final : public QueryDebugSink
{
public:
    void DrawLine(const Vec3&, const Vec3&, const Vec4&) override {}
    void DrawBox(const Vec3&, const Vec3&, const Vec4&) override {}
    void DrawQuad(const Vec3*, const Vec4&) override {}
    void ReportStat(const char* name, int value) override
    {
        reports.push_back(std::string(name) + "=" + std::to_string(value));
    }
    std::vector<std::string> reports;
};

// Owns the 16-byte aligned storage that a workspace is built in, so it must outlive that
// workspace.
struct AlignedBlock
{
    explicit AlignedBlock(size_t size) : bytes(static_cast<uint8_t*>(std::aligned_alloc(16, size))) {}
    ~AlignedBlock() { std::free(bytes); }
    uint8_t* bytes;
};
} // namespace

TEST(QueryContextTest, StatisticsReachTheSinkOnlyWithTheirFlag)
{
    AlignedBlock block(kQueryWorkspaceBlockSize);
    QueryWorkspace* workspace = CreateQueryWorkspace(block.bytes, nullptr);
    RecordingSink sink;
    // Each case has to come back to this position, or repeated queries on one workspace would use
    // up the arena.
    uint8_t* const cursor = workspace->arena.cursor;
    struct Case
    {
        QueryDebugSink* sink;
        uint32_t flags;
        std::vector<std::string> expected;
    } cases[] = {
        {&sink, kQueryFlagStatistics, {"PORTALS_PROCESSED=1", "CELLS_PROCESSED=2"}},
        {&sink, 0, {}},
        {nullptr, kQueryFlagStatistics, {}},
    };
    for (const Case& c : cases)
    {
        sink.reports.clear();
        SetDebugSink(*workspace, c.sink);
        QueryContext context;
        context.Open(*workspace, c.flags);
        // The counters exist even without the flag or a sink; those two only decide whether
        // anything is reported.
        ASSERT_NE(context.stats, nullptr);
        // Starting at -1 rather than 0 lets an untouched counter be told from one in use.
        EXPECT_EQ(context.stats->counters[QueryStats::kCellsProcessed], -1);
        QueryStats::Increment(context.stats, QueryStats::kCellsProcessed);
        QueryStats::Increment(context.stats, QueryStats::kCellsProcessed);
        QueryStats::Increment(context.stats, QueryStats::kPortalsProcessed);
        QueryStats::Increment(context.stats, 5); // never reported
        context.Close();
        // Reports do not follow the order of the Increment calls: portals come first although
        // cells were counted first.
        EXPECT_EQ(sink.reports, c.expected) << c.flags;
        EXPECT_EQ(workspace->arena.cursor, cursor); // everything given back
    }
}

TEST(QueryContextTest, TheCallersExceptionMaskComesBack)
{
    const unsigned original = _mm_getcsr();
    // The caller unmasks denormal operands and rounds toward zero.
    const unsigned caller = (original & ~(1u << 8)) | (3u << 13);
    _mm_setcsr(caller);
    AlignedBlock block(kQueryWorkspaceBlockSize);
    QueryWorkspace* workspace = CreateQueryWorkspace(block.bytes, nullptr);
    QueryContext context;
    context.Open(*workspace, 0);
    const unsigned during = _mm_getcsr();
    context.Close();
    const unsigned after = _mm_getcsr();
    // The register is put back before the first EXPECT, so the checks and later tests run with
    // normal rounding and exceptions.
    _mm_setcsr(original);
    // Bits 7 to 12 mask the six floating-point exceptions. All are masked while the context is
    // open, but the caller's rounding mode in bits 13 and 14 stays in force.
    EXPECT_EQ(during & (0x3fu << 7), 0x3fu << 7);
    EXPECT_EQ(during & (3u << 13), 3u << 13);
    EXPECT_EQ(after, caller);
}

TEST(QueryRecordsTest, ListsGatesAndWorkspaceBinding)
{
    uint32_t items[8];
    alignas(16) uint8_t handle[kIndexListBlockSize];
    IndexList* list = IndexList::Init(handle, items, 8, 12);
    // The count of 12 exceeds the capacity of 8, and Size() gives the smaller, which is the number
    // of items the array can hold.
    EXPECT_EQ(list->Size(), 8);

    uint32_t words[1] = {};
    PortalStateBits bits;
    bits.Attach(words, 4, true);
    // Attach fills the whole 32-bit word, not just the bits of the 4 portals.
    EXPECT_EQ(words[0], ~0u);
    bits.SetBit(3, false);
    EXPECT_FALSE(PortalStateBits::IsOpen(words, 3));
    bits.SetBit(3, true);
    EXPECT_TRUE(PortalStateBits::IsOpen(words, 3));

    const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeCellRow(4, 10, 20));
    VisibilityData* data = LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr);
    AlignedBlock block(kQueryWorkspaceBlockSize);
    QueryWorkspace* workspace = CreateQueryWorkspace(block.bytes, data);
    EXPECT_EQ(workspace->data, data);
    ASSERT_NE(workspace->tileOffsets, nullptr);
    EXPECT_EQ(workspace->tileOffsets->header, 1u);
    // A workspace without data rests at 1, so the two views account for 3. A second bind that
    // released nothing would reach 5.
    EXPECT_EQ(workspace->allocationCounter, 3u);
    // Rebinding gives back both views first.
    workspace->BindData(data);
    EXPECT_EQ(workspace->allocationCounter, 3u);
    // Done before the data is freed, because the workspace holds a pointer to it.
    workspace->BindData(nullptr);
    EXPECT_EQ(workspace->data, nullptr);
    EXPECT_EQ(workspace->allocationCounter, 1u);
    EXPECT_EQ(workspace->arena.cursor, workspace->arena.begin);
    FreeVisibilityData(data, nullptr);
}

TEST(QueryRecordsTest, CopyHandleAlignsBothRecordsAndClearsTheSpareWord)
{
    uint32_t items[4];
    // The 4 extra bytes make room for records that start 1 or 3 bytes into the array.
    alignas(16) uint8_t source[kIndexListBlockSize + 4];
    alignas(16) uint8_t destination[kIndexListBlockSize + 4];
    // Both records start off their block: each is found where Init places it.
    IndexList* from = IndexList::Init(source + 1, items, 4, 6);
    from->reserved = 77;
    const IndexList* to = IndexList::Init(destination + 3, nullptr, 0, 0);
    IndexList::CopyHandle(destination + 3, source + 1);
    EXPECT_EQ(to->items, items);
    EXPECT_EQ(to->capacity, 4u);
    // The count is copied as it stands, above the capacity of 4, so the copy still shows that the
    // list overflowed.
    EXPECT_EQ(to->count, 6u);
    EXPECT_EQ(to->reserved, 0u);
}

TEST(QueryRecordsTest, ReleaseTableViewsWritesBackEachPresentCounter)
{
    // 9 is a marker: a counter that still holds it was not written. Either view may be null, and
    // the other must still be released.
    uint32_t firstCounter = 9, secondCounter = 9;
    TableView first{};
    first.counter = &firstCounter;
    first.counterValue = 2;
    TableView second{};
    second.counter = &secondCounter;
    second.counterValue = 5;
    ReleaseTableViews(&first, nullptr);
    EXPECT_EQ(firstCounter, 2u);
    EXPECT_EQ(secondCounter, 9u);
    firstCounter = 9;
    ReleaseTableViews(nullptr, &second);
    EXPECT_EQ(firstCounter, 9u);
    EXPECT_EQ(secondCounter, 5u);
    ReleaseTableViews(&first, &second);
    EXPECT_EQ(firstCounter, 2u);
}

TEST(QueryRecordsTest, MergeKeepsFirstSeenOrderWithoutDuplicates)
{
    const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeCellRow(4, 10, 0));
    VisibilityData* data = LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr);
    // The first row needs room for the merged list, which is built in its storage.
    uint32_t objects[3][10] = {{4, 1}, {1, 7, 4, 2}, {9}};
    const uint32_t counts[3] = {2, 4, 1};
    alignas(16) uint8_t handles[3][kIndexListBlockSize];
    alignas(16) uint8_t resultBlocks[3][kVisibilityResultBlockSize];
    VisibilityResult* results[3];
    for (int r = 0; r < 3; ++r)
        results[r] =
            VisibilityResult::Init(resultBlocks[r], IndexList::Init(handles[r], objects[r], 10, counts[r]), nullptr);
    // Handed over uninitialised, so the merge cannot count on zeros. One 32-bit word has room for
    // a bit for each of the ten objects.
    uint32_t scratch[1];
    MergeJobResults(data, results, 1, scratch);
    EXPECT_EQ(results[0]->objects->Size(), 2);
    MergeJobResults(data, results, 3, scratch);
    ASSERT_EQ(results[0]->objects->Size(), 5);
    // To {4, 1} the second list adds 7 and 2, as its 1 and 4 are already there, and the third adds
    // 9.
    const uint32_t expected[5] = {4, 1, 7, 2, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(objects[0][i], expected[i]);
    FreeVisibilityData(data, nullptr);
}
