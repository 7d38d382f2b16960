/*
 * Exercises reads of a loaded visibility tile and the coverage masks built from portals. The tile
 * tests describe a row of cells, write it to bytes, load it and open a workspace on it, then
 * compare tree walks, cell lookups, gates, portal distances and output binding with answers worked
 * out by hand. The mask tests need no data block: they work on plain word arrays, where one 32-bit
 * word holds 8 by 4 cells, and one of them repeats the edge arithmetic independently to check
 * every cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Owns a written row, the block loaded from it and a workspace over both. Members are initialised
// in the order they are declared, so data and block must stay above workspace, whose initialiser
// uses them. The destructor releases the workspace memory before the data it was created from.
struct LoadedRow
{
    explicit LoadedRow(const VisibilityDataDescription& d)
        : bytes(WriteVisibilityData(d)), data(LoadVisibilityDataFromMemory(bytes.data(), bytes.size(), nullptr)),
          block(static_cast<uint8_t*>(std::aligned_alloc(16, kQueryWorkspaceBlockSize))),
          workspace(CreateQueryWorkspace(block, data))
    {
    }
    ~LoadedRow()
    {
        std::free(block);
        FreeVisibilityData(data, nullptr);
    }
    std::vector<uint8_t> bytes;
    VisibilityData* data;
    uint8_t* block;
    QueryWorkspace* workspace;
};
} // namespace

// Splits the root box at x = 1 and checks the stack. The two children fill entries 0 and 1, so the
// root is no longer on it, and the upper child lies on top, where a walk takes it first.
TEST(TileAccessTest, TreeWalkerPushesChildrenWithTheirBoxes)
{
    LoadedRow row(DescribeCellRow(3, 3, 0));
    const uint8_t* tile = GetTile(*row.workspace, 0).tile;
    ASSERT_NE(tile, nullptr);
    TreeWalker walker;
    walker.Clear();
    ASSERT_EQ(walker.Start(ResolveTree(tile, VisibilityTile::kCellTree), {0, 0, 0}, {3, 4, 4}), 0);
    ASSERT_TRUE(walker.PushChildren(3, 1.0f, false, 7, 8));
    ASSERT_EQ(walker.top, 1);
    const TreeWalker::Entry& upper = walker.entries[1];
    const TreeWalker::Entry& lower = walker.entries[0];
    EXPECT_EQ(upper.node, 2);
    EXPECT_EQ(upper.min.x, 1.0f);
    EXPECT_EQ(upper.side, 2);
    EXPECT_EQ(upper.value, 8u);
    // Six bits stand for the faces of the box. Each child loses the bit of the face it shares with
    // its sibling: the upper child loses bit 0 for its low x face (0x3e), the lower one bit 1 for
    // its high x face (0x3d).
    EXPECT_EQ(upper.faceMask, 0x3e);
    EXPECT_EQ(upper.code, 0);
    EXPECT_EQ(lower.node, 1);
    EXPECT_EQ(lower.max.x, 1.0f);
    EXPECT_EQ(lower.faceMask, 0x3d);
    // Code 3 marks a leaf, so node 1 is the end of its branch, while node 2 has code 0 and is
    // split again along x.
    EXPECT_EQ(lower.code, 3);
    EXPECT_EQ(lower.depth, 1);
}

TEST(TileAccessTest, CellsByLeafAndPlaneTreeAndGates)
{
    VisibilityDataDescription d = DescribeCellRow(2, 2, 3);
    VisibilityTileDescription& tile = d.tiles[0];
    // The plane is y - 2 = 0. A point with y = 3 gives 1 and goes high to cell 1; one with y = 1
    // gives -1 and goes low, where 0xffff names no cell and the lookup answers -1.
    tile.planes = {0, 1, 0, -2};
    tile.planeNodes = {{0, 0xffff, 1, true, true}};
    // The top bit marks the entry as the root of a plane tree instead of a cell, and the remaining
    // bits give its first node, here node 0.
    tile.cellTree.leafEntries[1] = int32_t(0x80000000u);
    LoadedRow row(d);
    ASSERT_TRUE(CheckVisibilityDataLayout(row.data));
    const uint8_t* t = GetTile(*row.workspace, 0).tile;
    EXPECT_EQ(TileCellAt(t, 0, {0.5f, 1, 1}), 0);
    EXPECT_EQ(TileCellAt(t, 1, {1.5f, 3, 1}), 1);
    EXPECT_EQ(TileCellAt(t, 1, {1.5f, 2, 1}), 1); // on the plane: the high side
    EXPECT_EQ(TileCellAt(t, 1, {1.5f, 1, 1}), -1);

    const uint8_t* portal = ResolveOffset(t, VisibilityTile::kPortals);
    uint32_t gates = ~0u;
    // A null gate array counts as every gate open.
    EXPECT_TRUE(GatesOpen(t, portal, nullptr));
    EXPECT_TRUE(GatesOpen(t, portal, &gates));
    // Clears bit 2, the last of the three gates, which is the one the first portal depends on.
    gates &= ~4u;
    EXPECT_FALSE(GatesOpen(t, portal, &gates));
}

// Follows one binding from Bind through an overfull list to Release, then a second Bind that is
// refused. Bind takes scratch memory from the context's arena and Release has to give it back.
TEST(TileAccessTest, OutputBindingTakesAndGivesBackItsSets)
{
    LoadedRow row(DescribeCellRow(4, 40, 0));
    // Object 5 is listed twice to show that a repeated filter entry does no harm, and 39 lies in
    // the second word of the visited bits.
    uint32_t objectItems[4], groupItems[4], filterItems[3] = {5, 5, 39};
    alignas(16) uint8_t handles[3][kIndexListBlockSize];
    alignas(16) uint8_t resultBlock[kVisibilityResultBlockSize];
    std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
        static_cast<uint8_t*>(std::aligned_alloc(16, kVisibilityBufferBlockSize)), &std::free);
    VisibilityResult* result = VisibilityResult::Init(resultBlock, IndexList::Init(handles[0], objectItems, 4, 9),
                                                      VisibilityBuffer::Init(buffer.get()));
    result->cellGroups = IndexList::Init(handles[1], groupItems, 4, 2);
    result->objectFilter = IndexList::Init(handles[2], filterItems, 3, 3);
    QueryFrustum frustum;
    frustum.Init();
    // An arbitrary value to recognise the frustum by, once Bind has copied it to the output.
    frustum.rect[2] = 17;

    QueryContext context;
    context.Open(*row.workspace, 0);
    // Taken before Bind, so that the check after Release can tell whether the arena is back at the
    // same place.
    uint8_t* const cursor = context.arena.cursor;
    OutputBinding binding;
    binding.Bind(context, *result, frustum);
    EXPECT_EQ(context.status, 0);
    ASSERT_NE(binding.visited, nullptr);
    EXPECT_EQ(binding.visited[0], ~(1u << 5)); // only the listed objects are tested
    // Object 39 is bit 39 - 32 = 7 of word 1. A set bit means already visited, so clearing just
    // the listed objects leaves every other one skipped.
    EXPECT_EQ(binding.visited[1], ~(1u << 7));
    // The list was set up with a count of 9; binding empties it before results are added.
    EXPECT_EQ(result->objects->count, 0u);
    EXPECT_EQ(binding.output->valid, 1);
    EXPECT_EQ(binding.output->frustum.rect[2], 17);
    for (uint32_t i = 0; i < 6; ++i)
        result->objects->Append(i); // one past the capacity
    binding.Release();
    // Appending has no way to report failure here, so the overflow shows as status 2 once the
    // binding is released.
    EXPECT_EQ(context.status, 2);
    EXPECT_EQ(context.arena.cursor, cursor);

    // Input and output may not be the same buffer, and Bind answers this with status 3. The status
    // is cleared first because it still holds the 2 from the overflow.
    result->input = result->output;
    context.status = 0;
    binding.Bind(context, *result, frustum);
    EXPECT_EQ(context.status, 3);
    context.Close();
}

// Mask rectangles are half-open and count units of 8 by 4 cells, one word per unit, stored row by
// row. Growing a mask must therefore move its words as soon as the row width changes.
TEST(CoverageMaskTest, GrowOrAndTestMasks)
{
    auto pool = std::make_unique<BlockBitmap>();
    uint32_t fullWords[64];
    std::fill(std::begin(fullWords), std::end(fullWords), ~0u);
    CoverageMask full = {{0, 0, 8, 16}, fullWords};
    pool->Init(&full);

    CoverageMask mask = {{0, 0, 0, 0}, nullptr};
    const uint8_t small[4] = {1, 1, 2, 2};
    // The mask starts with no area and no words, so this first growth also has to give it storage.
    ASSERT_TRUE(GrowMask(*pool, mask, small, false));
    mask.words[0] = 0x1; // cell (8, 4)
    const uint8_t inside[4] = {1, 1, 2, 2};
    uint32_t* storage = mask.words;
    EXPECT_TRUE(GrowMask(*pool, mask, inside, false));
    // A rectangle that already fits must leave the storage alone.
    EXPECT_EQ(mask.words, storage);
    const uint8_t larger[4] = {0, 0, 3, 3};
    ASSERT_TRUE(GrowMask(*pool, mask, larger, false));
    // Unit (1, 1) was word 0 of a mask one unit wide. In a mask three units wide it is word 1 * 3
    // + 1 = 4.
    EXPECT_EQ(mask.words[1 * 3 + 1], 0x1u); // moved to its place in the larger rectangle
    EXPECT_EQ(mask.words[0], 0u);
    EXPECT_TRUE(AnyCoveredInRect(mask, 8, 4, 9, 5));
    EXPECT_FALSE(AnyCoveredInRect(mask, 9, 4, 10, 5));
    EXPECT_FALSE(AnyCoveredInRect(mask, 8, 5, 9, 6));
    // The result tells whether any bit was added, so a mask combined with itself gives false.
    EXPECT_FALSE(OrMask(mask, mask));
    CoverageMask other = {{2, 2, 3, 3}, fullWords};
    EXPECT_TRUE(OrMask(mask, other));
    // Unit (2, 2) is word 2 * 3 + 2 = 8, the last of the nine.
    EXPECT_EQ(mask.words[8], ~0u);

    // This mask points at the same words the pool was initialised with. Growing it returns false,
    // yet its rectangle still widens, so a false result does not mean that the mask is unchanged.
    CoverageMask fallback = {{0, 0, 1, 1}, fullWords};
    const uint8_t grown[4] = {0, 0, 2, 2};
    EXPECT_FALSE(GrowMask(*pool, fallback, grown, false));
    EXPECT_EQ(fallback.rect[2], 2);
}

TEST(TileAccessTest, PortalsWithinARadius)
{
    VisibilityDataDescription d = DescribeCellRow(3, 3, 0);
    // Cell 1's portal becomes a disc portal: centre, normal, (offset, inner,
    // outer radius) and two corners, so no triangle of its polygon is tested.
    d.tiles[0].cells[1].portals[0].shape = {0, 0, 0, 0, 0, 1, 0, 1, 2, 5, 5, 0, 6, 5, 0};
    LoadedRow row(d);
    ASSERT_TRUE(CheckVisibilityDataLayout(row.data));
    const uint8_t* tile = GetTile(*row.workspace, 0).tile;
    const uint8_t* portals = ResolveOffset(tile, VisibilityTile::kPortals);
    const uint8_t* rectangle = portals; // x = 1, y and z 0..4
    // Portal records are 16 bytes, so this is the second one, the disc described above.
    const uint8_t* disc = portals + 16;

    float inside = 0.0f, outside = 100.0f;
    EXPECT_TRUE(PortalWithinRadius(rectangle, tile, {1, 2, 2}, 0.0f, &inside, &outside));
    // The point is 2 from the rectangle. With radius 1 it falls short by 2 - 1 = 1, which goes to
    // outside; with radius 2.5 it reaches 2.5 - 2 = 0.5 further than needed, which goes to inside.
    EXPECT_FALSE(PortalWithinRadius(rectangle, tile, {3, 2, 2}, 1.0f, &inside, &outside));
    EXPECT_FLOAT_EQ(outside, 1.0f);
    EXPECT_TRUE(PortalWithinRadius(rectangle, tile, {3, 2, 2}, 2.5f, &inside, &outside));
    EXPECT_FLOAT_EQ(inside, 0.5f);

    EXPECT_TRUE(PortalWithinRadius(disc, tile, {0.5f, 0, 0}, 1.0f, nullptr, nullptr));  // the inner disc
    // At 1.5 the point lies between the inner radius 1 and the outer radius 2, where neither disc
    // settles the answer and the polygon's triangles would have to.
    EXPECT_FALSE(PortalWithinRadius(disc, tile, {1.5f, 0, 0}, 0.2f, nullptr, nullptr)); // no triangle decides
    outside = 100.0f;
    EXPECT_FALSE(PortalWithinRadius(disc, tile, {5, 0, 0}, 1.0f, nullptr, &outside)); // beyond the outer disc
    // The point is 5 - 2 = 3 from the outer disc, and less the radius of 1 that leaves 2.
    EXPECT_FLOAT_EQ(outside, 2.0f);
}

namespace
{
// A quad over NDC x0..x1 and y -2..2 (clockwise, so its inside is negative).
PortalCorners QuadCorners(float x0, float x1)
{
    // Every w is 1, so x and y are already NDC. The y range passes both ends of -1..1, so only x0
    // and x1 limit what is covered.
    PortalCorners corners = {{x0, x0, x1, x1}, {-2, 2, 2, -2}, {1, 1, 1, 1}, {0, 0, 0}};
    return corners;
}
} // namespace

TEST(CoverageMaskTest, CoveredBoundsHoldEveryCoveredCellAndNoMore)
{
    // Units 1..2 across and 2..3 down (cells 8..24 x 8..16).
    uint32_t words[4] = {};
    CoverageMask mask = {{1, 2, 3, 4}, words};
    int rect[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(CoveredBounds(mask, rect));
    words[1] = 1u << (16 + 1 * 4 + 2); // unit (2, 2), right block, row 1, column 2: cell (22, 9)
    words[2] = 1u << (3 * 4);          // unit (1, 3), left block, row 3, column 0: cell (8, 15)
    ASSERT_TRUE(CoveredBounds(mask, rect));
    // Bounds are half-open: the highest covered column is 22 and the highest row 15, giving 23 and
    // 16.
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{8, 9, 23, 16}));
    words[2] = 0;
    ASSERT_TRUE(CoveredBounds(mask, rect));
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{22, 9, 23, 10}));
}

TEST(CoverageMaskTest, RasterizedPortalsTakeTheSourceBitsAndTouchedCells)
{
    std::vector<uint32_t> sourceWords(128), destinationWords(128, 0);
    for (size_t i = 0; i < sourceWords.size(); ++i)
        sourceWords[i] = uint32_t(i * 2654435761u) | 1u;
    CoverageMask source = {{0, 0, 8, 16}, sourceWords.data()};
    CoverageMask destination = {{0, 0, 8, 16}, destinationWords.data()};
    const FaceCoefficients face = {};
    const int whole[4] = {0, 0, 64, 64};
    EXPECT_TRUE(RasterizePortal(destination, whole, QuadCorners(-2, 2), face, source));
    EXPECT_EQ(destinationWords, sourceWords);
    // The same portal again adds no bits, which is what false reports.
    EXPECT_FALSE(RasterizePortal(destination, whole, QuadCorners(-2, 2), face, source));

    // x from just below 0: cell 32 lies inside, cell 31 holds a sliver and counts, cell 30 does not.
    std::vector<uint32_t> all(128, ~0u);
    std::fill(destinationWords.begin(), destinationWords.end(), 0u);
    CoverageMask full = {{0, 0, 8, 16}, all.data()};
    EXPECT_TRUE(RasterizePortal(destination, whole, QuadCorners(-0.001f, 2), face, full));
    EXPECT_TRUE(AnyCoveredInRect(destination, 32, 0, 33, 1));
    EXPECT_TRUE(AnyCoveredInRect(destination, 31, 0, 32, 1));
    EXPECT_FALSE(AnyCoveredInRect(destination, 30, 0, 31, 1));
}

// Random perspective quads over the whole raster: a cell is covered exactly
// where each edge's a i + b j + c (the edge through the corners, lowered to
// its least over the cell's square) has its sign bit set.
TEST(CoverageMaskTest, RasterizedPortalsCoverTheCellsEveryEdgeHoldsInside)
{
    // A fixed seed, so that a failing round can be repeated.
    std::mt19937 random(16);
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f), depth(0.5f, 2.0f);
    std::vector<uint32_t> all(128, ~0u), words(128);
    const CoverageMask source = {{0, 0, 8, 16}, all.data()};
    const FaceCoefficients face = {};
    const int whole[4] = {0, 0, 64, 64};
    int coveredCells = 0;
    for (int round = 0; round < 200; ++round)
    {
        PortalCorners p = {};
        // w is drawn first because x and y are scaled by it. After the division by w they lie in
        // -1.5..1.5, so many quads cross the raster's border.
        for (int k = 0; k < 4; ++k)
            p.w[k] = depth(random), p.x[k] = coordinate(random) * p.w[k], p.y[k] = coordinate(random) * p.w[k];
        std::fill(words.begin(), words.end(), 0u);
        CoverageMask destination = {{0, 0, 8, 16}, words.data()};
        RasterizePortal(destination, whole, p, face, source);
        float edges[4][3];
        for (int k = 0; k < 4; ++k)
        {
            const int n = (k + 1) & 3;
            // The centre of cell i lies at NDC (i - 31.5) / 32, hence the division here and the
            // 31.5 shifts below. For QuadCorners(-2, 2) the first edge has a = -4 / 32 = -0.125, b
            // = 0 and c = -8, which becomes -8 + 3.9375 - 0.0625 = -4.125 at cell 0: negative, so
            // inside.
            const float a = (p.y[k] * p.w[n] - p.y[n] * p.w[k]) / 32.0f,
                        b = (p.x[n] * p.w[k] - p.x[k] * p.w[n]) / 32.0f;
            const float c = p.x[k] * p.y[n] - p.x[n] * p.y[k];
            edges[k][0] = a, edges[k][1] = b;
            // Half of |a| + |b| is the most the edge can drop between a cell's centre and its
            // corner, so a cell that is merely touched counts. The small floor still lowers an
            // edge whose a and b are both zero.
            edges[k][2] = c - 31.5f * a - 31.5f * b - 0.5f * std::max(std::fabs(a) + std::fabs(b), 1.1920929e-07f);
        }
        for (int j = 0; j < 64; ++j)
            for (int i = 0; i < 64; ++i)
            {
                bool inside = true;
                for (const auto& e : edges)
                    inside = inside && std::signbit(e[0] * float(i) + e[1] * float(j) + e[2]);
                const uint32_t word = words[(j >> 2) * 8 + (i >> 3)];
                // The low 16 bits are the left 4 by 4 block and the high 16 the right one, each
                // row by row. Cell (22, 9) is bit 16 + 4 * 1 + 2 = 22 of word 2 * 8 + 2 = 18.
                const bool covered = ((word >> (16 * ((i >> 2) & 1) + 4 * (j & 3) + (i & 3))) & 1) != 0;
                ASSERT_EQ(covered, inside) << "round " << round << " cell " << i << " " << j;
                coveredCells += covered;
            }
    }
    // Keeps the test from passing on quads that cover next to nothing, where both sides would
    // agree on empty masks.
    EXPECT_GT(coveredCells, 1000);
}

TEST(TileAccessTest, DiagnosticWalksYieldEveryLeafAndFindCellsInPlaneTrees)
{
    VisibilityDataDescription d = DescribeCellRow(3, 3, 0);
    VisibilityTileDescription& tile = d.tiles[0];
    // Leaf 2 through a plane tree: node 0 leads low to node 1 and high to
    // cell 0; node 1 names cell 2 low and nothing high.
    tile.planes = {0, 1, 0, -2, 0, 0, 1, -1};
    tile.planeNodes = {{0, 1, 0, false, true}, {1, 2, 0xffff, true, true}};
    tile.cellTree.leafEntries[2] = int32_t(0x80000000u);
    LoadedRow row(d);
    ASSERT_TRUE(CheckVisibilityDataLayout(row.data));
    const uint8_t* t = GetTile(*row.workspace, 0).tile;

    CellLeafWalk walk;
    ASSERT_TRUE(StartCellLeafWalk(walk, t));
    std::vector<std::pair<uint32_t, float>> leaves; // ordinal, box minimum x
    uint32_t leaf = 0;
    Vec3 min, max;
    while (NextCellLeaf(walk, leaf, min, max))
    {
        leaves.emplace_back(leaf, min.x);
        // Every leaf of the row is one unit wide, so the boxes must follow each other without gap
        // or overlap.
        EXPECT_EQ(max.x, min.x + 1.0f);
    }
    EXPECT_EQ(leaves, (std::vector<std::pair<uint32_t, float>>{{0, 0.0f}, {1, 1.0f}, {2, 2.0f}}));
    EXPECT_FALSE(StartCellLeafWalk(walk, nullptr));

    struct Case
    {
        uint32_t leaf, cell;
        // Leaves 0 and 1 name one cell directly. Leaf 2 names whatever its plane tree can reach,
        // cells 0 and 2.
        bool names;
    } cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {2, 0, true}, {2, 2, true}, {2, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LeafNamesCell(t, c.leaf, c.cell), c.names) << c.leaf << " " << c.cell;
    EXPECT_TRUE(PlaneTreeNamesCell(t, 1, 2));
    EXPECT_FALSE(PlaneTreeNamesCell(t, 1, 0)); // only node 0 names cell 0
    // Node 1 does hold 0xffff and is reached from node 0, but that value means no cell and must
    // not match as one.
    EXPECT_FALSE(PlaneTreeNamesCell(t, 0, 0xffff));
}
