/*
 * Decodes the packed blocks of the visibility data: it walks coded trees on a fixed stack, finds
 * the cell that holds a point, tests portals against gates and spheres, and maps tiles to node
 * entries. A walk begins with Start, which leaves the root on the stack; the caller then reads the
 * top entry and either pops it or has PushChildren replace it with its children. A cell-tree leaf
 * gives an ordinal, which looks up either a cell or the root of a plane tree. TileSelection keeps
 * state between calls, so Init must run before FindTileNode.
 */
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
float& Axis(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
} // namespace

void TreeWalker::Clear()
{
    tree = CompactTree();
    top = -1;
    for (Entry& entry : entries)
        entry.node = -1;
}

int TreeWalker::Start(const CompactTree& view, const Vec3& rootMin, const Vec3& rootMax)
{
    tree = view;
    top = -1;
    if (view.nodeCount == 0)
        return -1;
    Entry& root = entries[0];
    // The root touches all six faces of its own box, hence the face mask 0x3f. For an empty tree
    // top stays -1, so loops that test top >= 0 end at once.
    root = {rootMin, 0, rootMax, 0, uint8_t(GetNodeCode(view, 0)), 0x3f, 0, 0};
    top = 0;
    return root.code;
}

// Replaces the top entry by one or both children, whose boxes are the parent's cut at split. The
// top entry must be an inner node, because its code serves as the split axis. On failure the stack
// is unchanged, so the caller still has to pop the node or stop.
bool TreeWalker::PushChildren(int which, float split, bool lowerFirst, uint32_t lowerPayload, uint32_t upperPayload)
{
    const bool both = which == 3;
    if (top < 0 || (both && top + 1 >= kCapacity))
        return false;
    // A copy is needed: the first child written may land in the parent's own slot while the second
    // still has to read the parent.
    const Entry parent = entries[top];
    // Children are numbered from the count of inner nodes: with a count of 3 the low child is node
    // 5 and the high child node 6.
    const uint32_t r = CountInternalNodes(tree, uint32_t(parent.node));
    const int axis = parent.code;
    auto child = [&](int slot, uint32_t node, bool upper, uint32_t payload)
    {
        Entry& e = entries[slot];
        e = parent;
        e.node = int32_t(node);
        if (upper)
            Axis(e.min, axis) = split;
        else
            Axis(e.max, axis) = split;
        e.side = upper ? 2 : 1;
        e.value = payload;
        // The cut face no longer lies on the root's box. An upper child on axis 1 loses bit 2, the
        // minimum of y, so 0x3f becomes 0x3b; the lower child loses bit 3 instead.
        e.faceMask = uint16_t(parent.faceMask & ~(1u << (2 * axis + (upper ? 0 : 1))));
        e.depth = uint8_t(parent.depth + 1);
        e.code = uint8_t(GetNodeCode(tree, node));
    };
    // The child to visit first goes to top + 1 and its sibling takes the parent's slot. A single
    // child also takes that slot, so the stack grows only when both are pushed.
    if (which & 2)
        child(both && !lowerFirst ? top + 1 : top, 2 * r, true, upperPayload);
    if (which & 1)
        child(both && lowerFirst ? top + 1 : top, 2 * r - 1, false, lowerPayload);
    if (both)
        ++top;
    return true;
}

float NodeSplit(const CompactTree& tree, const TreeWalker::Entry& entry)
{
    if (uint32_t(entry.node) < tree.splitCount && tree.splits != nullptr)
        return tree.splits[entry.node];
    const int axis = entry.code;
    return (Component(entry.min, axis) + Component(entry.max, axis)) * 0.5f;
}

bool StartCellLeafWalk(CellLeafWalk& walk, const uint8_t* tile)
{
    walk.tile = tile;
    walk.walker.Clear();
    if (tile == nullptr)
        return false;
    return walk.walker.Start(ResolveTree(tile, VisibilityTile::kCellTree), ReadVec3(tile), ReadVec3(tile + 12)) >= 0;
}

// Resumes from the stack left by the previous call, opening inner nodes until a leaf comes to the
// top. The leaf is popped before it is returned, so the next call goes on with its neighbour.
bool NextCellLeaf(CellLeafWalk& walk, uint32_t& leaf, Vec3& min, Vec3& max)
{
    TreeWalker& w = walk.walker;
    while (w.top >= 0)
    {
        const TreeWalker::Entry top = w.entries[w.top];
        if (top.code != kNodeCodeLeaf)
        {
            // A tree deeper than the stack is drawn only down to its depth.
            if (!w.PushChildren(3, NodeSplit(w.tree, top), true))
                --w.top;
            continue;
        }
        --w.top;
        // Subtracting the inner nodes from the node number leaves the ordinal among the leaves,
        // which is the index that leaf entries are read by.
        leaf = uint32_t(top.node) - CountInternalNodes(w.tree, uint32_t(top.node));
        min = top.min;
        max = top.max;
        return true;
    }
    return false;
}

