/*
 * Checks how a heightmap picks its size, quantises and stores samples, keeps its per-patch error
 * and min/max tables in step with edits, interpolates, and repairs stored data that does not
 * agree. Heights go in through SetHeights as 0..1 fractions of the vertical size, are stored as
 * 16-bit samples with 32766 for 1, and come back as fractions from GetHeights or in world units
 * from GetHeight. The tables are then held against values worked out by hand or by ReferenceError.
 * A delayed or interrupted computation leaves infinity in the error table until
 * RecomputeInvalidPatches fills it in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Landscape/Terrain/TerrainManager.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"

namespace
{
class HeightmapTest : public TerrainDataTest
{
protected:
    // A 33 x 33 map of 32 x 32 x 32 units rising at 45 degrees along x:
    // sample x at height x world units.
    Heightmap& Ramp()
    {
        // The reference is used after this helper returns, so the terrain data has to outlive the
        // call.
        Heightmap& heights = NewTerrainData(33).GetHeightmap();
        // 33 samples span 32 cells, so a size of 32 puts neighbouring samples exactly one unit
        // apart.
        heights.SetSize(Vector3f(32, 32, 32));
        std::vector<float> ramp(33 * 33);
        // Rows of z follow one another with x running fastest, the order SetHeights takes. The
        // last column is 32/32 = 1, the highest fraction a sample can hold.
        for (int z = 0; z < 33; ++z)
            for (int x = 0; x < 33; ++x)
                ramp[size_t(z) * 33 + size_t(x)] = float(x) / 32.0f;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return void and cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(heights.SetHeights(0, 0, 33, 33, ramp.data(), false));
        return heights;
    }
};

// A patch spans 16 cells, so 32 cells give 2 x 2 patches at level 0 and one at level 1: five in
// all. The error table holds one value per patch and the min/max table two, hence 5 and 10.
// GetLevels is the index of the top level, not the number of levels.
TEST_F(HeightmapTest, ANewAssetIs33By33WithOneLevelAndFiveTableEntries)
{
    TerrainData& data = NewTerrainData(0);
    const Heightmap& heights = data.GetHeightmap();
    EXPECT_EQ(heights.GetWidth(), 33);
    EXPECT_EQ(heights.GetHeight(), 33);
    EXPECT_EQ(heights.GetLevels(), 1);
    EXPECT_EQ(heights.GetPatchCount(), 5);
    EXPECT_EQ(heights.GetPrecomputedError().Size(), 5u);
    EXPECT_EQ(heights.GetMinMaxPatchHeights().Size(), 10u);
    EXPECT_EQ(heights.GetSampleCount(), 33u * 33u);
}

// 64 cells make 4 x 4 patches at level 0, 2 x 2 at level 1 and one at level 2, so level 1 starts
// at index 16 and level 2 at 20. Within a level the index is y times the patches per side plus x:
// (1, 1, 1) is 16 + 1 * 2 + 1 = 19.
TEST_F(HeightmapTest, PatchIndicesRunLevelByLevelRowByRow)
{
    TerrainData& data = NewTerrainData(65);
    const Heightmap& heights = data.GetHeightmap();
    ASSERT_EQ(heights.GetLevels(), 2);
    EXPECT_EQ(heights.GetPatchIndex(3, 3, 0), 15);
    EXPECT_EQ(heights.GetPatchIndex(0, 0, 1), 16);
    EXPECT_EQ(heights.GetPatchIndex(1, 1, 1), 19);
    EXPECT_EQ(heights.GetPatchIndex(0, 0, 2), 20);
    EXPECT_EQ(heights.GetPatchCount(), 21);
}

TEST(HeightmapSizeTest, AdjustedSizesRoundUpToPowersOfTwoPlusOne)
{
    // The switch to the next size does not sit right after a power of two plus one: 50 comes down
    // to 33 while 51 goes up to 65, and 34816 still gives 32769. Zero and negative requests get
    // the smallest map.
    const struct
    {
        int request;
        int64_t size;
    } cases[] = {{-5, 33}, {0, 33}, {50, 33}, {51, 65}, {100, 129}, {513, 513}, {600, 1025}, {34816, 32769}};
    for (const auto& c : cases)
        EXPECT_EQ(Heightmap::GetAdjustedSize(c.request), c.size) << c.request;
    // The largest int request still computes, in 64 bits.
    EXPECT_GT(Heightmap::GetAdjustedSize(std::numeric_limits<int>::max()), int64_t(std::numeric_limits<int>::max()));
}

TEST(HeightmapSizeTest, HeightsQuantiseRoundingHalfUpAndClamping)
{
    // One maps to 32766, not to the largest int16_t, and a half to exactly 16383. Values beyond
    // either end are clamped, so 7 stores the same sample as 1 and a tiny negative stores 0.
    const struct
    {
        float value;
        int16_t stored;
    } cases[] = {{1.0f, 32766}, {0.5f, 16383}, {-0.2f, 0}, {7.0f, 32766}, {0.0f, 0}, {-1e-9f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Heightmap::QuantiseHeight(c.value), c.stored) << c.value;
}

TEST_F(HeightmapTest, AFlatMapHasNoErrorAndThinBounds)
{
    TerrainData& data = NewTerrainData(65);
    const Heightmap& heights = data.GetHeightmap();
    for (float error : heights.GetPrecomputedError())
        EXPECT_EQ(error, 0.0f);
    // The loop includes GetLevels() itself, since that is the level of the single patch over the
    // whole map. The bounds keep a small vertical extent even where the lowest and highest samples
    // are equal.
    for (int level = 0; level <= heights.GetLevels(); ++level)
        EXPECT_FLOAT_EQ(heights.GetPatchBounds(0, 0, level).m_Extent.y, 0.0001f);
}

TEST_F(HeightmapTest, SetHeightsStoresSamplesAndRefreshesTheTouchedPatches)
{
    TerrainData& data = NewTerrainData(65);
    Heightmap& heights = data.GetHeightmap();
    heights.SetSize(Vector3f(64, 100, 64));
    // A single raised sample inside patch (1, 1) of level 0, off level 1's grid.
    const float raised = 0.5f;
    // 25 / 16 = 1 on both axes, so the sample lies in patch (1, 1), which spans samples 16 to 32.
    // It is odd, so level 1, which steps by two, has no vertex there.
    ASSERT_TRUE(heights.SetHeights(25, 25, 1, 1, &raised, false));
    EXPECT_EQ(heights.GetSample(25, 25), 16383);
    // The world height is the stored sample times the vertical size over 32766, here 50 units, and
    // not the fraction that was passed in.
    EXPECT_FLOAT_EQ(heights.GetHeight(25, 25), 16383.0f * (100.0f / 32766.0f));
    const size_t patch = size_t(heights.GetPatchIndex(1, 1, 0));
    // Each patch has its minimum at 2 * patch and its maximum right after it.
    EXPECT_FLOAT_EQ(heights.GetMinMaxPatchHeights()[2 * patch + 1], 16383.0f / 32766.0f);
    // Patch (3, 3) spans samples 48 to 64, away from the edit, so its maximum must stay 0.
    EXPECT_EQ(heights.GetMinMaxPatchHeights()[2 * size_t(heights.GetPatchIndex(3, 3, 0)) + 1], 0.0f);
    // Level 1 draws every other sample: it misses the raised one entirely.
    EXPECT_FLOAT_EQ(heights.GetPrecomputedError()[size_t(heights.GetPatchIndex(0, 0, 1))], 16383.0f / 32766.0f);
    // Level 0 draws every sample, so it reproduces the raised one exactly and has no error,
    // however rough the patch is.
    EXPECT_EQ(heights.GetPrecomputedError()[patch], 0.0f);
}

TEST_F(HeightmapTest, ADelayedEditLeavesInfinityUntilTheInvalidPatchesAreComputed)
{
    TerrainData& data = NewTerrainData(65);
    Heightmap& heights = data.GetHeightmap();
    const float raised = 1.0f;
    // The last argument delays the error computation: the sample is stored now, and the patches it
    // touches only get infinity as their error.
    ASSERT_TRUE(heights.SetHeights(40, 8, 1, 1, &raised, true));
    std::vector<int> marked;
    // Scanning in table order gives ascending indices, which is what lets the list be compared
    // directly with the expected one and with the one RecomputeInvalidPatches reports.
    for (size_t i = 0; i < heights.GetPrecomputedError().Size(); ++i)
        if (std::isinf(heights.GetPrecomputedError()[i]))
            marked.push_back(int(i));
    // Level 0 patches (2, 0) and (1, 0) (its span reaches one step past its
    // edge, to 33 only: not 40), level 1 patch (1, 0) and the whole map.
    const std::vector<int> expected = {heights.GetPatchIndex(2, 0, 0), heights.GetPatchIndex(1, 0, 1),
                                       heights.GetPatchIndex(0, 0, 2)};
    EXPECT_EQ(marked, expected);
    DynamicArray<int> changed(kMemTempAlloc);
    heights.RecomputeInvalidPatches(changed);
    EXPECT_EQ(std::vector<int>(changed.begin(), changed.end()), marked);
    for (float error : heights.GetPrecomputedError())
        EXPECT_FALSE(std::isinf(error));
    // The same list is passed again with its old entries still in it, so an empty result shows
    // both that nothing is left invalid and that the call clears what the list held.
    heights.RecomputeInvalidPatches(changed);
    EXPECT_TRUE(changed.Empty());
}

TEST_F(HeightmapTest, SetHeightsOutsideTheMapChangesNothing)
{
    TerrainData& data = NewTerrainData(33);
    Heightmap& heights = data.GetHeightmap();
    const std::vector<float> ones(4, 1.0f);
    // Valid indices run from 0 to 32, so a 2 x 2 block at 32 needs a column or row 33. A block
    // that is partly inside is refused whole rather than clipped, which the untouched samples
    // below confirm.
    const struct
    {
        int x, y, width, height;
    } outside[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {32, 0, 2, 2}, {0, 32, 2, 2}, {-3, -3, 2, 2}};
    for (const auto& block : outside)
        EXPECT_FALSE(heights.SetHeights(block.x, block.y, block.width, block.height, ones.data(), false));
    for (int16_t sample : heights.GetSamples())
        ASSERT_EQ(sample, 0);
    float read[4];
    EXPECT_FALSE(heights.GetHeights(32, 31, 2, 2, read));
    // 31 and 32 are the last two indices, so this is the furthest 2 x 2 block that still fits.
    EXPECT_TRUE(heights.GetHeights(31, 31, 2, 2, read));
}

// Blocks across the read's squares and tiles, and short of them on either
// side, come back sample for sample as written, rows of y after another:
// each read value is exactly its stored sample, normalised.
TEST_F(HeightmapTest, ABlockReadsBackAsWrittenAcrossReadTiles)
{
    TerrainData& data = NewTerrainData(65);
    Heightmap& heights = data.GetHeightmap();
    struct Block
    {
        int xBase, yBase, width, height;
    };
    // All blocks go into the same map and some overlap. That does no harm, because each is read
    // back before the next one is written.
    for (const Block& block :
         {Block{20, 3, 40, 35}, Block{0, 0, 65, 65}, Block{1, 7, 9, 1}, Block{57, 0, 8, 17}, Block{5, 60, 3, 5}})
    {
        const int width = block.width, height = block.height;
        std::vector<float> written(size_t(width) * height);
        // Odd columns are lowered by 0.25, so some inputs are negative: i = 1, j = 0 gives 7/128 -
        // 0.25, about -0.195, which must come back as 0.
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                written[size_t(j) * width + i] = float((i * 7 + j * 13) % 100) / 128.0f - 0.25f * float(i % 2);
        ASSERT_TRUE(heights.SetHeights(block.xBase, block.yBase, width, height, written.data(), false));
        // Stored heights cannot be negative, so an element that GetHeights failed to fill would
        // still show its -1.
        std::vector<float> read(written.size(), -1.0f);
        ASSERT_TRUE(heights.GetHeights(block.xBase, block.yBase, width, height, read.data()));
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                const size_t k = size_t(j) * width + i;
                // Quantising moves a value by less than one sample step, so that is the tolerance
                // against the clamped input.
                ASSERT_NEAR(read[k], std::max(written[k], 0.0f), 1.0f / Heightmap::kMaxSample)
                    << block.xBase << " " << k;
                // This comparison is exact, so the expected value multiplies by the reciprocal;
                // dividing by kMaxSample could round differently in the last bit.
                ASSERT_EQ(read[k],
                          float(heights.GetSample(block.xBase + i, block.yBase + j)) * (1.0f / Heightmap::kMaxSample))
                    << block.xBase << " " << k;
            }
    }
}

TEST_F(HeightmapTest, InterpolatedHeightsNormalsAndSteepness)
{
    Heightmap& heights = Ramp();
    // Interpolated coordinates are fractions of the whole map, so (1, 1) is the last sample, (32,
    // 32), and must be met without reading past it.
    EXPECT_EQ(heights.GetInterpolatedHeight(1, 1), heights.GetHeight(32, 32));
    EXPECT_NEAR(heights.GetInterpolatedHeight(0.5f, 0.5f), 16.0f, 0.01f);
    EXPECT_NEAR(heights.GetSteepness(0.5f, 0.5f), 45.0f, 0.05f);
    const Vector3f normal = heights.GetInterpolatedNormal(0.5f, 0.5f);
    // The ground rises one unit per unit of x, so the normal leans back towards negative x by as
    // much as it points up, each part being the square root of a half.
    EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-3f);
    float thickness = heights.GetThickness();
    // Setting the value just read must give the same value back, so that repeated round trips do
    // not make the thickness drift.
    heights.SetThickness(thickness);
    EXPECT_EQ(heights.GetThickness(), thickness);
}

// Far outside 0..1 the coordinates read what coordinates just outside the
// map read (the border's height); just outside, the first cell's slope
// extrapolates.
TEST_F(HeightmapTest, CoordinatesOutsideTheMapClampToTheBorder)
{
    Heightmap& heights = Ramp();
    // 1e10 times 32 cells no longer fits an int and 3e38 times 32 overflows a float to infinity,
    // so the clamp has to come before any conversion to a cell index. NaN reads like a point far
    // on the low side. At -0.01 the position is -0.32 of a cell, and the ramp carried on gives a
    // height of -0.32.
    const struct
    {
        float u, v, height;
        float nearU, nearV; // a reading just outside the map on the same side
    } cases[] = {
        {1e10f, 0.5f, 32.0f, 2.0f, 0.5f},     {-1e10f, 0.5f, 0.0f, -1.0f, 0.5f}, {3e38f, 1e10f, 32.0f, 2.0f, 2.0f},
        {0.5f, -1e10f, 16.0f, 0.5f, -1.0f},   {NAN, 0.5f, 0.0f, -1.0f, 0.5f},    {2.0f, 0.5f, 32.0f, 2.0f, 0.5f},
        {-0.01f, 0.5f, -0.32f, -0.01f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_NEAR(heights.GetInterpolatedHeight(c.u, c.v), c.height, 1e-3f);
        const Vector3f normal = heights.GetInterpolatedNormal(c.u, c.v);
        const Vector3f near = heights.GetInterpolatedNormal(c.nearU, c.nearV);
        EXPECT_NEAR(normal.x, near.x, 1e-5f);
        EXPECT_NEAR(normal.y, near.y, 1e-5f);
    }
}

// Two terrains side by side: a read one step left of the right one comes
// from its left neighbour's second-last column.
struct NeighbourPair final : HeightmapNeighbours
{
    // Both pointers are borrowed. own must be set before the pair is used, since
    // GetNeighbourHeightmap dereferences it; left may stay null, meaning there is no neighbour on
    // that side.
    const Heightmap* own = nullptr;
    const NeighbourPair* left = nullptr;
    const Heightmap& GetNeighbourHeightmap() const override { return *own; }
    const HeightmapNeighbours* GetNeighbour(Side side) const override { return side == kLeft ? left : nullptr; }
};

TEST_F(HeightmapTest, HeightsAcrossNeighborsReadTheNeighboursSharedBorder)
{
    TerrainData& leftData = NewTerrainData(513);
    TerrainData& rightData = NewTerrainData(33);
    const float value = 0.25f;
    // Column 512 of the left map is the border it shares with column 0 of the right one, so one
    // step left of the right map is column 511.
    ASSERT_TRUE(leftData.GetHeightmap().SetHeights(511, 7, 1, 1, &value, false));
    NeighbourPair left, right;
    left.own = &leftData.GetHeightmap();
    right.own = &rightData.GetHeightmap();
    right.left = &left;
    EXPECT_EQ(rightData.GetHeightmap().GetHeightAcrossNeighbors(-1, 7, right),
              leftData.GetHeightmap().GetHeight(511, 7));
    // The row is taken as it stands although the maps differ in resolution: row 7 finds the raised
    // sample and row 8 does not.
    EXPECT_EQ(rightData.GetHeightmap().GetHeightAcrossNeighbors(-1, 8, right), 0.0f);
}
} // namespace

namespace
{
// The bilinear prediction error of a patch exactly as the tables define it,
// in double precision, for the SSE2 scan to be held against.
double ReferenceError(const Heightmap& heights, int x, int y, int level)
{
    // s is the distance in samples between the vertices drawn at this level. A patch has 16 cells
    // of s samples a side: at level 1, patch x = 1 starts at sample 32 and ends at 64.
    const int s = 1 << level, x0 = 16 * s * x, y0 = 16 * s * y;
    double largest = 0;
    for (int i = 0; i <= 16 * s; ++i)
        for (int j = 0; j <= 16 * s; ++j)
        {
            // The loops include the far border, where i / s would be 16. Holding the cell at 15
            // makes a equal to s there, so the prediction lands on the cell's far corner instead
            // of reading beyond the patch.
            const int ci = std::min(i / s, 15), cj = std::min(j / s, 15);
            const int ox = x0 + ci * s, oy = y0 + cj * s;
            const double h00 = heights.GetSample(ox, oy), h10 = heights.GetSample(ox + s, oy);
            const double h01 = heights.GetSample(ox, oy + s), h11 = heights.GetSample(ox + s, oy + s);
            const double a = i - ci * s, b = j - cj * s;
            const double predicted =
                h00 + (h10 - h00) * a / s + (h01 - h00) * b / s + (h11 - h10 - h01 + h00) * a * b / (double(s) * s);
            largest = std::max(largest, std::fabs(predicted - heights.GetSample(x0 + i, y0 + j)));
        }
    // Samples are compared in stored units; dividing by 32766 brings the result to the 0..1 scale
    // of the error table.
    return largest / 32766.0;
}

TEST_F(HeightmapTest, PatchErrorsAndBoundsMatchTheirDefinitionOnRoughGround)
{
    TerrainData& data = NewTerrainData(129);
    Heightmap& heights = data.GetHeightmap();
    std::vector<float> rough(129 * 129);
    // A fixed seed gives the same ground on every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (float& h : rough)
    {
        // The multiplication is meant to wrap: uint32_t arithmetic is modulo 2^32 by definition.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 fit a float exactly and stay below 1, so no height is
        // clamped.
        h = float(state >> 8) / float(1u << 24);
    }
    ASSERT_TRUE(heights.SetHeights(0, 0, 129, 129, rough.data(), false));
    // Level 0 is left out because it draws every sample and has no error to compare. With three
    // levels, the patches per side are 4, 2 and 1 for levels 1 to 3.
    for (int level = 1; level <= heights.GetLevels(); ++level)
        for (int y = 0; y < (1 << (heights.GetLevels() - level)); ++y)
            for (int x = 0; x < (1 << (heights.GetLevels() - level)); ++x)
                EXPECT_NEAR(heights.GetPrecomputedError()[size_t(heights.GetPatchIndex(x, y, level))],
                            ReferenceError(heights, x, y, level), 1e-6)
                    << level << " " << x << " " << y;
    // The whole map's bounds hold its lowest and highest samples.
    const auto [low, high] = std::minmax_element(heights.GetSamples().begin(), heights.GetSamples().end());
    const size_t top = 2 * size_t(heights.GetPatchIndex(0, 0, heights.GetLevels()));
    EXPECT_EQ(heights.GetMinMaxPatchHeights()[top], float(*low) / 32766.0f);
    EXPECT_EQ(heights.GetMinMaxPatchHeights()[top + 1], float(*high) / 32766.0f);
}

// A quit asked while a whole map's errors are computed (a stored map of an
// old layout, at load) leaves the rest invalid instead of computing them:
// the bounds are exact at once, and the invalid patches computed later give
// what the full computation gives.
TEST_F(HeightmapTest, AQuitAskedDuringTheErrorsLeavesTheRestInvalidWithExactBounds)
{
    class QuitAfterRows final : public QuitRequestInterface
    {
    public:
        // The first three asks are answered no and each later one yes, so the computation gets
        // through a known amount of work before it stops.
        bool IsQuitRequested() override { return ++asks > 3; }
        int asks = 0;
    };
    Heightmap& heights = NewTerrainData(129).GetHeightmap();
    std::vector<float> rough(129 * 129);
    uint32_t state = 777;
    for (float& h : rough)
    {
        state = state * 1664525u + 1013904223u;
        h = float(state >> 8) / float(1u << 24);
    }
    ASSERT_TRUE(heights.SetHeights(0, 0, 129, 129, rough.data(), false));
    // The tables are copied because OnReadOldLayout rewrites them in place. These copies come from
    // an edit computed in full, before the quit was installed.
    const std::vector<float> errors(heights.GetPrecomputedError().begin(), heights.GetPrecomputedError().end());
    const std::vector<float> bounds(heights.GetMinMaxPatchHeights().begin(), heights.GetMinMaxPatchHeights().end());

    QuitAfterRows quit;
    {
        // The inner block limits the installation to this one call, so the quit is no longer in
        // place when the invalid patches are computed below.
        ScopedSeamInstall<QuitRequestInterface> install(QuitRequestSeam(), &quit);
        heights.OnReadOldLayout();
    }
    // Three of the eight rows of level 0 patches were done when it stopped.
    const size_t invalid =
        size_t(std::count_if(heights.GetPrecomputedError().begin(), heights.GetPrecomputedError().end(),
                             [](float e) { return std::isinf(e); }));
    // 129 samples a side give 64 + 16 + 4 + 1 = 85 patches. Three level 0 rows of eight are
    // finished, leaving 61 at infinity.
    EXPECT_EQ(invalid, errors.size() - 3 * 8);
    EXPECT_EQ(std::vector<float>(heights.GetMinMaxPatchHeights().begin(), heights.GetMinMaxPatchHeights().end()),
              bounds);
    DynamicArray<int> changed(kMemTempAlloc);
    heights.RecomputeInvalidPatches(changed);
    EXPECT_EQ(changed.Size(), invalid);
    // Exact equality is intended: finishing the work later has to give the very same floats as
    // doing it in one go.
    EXPECT_EQ(std::vector<float>(heights.GetPrecomputedError().begin(), heights.GetPrecomputedError().end()), errors);
}

// Stored levels out of range, sides that do not match them or samples of
// another count drop the map to the smallest valid one (33 x 33, flat) with
// a warning, whatever size the levels would ask for.
TEST_F(HeightmapTest, StoredLayoutsThatDoNotAgreeBecomeTheSmallestMap)
{
    // The stored words from the end: m_Scale (12 bytes), m_Levels, m_Thickness, m_Height, m_Width.
    struct Case
    {
        // source is the size of the map that is really written out; levels and width then replace
        // the stored words, while the height and the samples stay as written. Levels of 11 are
        // within range but would need a side of 32769, so that case fails on the mismatch instead.
        int source, levels, width;
        const char* message;
    } cases[] = {
        {33, -3, 33, "Terrain heightmap levels -3 are out of range; using 1"},
        {33, 11, 33, "Terrain heightmap levels 11 do not match its size 33 x 33 and 1089 samples; using 1"},
        {33, 0x7FFFFFFF, 33, "Terrain heightmap levels 2147483647 are out of range; using 1"},
        {33, 1, 65, "Terrain heightmap levels 1 do not match its size 65 x 33 and 1089 samples; using 1"},
        {65, 1, 33, "Terrain heightmap levels 1 do not match its size 33 x 65 and 4225 samples; using 1"},
    };
    for (const Case& c : cases)
    {
        TerrainData& source = NewTerrainData(c.source);
        // The source is raised to a half so that the final height of 0 proves its samples were
        // dropped, not kept under a corrected size.
        std::vector<float> raised(size_t(c.source) * size_t(c.source), 0.5f);
        source.GetHeightmap().SetHeights(0, 0, c.source, c.source, raised.data(), false);
        DynamicArray<uint8_t> bytes(kMemTempAlloc);
        {
            BinaryWriteTransfer writer(bytes, 0);
            source.GetHeightmap().Transfer(writer);
        }
        // From the end, 12 bytes of scale and 4 of levels put m_Levels at -16. Thickness and
        // height take 4 bytes each before it, which puts m_Width at -28. A change to the order or
        // size of the stored fields must be followed here.
        std::memcpy(bytes.Data() + bytes.Size() - 16, &c.levels, 4);
        std::memcpy(bytes.Data() + bytes.Size() - 28, &c.width, 4);
        TerrainData& data = NewTerrainData(33);
        Heightmap& heights = data.GetHeightmap();
        {
            BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
            heights.Transfer(reader);
        }
        // The capture starts after the transfer, so the message counted is the one
        // CheckConsistency gives when it replaces the map.
        LogCapture log;
        data.CheckConsistency();
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
        EXPECT_EQ(heights.GetLevels(), 1) << c.message;
        EXPECT_EQ(heights.GetWidth(), 33) << c.message;
        EXPECT_EQ(heights.GetSampleCount(), 33u * 33u) << c.message;
        EXPECT_EQ(heights.GetPatchCount(), 5) << c.message;
        EXPECT_EQ(heights.GetHeight(16, 16), 0.0f) << c.message;
    }
    // Level 11 is a side of 16 * 2048 + 1 = 32769. GetAdjustedLevels does not itself stop there,
    // as the next line shows.
    EXPECT_EQ(Heightmap::GetAdjustedLevels(34816), 11);
    EXPECT_EQ(Heightmap::GetAdjustedLevels(34817 * 2), 12); // what SetResolution clamps to 11
}
} // namespace

namespace
{
TEST_F(HeightmapTest, WorldHeightsAreSampledInsideTheTerrainOnly)
{
    TerrainData& data = NewTerrainData(33);
    Heightmap& heights = data.GetHeightmap();
    // With one unit per cell, a world offset from the corner is also a sample index: (116, 216)
    // less (100, 200) is sample (16, 16).
    heights.SetSize(Vector3f(32, 10, 32));
    const std::vector<float> half(33 * 33, 0.5f);
    ASSERT_TRUE(heights.SetHeights(0, 0, 33, 33, half.data(), false));
    TerrainManager manager;
    float height = 0;
    const Vector3f corner(100, 5, 200);
    ASSERT_TRUE(manager.SampleHeightAtWorldPosition(&data, corner, Vector3f(116, 0, 216), height));
    // The terrain's own y is added to the map's height, here 5 + 5 = 10; the y of the position
    // asked about, 0, plays no part.
    EXPECT_FLOAT_EQ(height, 5.0f + heights.GetHeight(16, 16));
    // The misses are one unit before the corner in x, one unit past the far edge in z (33 of 32),
    // and no terrain data at all, which is answered with false.
    EXPECT_FALSE(manager.SampleHeightAtWorldPosition(&data, corner, Vector3f(99, 0, 216), height));
    EXPECT_FALSE(manager.SampleHeightAtWorldPosition(&data, corner, Vector3f(116, 0, 233), height));
    EXPECT_FALSE(manager.SampleHeightAtWorldPosition(nullptr, corner, Vector3f(116, 0, 216), height));
}
} // namespace
