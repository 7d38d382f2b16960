/*
 * Sorts a terrain's mesh trees into a binary tree of cells and turns single trees into billboard
 * quads. Cells hold indices into the placement's instance list, not copies, so that list must keep
 * its order while the cells are in use. BuildTreeCells collects the indices and SplitTreeCell
 * divides them; InsertTreeIntoCells later follows the same planes for a tree appended to the list.
 * ClassifyViewRegion yields the region that SortCellQuads sorts for, and the order that returns is
 * what MakeTreeBillboardIndices expects.
 */
#include "Runtime/Landscape/Terrain/TreeCells.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// The sort direction of each view region.
const Vector3f kRegionDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),   Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};
} // namespace

const TreeInstance& TreeCellPlacement::Instance(int tree) const
{
    return (*instances)[static_cast<size_t>(tree)];
}

// Unchecked: the tree's prototype index must lie inside the records. BuildTreeCells tests this
// before any cell takes the tree.
const TreePrototypeData& TreeCellPlacement::Prototype(int tree) const
{
    return (*records)[static_cast<size_t>(Instance(tree).index)];
}

Vector3f TreeCellPlacement::WorldPosition(int tree) const
{
    // Instance positions are fractions of the terrain: x = 0.5 on a terrain 1000 wide that starts
    // at 200 gives 700.
    return terrainPosition + Scale(Instance(tree).position, terrainSize);
}

MinMaxAABB TreeCellPlacement::ScaledBox(int tree) const
{
    const TreeInstance& instance = Instance(tree);
    const AABB& box = Prototype(tree).bounds;
    const Vector3f scale(instance.widthScale, instance.heightScale, instance.widthScale);
    const Vector3f w = WorldPosition(tree);
    // Scaling works from the tree's position, not the box centre: centre y 5, extent y 5 and
    // heightScale 2 give a box from 0 to 20 above it.
    return MinMaxAABB(w + Scale(box.m_Center - box.m_Extent, scale), w + Scale(box.m_Center + box.m_Extent, scale));
}

// A cell owns its billboard mesh and both children, so deleting the root frees the whole tree of
// cells.
TreeCell::~TreeCell()
{
    if (billboardMesh != nullptr)
        DestroyObjectInstance(billboardMesh);
    delete left;
    delete right;
}

MinMaxAABB ComputeTreesBounds(const std::vector<int>& trees, const TreeCellPlacement& placement)
{
    // Without trees the fresh bounds would stay inverted and infinite; a single point keeps them
    // finite.
    if (trees.empty())
        return MinMaxAABB(placement.terrainPosition, placement.terrainPosition);
    MinMaxAABB bounds;
    for (int tree : trees)
    {
        const MinMaxAABB box = placement.ScaledBox(tree);
        bounds.Encapsulate(box.m_Min);
        bounds.Encapsulate(box.m_Max);
    }
    return bounds;
}

// Takes only the spots where trees stand, so a wide crown cannot shift the split plane.
MinMaxAABB ComputeTreePositionsBounds(const std::vector<int>& trees, const TreeCellPlacement& placement)
{
    if (trees.empty())
        return MinMaxAABB(placement.terrainPosition, placement.terrainPosition);
    MinMaxAABB bounds;
    for (int tree : trees)
        bounds.Encapsulate(placement.WorldPosition(tree));
    return bounds;
}