namespace
{
// Plane trees of checked data point forward, so a walk ends; the depth cap
// keeps a diagnostic walk off a job thread's stack limit on deep trees.
constexpr int kPlaneTreeDrawDepth = 64;

bool PlaneChildNamesCell(const uint8_t* nodes, uint32_t node, uint32_t cell, int depth)
{
    if (nodes == nullptr || depth > kPlaneTreeDrawDepth)
        return false;
    // A plane node is two words. The first holds the plane index in its low 28 bits, with bits 30
    // and 31 telling whether the low and high child are cells; the second packs the children, so
    // 0x00050003 means low 3 and high 5.
    const uint32_t flags = ReadWord(nodes, node * 8);
    const uint32_t children = ReadWord(nodes, node * 8 + 4);
    const uint32_t low = children & 0xffff, high = children >> 16;
    const bool lowIsCell = (flags & (1u << 30)) != 0, highIsCell = (flags & (1u << 31)) != 0;
    if ((lowIsCell && low == cell) || (highIsCell && high == cell))
        return true;
    return (!lowIsCell && PlaneChildNamesCell(nodes, low, cell, depth + 1)) ||
           (!highIsCell && PlaneChildNamesCell(nodes, high, cell, depth + 1));
}
} // namespace

bool PlaneTreeNamesCell(const uint8_t* tile, uint32_t node, uint32_t cell)
{
    // 0xffff marks a side without a cell, so it must not match as a cell number.
    return cell != 0xffff && PlaneChildNamesCell(ResolveOffset(tile, VisibilityTile::kPlaneNodes), node, cell, 0);
}

bool LeafNamesCell(const uint8_t* tile, uint32_t leaf, uint32_t cell)
{
    const int32_t entry = ReadLeafEntry(ResolveTree(tile, VisibilityTile::kCellTree), leaf);
    // Entries from -1 up are a cell number or no cell. Lower values have the top bit set and carry
    // a plane-tree root in the other bits: 0x80000005 starts at plane node 5.
    if (entry >= -1)
        return entry == int32_t(cell);
    return PlaneTreeNamesCell(tile, uint32_t(entry) & 0x7fffffff, cell);
}

TileView GetTile(QueryWorkspace& workspace, uint32_t nodeIndex)
{
    TileView view = {workspace.data, nullptr, nullptr, 0, -1};
    const TableView* offsets = workspace.tileOffsets;
    if (offsets == nullptr || offsets->first == nullptr || nodeIndex >= offsets->header)
        return view;
    const uint32_t offset = ReadWord(offsets->first, nodeIndex * 4);
    workspace.currentData = workspace.data;
    // Offset 0 means that the node has no tile. The view then keeps a null tile and node -1, which
    // is what callers test.
    if (offset == 0)
        return view;
    view.tile = reinterpret_cast<const uint8_t*>(workspace.data) + offset;
    view.node = int32_t(nodeIndex);
    view.bindingIndex = 0;
    return view;
}

// A leaf that lies in one cell answers directly; otherwise the point is led down the leaf's plane
// tree. The loop ends only at a side flagged as a cell, so the tree must have no cycles.
int TileCellAt(const uint8_t* tile, uint32_t leaf, const Vec3& point)
{
    const int32_t entry = ReadLeafEntry(ResolveTree(tile, VisibilityTile::kCellTree), leaf);
    if (entry >= -1)
        return entry;
    const uint8_t* nodes = ResolveOffset(tile, VisibilityTile::kPlaneNodes);
    const uint8_t* planes = ResolveOffset(tile, VisibilityTile::kPlanes);
    uint32_t node = uint32_t(entry) & 0x7fffffff;
    for (;;)
    {
        const uint32_t flags = ReadWord(nodes, node * 8);
        const uint32_t children = ReadWord(nodes, node * 8 + 4);
        const uint32_t plane = (flags & 0x0fffffff) * 16;
        const float value = ReadFloat(planes, plane) * point.x + ReadFloat(planes, plane + 4) * point.y +
                            ReadFloat(planes, plane + 8) * point.z + ReadFloat(planes, plane + 12);
        // A point exactly on the plane goes to the high side, so every point on a boundary gets a
        // single answer.
        const bool high = value >= 0.0f;
        const uint32_t next = high ? children >> 16 : children & 0xffff;
        const bool isCell = (flags & (high ? 1u << 31 : 1u << 30)) != 0;
        if (isCell)
            return next == 0xffff ? -1 : int(next);
        node = next;
    }
}

