#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectBatch.h"

TEST(DepthGridTest, RangeTestsClampAndCompareInclusively)
{
    auto grid = std::make_unique<DepthGrid>();
    std::memset(grid.get(), 0, sizeof(DepthGrid));
    grid->At(5, 6) = 0.5f;
    EXPECT_TRUE(DepthGrid::AnyAtOrBeyond(grid.get(), 5, 6, 6, 7, 0.5f));    // one cell, equal
    EXPECT_FALSE(DepthGrid::AnyAtOrBeyond(grid.get(), 6, 6, 7, 7, 0.5f));   // its neighbour
    EXPECT_FALSE(DepthGrid::AnyAtOrBeyond(grid.get(), -9, 0, 0, 64, 0.0f)); // left of the raster
    EXPECT_FALSE(DepthGrid::AnyAtOrBeyond(grid.get(), 0, 9, 64, 9, 0.0f));
    EXPECT_TRUE(DepthGrid::AnyAtOrBeyond(grid.get(), -5, -5, 99, 99, 0.25f));
    EXPECT_FALSE(DepthGrid::AnyBelow(grid.get(), 5, 6, 6, 7, 0.5f));
    EXPECT_TRUE(DepthGrid::AnyBelow(grid.get(), 4, 6, 6, 7, 0.5f));
}

TEST(DepthGridTest, WritesKeepTheLargestDepth)
{
    auto grid = std::make_unique<DepthGrid>();
    std::memset(grid.get(), 0, sizeof(DepthGrid));
    uint32_t words[2] = {0x00010001u, 0};
    CoverageMask mask = {{1, 2, 3, 3}, words}; // units (1, 2) and (2, 2)
    DepthTarget target = {grid.get(), 0.0f};
    WriteCoverageDepth(mask, target, 0.5f);
    WriteCoverageDepth(mask, target, 0.25f);
    EXPECT_EQ(grid->At(8, 8), 0.5f);  // unit 1's left block, cell 0
    EXPECT_EQ(grid->At(12, 8), 0.5f); // its right block, cell 0
    EXPECT_EQ(grid->At(9, 8), 0.0f);
    EXPECT_EQ(target.largest, 0.5f);
    uint32_t none[2] = {};
    CoverageMask empty = {{0, 0, 2, 1}, none};
    WriteCoverageDepth(empty, target, 0.75f);
    EXPECT_EQ(target.largest, 0.75f);
    EXPECT_EQ(grid->At(8, 8), 0.5f);
    const int rect[4] = {8, 8, 16, 12};
    EXPECT_TRUE(TestCoverageAgainstDepth(mask, rect, target, 0.5f));
    EXPECT_FALSE(TestCoverageAgainstDepth(mask, rect, target, 0.6f));
}

TEST(DepthGridTest, VectorKernelsMatchTheScalarOnes)
{
    std::mt19937 random(121);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto vectorGrid = std::make_unique<DepthGrid>();
    auto scalarGrid = std::make_unique<DepthGrid>();
    std::vector<uint32_t> words(8 * 16); // one word per unit of the largest rectangle
    for (int round = 0; round < 10000; ++round)
    {
        // Few distinct values, so equal comparisons happen.
        for (float& cell : vectorGrid->cells)
            cell = (random() % 4 == 0) ? float(random() % 5) * 0.25f : unit(random);
        if (round % 100 == 0)
            vectorGrid->cells[random() % 4096] = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(scalarGrid.get(), vectorGrid.get(), sizeof(DepthGrid));
        const int x0 = int(random() % 80) - 8, y0 = int(random() % 80) - 8;
        const int x1 = x0 + int(random() % 40), y1 = y0 + int(random() % 40);
        const float depth = (random() % 3 == 0) ? float(random() % 5) * 0.25f : unit(random);
        ASSERT_EQ(DepthGrid::AnyAtOrBeyond(vectorGrid.get(), x0, y0, x1, y1, depth),
                  ScalarKernels::AnyAtOrBeyond(scalarGrid.get(), x0, y0, x1, y1, depth));
        ASSERT_EQ(DepthGrid::AnyBelow(vectorGrid.get(), x0, y0, x1, y1, depth),
                  ScalarKernels::AnyBelow(scalarGrid.get(), x0, y0, x1, y1, depth));

        CoverageMask mask;
        mask.rect[0] = uint8_t(random() % 8), mask.rect[1] = uint8_t(random() % 16);
        mask.rect[2] = uint8_t(mask.rect[0] + 1 + random() % (8 - mask.rect[0]));
        mask.rect[3] = uint8_t(mask.rect[1] + 1 + random() % (16 - mask.rect[1]));
        for (uint32_t& w : words)
        {
            const uint32_t kind = random() % 4;
            w = kind == 0 ? 0u : kind == 1 ? ~0u : uint32_t(random());
        }
        mask.words = words.data();
        const int rect[4] = {mask.rect[0] * 8 + int(random() % 8), mask.rect[1] * 4 + int(random() % 4),
                             mask.rect[2] * 8 - int(random() % 8), mask.rect[3] * 4 - int(random() % 4)};
        DepthTarget vectorTarget = {vectorGrid.get(), unit(random)};
        DepthTarget scalarTarget = {scalarGrid.get(), vectorTarget.largest};
        ASSERT_EQ(TestCoverageAgainstDepth(mask, rect, vectorTarget, depth),
                  ScalarKernels::TestCoverageAgainstDepth(mask, rect, scalarTarget, depth));
        WriteCoverageDepth(mask, vectorTarget, depth);
        ScalarKernels::WriteCoverageDepth(mask, scalarTarget, depth);
        ASSERT_EQ(std::memcmp(vectorGrid.get(), scalarGrid.get(), sizeof(DepthGrid)), 0) << round;
        ASSERT_EQ(vectorTarget.largest, scalarTarget.largest);
    }
}

