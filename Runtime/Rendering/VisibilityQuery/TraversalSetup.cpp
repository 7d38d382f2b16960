// Construction of the portal traversal, its slot lists, the tile selection
// over the tile tree and the start cells of the view.
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// A mask unit takes one 4-byte word, so this is room for 128 units.
constexpr size_t kFullMaskBytes = 512;
const Vec4 kGrey = {0.5f, 0.5f, 0.5f, 0.5f};
const Vec4 kYellow = {1, 1, 0, 1};

// Every leaf of the start cell's region, then its tile.
void DrawStartCell(QueryDebugSink& sink, const uint8_t* tile, uint32_t cell)
{
    CellLeafWalk walk;
    uint32_t leaf = 0;
    Vec3 min, max;
    if (StartCellLeafWalk(walk, tile))
        while (NextCellLeaf(walk, leaf, min, max))
            if (LeafNamesCell(tile, leaf, cell))
                sink.DrawBox(min, max, kGrey);
    sink.DrawBox(ReadVec3(tile), ReadVec3(tile + 12), kYellow);
}

bool BitSet(const uint32_t* bits, uint32_t index)
{
    return bits != nullptr && ((bits[index >> 5] >> (index & 31)) & 1) != 0;
}
// Bit 37 is bit 5 of word 1. A null set is ignored here and reads as clear in BitSet.
void SetBit(uint32_t* bits, uint32_t index, bool on)
{
    if (bits == nullptr)
        return;
    if (on)
        bits[index >> 5] |= 1u << (index & 31);
    else
        bits[index >> 5] &= ~(1u << (index & 31));
}

// Converts a mask rectangle to 32-byte pool blocks, rounding up: 5 by 3 units take 60 bytes, hence
// 2 blocks.
uint32_t MaskBlocks(const uint8_t* r)
{
    return uint32_t(((r[3] - r[1]) * (r[2] - r[0]) * 4 + 31) / 32);
}
} // namespace

