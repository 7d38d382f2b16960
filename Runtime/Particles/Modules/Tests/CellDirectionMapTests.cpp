/*
 * Checks how a position, a direction and a cell size become a 64-bit key, and how the map behind
 * that key stores and returns two vectors and two integers. The first test compares
 * MakeCellDirectionKey with a hash computed locally. The other two go through Set and Find with
 * one cell size throughout, and no state is shared between tests.
 */
#include "Runtime/Particles/Modules/CellDirectionMap.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/Foundation/Hashing/CityHash.h"

TEST(CellDirectionKeyTest, CellsAndDominantAxes)
{
    auto cellHash = [](int32_t x, int32_t y, int32_t z)
    {
        const int32_t cell[3] = {x, y, z};
        return CityHash64(cell, sizeof(cell));
    };
    // y cells are four times as tall; positions round down.
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(2.5f, 7.9f, -0.5f), Vector3f(1, 0, 0), 1.0f), cellHash(2, 1, -1));
    // With a cell size of 2 the y cells are 8 tall: 5 / 2 gives 2, -1 / 8 rounds down to -1 and
    // 9.99 / 2 gives 4. The +y direction adds code 2.
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(5.0f, -1.0f, 9.99f), Vector3f(0, 1, 0), 2.0f), cellHash(2, -1, 4) ^ 2);

    struct Case
    {
        Vector3f direction;
        uint64_t code;
    };
    // On a tie x wins over y and y over z; the zero vector is expected to take code 1, the same as
    // -x.
    const Case cases[] = {
        {Vector3f(1, 0, 0), 0},  {Vector3f(-1, 0.5f, 0), 1}, {Vector3f(0, 2, 1), 2}, {Vector3f(0, -2, 1), 3},
        {Vector3f(0, 0, 3), 4},  {Vector3f(0.1f, 0, -3), 5}, {Vector3f(1, 1, 1), 0}, {Vector3f(-1, 1, 1), 1},
        {Vector3f(0, 1, -1), 2}, {Vector3f(0, 0, 0), 1},
    };
    const Vector3f p(0.25f, 0.25f, 0.25f);
    for (const Case& c : cases)
        EXPECT_EQ(MakeCellDirectionKey(p, c.direction, 1.0f), cellHash(0, 0, 0) ^ c.code)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;

    // Same cell, different dominant axes: different keys.
    EXPECT_NE(MakeCellDirectionKey(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), 1.0f),
              MakeCellDirectionKey(Vector3f(0.9f, 0.9f, 0.9f), Vector3f(0, 1, 0), 1.0f));
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(1, 0, 0), 1.0f),
              MakeCellDirectionKey(Vector3f(0.9f, 3.9f, 0.9f), Vector3f(2, 1, 0), 1.0f));
}

TEST(CellDirectionMapTest, SetOverwriteAndFind)
{
    CellDirectionMap map;
    Vector3f a, b;
    int32_t i = 0, j = 0;
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f));

    EXPECT_TRUE(map.Set(Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(1, 2, 3), Vector3f(4, 5, 6), 7, 8, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(1.5f, 1.5f, 1.5f), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f)); // same cell
    EXPECT_EQ(a, Vector3f(1, 2, 3));
    EXPECT_EQ(b, Vector3f(4, 5, 6));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(j, 8);
    EXPECT_FALSE(map.Find(Vector3f(1, 1, 1), Vector3f(0, 0, -1), &a, &b, &i, &j, 1.0f));

    // Same cell and axis as the first Set, so the stored values are replaced and the size stays 1.
    EXPECT_TRUE(map.Set(Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(), Vector3f(), -1, -2, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(1, 1, 1), Vector3f(1, 0, 0), &a, &b, &i, &j, 1.0f));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(map.Size(), 1u);
}

TEST(CellDirectionMapTest, GrowsAndKeepsEveryKeyIncludingTheEmptyMarker)
{
    CellDirectionMap map;
    const Vector3f dirs[] = {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)};
    // n % 37 and n / 37 give each n its own pair of x and y cells: n = 40 lands in x cell 3 and y
    // cell 1.
    for (int n = 0; n < 3000; ++n)
        ASSERT_TRUE(map.Set(Vector3f(float(n % 37), float(n / 37 * 4), -float(n % 11)), dirs[n % 3], Vector3f(),
                            Vector3f(), n, 0, 1.0f));
    for (int n = 0; n < 3000; ++n)
    {
        // Reset to a value that no entry holds, so a result left from the previous pass cannot
        // match.
        int32_t i = -1;
        ASSERT_TRUE(map.Find(Vector3f(float(n % 37), float(n / 37 * 4), -float(n % 11)), dirs[n % 3], nullptr, nullptr,
                             &i, nullptr, 1.0f));
        EXPECT_EQ(i, n);
    }

    // Positions beyond the integer range or not a number share the key that
    // marks empty slots; they are still stored and found.
    const Vector3f big(FLT_MAX, FLT_MAX, FLT_MAX);
    EXPECT_EQ(MakeCellDirectionKey(Vector3f(NAN, NAN, NAN), Vector3f(1, 0, 0), 1.0f), map.GetEmptyKey());
    int32_t i = 0;
    // All components of big tie, so its direction code is 0 and its key equals the marker. The
    // lookup must miss until something is stored under that key.
    EXPECT_FALSE(map.Find(big, big, nullptr, nullptr, &i, nullptr, 1.0f));
    EXPECT_TRUE(map.Set(Vector3f(NAN, 0, 0), Vector3f(1, 0, 0), Vector3f(), Vector3f(), 42, 0, 1.0f));
    EXPECT_FALSE(map.Find(big, big, nullptr, nullptr, &i, nullptr, 1.0f)); // NaN x only: another cell
    EXPECT_TRUE(map.Set(big, big, Vector3f(), Vector3f(), 99, 0, 1.0f));
    ASSERT_TRUE(map.Find(Vector3f(NAN, NAN, NAN), Vector3f(1, 0, 0), nullptr, nullptr, &i, nullptr, 1.0f));
    EXPECT_EQ(i, 99);
}
