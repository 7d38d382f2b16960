/*
 * Exercises the memory side of a visibility query: sharing items among jobs, a bump arena, and a
 * block pool that holds coverage masks. The pool serves two regions that grow toward each other,
 * one from block 0 up to low and one from the end down to top. Releasing a mask builds on the pool
 * and returns the mask's blocks, unless its words are those of the shared fallback.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"

TEST(QueryArenaTest, SplitRangeSharesItemsInAlignedParts)
{
    // The first argument is the unit that the starts are multiples of. With unit 2, 4 parts and 9
    // items there are 4 whole units, one for each part, and the odd item goes to the last part,
    // which gets 3.
    struct Case
    {
        int a, b, d;
        SplitPart parts[4];
    } cases[] = {
        {1, 4, 10, {{0, 3}, {3, 3}, {6, 2}, {8, 2}}},
        {2, 4, 9, {{0, 2}, {2, 2}, {4, 2}, {6, 3}}},
        {2, 3, 4, {{0, 2}, {2, 2}, {4, 0}, {}}},
        {1, 3, 0, {{0, 0}, {0, 0}, {0, 0}, {}}},
    };
    for (const Case& c : cases)
        for (int part = 0; part < c.b; ++part)
        {
            const SplitPart got = SplitRange(c.a, c.b, part, c.d);
            EXPECT_EQ(got.count, c.parts[part].count) << c.a << "," << c.b << "," << part << "," << c.d;
            // An empty part has no meaningful start, so only its count is checked.
            if (got.count != 0)
            {
                EXPECT_EQ(got.start, c.parts[part].start) << c.a << "," << c.b << "," << part << "," << c.d;
            }
        }
}

TEST(QueryArenaTest, ArenaRoundsToSixteenAndFillsToItsEnd)
{
    alignas(16) uint8_t storage[64];
    QueryArena arena;
    arena.Reset(storage, storage + 64);
    EXPECT_EQ(QueryArena::Allocate(arena, 1), storage);
    EXPECT_EQ(arena.cursor, storage + 16);
    EXPECT_EQ(QueryArena::Allocate(arena, 48), storage + 16); // ends exactly at the end
    // A request that does not fit returns null and leaves the cursor where it was.
    EXPECT_EQ(QueryArena::Allocate(arena, 1), nullptr);
    EXPECT_EQ(arena.cursor, storage + 64);
}

TEST(QueryArenaTest, BlockPoolReusesRunsAndKeepsTheTopRegionOutOfTheBitmap)
{
    auto pool = std::make_unique<BlockBitmap>();
    pool->Init(nullptr);
    void* a = BlockBitmap::Allocate(*pool, 3, false);
    void* b = BlockBitmap::Allocate(*pool, 2, false);
    EXPECT_EQ(a, pool->blocks[0]);
    EXPECT_EQ(b, pool->blocks[3]);
    BlockBitmap::Free(*pool, b, 2);
    EXPECT_EQ(pool->low, 3u);
    EXPECT_EQ(BlockBitmap::Allocate(*pool, 2, false), b);

    const uint32_t before[2] = {pool->low, pool->top};
    void* top = BlockBitmap::Allocate(*pool, 4, true);
    EXPECT_EQ(top, pool->blocks[1020]);
    BlockBitmap::Free(*pool, top, 4); // top-region blocks are not freed this way
    EXPECT_EQ(pool->low, before[0]);
    EXPECT_EQ(pool->top, 1020u);

    // With the regions meeting, a hole in the bottom is found by the scan.
    BlockBitmap::Free(*pool, a, 3);
    // Blocks 3 and 4 are still held by b, so the run starts at 5, and 5 + 1015 = 1020 meets top
    // exactly. Only the hole at blocks 0 to 2 is left for the next request.
    ASSERT_NE(BlockBitmap::Allocate(*pool, 1015, false), nullptr);
    EXPECT_EQ(BlockBitmap::Allocate(*pool, 3, false), pool->blocks[0]);
    EXPECT_EQ(BlockBitmap::Allocate(*pool, 1, false), nullptr);
    EXPECT_EQ(BlockBitmap::FindFreeRun(*pool, 1), -1);
}

TEST(QueryArenaTest, ReleasingASlotMaskFreesItsBlocksButNeverTheFallback)
{
    auto pool = std::make_unique<BlockBitmap>();
    CoverageMask full = {{0, 0, 1, 4}, nullptr};
    pool->Init(&full);
    const uint8_t rect[4] = {0, 0, 2, 4}; // 8 units: one block
    TraversalSlot slot = {};
    ASSERT_TRUE(AllocateMask(*pool, slot.mask, rect, false));
    ASSERT_EQ(pool->low, 1u);
    ReleaseSlotMask(pool.get(), slot);
    EXPECT_EQ(pool->low, 0u);
    EXPECT_EQ(pool->bitmap[0], 0u);
    EXPECT_EQ(slot.mask.words, nullptr);
    EXPECT_EQ(slot.mask.rect[2], 0);

    // The fallback's storage in the pool's first block: a slot holding the
    // fallback, or nothing, leaves the pool as it was.
    full.words = static_cast<uint32_t*>(BlockBitmap::Allocate(*pool, 1, false));
    ASSERT_EQ(static_cast<void*>(full.words), pool->blocks[0]);
    for (uint32_t* words : {full.words, static_cast<uint32_t*>(nullptr)})
    {
        // The rectangle differs from the fallback's, so the words pointer alone has to show that
        // the slot holds it. Freeing block 0 here would let the pool hand out storage the fallback
        // still uses.
        slot.mask = {{0, 0, 2, 4}, words};
        ReleaseSlotMask(pool.get(), slot);
        EXPECT_EQ(pool->low, 1u);
        EXPECT_EQ(pool->bitmap[0], 1u);
        EXPECT_EQ(slot.mask.words, nullptr);
        EXPECT_EQ(slot.mask.rect[2], 0);
    }
}
