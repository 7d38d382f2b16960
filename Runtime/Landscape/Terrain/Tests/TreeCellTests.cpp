/*
 * Checks how placed trees are grouped into cells split by planes, how their billboard quads are
 * ordered and built, and how instance matrices and distance fades are computed. The fixture holds
 * the trees and prototype records, and hands the functions under test one placement that points at
 * both. A cell test adds trees, builds a root from the placement, and may then insert more trees
 * one at a time. It owns each root it gets back and deletes it. The draw distance checks work on
 * plain numbers and need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Landscape/Terrain/TreeCells.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"

namespace
{
// Trees on a terrain of 1000 x 100 x 1000 at the origin; prototype 0 a mesh
// tree of a unit box standing on the ground, prototype 1 a LOD tree.
class TreeCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TreePrototypeData mesh;
        mesh.kind = TreePrototypeData::kMeshTree;
        mesh.bounds = AABB(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // The two records differ only in kind, so a different result for prototypes 0 and 1 comes
        // from the kind alone.
        TreePrototypeData lod = mesh;
        lod.kind = TreePrototypeData::kLODTree;
        m_Records = {mesh, lod};
        // The placement keeps pointers to the fixture's vectors, so trees added or records changed
        // later in a test are seen without setting it up again.
        m_Placement.instances = &m_Trees;
        m_Placement.records = &m_Records;
        m_Placement.terrainSize = Vector3f(1000, 100, 1000);
    }
    // Takes x and z as fractions of the terrain size: 0.5 stands at 500 units. The prototype is an
    // index into m_Records.
    void Add(float x, float z, int prototype = 0)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0, z);
        tree.index = prototype;
        m_Trees.push_back(tree);
    }
    static int LeafCount(const TreeCell& cell)
    {
        if (cell.IsLeaf())
            return 1;
        return (cell.left ? LeafCount(*cell.left) : 0) + (cell.right ? LeafCount(*cell.right) : 0);
    }
    // Walks down as an insertion does: a positive plane side goes left, zero or negative goes
    // right.
    static const TreeCell& LeafOf(const TreeCell& root, const TreeCellPlacement& placement, int tree)
    {
        const TreeCell* cell = &root;
        while (!cell->IsLeaf())
            cell = cell->PlaneSide(placement.WorldPosition(tree)) > 0.0f ? cell->left : cell->right;
        return *cell;
    }

    std::vector<TreeInstance> m_Trees;
    std::vector<TreePrototypeData> m_Records;
    TreeCellPlacement m_Placement;
};

TEST_F(TreeCellTest, LeavesSplitPast500TreesUnlessAllStandOnOneSpot)
{
    Add(0.5f, 0.5f, 1); // LOD trees never enter the cells
    EXPECT_EQ(BuildTreeCells(m_Placement, kTreeCellLeafLimit), nullptr);
    for (int i = 0; i < 500; ++i)
        Add(0.001f * float(i), 0.3f);
    TreeCell* root = BuildTreeCells(m_Placement, kTreeCellLeafLimit);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->trees.size(), 500u);
    // The box centre at 0.5 plus its half height of 0.5 puts the top at 1.
    EXPECT_FLOAT_EQ(root->bounds.m_Max.y, 1.0f);
    delete root;

    // The 501st mesh tree passes the limit and forces the split.
    Add(0.9f, 0.3f);
    root = BuildTreeCells(m_Placement, kTreeCellLeafLimit);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->splitNormal, Vector3f(1, 0, 0)); // the trees spread along x
    delete root;

    m_Trees.clear();
    // No plane can part trees that share one position, so the leaf stays whole although it is over
    // the limit.
    for (int i = 0; i < 501; ++i)
        Add(0.25f, 0.75f);
    root = BuildTreeCells(m_Placement, kTreeCellLeafLimit);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->trees.size(), 501u);
    delete root;
}

TEST_F(TreeCellTest, ALeafTakesTreesUpTo1000AndTheNextInsertionFails)
{
    for (int i = 0; i < 999; ++i)
        Add(0.25f, 0.75f); // one spot: a single leaf
    TreeCell* root = BuildTreeCells(m_Placement, kTreeCellLeafLimit);
    Add(0.25f, 0.75f);
    // The call names no tree: it inserts the last one in the instances, so Add has to come first.
    EXPECT_TRUE(InsertTreeIntoCells(*root, m_Placement, kTreeCellLeafLimit));
    EXPECT_EQ(root->trees.size(), 1000u);
    Add(0.25f, 0.75f);
    EXPECT_FALSE(InsertTreeIntoCells(*root, m_Placement, kTreeCellLeafLimit));
    // A refused insertion leaves the leaf's list as it was.
    EXPECT_EQ(root->trees.size(), 1000u);
    delete root;
}

TEST_F(TreeCellTest, InsertedTreesFollowThePlanesAndGrowEveryBoundsOnTheWay)
{
    for (int i = 0; i < 600; ++i)
        Add(0.001f * float(i), 0.5f);
    TreeCell* root = BuildTreeCells(m_Placement, kTreeCellLeafLimit);
    ASSERT_FALSE(root->IsLeaf());
    // A tree exactly on the plane goes to the right child.
    const float planeX = -root->splitDistance / 1000.0f;
    // With the normal along x the plane lies where x + splitDistance is 0, hence the negated
    // distance, divided by 1000 to get back to a terrain fraction.
    Add(planeX, 0.9f);
    ASSERT_TRUE(InsertTreeIntoCells(*root, m_Placement, kTreeCellLeafLimit));
    const int last = static_cast<int>(m_Trees.size()) - 1;
    const TreeCell& leaf = LeafOf(*root, m_Placement, last);
    EXPECT_EQ(leaf.trees.back(), last);
    // Starting from the right child reaches the same leaf, which proves the tree went right at the
    // root.
    EXPECT_EQ(&LeafOf(*root->right, m_Placement, last), &leaf);
    // The tree stands at z 900 and its box reaches 0.5 further.
    EXPECT_FLOAT_EQ(root->bounds.m_Max.z, 900.5f);
    EXPECT_FLOAT_EQ(leaf.bounds.m_Max.z, 900.5f);
    // An insertion leaves the leaf with -1, which is none of the regions 0 to 8.
    EXPECT_EQ(leaf.lastRegion, -1);
    delete root;
}

TEST_F(TreeCellTest, RegionsAroundACellAndTheirBackToFrontQuadOrder)
{
    const MinMaxAABB cell(Vector3f(0, 0, 0), Vector3f(10, 5, 10));
    // Regions form a 3 x 3 grid: the column grows with x, the row grows as z falls, and the number
    // is row x 3 + column. Above the cell's z range and left of it is 0; below and right is 8.
    EXPECT_EQ(ClassifyViewRegion(cell, Vector3f(5, 0, 5)), 4);
    EXPECT_EQ(ClassifyViewRegion(cell, Vector3f(-1, 0, 5)), 3);
    EXPECT_EQ(ClassifyViewRegion(cell, Vector3f(11, 0, 5)), 5);
    EXPECT_EQ(ClassifyViewRegion(cell, Vector3f(-1, 0, 11)), 0);
    EXPECT_EQ(ClassifyViewRegion(cell, Vector3f(11, 0, -1)), 8);
    // Height is ignored: 3 past the x side and 4 past the z side give 9 + 16.
    EXPECT_EQ(SqrHorizontalDistance(cell, Vector3f(13, 100, 14)), 9.0f + 16.0f);

    Add(0.3f, 0.5f);
    Add(0.1f, 0.5f);
    Add(0.2f, 0.5f);
    const std::vector<int> trees = {0, 1, 2};
    // From the left (region 3) the far trees are those with the largest x:
    // sorted by x . (-1, 0, 0), smallest first.
    EXPECT_EQ(SortCellQuads(trees, 3, m_Placement), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(SortCellQuads(trees, 5, m_Placement), (std::vector<int>{1, 2, 0}));
    // From inside the cell the trees keep their given order.
    EXPECT_EQ(SortCellQuads(trees, 4, m_Placement), (std::vector<int>{0, 1, 2}));
    // Quad n uses vertices 4n to 4n + 3, as two triangles sharing an edge.
    EXPECT_EQ(MakeTreeBillboardIndices({1}), (std::vector<uint16_t>{4, 5, 6, 6, 5, 7}));
}

TEST_F(TreeCellTest, BillboardQuadsPadWideImagesAndConvertColoursInLinearSpace)
{
    TreePrototypeData& record = m_Records[0];
    record.height = 2.0f;
    record.top = 2.0f;
    record.billboardWidth = 4.0f; // wider than tall: padded by 1 above and below
    record.scale = Vector3f(1, 1, 1);
    Add(0.5f, 0.5f);
    m_Trees[0].heightScale = 2.0f;
    m_Trees[0].color = TerrainPackedColor::FromBytes(10, 255, 128, 200);
    const TreeBillboardQuad gamma = MakeTreeBillboardQuad(0, m_Placement, Vector4f(0.25f, 0, 0.5f, 1), 0);
    // Padding (4 - 2) / 2 = 1 widens the span 0 to 2 into -1 to 3, and the height scale of 2 makes
    // it -2 to 6.
    EXPECT_EQ(gamma.bottom, -2.0f);
    EXPECT_EQ(gamma.top, 6.0f);
    EXPECT_EQ(gamma.halfWidth, 2.0f);
    EXPECT_EQ(gamma.halfSize, 2.0f);
    // The rectangle's third value is a width: 0.25 + 0.5.
    EXPECT_EQ(gamma.u1, 0.75f);
    EXPECT_EQ(gamma.color[0], 10);
    EXPECT_EQ(gamma.box.m_Center.y, 2.0f); // (top - height / 2) x height scale
    const TreeBillboardQuad linear = MakeTreeBillboardQuad(0, m_Placement, Vector4f(0, 0, 1, 1), 1);
    EXPECT_EQ(linear.color[0], 1); // 10/255 <= 0.04045: divided by 12.92
    EXPECT_EQ(linear.color[1], 255);
    EXPECT_EQ(linear.color[2], 55);  // about 0.2158 in linear space
    EXPECT_EQ(linear.color[3], 200); // alpha is never converted
}

TEST_F(TreeCellTest, InstanceMatricesTurnOnlyLODTreesAndScaleByWidthAndHeight)
{
    Add(0.5f, 0.5f);
    m_Trees[0].rotation = 3.14159265f / 2.0f;
    m_Trees[0].widthScale = 2.0f;
    m_Trees[0].heightScale = 3.0f;
    const Vector3f at(1, 2, 3);
    const Matrix4x4f lod = GetTreeInstanceMatrix(at, m_Trees[0], m_Records[1]);
    // A quarter turn about up takes x to -z.
    EXPECT_NEAR(lod.Get(2, 0), -2.0f, 1e-5f);
    EXPECT_NEAR(lod.Get(0, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(lod.Get(1, 1), 3.0f, 1e-5f);
    EXPECT_EQ(lod.Get(0, 3), 1.0f);
    const Matrix4x4f mesh = GetTreeInstanceMatrix(at, m_Trees[0], m_Records[0]);
    // The same rotation is ignored for a mesh tree; the width scale applies to both x and z.
    EXPECT_EQ(mesh.Get(0, 0), 2.0f);
    EXPECT_EQ(mesh.Get(1, 1), 3.0f);
    EXPECT_EQ(mesh.Get(2, 2), 2.0f);
    EXPECT_EQ(mesh.Get(2, 0), 0.0f);
    EXPECT_EQ(GetTreeInstanceMatrixNoRotation(at, m_Trees[0], m_Records[1]).Get(2, 0), 0.0f);
}

TEST(TreeDrawDistanceTest, BillboardStartFadeAndCrossFade)
{
    // A billboard distance beyond the tree distance: no fade, every tree a mesh.
    TreeDrawDistances d = ComputeTreeDrawDistances(100, 150, 5);
    // The start is clamped to the tree distance, which leaves no room for a fade.
    EXPECT_EQ(d.billboardStart, 100.0f);
    EXPECT_EQ(d.fadeLength, 0.0f);
    EXPECT_EQ(ComputeTreeCrossFade(d, 99.0f * 99.0f), 1.0f);
    // A negative fade length is 0; one past the tree distance is clamped.
    EXPECT_EQ(ComputeTreeDrawDistances(100, 50, -3).fadeLength, 0.0f);
    // Only 100 - 90 = 10 units remain for the fade of 30.
    EXPECT_EQ(ComputeTreeDrawDistances(100, 90, 30).fadeLength, 10.0f);
    d = ComputeTreeDrawDistances(200, 30, 10);
    // The fade runs from 30 to 40 units and its end is kept squared, as the distances passed in
    // are. At 35 it is (40 - 35) / 10 = 0.5.
    EXPECT_EQ(d.crossFadeEndSquared, 1600.0f);
    EXPECT_EQ(ComputeTreeCrossFade(d, 30.0f * 30.0f), 1.0f);
    EXPECT_NEAR(ComputeTreeCrossFade(d, 35.0f * 35.0f), 0.5f, 1e-5f);
    EXPECT_EQ(ComputeTreeCrossFade(d, 40.0f * 40.0f), 0.0f);
}
} // namespace
