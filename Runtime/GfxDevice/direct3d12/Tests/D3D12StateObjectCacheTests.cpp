/*
 * Tests a cache that maps fixed-size byte keys to void pointers and calls plain function pointers
 * to make and release the values. Those functions have no object of their own, so they count into
 * whichever Counting s_Counting points at; the fixture sets that pointer before a test body and
 * clears it after. The caches are locals of the test bodies, so their destructors run while the
 * counters are still reachable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12StateObjectCache.h"

namespace
{
// Values are the key's first byte plus one, boxed; the creator counts its calls.
struct Counting
{
    std::atomic<int> created{0};
    std::atomic<int> released{0};
};
Counting* s_Counting = nullptr;

void* CreateBoxed(const uint8_t* key, void*)
{
    ++s_Counting->created;
    // A slow creator widens the window in which another thread could create too.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return new int(key[0] + 1);
}

void* CreateNothing(const uint8_t*, void*)
{
    ++s_Counting->created;
    return nullptr;
}

void ReleaseBoxed(void* value)
{
    ++s_Counting->released;
    delete static_cast<int*>(value);
}

class D3D12StateObjectCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Counting = &m_Counting; }
    void TearDown() override { s_Counting = nullptr; }
    Counting m_Counting;
};

// Run under the thread sanitizer too.
class D3D12StateObjectCacheConcurrencyTest : public D3D12StateObjectCacheTest
{
};
} // namespace

TEST_F(D3D12StateObjectCacheConcurrencyTest, OneKeyLookedUpFromEightThreadsIsCreatedOnce)
{
    D3D12StateObjectCache<16> cache(&ReleaseBoxed);
    const uint8_t key[16] = {7, 1, 2, 3};
    // The slots exist before the threads start and each thread writes only its own, so the vector
    // needs no lock; the joins come before the first read.
    std::vector<void*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[size_t(t)] = cache.GetOrCreate(key, &CreateBoxed); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(m_Counting.created.load(), 1);
    for (void* value : seen)
        EXPECT_EQ(value, seen[0]);
    EXPECT_EQ(*static_cast<int*>(seen[0]), 8);
    cache.ClearAll();
    // Eight lookups shared one value, so there is one release. The pointers in seen dangle from
    // ClearAll on.
    EXPECT_EQ(m_Counting.released.load(), 1);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(D3D12StateObjectCacheTest, TheEmptyAndDeletedMarksAreNeverStored)
{
    D3D12StateObjectCache<2> cache(&ReleaseBoxed);
    for (uint8_t mark : {uint8_t(0xFE), uint8_t(0xFF)})
    {
        const uint8_t key[2] = {mark, mark};
        EXPECT_EQ(cache.GetOrCreate(key, &CreateBoxed), nullptr);
    }
    EXPECT_EQ(m_Counting.created.load(), 0);
    EXPECT_EQ(cache.Size(), 0u);
    // Only a key made wholly of one mark is refused; a mix of the two bytes is an ordinary key.
    const uint8_t almost[2] = {0xFE, 0xFF};
    EXPECT_NE(cache.GetOrCreate(almost, &CreateBoxed), nullptr);
}

TEST_F(D3D12StateObjectCacheTest, ANullValueIsKeptAndNotCreatedAgain)
{
    D3D12StateObjectCache<4> cache(&ReleaseBoxed);
    const uint8_t key[4] = {1, 2, 3, 4};
    EXPECT_EQ(cache.GetOrCreate(key, &CreateNothing), nullptr);
    EXPECT_EQ(cache.GetOrCreate(key, &CreateNothing), nullptr);
    // A null return alone does not tell a kept null from a refused key. The count does: 1 here,
    // against 0 for the refused marks.
    EXPECT_EQ(m_Counting.created.load(), 1);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(D3D12StateObjectCacheTest, GrowingKeepsEveryEntryAndTheDestructorReleasesThem)
{
    {
        // The inner scope ends the cache's life before the release count is read.
        D3D12StateObjectCache<4> cache(&ReleaseBoxed);
        std::vector<void*> values;
        for (uint8_t i = 0; i < 100; ++i)
        {
            const uint8_t key[4] = {i, 0, 0, 1};
            values.push_back(cache.GetOrCreate(key, &CreateBoxed));
        }
        for (uint8_t i = 0; i < 100; ++i)
        {
            const uint8_t key[4] = {i, 0, 0, 1};
            // Comparing pointers shows that growth may move entries but leaves the boxed values
            // where they are.
            EXPECT_EQ(cache.GetOrCreate(key, &CreateBoxed), values[i]);
        }
        EXPECT_EQ(m_Counting.created.load(), 100);
    }
    EXPECT_EQ(m_Counting.released.load(), 100);
}

TEST_F(D3D12StateObjectCacheTest, ErasingReleasesOnlyThePickedValuesAndTheirKeysAreMadeAgain)
{
    D3D12StateObjectCache<16> cache(&ReleaseBoxed);
    for (uint8_t first : {1, 2, 3})
    {
        const uint8_t key[16] = {first};
        cache.GetOrCreate(key, &CreateBoxed);
    }
    // A released program's pipelines go; the others stay as they were.
    cache.EraseIf([](const uint8_t* key) { return key[0] == 2; });
    EXPECT_EQ(m_Counting.released.load(), 1);
    EXPECT_EQ(cache.Size(), 2u);
    const uint8_t kept[16] = {1};
    EXPECT_EQ(*static_cast<int*>(cache.GetOrCreate(kept, &CreateBoxed)), 2);
    EXPECT_EQ(m_Counting.created.load(), 3);
    const uint8_t erased[16] = {2};
    // The erased key gets a fresh box holding 2 + 1 = 3, the fourth creation after the three of
    // the loop.
    EXPECT_EQ(*static_cast<int*>(cache.GetOrCreate(erased, &CreateBoxed)), 3);
    EXPECT_EQ(m_Counting.created.load(), 4);
}
