/*
 * Checks the packer at two levels: single PackerNode trees, whose children are inspected after an
 * insertion, and the page functions that place a whole list of sizes. Insert returns the leaf that
 * took the rectangle, or null when nothing fits. It takes width and height by reference, since
 * scaling rewrites them, so the tests pass named variables. The page test reuses its arrays from
 * call to call, and its later steps depend on what the earlier ones left there.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/RectanglePacker.h"

TEST(RectanglePackerTest, FullPageRectangleFitsWhateverThePadding)
{
    PackerNode root(0, 0, 64, 64, PackerNode::kEdgeAll);
    float w = 64, h = 64;
    // 64 + 10 exceeds the page, but the root touches all its edges, and there the padding is not
    // demanded.
    const PackerNode* leaf = root.Insert(w, h, 10, 10, false, false);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(&root, leaf); // no split
    // The first rectangle took the whole page, so even 1 x 1 without padding is refused.
    float w2 = 1, h2 = 1;
    EXPECT_EQ(nullptr, root.Insert(w2, h2, 0, 0, false, false));
}

TEST(RectanglePackerTest, WidthToleranceDependsOnTheFarEdge)
{
    struct Case
    {
        int flags;
        float w;
        bool fits;
    };
    // A 20 x 20 leaf with padding 2: 18.5 wide still fits anywhere; wider only at the page's far x edge.
    const Case cases[] = {{0, 18.5f, true},
                          {0, 18.6f, false},
                          {PackerNode::kEdgeMaxX, 19.5f, true},
                          {PackerNode::kEdgeMaxX, 20.0f, true},
                          {PackerNode::kEdgeMaxX, 20.1f, false}};
    for (const Case& c : cases)
    {
        // A fresh leaf for each case, because a successful insertion occupies it. 18.5 + 2 is half
        // a unit over 20 and passes, 18.6 + 2 does not; at the far edge the limit is the leaf's
        // own width, 20. The height of 5 leaves the width to decide.
        PackerNode leaf(100, 100, 20, 20, c.flags);
        float w = c.w, h = 5;
        EXPECT_EQ(c.fits, leaf.Insert(w, h, 2, 2, false, false) != nullptr) << c.flags << " " << c.w;
    }
}

TEST(RectanglePackerTest, SplitsGiveExactSharedEdgesAndAlignedCuts)
{
    PackerNode root(0, 0, 128, 64, PackerNode::kEdgeAll);
    float w = 30, h = 20;
    const PackerNode* first = root.Insert(w, h, 1, 1, false, false);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0.0f, first->x);
    EXPECT_EQ(0.0f, first->y);
    // The wider leftover is cut first: vertically at 31, then the column horizontally at 21.
    ASSERT_NE(nullptr, root.children[0]);
    // The padded rectangle is 31 x 21, which leaves 97 across against 43 down.
    EXPECT_EQ(31.0f, root.children[0]->width);
    EXPECT_EQ(31.0f, root.children[1]->x);
    // The left side of this child is now a cut inside the page, so kEdgeMinX is gone and the other
    // three flags stay.
    EXPECT_EQ(PackerNode::kEdgeMaxX | PackerNode::kEdgeMinY | PackerNode::kEdgeMaxY, root.children[1]->edgeFlags);
    EXPECT_EQ(21.0f, root.children[0]->children[1]->y);

    float w2 = 30, h2 = 20;
    const PackerNode* second = root.Insert(w2, h2, 1, 1, false, false);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0.0f, second->x);
    // The rest of the first column is used before the much larger right child.
    EXPECT_EQ(21.0f, second->y);

    // Here more is left down (64 - 11 = 53) than across (64 - 14 = 50), so the order of the cuts
    // is reversed.
    PackerNode aligned(0, 0, 64, 64, PackerNode::kEdgeAll);
    float w3 = 13, h3 = 10;
    ASSERT_NE(nullptr, aligned.Insert(w3, h3, 1, 1, true, false));
    // Cut across at 10 + 1, then along at 13 + 1, each rounded up to a multiple of 4.
    EXPECT_EQ(12.0f, aligned.children[0]->height);
    EXPECT_EQ(16.0f, aligned.children[0]->children[0]->width);
}

TEST(RectanglePackerTest, ScalingShrinksToThePageAndUpdatesTheSize)
{
    PackerNode root(0, 0, 200, 200, PackerNode::kEdgeAll);
    float w = 300, h = 100;
    const PackerNode* leaf = root.Insert(w, h, 0, 0, false, true);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(0.0f, leaf->x);
    EXPECT_EQ(0.0f, leaf->y);
    // Both sides shrink by 200 / 300, which keeps the proportions: 100 becomes about 66.67.
    EXPECT_EQ(200.0f, w);
    EXPECT_NEAR(66.666f, h, 0.001f);
}

TEST(RectanglePackerTest, PagesFillInOrderAndFailSafely)
{
    DynamicArray<Vector2f> sizes(kMemTempAlloc);
    for (int i = 0; i < 5; ++i)
        sizes.PushBack(Vector2f(64, 64));
    DynamicArray<Vector2f> positions(kMemTempAlloc);
    DynamicArray<int> pages(kMemTempAlloc);
    int pageCount = -1;
    ASSERT_TRUE(PackRectanglesIntoPages(sizes, 128, 128, 0, positions, pages, pageCount, false, nullptr));
    EXPECT_EQ(2, pageCount);
    // Four 64 x 64 squares fill a 128 x 128 page without padding; the fifth opens page 1 at its
    // origin.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1}), std::vector<int>(pages.begin(), pages.end()));
    EXPECT_EQ(Vector2f(0, 0), positions[4]);

    sizes.PushBack(Vector2f(129, 10));
    EXPECT_FALSE(PackRectanglesIntoPages(sizes, 128, 128, 0, positions, pages, pageCount, false, nullptr));
    // One size that cannot fit fails the whole call, and the count is reset instead of keeping the
    // earlier 2.
    EXPECT_EQ(0, pageCount);
    // This variant writes the shrunken size back into the array. From here on every size fits a
    // page, so the next two failures come from the cancel flag and the negative padding alone.
    ASSERT_TRUE(PackRectanglesIntoPagesScaled(sizes, 128, 128, 0, positions, pages, pageCount, nullptr));
    EXPECT_EQ(Vector2f(128, 10.0f * 128 / 129), sizes[5]);

    const volatile uint8_t cancelled = 1;
    EXPECT_FALSE(PackRectanglesIntoPages(sizes, 128, 128, 0, positions, pages, pageCount, true, &cancelled));
    EXPECT_FALSE(PackRectanglesIntoPages(sizes, 128, 128, -1, positions, pages, pageCount, true, nullptr));

    DynamicArray<Vector2f> none(kMemTempAlloc);
    EXPECT_TRUE(PackRectanglesIntoPages(none, 128, 128, 0, positions, pages, pageCount, false, nullptr));
    EXPECT_EQ(0, pageCount);
}
