#include <gtest/gtest.h>

#include "Runtime/Foundation/Containers/OpenHashMap.h"

namespace
{
using IntMap = OpenHashMap<int32_t, int32_t, IntHashTraits>;

// Erasures leave tombstones in the probe chains; compacting drops them, keeps
// every live entry findable and makes the map small again.
TEST(OpenHashMapTest, CompactKeepsLiveEntriesAndDropsErasedOnes)
{
    IntMap map(kMemTempAlloc);
    for (int32_t key = 0; key < 1000; ++key)
        ASSERT_TRUE(map.Insert(key * 2, key));
    for (int32_t key = 0; key < 1000; ++key)
    {
        if (key % 100 != 0)
        {
            ASSERT_TRUE(map.Erase(key * 2));
        }
    }

    ASSERT_TRUE(map.Compact());
    EXPECT_EQ(map.Size(), 10u);
    size_t buckets = 0;
    map.ForEach([&](int32_t, int32_t) { ++buckets; });
    EXPECT_EQ(buckets, 10u);
    for (int32_t key = 0; key < 1000; ++key)
    {
        const int32_t* value = map.Find(key * 2);
        if (key % 100 == 0)
        {
            ASSERT_NE(value, nullptr) << key;
            EXPECT_EQ(*value, key);
        }
        else
        {
            EXPECT_EQ(value, nullptr) << key;
        }
    }
    // Still usable after compaction, and compacting an empty map frees it.
    EXPECT_TRUE(map.Insert(7, 70));
    EXPECT_EQ(*map.Find(7), 70);
    for (int32_t key = 0; key < 1000; key += 100)
        EXPECT_TRUE(map.Erase(key * 2));
    EXPECT_TRUE(map.Erase(7));
    EXPECT_TRUE(map.Compact());
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(0), nullptr);
}
} // namespace