bool GatesOpen(const uint8_t* tile, const uint8_t* portal, const uint32_t* portalStates)
{
    const uint32_t word = ReadWord(portal, 8);
    // The low 12 bits count the gates and the upper 20 give the first index: 0x00005002 means
    // gates 5 and 6 of the list. Negative list entries are passed over and so count as open.
    const uint32_t count = word & 0xfff;
    if (count == 0 || portalStates == nullptr)
        return true;
    const uint8_t* gates = ResolveOffset(tile, VisibilityTile::kGateLists);
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t gate = int32_t(ReadWord(gates, ((word >> 12) + i) * 4));
        if (gate >= 0 && !PortalStateBits::IsOpen(portalStates, uint32_t(gate)))
            return false;
    }
    return true;
}

namespace
{
float Dequantise(uint32_t q, float lo, float hi)
{
    const float t = float(q) * (1.0f / 65535.0f);
    return (1.0f - t) * lo + t * hi;
}

Vec3 ReadTriple(const uint8_t* shapes, uint32_t index)
{
    return {ReadFloat(shapes, index * 12), ReadFloat(shapes, index * 12 + 4), ReadFloat(shapes, index * 12 + 8)};
}

// Both outputs are running extremes that are read before being written, so the caller must
// initialise them. At distance 3 and radius 5, inside rises to at least 2; at radius 2, outside
// falls to at most 1. A distance equal to the radius is a hit.
bool Within(float distanceSquared, float radius, float* inside, float* outside)
{
    const float d = std::sqrt(distanceSquared);
    if (distanceSquared <= radius * radius)
    {
        if (inside != nullptr)
            *inside = std::max(*inside, radius - d);
        return true;
    }
    if (outside != nullptr)
        *outside = std::min(*outside, d - radius);
    return false;
}
} // namespace

bool PortalWithinRadius(const uint8_t* portal, const uint8_t* tile, const Vec3& x, float radius, float* inside,
                        float* outside)
{
    const uint32_t word0 = ReadWord(portal, 0);
    // With bit 27 clear the portal is an axis-aligned rectangle, quantised to 16 bits within the
    // tile's box. It is flat on its own axis, and the other two follow cyclically: for axis 1 they
    // are z, then x.
    if ((word0 & (1u << 27)) == 0)
    {
        const int axis = int(word0 >> 29) >> 1;
        float lo[3], hi[3];
        auto bound = [&](int a, uint32_t qLo, uint32_t qHi)
        {
            const float tileLo = ReadFloat(tile, uint32_t(a) * 4), tileHi = ReadFloat(tile, uint32_t(a + 3) * 4);
            lo[a] = Dequantise(qLo, tileLo, tileHi);
            hi[a] = Dequantise(qHi, tileLo, tileHi);
        };
        const uint32_t plane = ReadWord(portal, 4) & 0xffff;
        bound(axis, plane, plane);
        const uint32_t w2 = ReadWord(portal, 8), w3 = ReadWord(portal, 12);
        bound((axis + 1) % 3, w2 & 0xffff, w2 >> 16);
        bound((axis + 2) % 3, w3 & 0xffff, w3 >> 16);
        const float p[3] = {x.x, x.y, x.z};
        float distanceSquared = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float c = std::clamp(p[a], lo[a], hi[a]) - p[a];
            distanceSquared += c * c;
        }
        return Within(distanceSquared, radius, inside, outside);
    }
    const uint32_t shape = ReadWord(portal, 12);
    const uint32_t count = shape & 0xfff, first = shape >> 12;
    const uint8_t* shapes = ResolveOffset(tile, VisibilityTile::kPortalShapes);
    if (shapes == nullptr || count < 3)
        return false;
    // The first three triples are the centre, the plane normal and the radii: x is the plane's
    // constant term, y the inner radius and z the outer one.
    const Vec3 centre = ReadTriple(shapes, first), normal = ReadTriple(shapes, first + 1),
               radii = ReadTriple(shapes, first + 2);
    const float h = Dot(normal, x) + radii.x;
    const Vec3 onPlane = x - normal * h;
    Vec3 u = onPlane - centre;
    const float length = std::sqrt(Dot(u, u));
    // A point straight above the centre has no direction in the plane; u stays zero and both discs
    // are then measured from the centre.
    if (length != 0.0f)
        u = u * (1.0f / length);
    const Vec3 outer = centre + u * std::min(length, radii.z) - x;
    // If even the outer disc is out of reach, the portal it encloses is too. The inner disc below
    // works the other way: reaching it is a hit without testing triangles. Both shortcuts depend
    // on the radii really bounding the shape.
    if (Dot(outer, outer) > radius * radius)
        return Within(Dot(outer, outer), radius, nullptr, outside);
    const Vec3 inner = centre + u * std::min(length, radii.y) - x;
    if (Dot(inner, inner) < radius * radius)
        return Within(Dot(inner, inner), radius, inside, nullptr);
    float best = 3.4028235e38f;
    // The triangles form a fan around triple 3. With a count of 8, k runs from 4 to 6 and uses the
    // rim pairs 4-5, 5-6 and 6-7; no pair joins the last to the first.
    for (uint32_t k = 4; k + 1 < count; ++k)
    {
        best = std::min(best,
                        PointTriangleDistanceSquared(ReadTriple(shapes, first + k), ReadTriple(shapes, first + k + 1),
                                                     x, ReadTriple(shapes, first + 3)));
        // Without inside a first hit settles the answer. With it the loop must go on, since the
        // depth needs the smallest distance.
        if (inside == nullptr && best <= radius * radius)
            break;
    }
    return Within(best, radius, inside, outside);
}