// Prepares the object from the query's arena; false means an allocation failed and the traversal
// must not be begun. Ready ring, free list and start cells are set up later by
// BeginPortalTraversal.
bool PortalTraversal::Construct(QueryContext& queryContext, const QueryFrustum& queryFrustum, float lodDistance,
                                const QueryOverride* override, uint32_t slotTotal, uint32_t nodeCapacity)
{
    // Must come first: later code counts on the zeros, among them the null pool, the empty
    // finished list and slotMapClean.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    context = &queryContext;
    frustum = &queryFrustum;
    data = reinterpret_cast<const uint8_t*>(queryContext.workspace->data);
    selection.Init(queryContext, nodeCapacity);
    uint8_t* table = static_cast<uint8_t*>(queryContext.Allocate(16 + size_t(slotTotal) * sizeof(TraversalSlot)));
    if (table == nullptr || selection.entries == nullptr || selection.tilesInUse == nullptr)
        return false;
    std::memcpy(table, &slotTotal, 4);
    slots = reinterpret_cast<TraversalSlot*>(table + 16);
    // Only the ready ring's sentinel is read before it is written: every
    // other slot is set when it is first handed out.
    std::memset(slots, 0, sizeof(TraversalSlot));
    slotCount = slotTotal;
    const Vec4& nearPlane = queryFrustum.planes[0];
    const float normal[3] = {nearPlane.x, nearPlane.y, nearPlane.z};
    float largest = 0.0f;
    orthoFace = 0;
    for (int k = 0; k < 3; ++k)
    {
        viewSign[k] = normal[k] >= 0.0f;
        // Picks the axis on which the near plane's normal is largest, the lower axis winning a
        // tie. A normal of (0.2, -0.9, 0.1) ends with orthoFace 2, that is axis 1 facing negative,
        // and viewSign 1, 0, 1.
        if (std::fabs(normal[k]) > largest || (k == 0 && normal[0] != 0.0f))
        {
            largest = std::fabs(normal[k]);
            orthoFace = 2 * k + (normal[k] >= 0.0f);
        }
    }
    objectBounds = ResolveOffset(data, VisibilityHeader::kObjectBounds);
    objectDistances = ResolveOffset(data, VisibilityHeader::kObjectDistances);
    runBoxes = GetObjectRunBoxes(queryContext.workspace->data);
    const float o = override != nullptr && override->scale > 0.0f ? override->scale : 1.0f;
    distanceScale = o * o;
    minScreenArea = 0.0f;
    // The four bytes of value are taken over as a float's bit pattern, not converted.
    if (override != nullptr)
        std::memcpy(&minScreenArea, &override->value, 4);
    const float dataFactor = ReadFloat(data, VisibilityHeader::kLodFactor);
    // A scale above 1 shrinks the data's factor, while a smaller one leaves it alone: factor 3 at
    // scale 2 gives 1.5, and lodDistance still wins if it is larger.
    lodFactor = std::fmax(lodDistance, dataFactor / (o > 1.0f ? o : 1.0f));
    lodPosition = override != nullptr && override->usePosition ? override->position : queryFrustum.cameraPosition;
    const Vec3 c = queryFrustum.cameraPosition;
    // A negative factor fails the lodFactor > 0 test in SelectTiles, so no inner tile then stands
    // in for its subtree.
    if (objectDistances != nullptr && (lodPosition.x != c.x || lodPosition.y != c.y || lodPosition.z != c.z))
        lodFactor = -1.0f;
    uint32_t* full = static_cast<uint32_t*>(queryContext.Allocate(kFullMaskBytes));
    const int32_t* r = queryFrustum.rect;
    // Units are 8 by 4 steps of the rectangle. The low edges round down and the high edges up, so
    // partly covered units are included: x from 5 to 17 becomes units 0 to 3.
    fullMask.rect[0] = uint8_t(r[0] >> 3), fullMask.rect[1] = uint8_t(r[1] >> 2);
    fullMask.rect[2] = uint8_t((r[2] + 7) >> 3), fullMask.rect[3] = uint8_t((r[3] + 3) >> 2);
    fullMask.words = full;
    hasFullMask = full != nullptr;
    // Mask operations read only the words of their rectangle's units.
    if (full != nullptr)
    {
        const uint8_t* u = fullMask.rect;
        // An empty or inverted rectangle must give 0 here, because a negative width cast to size_t
        // would become huge.
        const size_t words = u[2] > u[0] && u[3] > u[1] ? size_t(u[2] - u[0]) * size_t(u[3] - u[1]) : 0;
        std::memset(full, 0xff, std::min(kFullMaskBytes, 4 * words));
    }
    // The map is left uncleared; PrepareCellSlotMap zeroes the part a tile needs before its
    // entries are read.
    cellSlotMap = static_cast<uint16_t*>(queryContext.Allocate(2 * (kCellSlotMapSize + 1)));
    return cellSlotMap != nullptr && hasFullMask;
}

// Takes a released slot first, then one not yet handed out, and last of all evicts a finished one.
// Returns 0 when none is left, which works because slot 0 is the ready ring's sentinel and is not
// handed out.
uint16_t PortalTraversal::AllocateSlot(uint16_t cell)
{
    uint16_t slot = freeHead;
    if (slot != 0)
        freeHead = slots[slot].next;
    else if (freshSlot < slotCount)
        slot = uint16_t(freshSlot++);
    else
        slot = EvictFinishedSlot();
    if (slot == 0)
        return 0;
    TraversalSlot& s = slots[slot];
    s.next = s.prev = 0;
    s.cell = cell;
    s.reserved = 0;
    s.mask = {{0, 0, 0, 0}, nullptr};
    return slot;
}

// Recycles the head of the finished list, processing its cell first so that its work isn't lost,
// at the cost of one unit of budget. The slot goes straight to the caller and does not pass
// through the free list.
uint16_t PortalTraversal::EvictFinishedSlot()
{
    const uint16_t slot = finishedHead;
    if (slot == 0)
        return 0;
    // The slot is unlinked before ProcessCell runs, so an allocation made during that call cannot
    // pick the same slot again. Its mask is released only afterwards.
    finishedHead = slots[slot].next;
    --budget;
    ProcessCell(slot);
    ReleaseSlotMask(pool, slots[slot]);
    // Stores the bare slot number, which drops the flags the cell's entry held.
    cellSlotMap[slots[slot].cell] = slot;
    return slot;
}