void SplitTreeCell(TreeCell& cell, const TreeCellPlacement& placement, int leafLimit)
{
    // Set before the early returns, so leaves and inner cells alike have bounds.
    cell.bounds = ComputeTreesBounds(cell.trees, placement);
    if (cell.trees.size() <= static_cast<size_t>(leafLimit))
        return;
    const MinMaxAABB positions = ComputeTreePositionsBounds(cell.trees, placement);
    const Vector3f half = positions.GetExtent();
    // Height plays no part: the planes are vertical and cannot part trees that differ only in y.
    // Such a cell stays a leaf even above the limit.
    if (half.x <= 1e-6f && half.z <= 1e-6f)
        return; // all on one spot
    cell.splitNormal = half.x > half.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // The plane passes through the middle of the positions. For x from 0 to 100 the distance is
    // -50: a tree at 80 gives 30 and goes left, one at exactly 50 gives 0 and goes right.
    cell.splitDistance = -Dot(cell.splitNormal, positions.GetCenter());
    std::vector<int> first, second;
    for (int tree : cell.trees)
        (cell.PlaneSide(placement.WorldPosition(tree)) > 0.0f ? first : second).push_back(tree);
    // Rounding can leave one side empty; splitting on would then recurse with the same list
    // without end.
    if (first.empty() || second.empty())
        return;
    // An inner cell must hold no trees, because IsLeaf takes any cell with trees for a leaf.
    cell.trees.clear();
    cell.trees.shrink_to_fit();
    cell.left = new TreeCell();
    cell.left->trees = std::move(first);
    cell.right = new TreeCell();
    cell.right->trees = std::move(second);
    SplitTreeCell(*cell.left, placement, leafLimit);
    SplitTreeCell(*cell.right, placement, leafLimit);
}

TreeCell* BuildTreeCells(const TreeCellPlacement& placement, int leafLimit)
{
    std::vector<int> trees;
    const std::vector<TreePrototypeData>& records = *placement.records;
    for (size_t i = 0; i < placement.Count(); ++i)
    {
        // A negative index becomes a huge size_t, so the one comparison below rejects it too.
        const size_t prototype = static_cast<size_t>((*placement.instances)[i].index);
        if (prototype < records.size() && records[prototype].kind == TreePrototypeData::kMeshTree)
            trees.push_back(static_cast<int>(i));
    }
    if (trees.empty())
        return nullptr;
    // The caller owns the root.
    TreeCell* root = new TreeCell();
    root->trees = std::move(trees);
    SplitTreeCell(*root, placement, leafLimit);
    return root;
}

bool InsertTreeIntoCells(TreeCell& root, const TreeCellPlacement& placement, int leafLimit)
{
    // The tree must already be the last instance, and its prototype must have a record, which
    // ScaledBox reads.
    const int tree = static_cast<int>(placement.Count()) - 1;
    if (tree < 0)
        return false;
    const MinMaxAABB box = placement.ScaledBox(tree);
    const Vector3f w = placement.WorldPosition(tree);
    TreeCell* cell = &root;
    while (true)
    {
        // Grown on the way down so that every ancestor encloses the new tree. This has happened
        // even when the result is false.
        cell->bounds.Encapsulate(box.m_Min);
        cell->bounds.Encapsulate(box.m_Max);
        if (cell->IsLeaf())
            break;
        TreeCell* next = cell->PlaneSide(w) > 0.0f ? cell->left : cell->right;
        if (next == nullptr)
            break;
        cell = next;
    }
    // No region from ClassifyViewRegion equals -1, so the stored one cannot match the next.
    cell->lastRegion = -1;
    if (cell->validMark != 0)
    {
        // The mesh was made without the new tree, so it is dropped together with its mark.
        if (cell->billboardMesh != nullptr)
            DestroyObjectInstance(cell->billboardMesh);
        cell->billboardMesh = nullptr;
        cell->validMark = 0;
    }
    if (cell->trees.empty())
    {
        cell->trees.push_back(tree);
        // Computed afresh, since the bounds of an empty cell enclose no tree and should not be
        // kept.
        cell->bounds = ComputeTreesBounds(cell->trees, placement);
        return true;
    }
    // Leaves may grow past the split limit before a rebuild is asked for: with 500, the thousandth
    // tree still fits and the next is refused.
    if (cell->trees.size() >= static_cast<size_t>(2 * leafLimit))
        return false;
    cell->trees.push_back(tree);
    return true;
}

int ClassifyViewRegion(const MinMaxAABB& bounds, const Vector3f& point)
{
    // Columns run with x, rows against z. For bounds from 0 to 10, the point (-5, 20) in x and z
    // is region 0, (5, 5) is 4 and (20, 5) is 5.
    const int xr = point.x <= bounds.m_Min.x ? 0 : (point.x <= bounds.m_Max.x ? 1 : 2);
    const int zr = point.z > bounds.m_Max.z ? 0 : (point.z > bounds.m_Min.z ? 1 : 2);
    return xr + 3 * zr;
}

