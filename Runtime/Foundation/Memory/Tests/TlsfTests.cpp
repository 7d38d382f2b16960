/*
 * Tests the TLSF heap on pools carved from ordinary memory. After allocating, freeing and
 * resizing, the tests walk the pool block by block to see how it is divided, and call TlsfCheck
 * for its internal consistency. Byte patterns written into the blocks reveal overlaps and lost
 * contents. Worked sizes in the comments assume 8-byte pointers and size words.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Runtime/Foundation/Memory/Tests/MemoryTestSupport.h"

using namespace MemoryTestSupport;

namespace
{
struct WalkedBlock
{
    void* address;
    size_t size;
    bool used;
};

// Has the signature TlsfWalkPool expects; the user pointer carries the vector that Walk collects
// into.
void CollectBlock(void* address, size_t size, int used, void* user)
{
    static_cast<std::vector<WalkedBlock>*>(user)->push_back({address, size, used != 0});
}

// Blocks come in pool order, starting with the lowest, and free ones are included. The tests index
// into the result on that basis.
std::vector<WalkedBlock> Walk(TlsfControl control)
{
    std::vector<WalkedBlock> blocks;
    TlsfWalkPool(TlsfGetPool(control), CollectBlock, &blocks);
    return blocks;
}

class TlsfPoolTest : public ::testing::Test
{
protected:
    // Call this first in each test. An array of max_align_t gives the pool the strictest ordinary
    // alignment, and the extra element covers the rounding down of the division. A failed
    // assertion here leaves only this helper, not the calling test.
    void MakePool(size_t bytes)
    {
        m_Memory.reset(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]);
        m_Control = TlsfCreateWithPool(m_Memory.get(), bytes);
        ASSERT_NE(m_Control, nullptr);
    }

    // Owns the memory the control structure and all blocks live in, so it must outlast every use
    // of m_Control.
    std::unique_ptr<std::max_align_t[]> m_Memory;
    TlsfControl m_Control = nullptr;
};
} // namespace

TEST(TlsfTest, PoolSizeLimitsFollowTheControlSizeAndTheSmallestBlock)
{
    // The control structure and the two size words of the pool come first.
    EXPECT_EQ(TlsfMinPoolBytes(), TlsfControlSize() + 2 * sizeof(size_t) + TlsfMinBlockSize());
    EXPECT_EQ(TlsfMaxPoolBytes(), TlsfControlSize() + 2 * sizeof(size_t) + (size_t(1) << 30));
    EXPECT_EQ(TlsfMinBlockSize(), 3 * sizeof(void*));

    std::unique_ptr<std::max_align_t[]> memory(new std::max_align_t[TlsfMinPoolBytes() / 8 + 1]);
    testing::internal::CaptureStdout();
    // One byte below the minimum is refused with a message on stdout, which is captured to compare
    // its text.
    EXPECT_EQ(TlsfCreateWithPool(memory.get(), TlsfMinPoolBytes() - 1), nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    std::string expected = "tlsf_create: Pool size must be between " + std::to_string(TlsfMinPoolBytes()) + " and " +
                           std::to_string(TlsfMaxPoolBytes()) + " bytes.\n";
    EXPECT_EQ(printed, expected);

    TlsfControl control = TlsfCreateWithPool(memory.get(), TlsfMinPoolBytes());
    ASSERT_NE(control, nullptr);
    // A pool of the minimum size holds a single free block of the smallest size and nothing else.
    std::vector<WalkedBlock> blocks = Walk(control);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[0].size, TlsfMinBlockSize());
    EXPECT_EQ(TlsfCheck(control), 0);
}

TEST_F(TlsfPoolTest, FreeingTwoAdjacentBlocksLeavesOneMergedFreeBlock)
{
    MakePool(64 * 1024);
    void* a = TlsfMemalign(m_Control, 8, 100);
    void* b = TlsfMemalign(m_Control, 8, 200);
    void* c = TlsfMemalign(m_Control, 8, 300);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(Walk(m_Control).size(), 4u); // three used blocks and the free rest
    // Merging also wins the size word between the two blocks. 100 rounds up to 104, so the result
    // is 104 + 200 + 8 = 312 bytes.
    size_t merged = TlsfBlockSize(a) + TlsfBlockSize(b) + sizeof(size_t);

    TlsfFree(m_Control, a);
    TlsfFree(m_Control, b);
    std::vector<WalkedBlock> blocks = Walk(m_Control);
    // The merged block, the third allocation and the free rest remain.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(blocks[0].address, a);
    EXPECT_EQ(blocks[0].size, merged);
    EXPECT_TRUE(blocks[1].used);
    EXPECT_EQ(TlsfCheck(m_Control), 0);

    // Freeing the last used block merges everything back into one block.
    TlsfFree(m_Control, c);
    blocks = Walk(m_Control);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
}

TEST_F(TlsfPoolTest, RunsOfSixteenAlignedRequestsLeaveNoFragmentsAndKeepTheirSizes)
{
    MakePool(64 * 1024);
    // The first request may trim a leading gap; from then on each block ends
    // where the next aligned one can start, whatever the block sizes.
    std::vector<void*> blocks;
    // The sizes mix both cases. The next block starts 8 bytes after the end of this one, so 104
    // bytes from an aligned address lead to offset 112, which is aligned, while 112 bytes lead to
    // 120 and need 8 bytes of padding.
    for (size_t size : {112, 104, 48, 208, 16, 112, 1008, 40, 64})
    {
        void* p = TlsfMemalign(m_Control, 16, size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(IsAligned(p, 16)) << size;
        // The 16-byte request is the one raised to the smallest block, 24 bytes.
        EXPECT_EQ(TlsfBlockSize(p), std::max(size, TlsfMinBlockSize())) << size;
        EXPECT_EQ(TlsfUsedBlockSize(p), TlsfBlockSize(p)) << size;
        // Filling the whole usable size with the block's index makes any overlap show up in the
        // check further down.
        Fill(p, TlsfBlockSize(p), static_cast<unsigned char>(blocks.size()));
        blocks.push_back(p);
    }
    std::vector<WalkedBlock> walked = Walk(m_Control);
    size_t freeBlocks = 0;
    for (const WalkedBlock& b : walked)
        freeBlocks += b.used ? 0 : 1;
    EXPECT_LE(freeBlocks, 2u); // at most the first gap and the rest of the pool
    EXPECT_EQ(walked.size(), blocks.size() + freeBlocks);
    EXPECT_EQ(TlsfCheck(m_Control), 0);

    // The padding is no part of the usable size and goes with the block: a
    // padded block grown or shrunk in place reports the size it was given.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_TRUE(HasPattern(blocks[i], TlsfBlockSize(blocks[i]), static_cast<unsigned char>(i))) << i;
    void* last = blocks.back();
    // The last block borders on the free rest of the pool, so 64 bytes can become 96 without a
    // move.
    void* grown = TlsfRealloc(m_Control, last, 16, 96);
    EXPECT_EQ(grown, last);
    EXPECT_EQ(TlsfBlockSize(grown), 96u);
    blocks.back() = grown;
    // This block held 208 bytes; 100 rounds up to a multiple of 8, hence 104.
    void* shrunk = TlsfRealloc(m_Control, blocks[3], 16, 100);
    EXPECT_EQ(shrunk, blocks[3]);
    EXPECT_EQ(TlsfBlockSize(shrunk), 104u);
    EXPECT_EQ(TlsfUsedBlockSize(grown), 96u);
    EXPECT_EQ(TlsfUsedBlockSize(shrunk), 104u);
    EXPECT_EQ(TlsfCheck(m_Control), 0);

    for (void* p : blocks)
        TlsfFree(m_Control, p);
    walked = Walk(m_Control);
    // A single block at the end shows that the padding and any leading gap were merged back too.
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_FALSE(walked[0].used);
    EXPECT_EQ(TlsfCheck(m_Control), 0);
}

TEST_F(TlsfPoolTest, AlignedRequestsAreAlignedAndSizedFromTheSmallestBlock)
{
    MakePool(64 * 1024);
    void* p = TlsfMemalign(m_Control, 16, 13);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p, 16));
    // 13 bytes round up to the block alignment, at least the smallest block.
    EXPECT_EQ(TlsfBlockSize(p), std::max<size_t>(16, TlsfMinBlockSize()));
    EXPECT_EQ(TlsfBlockSize(nullptr), 0u);

    for (size_t alignment : {8, 16, 32, 64, 256, 4096})
    {
        void* q = TlsfMemalign(m_Control, alignment, 40);
        ASSERT_NE(q, nullptr) << alignment;
        EXPECT_TRUE(IsAligned(q, alignment)) << alignment;
        EXPECT_GE(TlsfBlockSize(q), 40u);
    }
    EXPECT_EQ(TlsfCheck(m_Control), 0);
}

TEST_F(TlsfPoolTest, ReallocationGrowsInPlaceIntoAFreeNeighbourAndRefusesHugeSizes)
{
    MakePool(64 * 1024);
    void* p = TlsfMemalign(m_Control, 16, 64);
    ASSERT_NE(p, nullptr);
    Fill(p, 64, 3);

    // The rest of the pool is the free neighbour: the block stays in place.
    void* grown = TlsfRealloc(m_Control, p, 16, 1000);
    EXPECT_EQ(grown, p);
    EXPECT_GE(TlsfBlockSize(grown), 1000u);
    EXPECT_TRUE(HasPattern(grown, 64, 3));

    size_t sizeBefore = TlsfBlockSize(grown);
    // A size this large is refused outright, and the block must keep both its size and its
    // contents.
    EXPECT_EQ(TlsfRealloc(m_Control, grown, 16, size_t(1) << 30), nullptr);
    EXPECT_EQ(TlsfBlockSize(grown), sizeBefore);
    EXPECT_TRUE(HasPattern(grown, 64, 3));

    // A request the pool cannot hold fails and keeps the block.
    EXPECT_EQ(TlsfRealloc(m_Control, grown, 16, 128 * 1024), nullptr);
    EXPECT_TRUE(HasPattern(grown, 64, 3));

    // Shrinking keeps the block; a null block allocates; size 0 frees.
    EXPECT_EQ(TlsfRealloc(m_Control, grown, 16, 32), grown);
    void* fresh = TlsfRealloc(m_Control, nullptr, 16, 48);
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(TlsfRealloc(m_Control, fresh, 16, 0), nullptr);
    EXPECT_EQ(TlsfCheck(m_Control), 0);
}

TEST_F(TlsfPoolTest, BlockedNeighbourMovesTheBlockAndCopiesItsContents)
{
    MakePool(64 * 1024);
    void* p = TlsfMemalign(m_Control, 16, 64);
    // Takes the space directly behind the first block, so that one cannot grow where it is.
    void* wall = TlsfMemalign(m_Control, 16, 64);
    ASSERT_TRUE(p && wall);
    Fill(p, 64, 9);
    void* moved = TlsfRealloc(m_Control, p, 16, 512);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_TRUE(HasPattern(moved, 64, 9));
    EXPECT_EQ(TlsfCheck(m_Control), 0);
}

// Mixes allocations, frees and reallocations on one pool. Each live block carries a pattern that
// is verified before the block is freed and after it is resized, so a write into a neighbour is
// noticed later even if the pool structure stays intact.
TEST_F(TlsfPoolTest, RandomTrafficKeepsThePoolSoundAndEveryBlockDisjoint)
{
    MakePool(256 * 1024);
    // The fixed seed makes every run repeat the same sequence.
    std::mt19937 random(1234);
    // The second value packs two things: the size in the low 32 bits and the pattern seed above
    // them. At step 300 the seed is 300 & 0xFF = 44.
    std::vector<std::pair<void*, size_t>> live;
    for (int step = 0; step < 4000; ++step)
    {
        int action = static_cast<int>(random() % 3);
        // With nothing live, the other two actions have no block to pick, so an allocation is made
        // instead.
        if (action == 0 || live.empty())
        {
            size_t size = 1 + random() % 2000;
            // Shifts of 0 to 4 give alignments from 8 to 128.
            size_t alignment = size_t(8) << (random() % 5);
            void* p = TlsfMemalign(m_Control, alignment, size);
            // The pool may be full at this point; a null result is accepted and nothing is
            // recorded.
            if (p)
            {
                EXPECT_TRUE(IsAligned(p, alignment));
                Fill(p, size, static_cast<unsigned char>(step));
                live.push_back({p, size | (size_t(step & 0xFF) << 32)});
            }
        }
        else if (action == 1)
        {
            size_t i = random() % live.size();
            size_t size = live[i].second & 0xFFFFFFFF;
            EXPECT_TRUE(HasPattern(live[i].first, size, static_cast<unsigned char>(live[i].second >> 32)));
            TlsfFree(m_Control, live[i].first);
            // The last entry fills the hole, which avoids shifting the vector; the order of live
            // blocks does not matter.
            live[i] = live.back();
            live.pop_back();
        }
        else
        {
            size_t i = random() % live.size();
            size_t oldSize = live[i].second & 0xFFFFFFFF;
            unsigned char seed = static_cast<unsigned char>(live[i].second >> 32);
            size_t size = 1 + random() % 3000;
            void* q = TlsfRealloc(m_Control, live[i].first, 8, size);
            // After a failed reallocation the old block is still valid, so its entry stays
            // unchanged.
            if (q)
            {
                // Only the part common to both sizes is preserved; the refill then extends the
                // pattern over the new size.
                EXPECT_TRUE(HasPattern(q, std::min(oldSize, size), seed));
                Fill(q, size, seed);
                live[i] = {q, size | (size_t(seed) << 32)};
            }
        }
    }
    EXPECT_EQ(TlsfCheck(m_Control), 0);
    for (auto& block : live)
        TlsfFree(m_Control, block.first);
    EXPECT_EQ(Walk(m_Control).size(), 1u);
}

TEST_F(TlsfPoolTest, WalkWithoutAWalkerPrintsEveryBlock)
{
    MakePool(16 * 1024);
    void* p = TlsfMemalign(m_Control, 8, 40);
    ASSERT_NE(p, nullptr);
    testing::internal::CaptureStdout();
    TlsfWalkPool(TlsfGetPool(m_Control), nullptr, nullptr);
    std::string printed = testing::internal::GetCapturedStdout();
    char expected[128];
    // The first block walked is this one, so the output must begin with its line. The address in
    // parentheses is the block's own start, two pointer sizes before the user pointer.
    snprintf(expected, sizeof(expected), "\t%p used size: %x (%p)\n", p, static_cast<unsigned>(TlsfBlockSize(p)),
             static_cast<void*>(static_cast<char*>(p) - 2 * sizeof(void*)));
    EXPECT_EQ(printed.substr(0, strlen(expected)), expected);
    EXPECT_NE(printed.find(" free size: "), std::string::npos);
}