// The cell's object rejections: a box wholly outside a tile plane or the
// bounds, a box beyond the cell rectangle, one behind the eye (left to the
// projection); the vector form answers as the scalar one on random frusta.
TEST(ObjectBatchTest, VectorRejectionsMatchTheScalarOnes)
{
    QueryFrustum f = {};
    f.Init();
    // Looking along +z from the origin: x and y over w = z.
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.1f, 0, 0, 1, 0};
    std::memcpy(f.clip, clip, sizeof clip);
    f.activePlanes[0] = {1, 0, 0, 0}; // x >= 0
    f.signMasks[0][0] = 1;
    f.boundsMin = {-10, -10, -10, 1}, f.boundsMax = {10, 10, 10, 1};
    PlaneList tile;
    tile.count = 1;
    const int rightHalf[4] = {32, 0, 64, 64};
    ObjectBatchPlanes batch;
    PrepareObjectBatch(batch, f, tile, rightHalf);
    const float boxes[5][6] = {
        {1, -1, 4, 2, 1, 5},    // right of the centre, ahead: reaches the right half
        {-3, -1, 4, -2, 1, 5},  // left of x = 0: outside the tile plane, beyond the rectangle
        {1, -1, 40, 2, 1, 41},  // past the bounds (reaching the rectangle is not asked)
        {-3, -1, -5, -2, 1, 5}, // a corner behind the eye, outside the tile plane
        {0.5f, 8, 4, 1, 9, 5}}; // inside the plane and bounds, above the view: beyond the top edge
    const uint32_t indices[5] = {0, 1, 2, 3, 4};
    const auto* bounds = reinterpret_cast<const uint8_t*>(boxes);
    uint8_t answers[5], scalar[5];
    ClassifyObjects(batch, bounds, indices, 5, answers);
    ClassifyObjectsScalar(batch, bounds, indices, 5, scalar);
    const uint8_t expected[5] = {kObjectMayReachRect, kObjectOutsideTile, kObjectOutsideTile, kObjectOutsideTile, 0};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(answers[i], expected[i]) << i;
        EXPECT_EQ(scalar[i], expected[i]) << i;
    }

    std::mt19937 random(132);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), coefficient(-1.0f, 1.0f);
    std::vector<float> many(6 * 64);
    std::vector<uint32_t> order(64);
    for (int round = 0; round < 10000 / 64 + 1; ++round)
    {
        for (float& c : f.clip)
            c = coefficient(random);
        tile.count = uint32_t(random() % 7);
        for (uint32_t i = 0; i < tile.count; ++i)
        {
            tile.indices[i] = i;
            f.activePlanes[i] = {coefficient(random), coefficient(random), coefficient(random), coordinate(random)};
            for (int k = 0; k < 3; ++k)
                f.signMasks[i][k] = random() % 2 ? ~0u : 0u;
        }
        f.padding = {float(random() % 3) * 0.25f, 0.5f, 0.0f, 0.0f};
        const int rect[4] = {int(random() % 32), int(random() % 32), 32 + int(random() % 33), 32 + int(random() % 33)};
        PrepareObjectBatch(batch, f, tile, rect);
        for (int o = 0; o < 64; ++o)
        {
            float* b = &many[size_t(o) * 6];
            for (int k = 0; k < 3; ++k)
            {
                b[k] = coordinate(random);
                b[k + 3] = b[k] + std::fabs(coefficient(random)) * 4.0f;
            }
            if (random() % 50 == 0)
                b[random() % 6] = std::numeric_limits<float>::quiet_NaN();
            order[size_t(o)] = uint32_t(random() % 64);
        }
        const uint32_t n = uint32_t(1 + random() % 64);
        std::vector<uint8_t> vectorAnswers(n), scalarAnswers(n);
        ClassifyObjects(batch, reinterpret_cast<const uint8_t*>(many.data()), order.data(), n, vectorAnswers.data());
        ClassifyObjectsScalar(batch, reinterpret_cast<const uint8_t*>(many.data()), order.data(), n,
                              scalarAnswers.data());
        ASSERT_EQ(vectorAnswers, scalarAnswers) << round;
    }
}

