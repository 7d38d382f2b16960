#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"

struct QueryWorkspace;
struct VisibilityData;

// Three floats of the block at p (a box corner, a point).
inline Vec3 ReadVec3(const uint8_t* p)
{
    Vec3 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The explicit stack every descent of a coded tree runs on.
struct TreeWalker
{
    struct Entry
    {
        Vec3 min;
        int32_t node;
        Vec3 max;
        uint8_t depth;
        uint8_t code;
        uint16_t faceMask; // bit 2k: the minimum on axis k is still the root's; bit 2k + 1 the maximum
        int32_t side;      // 1 low child, 2 high child
        uint32_t value;
    };
    static constexpr int kCapacity = 40;

    CompactTree tree;
    int top;
    Entry entries[kCapacity];

    void Clear();
    // Pushes the root with its box; the root's code, or -1 for an empty tree.
    int Start(const CompactTree& view, const Vec3& rootMin, const Vec3& rootMax);
    // which: 1 the low child, 2 the high child, 3 both (lowerFirst puts the
    // low one on top). False when the stack has no room for both.
    bool PushChildren(int which, float split, bool lowerFirst, uint32_t lowerPayload = 0, uint32_t upperPayload = 0);
};
static_assert(sizeof(TreeWalker::Entry) == 40, "walk entries keep their size");

// The split value of a walk entry's node: the tree's explicit value, else
// the middle of the entry's box on its axis.
float NodeSplit(const CompactTree& tree, const TreeWalker::Entry& entry);

// A walk over every leaf of a tile's cell tree, lower children first; it
// serves only the diagnostic drawing of cells.
struct CellLeafWalk
{
    TreeWalker walker;
    const uint8_t* tile;
};
// False for a tile without a cell tree.
bool StartCellLeafWalk(CellLeafWalk& walk, const uint8_t* tile);
// The next leaf: its ordinal among the leaves and its box; false at the end.
bool NextCellLeaf(CellLeafWalk& walk, uint32_t& leaf, Vec3& min, Vec3& max);
// Whether the tile's plane-tree node, or a node below it, names the cell.
bool PlaneTreeNamesCell(const uint8_t* tile, uint32_t node, uint32_t cell);
// Whether a cell-tree leaf belongs to the cell, directly or through its plane tree.
bool LeafNamesCell(const uint8_t* tile, uint32_t leaf, uint32_t cell);

// A tile-tree node's tile, as the traversal keeps it.
struct TileView
{
    const VisibilityData* binding;
    const uint8_t* tile; // null: the node has no tile
    const void* reserved;
    int32_t node;
    int32_t bindingIndex;
};

TileView GetTile(QueryWorkspace& workspace, uint32_t nodeIndex);

// The cell of a tile's cell-tree leaf that holds the point, or -1.
int TileCellAt(const uint8_t* tile, uint32_t leaf, const Vec3& point);

// Whether every gate of a shaped portal is open (no gate bits: all open).
bool GatesOpen(const uint8_t* tile, const uint8_t* portal, const uint32_t* portalStates);

// Whether a portal comes within radius of centre; inside (when given) takes
// the largest depth by which it does, outside (when given) the smallest
// distance by which it misses.
bool PortalWithinRadius(const uint8_t* portal, const uint8_t* tile, const Vec3& centre, float radius, float* inside,
                        float* outside);

struct QueryContext;

// The traversal's map from tiles to their entries in the node array, over
// the tile tree.
struct TileSelection
{
    static constexpr int kPathCapacity = 64;

    QueryContext* context;
    TreeWalker walker;
    CompactTree tree;
    uint32_t* tilesInUse; // one bit per tile-tree node
    uint16_t* entries;
    uint32_t capacity;
    int64_t lastTile;
    uint32_t lastEntry;
    uint32_t path[kPathCapacity]; // 16-bit entries, 4 bytes apart
    uint32_t pathCount;

    void Init(QueryContext& queryContext, uint32_t nodeCapacity);
    // The node entry a tile's path leads to (0 when the path leaves the array).
    uint32_t FindTileNode(uint32_t tile);
};