void ReleaseSlotMask(BlockBitmap* pool, TraversalSlot& slot)
{
    CoverageMask& mask = slot.mask;
    // Slots can share the pool's fallback words, and those must not be freed with a slot. Without
    // a pool the mask is merely reset.
    const uint32_t* fallback = pool != nullptr && pool->fallback != nullptr ? pool->fallback->words : nullptr;
    if (mask.words != nullptr && mask.words != fallback && pool != nullptr)
        BlockBitmap::Free(*pool, mask.words, MaskBlocks(mask.rect));
    mask = {{0, 0, 0, 0}, nullptr};
}

// The free list is threaded through next, so the slot must already be off whichever list used that
// link.
void PortalTraversal::ReleaseSlot(uint16_t slot)
{
    ReleaseSlotMask(pool, slots[slot]);
    slots[slot].next = freeHead;
    freeHead = slot;
}

// Appends at the tail of a ring closed by slot 0, whose next is the head and prev the tail. In an
// empty ring the tail is 0 itself, so the same four writes also set the head.
void PortalTraversal::PushReady(uint16_t slot)
{
    const uint16_t tail = slots[0].prev;
    slots[slot].prev = tail;
    slots[slot].next = 0;
    slots[tail].next = slot;
    slots[0].prev = slot;
}

// The sentinel makes the ends ordinary neighbours, so no case is needed for head or tail. The
// slot's own links keep their old values.
void PortalTraversal::UnlinkReady(uint16_t slot)
{
    const uint16_t before = slots[slot].prev, after = slots[slot].next;
    slots[before].next = after;
    slots[after].prev = before;
}

Box3 CellBox(const PortalTraversal& t, const uint8_t* cell)
{
    // Quantised order: min.y, min.x, max.x, min.z, max.z, max.y.
    auto q = [&](int k) { return float(ReadWord(cell, 24 + 2 * (k & ~1)) >> (16 * (k & 1)) & 0xffff); };
    // scale and tileMin must be those of the tile the cell belongs to, since the quantised values
    // are relative to its corner.
    const Vec3 lo = {q(1), q(0), q(3)}, hi = {q(2), q(5), q(4)};
    return {{lo.x * t.scale.x + t.tileMin.x, lo.y * t.scale.y + t.tileMin.y, lo.z * t.scale.z + t.tileMin.z},
            {hi.x * t.scale.x + t.tileMin.x, hi.y * t.scale.y + t.tileMin.y, hi.z * t.scale.z + t.tileMin.z}};
}

