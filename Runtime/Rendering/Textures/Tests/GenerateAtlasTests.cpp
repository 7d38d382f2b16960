/*
 * Packs rectangles into a square and checks the two outcomes: placements that keep size, stay in
 * bounds and don't overlap, or a refusal that leaves the caller's array as it was.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Textures/TextureAtlas.h"

namespace
{
TEST(GenerateAtlasTest, EveryRectangleKeepsItsSize)
{
    const Vector2f sizes[3] = {{100, 50}, {30, 30}, {64, 128}};
    DynamicArray<Rectf> result(kMemTempAlloc);
    ASSERT_TRUE(GenerateAtlas(sizes, 3, 4, 256, result));
    ASSERT_EQ(result.Size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(result[i].width, sizes[i].x) << i;
        EXPECT_EQ(result[i].height, sizes[i].y) << i;
        EXPECT_GE(result[i].x, 0.0f);
        EXPECT_LE(result[i].x + result[i].width, 256.0f);
        EXPECT_LE(result[i].y + result[i].height, 256.0f);
    }
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
        {
            const Rectf& a = result[i];
            const Rectf& b = result[j];
            // Two rectangles are apart when one ends before the other begins on either axis;
            // shared edges pass, so the padding of 4 is not measured here.
            const bool apart =
                a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " " << j;
        }
}

TEST(GenerateAtlasTest, FailuresLeaveTheResult)
{
    DynamicArray<Rectf> result(kMemTempAlloc);
    // A marker entry: any clearing or appending by a failed call would show in the size or in the
    // width of 3.
    result.PushBack(Rectf(1, 2, 3, 4));
    const Vector2f big[2] = {{200, 200}, {200, 200}};
    const Vector2f small[1] = {{8, 8}};
    const struct
    {
        const Vector2f* sizes;
        size_t count;
        // Refused in turn: no rectangles, two 200 squares in 256, negative padding, negative
        // maximum, and 200 into 100.
        int padding, maximum;
    } cases[] = {{small, 0, 0, 64}, {big, 2, 0, 256}, {small, 1, -1, 64}, {small, 1, 0, -5}, {big, 1, 0, 100}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(GenerateAtlas(c.sizes, c.count, c.padding, c.maximum, result)) << c.count << " " << c.maximum;
        ASSERT_EQ(result.Size(), 1u);
        EXPECT_EQ(result[0].width, 3.0f);
    }
}
} // namespace
