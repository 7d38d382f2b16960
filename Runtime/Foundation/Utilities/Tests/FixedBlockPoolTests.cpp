#include <gtest/gtest.h>

#include <new>
#include <set>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/FixedBlockPool.h"

namespace
{
class FixedBlockPoolTest : public ::testing::Test
{
protected:
    void TearDown() override { pool.Destroy(); }
    FixedBlockPool pool;
};
} // namespace

TEST_F(FixedBlockPoolTest, BlocksHoldAtLeastTheFreeListLink)
{
    pool.Init(kMemPoolAlloc, 2, 4096, 16);
    EXPECT_EQ(pool.GetBlockSize(), sizeof(void*));
    char* a = static_cast<char*>(pool.AllocateBlock());
    char* b = static_cast<char*>(pool.AllocateBlock());
    EXPECT_EQ(b - a, static_cast<ptrdiff_t>(sizeof(void*))); // consecutive in address order
}

TEST_F(FixedBlockPoolTest, ChunkSizeRoundsUpAndTheNextChunkComesWhenTheFirstIsUsedUp)
{
    pool.Init(kMemPoolAlloc, 48, 5000, 16, "records");
    EXPECT_EQ(pool.GetChunkSize(), 8192u);
    EXPECT_EQ(pool.GetBlocksPerChunk(), 170u);
    EXPECT_EQ(pool.GetChunkCount(), 0u); // chunks come on demand
    std::set<void*> blocks;
    for (int i = 0; i < 170; ++i)
        blocks.insert(pool.AllocateBlock());
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    blocks.insert(pool.Allocate(48));
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(blocks.size(), 171u);
    EXPECT_EQ(blocks.count(nullptr), 0u);
}

TEST_F(FixedBlockPoolTest, ChunkTooSmallForOneBlockStillHoldsOne)
{
    pool.Init(kMemPoolAlloc, 6000, 100, 16);
    EXPECT_EQ(pool.GetChunkSize(), 8192u);
    EXPECT_EQ(pool.GetBlocksPerChunk(), 1u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
}

TEST_F(FixedBlockPoolTest, FreedBlocksComeBackLastFreedFirst)
{
    pool.Init(kMemPoolAlloc, 24, 4096, 8);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    void* c = pool.AllocateBlock();
    pool.Free(a);
    pool.Free(c);
    pool.Free(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), c);
    EXPECT_EQ(pool.AllocateBlock(), a);
    EXPECT_NE(pool.AllocateBlock(), b);
}

TEST_F(FixedBlockPoolTest, OversizedRequestLogsAndLeavesThePoolAlone)
{
    pool.Init(kMemPoolAlloc, 32, 4096, 16);
    void* first = pool.AllocateBlock();
    pool.Free(first);
    LogCapture log;
    EXPECT_EQ(pool.Allocate(33), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "requested larger amount than block size! requested: 33, blocksize: 32");
    EXPECT_EQ(pool.AllocateBlock(), first); // the free list did not move
    EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST_F(FixedBlockPoolTest, UninitialisedPoolNeverAllocates)
{
    LogCapture log;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "out of memory!");
}

TEST_F(FixedBlockPoolTest, ResetDropsEveryChunkAndThePoolStartsOver)
{
    pool.Init(kMemPoolAlloc, 64, 4096, 16);
    for (int i = 0; i < 200; ++i)
        pool.AllocateBlock();
    EXPECT_EQ(pool.GetChunkCount(), 4u);
    pool.Reset();
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_NE(pool.AllocateBlock(), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(FixedBlockPoolListTest, DestroyAllFreesEveryRegisteredPool)
{
    CreateFixedBlockPoolList();
    for (size_t size : {16u, 40u, 100u})
    {
        void* block = LabelAlloc(sizeof(FixedBlockPool), alignof(FixedBlockPool), kMemPoolAlloc, 0, __FILE__, __LINE__);
        FixedBlockPool* pool = new (block) FixedBlockPool();
        pool->Init(kMemPoolAlloc, size, 4096, 16);
        pool->AllocateBlock();
        RegisterFixedBlockPool(pool);
    }
    // Under the leak checker, anything left behind fails the run.
    DestroyAllFixedBlockPools();
    DestroyAllFixedBlockPools(); // the list is empty now
}