bool RegionTouchesBox(const Vec3* region, int points, const Vec3& min, const Vec3& max)
{
    // Four points form the near quad; otherwise only region[0] counts. Its bounds are inclusive,
    // so a point on a shared face touches the boxes on both sides.
    if (points == 4)
        return BoxIntersectsQuad({min, max}, region);
    const Vec3& p = region[0];
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// Queues a cell at the head of its tile entry's list, with the whole view as its mask. Several
// leaves can lead to one cell, so a cell already flagged is skipped.
void SeedStartCell(PortalTraversal& t, uint32_t entry, uint32_t cell)
{
    if (cell >= uint32_t(kCellSlotMapSize) || (t.cellSlotMap[cell] & (kCellQueued | kCellProcessed)) != 0)
        return;
    const uint16_t slot = t.AllocateSlot(uint16_t(cell));
    if (slot == 0)
        return;
    TraversalSlot& s = t.slots[slot];
    // The words are shared with fullMask, not copied, so they must not be changed through this
    // slot.
    s.mask = t.fullMask;
    s.next = t.selection.entries[entry];
    t.selection.entries[entry] = slot;
    t.cellSlotMap[cell] = uint16_t(slot | kCellQueued);
}

// Every entry the walk reads or writes is of a cell of the tile it is in
// (seeding or entered), so the entries past the largest such cell count
// since the map was cleared still hold what the clear gave them.
void ClearCellSlotMap(PortalTraversal& t)
{
    t.slotMapClean = 0;
}

void PrepareCellSlotMap(PortalTraversal& t, uint32_t count)
{
    count = std::min<uint32_t>(count, kCellSlotMapSize);
    // Zeroes only what lies beyond the clean part: after a tile of 100 cells, one of 150 clears
    // entries 100 to 149 and one of 80 clears nothing.
    if (count > t.slotMapClean)
    {
        std::memset(t.cellSlotMap + t.slotMapClean, 0, 2 * size_t(count - t.slotMapClean));
        t.slotMapClean = count;
    }
}

// Seeds the cells of one tile whose leaves the region touches, and tells whether there were any. A
// tile without the data for this sets the status, which the caller must check apart from the
// result.
bool FindStartCellsInTile(PortalTraversal& t, uint32_t tileNode, uint32_t entry, const Vec3* region, int points)
{
    const TileView view = GetTile(*t.context->workspace, tileNode);
    const CompactTree tree = view.tile != nullptr ? ResolveTree(view.tile, VisibilityTile::kCellTree) : CompactTree();
    if (view.tile == nullptr || ResolveOffset(view.tile, VisibilityTile::kCells) == nullptr || tree.nodeCount == 0)
    {
        t.context->status = kQueryMissingTile;
        return false;
    }
    TreeWalker walker;
    walker.Clear();
    walker.Start(tree, ReadVec3(view.tile), ReadVec3(view.tile + 12));
    const uint32_t cellCount = ReadWord(view.tile, VisibilityTile::kCellCountAndGroups) & 0xffff;
    // Cell numbers are local to a tile, so marks left from another tile would wrongly suppress
    // cells here.
    ClearCellSlotMap(t);
    PrepareCellSlotMap(t, cellCount);
    QueryDebugSink* sink = t.context->DebugEnabled(kQueryDrawStartCells) ? t.context->workspace->sink : nullptr;
    bool found = false;
    while (walker.top >= 0)
    {
        const TreeWalker::Entry top = walker.entries[walker.top];
        if (!RegionTouchesBox(region, points, top.min, top.max))
        {
            --walker.top;
            continue;
        }
        if (top.code != kNodeCodeLeaf)
        {
            if (!walker.PushChildren(3, NodeSplit(tree, top), true))
                --walker.top;
            continue;
        }
        --walker.top;
        const uint32_t leaf = uint32_t(top.node) - CountInternalNodes(tree, uint32_t(top.node));
        // Within a touched leaf the camera position picks the cell, even when the region is the
        // near quad.
        const int cell = TileCellAt(view.tile, leaf, t.frustum->cameraPosition);
        if (cell < 0 || uint32_t(cell) >= cellCount)
            continue;
        SeedStartCell(t, entry, uint32_t(cell));
        found = true;
        if (sink != nullptr)
            DrawStartCell(*sink, view.tile, uint32_t(cell));
    }
    return found;
}

namespace
{
// The frustum test of a tile-tree node box grown by the margin: false when
// the box lies behind the camera plane or outside one of the five planes
// after the near plane.
bool NodeInFrustum(const QueryFrustum& f, const Vec3& min, const Vec3& max, float grow)
{
    const Vec4 planes[6] = {f.cameraPlane, f.planes[1], f.planes[2], f.planes[3], f.planes[4], f.planes[5]};
    for (int i = 0; i < 6; ++i)
    {
        // Plane 1 is the far plane and is tested only when the view has a finite one.
        if (i == 1 && !f.finiteFar)
            continue;
        const Vec4& p = planes[i];
        // Takes the corner farthest along the plane's normal; if that one is behind, the whole box
        // is. A box outside the frustum but behind no single plane still passes.
        const float x = p.x > 0 ? max.x + grow : min.x - grow, y = p.y > 0 ? max.y + grow : min.y - grow,
                    z = p.z > 0 ? max.z + grow : min.z - grow;
        if (PlaneValue(p, x, y, z) < 0.0f)
            return false;
    }
    return true;
}

float DistanceToBox(const Vec3& p, const Vec3& min, const Vec3& max)
{
    // The gap is 0 inside the interval, so a point within the box has distance 0; for 7 against 2
    // to 5 it is 2.
    auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    const float dx = gap(p.x, min.x, max.x), dy = gap(p.y, min.y, max.y), dz = gap(p.z, min.z, max.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

// Walks the tile tree once, seeding start cells, marking the tiles in use and building the entry
// array that mirrors the visited nodes. False means the array ran out of room; other failures
// return true with the status set.
bool SelectTiles(PortalTraversal& t, const Vec3* region, int points)
{
    TileSelection& s = t.selection;
    const float* world = GetWorldBounds(t.context->workspace->data);
    const Vec3 worldMin = {world[0], world[1], world[2]}, worldMax = {world[3], world[4], world[5]};
    TreeWalker& walker = s.walker;
    if (walker.Start(s.tree, worldMin, worldMax) < 0)
        return true;
    // A walk entry's value is its index in the entry array. Index 0 is kept to mean none, the root
    // has 1, and children are handed out in pairs from 2.
    walker.entries[0].value = 1;
    s.entries[1] = 0;
    uint32_t used = 2;
    const uint8_t* sizes = ResolveOffset(t.data, VisibilityHeader::kNodeSizes);
    bool anyStart = false;
    while (walker.top >= 0 && used < s.capacity)
    {
        const TreeWalker::Entry top = walker.entries[walker.top];
        const uint32_t node = uint32_t(top.node);
        const bool leaf = top.code == kNodeCodeLeaf;
        const uint8_t* tile = GetNodeTile(t.context->workspace->data, node);
        bool touches = RegionTouchesBox(region, points, top.min, top.max);
        if (leaf && touches)
        {
            touches = FindStartCellsInTile(t, node, top.value, region, points);
            anyStart = anyStart || touches;
            if (t.context->status != 0)
                return true;
        }
        // Nodes where the view starts are exempt from the frustum test, and so are inner nodes
        // without a tile, which have no margin of their own. A rejected node's entry stays 0.
        if ((leaf || tile != nullptr) && !touches)
        {
            const float grow =
                (tile != nullptr ? ReadFloat(tile, VisibilityTile::kMargin) : 0.0f) + t.frustum->padding.x;
            if (!NodeInFrustum(*t.frustum, top.min, top.max, grow))
            {
                --walker.top;
                continue;
            }
        }
        // A distant inner tile replaces its whole subtree: with size 10 and a factor of 3 this
        // happens beyond 30.
        if (!leaf && tile != nullptr && !touches && t.lodFactor > 0.0f && sizes != nullptr &&
            DistanceToBox(t.lodPosition, top.min, top.max) > ReadFloat(sizes, node * 4) * t.lodFactor)
        {
            SetBit(s.tilesInUse, node, true);
            --walker.top;
            continue;
        }
        if (leaf)
        {
            SetBit(s.tilesInUse, node, true);
            --walker.top;
            continue;
        }
        if (used + 2 > s.capacity)
            return false;
        const uint32_t e = used;
        used += 2;
        s.entries[e] = s.entries[e + 1] = 0;
        // The top bit marks a link to a pair of children; without it the value is the head of a
        // slot list.
        s.entries[top.value] = uint16_t(0x8000 | e);
        if (!walker.PushChildren(3, NodeSplit(s.tree, top), true, e, e + 1))
            return false;
    }
    if (!anyStart && t.context->status == 0)
        t.context->status = kQueryOutside;
    // Leaves the shared walker at the root again, ready for NextTile.
    walker.Start(s.tree, worldMin, worldMax);
    walker.entries[0].value = 1;
    return used < s.capacity;
}

bool BeginPortalTraversal(PortalTraversal& t, bool nearPlaneStart, bool staticCullingAllowed)
{
    // Slots never handed out are taken in order from freshSlot on; the free
    // list holds only released ones.
    t.slots[0].next = t.slots[0].prev = 0;
    t.freeHead = 0;
    t.freshSlot = 1;
    t.finishedHead = 0;
    // The ring, list heads and freshSlot have to be reset before this first allocation, which
    // takes slot 1.
    t.outsideSlot = t.AllocateSlot(0);
    const QueryFrustum& f = *t.frustum;
    t.staticAllowed = staticCullingAllowed && !f.hasPadding;
    const bool nearStart = nearPlaneStart || f.orthographic;
    if (nearStart)
    {
        const Vec3 n = {f.planes[0].x, f.planes[0].y, f.planes[0].z};
        // Signed distance from the camera to the near plane along its normal: normal (0, 0, 2)
        // with w = -4 and the camera at the origin gives 2.
        t.nearDistance = -(Dot(n, f.cameraPosition) + f.planes[0].w) / std::sqrt(Dot(n, n));
    }
    Vec3 region[4];
    int points = 1;
    if (nearStart)
    {
        f.NearQuad(region);
        points = 4;
    }
    else
        region[0] = f.cameraPosition;
    const float* w = GetWorldBounds(t.context->workspace->data);
    for (int i = 0; i < points; ++i)
        if (!(region[i].x >= w[0] && region[i].y >= w[1] && region[i].z >= w[2] && region[i].x <= w[3] &&
              region[i].y <= w[4] && region[i].z <= w[5]))
        {
            t.context->status = kQueryOutside;
            return false;
        }
    t.perspectiveOrder = f.orthographic ? 0 : 1;
    if (!SelectTiles(t, region, points) || t.outsideSlot == 0)
        t.context->status = t.context->status == 0 ? kQueryExhausted : t.context->status;
    if (t.context->status != 0)
        return false;
    t.pool = static_cast<BlockBitmap*>(t.context->Allocate(sizeof(BlockBitmap)));
    if (t.pool == nullptr)
    {
        t.context->status = kQueryExhausted;
        return false;
    }
    t.pool->Init(&t.fullMask);
    // Seeding left queued flags of the start tiles in the map; resetting the clean count makes the
    // next PrepareCellSlotMap wipe them.
    ClearCellSlotMap(t);
    return true;
}

// Returns the entry of the next tile with waiting slots, or 0 at the end. The tile stays on the
// stack, so later calls return it again until its list is empty; then its in-use bit is cleared
// and it is popped.
uint32_t PortalTraversal::NextTile(uint32_t& nodeIndex)
{
    TreeWalker& walker = selection.walker;
    while (walker.top >= 0)
    {
        const TreeWalker::Entry top = walker.entries[walker.top];
        const uint16_t v = selection.entries[top.value];
        if ((v & 0x7fff) == 0 || top.value == 0)
        {
            SetBit(selection.tilesInUse, uint32_t(top.node), false);
            --walker.top;
            continue;
        }
        if ((v & 0x8000) == 0)
        {
            nodeIndex = uint32_t(top.node);
            return top.value;
        }
        const uint32_t e = v & 0x3fff;
        const float split = NodeSplit(selection.tree, top);
        bool lowerFirst;
        // An empty child goes underneath. Its entry is read again when it surfaces, so slots added
        // in the meantime still count.
        if ((selection.entries[e + 1] & 0x7fff) == 0)
            lowerFirst = true;
        else if ((selection.entries[e] & 0x7fff) == 0)
            lowerFirst = false;
        else if (perspectiveOrder)
            lowerFirst = Component(frustum->cameraPosition, top.code) < split;
        else
            lowerFirst = viewSign[top.code] != 0;
        if (!walker.PushChildren(3, split, lowerFirst, e, e + 1))
            --walker.top;
    }
    return 0;
}

bool TileInUse(const PortalTraversal& t, uint32_t node)
{
    return BitSet(t.selection.tilesInUse, node);
}

int32_t TileNodeOf(const PortalTraversal& t, uint32_t tile)
{
    return TileNodeByPath(*t.context->workspace, t.selection.tree, tile);
}

// Reads the same bit path as FindTileNode but descends the tree itself, so it needs no entry
// array. Bits 0 1 1 lead to the root's low child, node 1 when the root's count is 1. A path that
// goes on below a leaf gives -1, and one without a 1 stays at the root.
int32_t TileNodeByPath(const QueryWorkspace& workspace, const CompactTree& tree, uint32_t tile)
{
    const TableView* paths = workspace.tilePaths;
    const uint32_t bits = workspace.tilePathColumns;
    uint32_t node = 0;
    bool walking = false;
    for (uint32_t i = 0; i < bits && paths != nullptr && paths->first != nullptr; ++i)
    {
        const uint32_t b = ReadBits(reinterpret_cast<const uint32_t*>(paths->first), uint64_t(tile) * bits + i, 1);
        if (walking)
        {
            if (node >= tree.nodeCount || GetNodeCode(tree, node) == kNodeCodeLeaf)
                return -1;
            const uint32_t r = CountInternalNodes(tree, node);
            node = b == 1 ? 2 * r - 1 : 2 * r;
        }
        walking = walking || b == 1;
    }
    return node < tree.nodeCount ? int32_t(node) : -1;
}