void TileSelection::Init(QueryContext& queryContext, uint32_t nodeCapacity)
{
    context = &queryContext;
    walker.Clear();
    const uint8_t* block = reinterpret_cast<const uint8_t*>(queryContext.workspace->data);
    tree = ResolveTree(block, VisibilityHeader::kTileTree);
    tree.splitCount = tree.nodeCount; // every tile-tree node has a split value
    const uint32_t words = (tree.nodeCount + 31) / 32;
    // The block starts with 16 bytes that hold the word count, and the bits follow. For 33 nodes
    // the rounding gives 2 words.
    uint8_t* bits = static_cast<uint8_t*>(queryContext.Allocate(16 + size_t(words) * 4));
    tilesInUse = nullptr;
    if (bits != nullptr)
    {
        std::memcpy(bits, &words, 4);
        tilesInUse = reinterpret_cast<uint32_t*>(bits + 16);
        std::memset(tilesInUse, 0, size_t(words) * 4);
    }
    entries = static_cast<uint16_t*>(queryContext.Allocate(size_t(nodeCapacity) * 2));
    capacity = entries != nullptr ? nodeCapacity : 0;
    if (entries != nullptr && capacity > 0)
        entries[0] = 0;
    // lastTile is 64 bits wide so that -1 can equal no 32-bit tile number.
    lastTile = -1;
    lastEntry = 0;
    pathCount = 0;
}

// Follows the tile's bit path through the entry links. Leading zeros are padding and the first 1
// only starts the walk; after it, 1 selects the low child and 0 the high one. For bits 0 1 1 0
// with entries[1] = 0x8002 and entries[2] = 0x8004, the walk goes from entry 1 to 2 and then to 5.
uint32_t TileSelection::FindTileNode(uint32_t tile)
{
    if (int64_t(tile) == lastTile)
        return lastEntry;
    pathCount = 0;
    const QueryWorkspace& workspace = *context->workspace;
    const uint32_t bits = workspace.tilePathColumns;
    const TableView* paths = workspace.tilePaths;
    uint32_t entry = 1;
    bool walking = false;
    for (uint32_t i = 0; i < bits && paths != nullptr && paths->first != nullptr; ++i)
    {
        const uint32_t b = ReadBits(reinterpret_cast<const uint32_t*>(paths->first), uint64_t(tile) * bits + i, 1);
        if (walking)
        {
            if (entry >= capacity)
                return 0; // the path leaves the node array
            const uint32_t value = entries[entry];
            // Entries met on the way that hold neither a link nor a slot are noted in path; the
            // final entry is stored after them without being counted.
            if ((value & 0x7fff) == 0 && pathCount < uint32_t(kPathCapacity))
                path[pathCount++] = entry;
            entry = (value & 0x3fff) + 1 - b;
        }
        walking = walking || b == 1;
    }
    if (pathCount < uint32_t(kPathCapacity))
        path[pathCount] = entry;
    lastTile = tile;
    lastEntry = entry;
    return entry;
}