float SqrHorizontalDistance(const MinMaxAABB& bounds, const Vector3f& point)
{
    auto axis = [](float p, float lo, float hi)
    {
        // Zero between the edges. For bounds from 0 to 10 the point (13, 14) gives 9 + 16 = 25.
        const float d = p < lo ? lo - p : (p > hi ? p - hi : 0.0f);
        return d * d;
    };
    return axis(point.x, bounds.m_Min.x, bounds.m_Max.x) + axis(point.z, bounds.m_Min.z, bounds.m_Max.z);
}

std::vector<int> SortCellQuads(const std::vector<int>& trees, int region, const TreeCellPlacement& placement)
{
    std::vector<std::pair<float, int>> pairs;
    pairs.reserve(trees.size());
    const Vector3f direction = kRegionDirections[std::clamp(region, 0, 8)];
    // The pairs keep places in the given list, not instance indices, because quads are numbered by
    // place. A viewer on the +x side has direction (1, 0, 0), so the smallest x, the farthest
    // tree, comes first.
    for (size_t i = 0; i < trees.size(); ++i)
        pairs.emplace_back(Dot(placement.Instance(trees[i]).position, direction), static_cast<int>(i));
    if (region != 4)
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> order;
    order.reserve(pairs.size());
    for (const auto& pair : pairs)
        order.push_back(pair.second);
    return order;
}

TreeBillboardQuad MakeTreeBillboardQuad(int tree, const TreeCellPlacement& placement, const Vector4f& imageRect,
                                        int colorSpace)
{
    const TreeInstance& instance = placement.Instance(tree);
    const TreePrototypeData& record = placement.Prototype(tree);
    TreeBillboardQuad quad;
    quad.position = placement.WorldPosition(tree);
    const uint8_t color[4] = {instance.color.r, instance.color.g, instance.color.b, instance.color.a};
    const uint8_t light[4] = {instance.lightmapColor.r, instance.lightmapColor.g, instance.lightmapColor.b,
                              instance.lightmapColor.a};
    for (int c = 0; c < 4; ++c)
    {
        float v = (color[c] / 255.0f) * (light[c] / 255.0f);
        // Alpha is left out of the conversion.
        if (colorSpace == 1 && c < 3)
            v = GammaToLinearSpace(v);
        v = std::clamp(v, 0.0f, 1.0f);
        quad.color[c] = static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
    }
    const float a = record.scale.x * instance.widthScale;
    const float b = record.scale.y * instance.heightScale;
    const float h = record.height, t = record.top, wd = record.billboardWidth;
    // The billboard image is a square of the larger side, with the height centred in it by the
    // pad. Width 12, height 10 and top 10 give m = 12 and pad = 1, so unscaled it spans -1 to 11.
    const float m = std::max(wd, h);
    const float pad = (m - h) * 0.5f;
    quad.halfSize = m * a * 0.5f;
    quad.halfWidth = wd * a * 0.5f;
    quad.bottom = (t - h - pad) * b;
    quad.top = (t + pad) * b;
    quad.u0 = imageRect.x;
    quad.u1 = imageRect.x + imageRect.z;
    const Vector3f& w = quad.position;
    // Uses the tree's own height without the pad.
    quad.box =
        AABB(Vector3f(w.x, w.y + (t - h * 0.5f) * b, w.z), Vector3f(quad.halfWidth, h * b * 0.5f, quad.halfWidth));
    return quad;
}

std::vector<uint16_t> MakeTreeBillboardIndices(const std::vector<int>& quadOrder)
{
    std::vector<uint16_t> indices;
    indices.reserve(quadOrder.size() * 6);
    for (int quad : quadOrder)
    {
        // Quad 2 starts at vertex 8 and gives 8, 9, 10 and 10, 9, 11. Sixteen bits reach as far as
        // 16384 quads.
        const uint16_t v = static_cast<uint16_t>(4 * quad);
        for (uint16_t i : {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)})
            indices.push_back(i);
    }
    return indices;
}
