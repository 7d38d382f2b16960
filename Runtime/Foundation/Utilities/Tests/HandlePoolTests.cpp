#include "Runtime/Foundation/Utilities/HandlePool.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HandlePoolTest, HandlesCarryIndexAndGeneration)
{
    HandlePool pool(kMemUtility);
    EXPECT_FALSE(pool.IsValid(0)); // the reserved entry
    const uint32_t a = pool.Allocate();
    const uint32_t b = pool.Allocate();
    EXPECT_EQ(a, 1u | (1u << 24));
    EXPECT_EQ(b, 2u | (1u << 24));
    EXPECT_TRUE(pool.IsValid(a));
    EXPECT_TRUE(pool.IsValid(b));
    EXPECT_FALSE(pool.IsValid(3u | (1u << 24)));          // beyond the entries
    EXPECT_FALSE(pool.IsValid(1u | (2u << 24)));          // wrong generation
    EXPECT_FALSE(pool.IsValid(0x00FFFFFFu | (1u << 24))); // far beyond

    // Freed and allocated again: same index, next generation; the old handle is stale.
    EXPECT_TRUE(pool.Free(a));
    EXPECT_FALSE(pool.IsValid(a));
    const uint32_t a2 = pool.Allocate();
    EXPECT_EQ(a2, 1u | (2u << 24));
    EXPECT_FALSE(pool.IsValid(a));
    EXPECT_TRUE(pool.IsValid(a2));
    EXPECT_EQ(pool.AllocateIndex(), 3u);
}

TEST(HandlePoolTest, FreeListIsLastInFirstOut)
{
    HandlePool pool(kMemUtility);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(pool.Allocate());
    EXPECT_TRUE(pool.Free(handles[1] & HandlePool::kIndexMask)); // by index
    EXPECT_TRUE(pool.Free(handles[3]));                          // by handle
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 4u);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 2u);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 6u);
    EXPECT_EQ(pool.EntryCount(), 7u);
}

TEST(HandlePoolTest, BadFreesChangeNothing)
{
    HandlePool pool(kMemUtility);
    const uint32_t a = pool.Allocate();
    const uint32_t b = pool.Allocate();
    EXPECT_FALSE(pool.Free(0));
    EXPECT_FALSE(pool.Free(77));
    EXPECT_TRUE(pool.Free(a));
    EXPECT_FALSE(pool.Free(a)); // a double free would link the entry twice
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 1u);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 3u);
    EXPECT_TRUE(pool.IsValid(b));
}

TEST(HandlePoolTest, GenerationWrapsAt256)
{
    HandlePool pool(kMemUtility);
    uint32_t h = pool.Allocate();
    for (int i = 0; i < 255; ++i)
    {
        pool.Free(h);
        h = pool.Allocate();
    }
    EXPECT_EQ(h, 1u); // generation 256 wraps to 0
    EXPECT_TRUE(pool.IsValid(h));
    pool.Free(h);
    EXPECT_EQ(pool.Allocate(), 1u | (1u << 24));
}

TEST(HandlePoolTest, FreeAllAndDestroy)
{
    HandlePool pool(kMemUtility);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(pool.Allocate());
    pool.Free(handles[2]);
    pool.FreeAll();
    for (uint32_t h : handles)
        EXPECT_FALSE(pool.IsValid(h));
    // Freed in ascending order, so the highest index comes back first.
    EXPECT_EQ(pool.Allocate(), 4u | (2u << 24));

    pool.Destroy();
    EXPECT_EQ(pool.EntryCount(), 0u);
    EXPECT_EQ(pool.Allocate(), 0u);
    EXPECT_FALSE(pool.IsValid(4u | (2u << 24)));
    EXPECT_FALSE(pool.Free(4));
}

TEST(HandlePoolTest, IndicesNeverReachTheGenerationBits)
{
    HandlePool pool(kMemUtility);
    uint32_t last = 0;
    for (uint32_t i = 1; i < HandlePool::kMaxEntries; ++i)
        last = pool.Allocate();
    EXPECT_EQ(last, 0x00FFFFFEu | (1u << 24));
    EXPECT_EQ(pool.Allocate(), 0u); // full
    EXPECT_TRUE(pool.Free(last));
    EXPECT_EQ(pool.Allocate(), 0x00FFFFFEu | (2u << 24));
}
