/*
 * Finds the tile and cell that hold a world position by two descents of the same kind: first
 * through the tile tree over the world bounds, then through the cell tree of the tile found. The
 * leaf reached in the second descent is turned into a leaf number, from which the tile's data
 * gives the cell. What could not be found is -1 in the result.
 */
#include "Runtime/Rendering/VisibilityQuery/PointLocation.h"

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
bool Inside(const Vec3& p, const Vec3& min, const Vec3& max)
{
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
}

// Descends one coded tree to the leaf holding the point (a point on a split
// goes high); the leaf's node id, or -1.
int32_t DescendToLeaf(TreeWalker& walker, const CompactTree& tree, const Vec3& min, const Vec3& max, const Vec3& p)
{
    if (!Inside(p, min, max) || walker.Start(tree, min, max) < 0)
        return -1;
    // Bounds the descent by the node count, so it ends with -1 even if the codes never lead to a
    // leaf.
    for (uint32_t steps = 0; steps <= tree.nodeCount; ++steps)
    {
        const TreeWalker::Entry top = walker.entries[walker.top];
        if (top.code == kNodeCodeLeaf)
            return top.node;
        const int axis = top.code;
        // Without a stored split the box is halved: a span of 0 to 10 splits at 5, and a point at
        // 5 then passes 2, the high child.
        const float split = uint32_t(top.node) < tree.splitCount && tree.splits != nullptr
                                ? tree.splits[top.node]
                                : (Component(top.min, axis) + Component(top.max, axis)) * 0.5f;
        walker.PushChildren(Component(p, axis) < split ? 1 : 2, split, true);
    }
    return -1;
}
} // namespace

PointCell LocatePointCell(QueryWorkspace& workspace, const Vec3& position)
{
    const PointCell none = {-1, -1};
    if (workspace.data == nullptr)
        return none;
    // The descent keeps one node per level, so its walker lives on the
    // stack: the callers' contexts hold the workspace arena meanwhile.
    TreeWalker walkerStorage;
    TreeWalker* walker = &walkerStorage;
    walker->Clear();
    const uint8_t* block = reinterpret_cast<const uint8_t*>(workspace.data);
    const float* w = GetWorldBounds(workspace.data);
    CompactTree tiles = ResolveTree(block, VisibilityHeader::kTileTree);
    tiles.splitCount = tiles.nodeCount;
    PointCell found = none;
    const int32_t leaf = DescendToLeaf(*walker, tiles, {w[0], w[1], w[2]}, {w[3], w[4], w[5]}, position);
    const TileView view = leaf >= 0 ? GetTile(workspace, uint32_t(leaf)) : TileView{};
    if (view.tile != nullptr)
    {
        const CompactTree cells = ResolveTree(view.tile, VisibilityTile::kCellTree);
        const int32_t node = DescendToLeaf(*walker, cells, ReadVec3(view.tile), ReadVec3(view.tile + 12), position);
        if (node >= 0)
        {
            // Node ids run over internal nodes and leaves alike. Taking off the internal ones
            // leaves the leaf's number: node 6 with 3 internal nodes before it is leaf 3.
            const uint32_t ordinal = uint32_t(node) - CountInternalNodes(cells, uint32_t(node));
            const int cell = TileCellAt(view.tile, ordinal, position);
            const uint32_t count = ReadWord(view.tile, VisibilityTile::kCellCountAndGroups) & 0xffff;
            // A tile without a matching cell is still reported, with cell -1. If the cell-tree
            // descent itself fails, both members stay -1.
            found = {leaf, cell >= 0 && uint32_t(cell) < count ? cell : -1};
        }
    }
    return found;
}