// A union box decides for each box inside it: outside means every box is
// outside, out of the rectangle's reach means none can reach it, and inside
// (asked only then) means none is outside; on random frusta whose corner picks follow their planes, and
// a frustum whose picks do not leaves the union undecided.
TEST(ObjectBatchTest, RunBoxAnswersHoldForEveryBoxInside)
{
    std::mt19937 random(34);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), coefficient(-1.0f, 1.0f), unit(0.0f, 1.0f);
    QueryFrustum f = {};
    f.Init();
    PlaneList tile;
    ObjectBatchPlanes batch;
    int decided[3] = {};
    std::vector<float> boxes(6 * 16);
    std::vector<uint32_t> order(16);
    std::vector<uint8_t> answers(16);
    for (int round = 0; round < 4000; ++round)
    {
        for (float& c : f.clip)
            c = coefficient(random);
        tile.count = uint32_t(random() % 7);
        for (uint32_t i = 0; i < tile.count; ++i)
        {
            tile.indices[i] = i;
            Vec4& p = f.activePlanes[i];
            p = {coefficient(random), coefficient(random), coefficient(random), coordinate(random)};
            if (random() % 8 == 0)
                p.y = 0.0f;
            f.signMasks[i][0] = p.x > 0 ? ~0u : 0u, f.signMasks[i][1] = p.y > 0 ? ~0u : 0u;
            f.signMasks[i][2] = p.z > 0 ? ~0u : 0u;
        }
        f.boundsMin = {-15, -15, -15, 1}, f.boundsMax = {15, 15, 15, 1};
        f.padding = {float(random() % 3) * 0.25f, 0.5f, 0.0f, 0.0f};
        const int rect[4] = {int(random() % 32), int(random() % 32), 32 + int(random() % 33), 32 + int(random() % 33)};
        PrepareObjectBatch(batch, f, tile, rect);
        // A cluster of up to 16 boxes and their union.
        const uint32_t n = uint32_t(1 + random() % 16);
        const float centre[3] = {coordinate(random), coordinate(random), coordinate(random)};
        const float spread = 0.5f + unit(random) * 6.0f;
        float run[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
        for (uint32_t o = 0; o < n; ++o)
        {
            float* b = &boxes[size_t(o) * 6];
            for (int k = 0; k < 3; ++k)
            {
                b[k] = centre[k] + coefficient(random) * spread;
                b[k + 3] = b[k] + unit(random) * 2.0f;
                run[k] = std::min(run[k], b[k]), run[k + 3] = std::max(run[k + 3], b[k + 3]);
            }
            order[o] = o;
        }
        ClassifyObjectsScalar(batch, reinterpret_cast<const uint8_t*>(boxes.data()), order.data(), n, answers.data());
        const uint32_t first = 0;
        uint8_t answer = 0xff;
        ClassifyRunBoxes(batch, run, &first, 1, &answer);
        for (uint32_t o = 0; o < n; ++o)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << " box " << o);
            if (answer == kObjectOutsideTile)
            {
                ASSERT_EQ(answers[o], kObjectOutsideTile);
            }
            if ((answer & kObjectInsideTile) != 0)
            {
                ASSERT_NE(answers[o], kObjectOutsideTile);
            }
            if (answer != kObjectOutsideTile && (answer & kObjectMayReachRect) == 0)
            {
                ASSERT_EQ(answers[o] & kObjectMayReachRect, 0);
            }
        }
        decided[0] += answer == kObjectOutsideTile;
        decided[1] += answer == kObjectInsideTile;
        decided[2] += answer == 0; // out of reach, straddling a plane
    }
    // Each kind of answer came up often enough to have been checked.
    for (int kind : decided)
        EXPECT_GT(kind, 40);

    // Corner picks against the planes' signs: no decision.
    tile.count = 1;
    f.activePlanes[0] = {1, 0, 0, 0};
    f.signMasks[0][0] = 0;
    const int whole[4] = {0, 0, 64, 64};
    PrepareObjectBatch(batch, f, tile, whole);
    const float left[6] = {-3, -1, 4, -2, 1, 5};
    const uint32_t first = 0;
    uint8_t answer = 0xff;
    ClassifyRunBoxes(batch, left, &first, 1, &answer);
    EXPECT_EQ(answer, kObjectMayReachRect);
}
