/*
 * Checks the contents, capacities, labels and data pointers of DynamicArray after growth,
 * insertion, erasure, resizing, copying and moving. Most tests turn the array into a std::vector
 * through Items, so that a failed comparison covers length and order at once. The capacity checks
 * matter as much as the contents, because several cases first fill an array exactly to force a
 * reallocation in the call under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"

namespace
{
std::vector<int> Items(const DynamicArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST(DynamicArrayTest, AppendGrowsToTwiceTheCapacity)
{
    DynamicArray<int> a(kMemFile);
    EXPECT_EQ(a.GetLabel(), kMemFile);
    // A full array doubles: the fifth push (i = 4) finds all 4 places taken and goes to 8, the
    // ninth (i = 8) goes to 16.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_NE(a.PushBack(i), nullptr);
        EXPECT_EQ(a.Capacity(), expected[i]) << i;
    }
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Appending more than twice the capacity grows to the needed size.
    DynamicArray<int> b;
    const int many[] = {1, 2, 3, 4, 5};
    b.PushBack(0);
    // One element at capacity 1 plus five more needs 6 places, and doubling would give only 2.
    ASSERT_TRUE(b.Append(many, 5));
    EXPECT_EQ(b.Capacity(), 6u);
}

TEST(DynamicArrayTest, PushBackOfAnOwnElementWhileGrowing)
{
    DynamicArray<int> a;
    a.PushBack(41);
    a.PushBack(42);
    // Size and capacity must be equal here, so that the next push reallocates while its argument
    // still refers to the old block.
    ASSERT_EQ(a.Capacity(), 2u);
    a.PushBack(a[1]);
    EXPECT_EQ(Items(a), (std::vector<int>{41, 42, 42}));
}

TEST(DynamicArrayTest, InsertAndEraseMoveTheFollowingElements)
{
    DynamicArray<int> a;
    const int start[] = {1, 2, 3, 4};
    a.Assign(start, 4);
    a.Insert(1, 10);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 10, 2, 3, 4}));
    const int two[] = {20, 21};
    a.Insert(5, two, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 10, 2, 3, 4, 20, 21}));
    a.Erase(0, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{2, 3, 4, 20, 21}));
    // Only two elements follow index 3, so the count of 100 is cut to 2; the later erase at index
    // 7 of three elements changes nothing.
    a.Erase(3, 100);
    EXPECT_EQ(Items(a), (std::vector<int>{2, 3, 4}));
    a.Erase(7);
    EXPECT_EQ(a.Size(), 3u);

    // Inserting the array's own elements, with and without growth.
    a.Reserve(16);
    // The source is {3, 4} inside the array itself, and making room at the front shifts it, yet
    // the values from before the shift must arrive.
    a.Insert(0, a.Data() + 1, 2);
    EXPECT_EQ(Items(a), (std::vector<int>{3, 4, 2, 3, 4}));
    DynamicArray<int> full;
    full.Assign(start, 4);
    // With no spare capacity the insert must grow, and position 1 splits its own source: 1 lies
    // before the gap, 2 to 4 behind it.
    full.ShrinkToFit();
    full.Insert(1, full.Data(), 4);
    EXPECT_EQ(Items(full), (std::vector<int>{1, 1, 2, 3, 4, 2, 3, 4}));
}

TEST(DynamicArrayTest, ReserveResizeAndShrinkAreExact)
{
    DynamicArray<int> a;
    a.Reserve(10);
    EXPECT_EQ(a.Capacity(), 10u);
    EXPECT_EQ(a.Size(), 0u);
    // Explicit sizes are met exactly: 13 and not the doubled 20.
    a.Resize(13);
    EXPECT_EQ(a.Capacity(), 13u);
    EXPECT_EQ(a[12], 0);
    // The fill value plays no part when shrinking; growing from 3 to 5 then writes it to indices 3
    // and 4 only.
    a.Resize(3, 7);
    EXPECT_EQ(a.Size(), 3u);
    a.Resize(5, 7);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 0, 7, 7}));
    a.ShrinkToFit();
    EXPECT_EQ(a.Capacity(), 5u);
    a.ClearDealloc();
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(DynamicArrayTest, ExternalStorageIsNeverWrittenByGrowth)
{
    int storage[3] = {5, 6, 7};
    DynamicArray<int> a;
    a.AssignExternal(storage, 3);
    EXPECT_FALSE(a.OwnsStorage());
    EXPECT_EQ(a.Capacity(), 3u);
    EXPECT_EQ(a.Data(), storage);

    // The external block is full at 3, so this push copies the elements to an owned block.
    a.PushBack(8);
    EXPECT_TRUE(a.OwnsStorage());
    EXPECT_NE(a.Data(), storage);
    EXPECT_EQ(Items(a), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(storage[2], 7);

    // A copy of an array over external storage owns its own copy.
    DynamicArray<int> b;
    b.AssignExternal(storage, 3);
    DynamicArray<int> c(b);
    EXPECT_TRUE(c.OwnsStorage());
    EXPECT_EQ(Items(c), (std::vector<int>{5, 6, 7}));
}

TEST(DynamicArrayTest, CopyMoveAndSwap)
{
    DynamicArray<int> a(kMemLog);
    a.PushBack(1);
    a.PushBack(2);
    DynamicArray<int> b(a);
    EXPECT_EQ(b.GetLabel(), kMemLog);
    EXPECT_NE(b.Data(), a.Data());
    // Kept from before the move, to show that the block changes hands without a copy.
    const int* data = a.Data();
    DynamicArray<int> c(std::move(a));
    EXPECT_EQ(c.Data(), data);
    EXPECT_TRUE(a.Empty());
    DynamicArray<int> d;
    d = std::move(c);
    EXPECT_EQ(Items(d), (std::vector<int>{1, 2}));
    d.EraseSwapBack(0);
    EXPECT_EQ(Items(d), (std::vector<int>{2}));
}
} // namespace

TEST(DynamicArrayTest, InsertIntoAnEmptyArrayAllocatesAndCopies)
{
    DynamicArray<int> a(kMemDynamicArray);
    const int values[3] = {7, 8, 9};
    ASSERT_NE(a.Insert(0, values, 3), nullptr);
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[2], 9);
}
