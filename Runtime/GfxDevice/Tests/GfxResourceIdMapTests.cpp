/*
 * Checks when the id map rebuilds its buckets, how the null device uses the process-wide map, and
 * how the resource tracker shares and releases objects. Addresses inside s_Values stand for the
 * stored objects, so the tests compare pointers and never read the integers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

namespace
{
int s_Values[2000];

TEST(GfxResourceIdMapTest, GrowsAboveHalfAndShrinksBelowAFifth)
{
    GfxResourceIdMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    for (int i = 1; i <= 16; ++i)
        map.Insert(i, &s_Values[i]);
    EXPECT_EQ(map.GetBucketCount(), 32u);
    // Done at exactly half load, 16 ids in 32 buckets, where one new id would double the map.
    map.Insert(5, &s_Values[100]);
    EXPECT_EQ(map.GetBucketCount(), 32u) << "replacing a value does not grow";
    EXPECT_EQ(map.Find(5), &s_Values[100]);
    map.Insert(17, &s_Values[17]);
    EXPECT_EQ(map.GetBucketCount(), 64u);
    for (int i = 1; i <= 17; ++i)
        EXPECT_NE(map.Find(i), nullptr) << i;
}

TEST(GfxResourceIdMapTest, RemovalsShrinkAtTheNextInsertButNeverBelow32)
{
    struct Case
    {
        int kept;
        size_t buckets;
    };
    // The insert below makes 11 and 101 live ids. 101 is under a fifth of 512 (102.4) but not of
    // 256 (51.2), so 256 remains; 11 is under a fifth of 64 (12.8), which leads down to the floor
    // of 32.
    for (const Case c : {Case{10, 32}, Case{100, 256}})
    {
        GfxResourceIdMap map;
        for (int i = 0; i < 1000; ++i)
            map.Insert(i, &s_Values[i]);
        EXPECT_EQ(map.GetBucketCount(), 2048u);
        for (int i = c.kept; i < 1000; ++i)
            map.Remove(i);
        EXPECT_EQ(map.GetBucketCount(), 2048u) << "removing alone does not rebuild";
        map.Insert(5000, &s_Values[1]);
        EXPECT_EQ(map.GetBucketCount(), c.buckets);
        EXPECT_EQ(map.GetLiveCount(), static_cast<size_t>(c.kept) + 1);
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(map.Find(i), &s_Values[i]);
        EXPECT_EQ(map.Find(c.kept), nullptr);
    }
}

TEST(GfxResourceIdMapTest, RemovingAnAbsentIdChangesNothing)
{
    GfxResourceIdMap map;
    for (int i = 0; i < 40; ++i)
        map.Insert(i, &s_Values[i]);
    const size_t buckets = map.GetBucketCount();
    // The 40 ids sit in 128 buckets. Were these 30 removals deducted, the next insert would find
    // 11 live ids, under a fifth of 128, and shrink the map.
    for (int i = 0; i < 30; ++i)
        map.Remove(1000 + i);
    map.Insert(41, &s_Values[41]);
    EXPECT_EQ(map.GetBucketCount(), buckets);
}

TEST(GfxResourceIdMapTest, NativeTexturesGoThroughTheProcessMap)
{
    NullGfxDevice device(kMemGfxDevice);
    int native = 0;
    device.RegisterNativeTexture(DeviceTextureId{7}, &native, 0); // no map yet: nothing happens
    // The map is process-wide, so the test destroys it at the end; the call above depends on
    // starting without one.
    CreateGfxResourceIdMap();
    device.RegisterNativeTexture(DeviceTextureId{7}, &native, 0);
    EXPECT_EQ(GetGfxResourceIdMap()->Find(7), &native);
    device.UnregisterNativeTexture(DeviceTextureId{7});
    EXPECT_EQ(GetGfxResourceIdMap()->Find(7), nullptr);
    DestroyGfxResourceIdMap();
    EXPECT_EQ(GetGfxResourceIdMap(), nullptr);
}

class CountingTracker : public GfxResourceTracker
{
public:
    // Release is virtual and fills a vector of this class, so the objects must go before the base
    // destructor runs.
    ~CountingTracker() override { ReleaseAll(); }
    int created = 0;
    std::vector<int> released;

protected:
    void* Create(const Key& key) override
    {
        ++created;
        return &s_Values[key.words[0] % 2000];
    }
    // Subtracting the array's start turns the address back into the index Create chose, so the
    // release order reads as a list of numbers.
    void Release(void* object) override { released.push_back(static_cast<int>(static_cast<int*>(object) - s_Values)); }
};

TEST(GfxResourceTrackerTest, EqualKeysShareOneObjectAcrossTheMerge)
{
    CountingTracker tracker;
    GfxResourceTracker::Key a{};
    a.words[0] = 3;
    GfxResourceTracker::Key b = a;
    void* first = tracker.GetOrCreate(a);
    EXPECT_EQ(tracker.GetOrCreate(b), first);
    EXPECT_EQ(tracker.created, 1);
    EXPECT_EQ(tracker.GetPendingCount(), 1u);
    tracker.MergePending();
    EXPECT_EQ(tracker.GetPendingCount(), 0u);
    EXPECT_EQ(tracker.GetMainCount(), 1u);
    EXPECT_EQ(tracker.GetOrCreate(b), first);
    EXPECT_EQ(tracker.created, 1);

    // Keys order byte by byte: 0x100 (bytes 00 01) sorts before 0x1 (bytes 01 00).
    GfxResourceTracker::Key c{};
    c.words[0] = 0x100;
    GfxResourceTracker::Key d{};
    d.words[0] = 0x1;
    // Added in the opposite of the sorted order, and left pending while key 3 is already merged,
    // so the expected list shows that ReleaseAll covers both sets and follows the key order.
    tracker.GetOrCreate(d);
    tracker.GetOrCreate(c);
    tracker.ReleaseAll();
    EXPECT_EQ(tracker.released, (std::vector<int>{0x100 % 2000, 1, 3}));
    EXPECT_EQ(tracker.GetMainCount(), 0u);
}
} // namespace
