/*
 * Checks how PlanBillboardRuns groups billboard instances for drawing. It reorders the caller's
 * keys in place so that instances of one asset lie together, and returns runs that are ranges into
 * the reordered list. The tests therefore read both the runs and the keys after a call.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Renderers/Billboards/BillboardRuns.h"

namespace
{
// Numbers each key with its place in the input, so that the instance values read after planning
// show where each key came from.
std::vector<BillboardInstanceKey> Instances(const std::vector<std::pair<const void*, uint32_t>>& assets)
{
    std::vector<BillboardInstanceKey> keys;
    for (size_t i = 0; i < assets.size(); ++i)
        keys.push_back(BillboardInstanceKey{assets[i].first, assets[i].second, int32_t(i)});
    return keys;
}

TEST(BillboardRunsTest, RunsAreCappedBySixteenBitIndices)
{
    const int a = 0;
    std::vector<BillboardInstanceKey> keys(20000, BillboardInstanceKey{&a, 4, 0});
    const std::vector<BillboardRun> runs = PlanBillboardRuns(keys);
    ASSERT_EQ(2u, runs.size());
    // 16383 instances of 4 vertices make 65532; one more would make 65536, past what a 16-bit
    // index reaches.
    EXPECT_EQ(16383, runs[0].count);
    // 16383 / 512 rounds down to 31 and 3617 / 512 to 7; counts below 512 still get one job.
    EXPECT_EQ(31, runs[0].jobs);
    EXPECT_EQ(16383, runs[1].first);
    EXPECT_EQ(3617, runs[1].count);
    EXPECT_EQ(7, runs[1].jobs);
    EXPECT_EQ(1, BillboardRunJobCount(511));
    EXPECT_EQ(1, BillboardRunJobCount(512));
}

TEST(BillboardRunsTest, LaterInstancesOfTheRunsAssetMoveUp)
{
    const int a = 0, b = 0, c = 0;
    std::vector<BillboardInstanceKey> keys = Instances({{&a, 4}, {&b, 4}, {&c, 0}, {&a, 4}, {&b, 4}});
    const std::vector<BillboardRun> runs = PlanBillboardRuns(keys);
    ASSERT_EQ(2u, runs.size());
    ASSERT_EQ(4u, keys.size()) << "an asset without vertices draws nothing";
    EXPECT_EQ((std::vector<int32_t>{0, 3, 1, 4}),
              (std::vector<int32_t>{keys[0].instance, keys[1].instance, keys[2].instance, keys[3].instance}));
    EXPECT_EQ(2, runs[0].count);
    EXPECT_EQ(2, runs[1].count);

    // A full run leaves the rest of its asset, in order, behind the others.
    keys = Instances({{&a, 30000}, {&b, 4}, {&a, 30000}, {&a, 30000}, {&b, 4}});
    const std::vector<BillboardRun> capped = PlanBillboardRuns(keys);
    std::vector<int32_t> order;
    for (const BillboardInstanceKey& key : keys)
        order.push_back(key.instance);
    // Two instances of 30000 vertices fit in a run, a third would make 90000. Instance 3 therefore
    // goes behind both of b's.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 1, 4, 3}), order);
    ASSERT_EQ(3u, capped.size());
    EXPECT_EQ(2, capped[0].count);
    EXPECT_EQ(2, capped[1].count);
    EXPECT_EQ(1, capped[2].count);
}

TEST(BillboardRunsTest, AssetsThatCannotDraw)
{
    EXPECT_TRUE(BillboardAssetCanDraw(4, 6));
    EXPECT_TRUE(BillboardAssetCanDraw(65535, 6));
    EXPECT_FALSE(BillboardAssetCanDraw(0, 6));
    EXPECT_FALSE(BillboardAssetCanDraw(4, 0));
    EXPECT_FALSE(BillboardAssetCanDraw(65536, 6));
}
} // namespace
