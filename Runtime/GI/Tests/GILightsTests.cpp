/*
 * Checks how scene lights become input for realtime GI: the key that shows whether a light
 * changed, the conversion to the kit's InputLight, the falloff table, and the difference between
 * two sets of keys. The tests edit a light block in place and hash it again, so a key stands for
 * the block's state at the moment it was taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/Realtime/GILights.h"
#include "Runtime/GI/Realtime/Hash128SortedSet.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"

namespace
{
// A light block of its own, released on scope exit.
struct TestLight
{
    explicit TestLight(int32_t type) : data(new SharedLightData(kMemDefault, 1))
    {
        data->m_Type = type;
        data->localToWorld.SetIdentity();
    }
    ~TestLight() { data->Release(); }
    Hash128 Key() const { return ComputeGILightHash(*data, false, false); }
    SharedLightData* data;
};

// The second half is the complement of the first, so keys of different values differ in both
// halves.
Hash128 Key(uint64_t value)
{
    return Hash128(value, ~value);
}
} // namespace

TEST(GILights, KeysFollowWhatChangesTheLighting)
{
    TestLight point(kLightPoint);
    const Hash128 original = point.Key();
    point.data->localToWorld.SetTranslate(Vector3f(0.0004f, 0, 0)); // below a thousandth
    EXPECT_EQ(point.Key(), original);
    point.data->localToWorld.SetTranslate(Vector3f(0.002f, 0, 0));
    EXPECT_NE(point.Key(), original);

    TestLight sun(kLightDirectional);
    const Hash128 sunKey = sun.Key();
    sun.data->localToWorld.SetTranslate(Vector3f(5, 6, 7)); // a sun's position does not matter
    EXPECT_EQ(sun.Key(), sunKey);
    // Same position as before and unit scale, so only the quarter turn about y can change the key.
    sun.data->localToWorld.SetTRS(Vector3f(5, 6, 7), Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f),
                                  Vector3f(1, 1, 1));
    EXPECT_NE(sun.Key(), sunKey);

    // An intensity change is one removal and one addition in the same diff.
    GILightList before, after;
    // The entry stores the key taken here. The intensity set next changes only the light block, so
    // the two sets hold different keys for the same light.
    before.Insert(GILightEntry{point.Key(), 7, 0});
    point.data->m_Intensity = 2.0f;
    after.Insert(GILightEntry{point.Key(), 7, 0});
    std::vector<GILightEntry> added, removed;
    EXPECT_EQ(DiffHashSets(before, after, added, removed), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].key, point.Key());
}

TEST(GILights, KitLightsOfEachKind)
{
    TestLight spot(kLightSpot), area(kLightArea), muted(kLightPoint), sun(kLightDirectional);
    spot.data->m_SpotAngle = 60.0f;
    Enlighten::FalloffTable table;
    FillGILightFalloffTable(table);
    Enlighten::InputLight out;
    ASSERT_TRUE(MakeGILight(*spot.data, false, &table, out));
    EXPECT_EQ(out.type, Enlighten::kLightSpot);
    // 60 degrees is pi / 3 = 1.0471976: the light block holds degrees, the kit light radians.
    EXPECT_NEAR(out.spotAngle, 1.0471976f, 1e-6f);
    EXPECT_NEAR(out.innerSpotAngle, 0.7866900f, 1e-6f);
    // The kit light keeps the pointer it was given, so the table must outlive it.
    EXPECT_EQ(out.falloff, &table);
    ASSERT_TRUE(MakeGILight(*sun.data, false, &table, out));
    EXPECT_EQ(out.type, Enlighten::kLightDirectional);
    EXPECT_FALSE(MakeGILight(*area.data, false, &table, out));
    muted.data->m_BounceIntensity = 0.0f;
    EXPECT_FALSE(MakeGILight(*muted.data, false, &table, out));
}

// 16 entries: two outer zeros, the engine's attenuation 1 / (1 + 25 d^2) at
// the 13 inner distances (d = 0.6813852 first, 0.25 at entry 8, 0.0714286
// last), and the kit's 1 at the centre.
TEST(GILights, FalloffTableHoldsTheAttenuationAtItsDistances)
{
    Enlighten::FalloffTable table;
    FillGILightFalloffTable(table);
    ASSERT_EQ(Enlighten::FalloffTable::kSize, 16);
    // Entry i sits at d^2 = (15 / i - 1) / 14: entry 8 gives 0.875 / 14 = 0.0625, so d = 0.25 and
    // 1 / (1 + 1.5625) = 0.3902439.
    const struct
    {
        int entry;
        float value;
    } expected[] = {{0, 0.0f}, {1, 0.0f}, {2, 0.0793201f}, {8, 0.3902439f}, {14, 0.8868778f}, {15, 1.0f}};
    for (const auto& e : expected)
        EXPECT_NEAR(table.values[e.entry], e.value, 1e-6f) << e.entry;
    // Starts at 2 because entries 0 and 1 are equal.
    for (int i = 2; i < 15; ++i)
        EXPECT_LT(table.values[i], table.values[i + 1]) << i;
}

TEST(GILights, SortedSetsCompareByContent)
{
    Hash128SortedSet first, second, third;
    for (uint64_t v : {3u, 1u, 2u})
        first.Insert(Key(v));
    for (uint64_t v : {2u, 3u, 1u, 3u})
        second.Insert(Key(v)); // reordered and duplicated
    std::vector<Hash128> added, removed;
    EXPECT_EQ(DiffHashSets(first, second, added, removed), 0u);
    EXPECT_EQ(DiffHashSets(first, first, added, removed), 0u); // the same request twice sends nothing
    third.Insert(Key(1));
    third.Insert(Key(4));
    // From {1, 2, 3} to {1, 4}: 4 is added, 2 and 3 are removed, and the return value counts both
    // sides.
    EXPECT_EQ(DiffHashSets(first, third, added, removed), 3u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], Key(4));
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(first.Remove(Key(2)));
    EXPECT_FALSE(first.Contains(Key(2)));
    EXPECT_EQ(first.Size(), 2u);
}
