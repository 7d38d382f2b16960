#pragma once

#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"
#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"

// The portal traversal of a camera query: from the start cells it walks the
// tiles front to back and, inside a tile, the cells portals made visible,
// each with the coverage mask of the raster through which it is seen.

struct BlockBitmap;
struct OutputBinding;
struct QueryContext;
struct QueryOverride;
struct VisibilityData;
struct QueryWorkspace;

// One queued or finished cell. Slot 0 is the sentinel of the ready ring and
// never a real slot.
struct TraversalSlot
{
    uint16_t next;
    uint16_t prev;
    uint16_t cell;
    uint16_t reserved;
    CoverageMask mask; // its rectangle is the slot's coverage rectangle (8 x 4 units)
};

// Frees the slot's mask blocks to the pool (never the pool's fallback full
// mask) and clears the slot's rectangle and storage.
void ReleaseSlotMask(BlockBitmap* pool, TraversalSlot& slot);

// Cell-slot map entry flags: below 0x4000 the cell holds no live slot.
constexpr uint16_t kCellProcessed = 0x4000;
constexpr uint16_t kCellQueued = 0x8000;
constexpr uint16_t kCellSlotMask = 0x3fff;
constexpr int kCellSlotMapSize = 2047;

struct ObjectRunBoxes;

struct PortalTraversal
{
    QueryContext* context;
    const QueryFrustum* frustum;
    OutputBinding* output;
    const uint8_t* data;
    const uint8_t* objectBounds;
    const uint8_t* objectDistances;
    const ObjectRunBoxes* runBoxes; // the block's, or null

    BlockBitmap* pool;
    CoverageMask fullMask; // the job's block rectangle, all covered; never freed
    bool hasFullMask;

    float lodFactor;
    uint8_t viewSign[3]; // the near-plane normal's component >= 0, per axis
    int orthoFace;       // dominant face code of the view direction
    Vec3 lodPosition;
    float distanceScale;
    float minScreenArea;

    DepthTarget depthOut;
    DepthTarget depthIn;
    // depthOut's units of the full mask still to be cleared (before the
    // first write, which makes the clear needless when it stores over them all).
    bool depthClearPending;

    TileSelection selection;
    uint8_t perspectiveOrder; // 1: tiles ordered by the camera position, 0: by the view direction

    TraversalSlot* slots;
    uint32_t slotCount;
    uint32_t freshSlot; // the first slot never handed out
    uint16_t freeHead;
    uint16_t finishedHead;
    uint16_t outsideSlot;

    // The current tile.
    TileView tile;
    uint32_t tileIndex; // the current tile's number (portal targets name tiles by it)
    const uint8_t* cells;
    uint32_t cellCount;
    Vec3 tileMin;
    Vec3 scale;
    Vec3 margin;
    int32_t cameraQ[3];
    int32_t tolerance[3];
    PlaneList tilePlanes;
    bool tileClipped;
    uint16_t* cellSlotMap;
    // The map's entries from here on are not written yet and stand for 0:
    // a tile's cells are zeroed when it first reaches past it.
    uint32_t slotMapClean;

    int32_t readyCount;
    float nearDistance;
    bool staticAllowed;
    bool staticInTile;
    int32_t budget;

    // Builds the traversal in the context's arena; false when it does not fit.
    bool Construct(QueryContext& queryContext, const QueryFrustum& queryFrustum, float lodDistance,
                   const QueryOverride* override, uint32_t slotTotal, uint32_t nodeCapacity);

    void EnterTile(uint32_t queueEntry, uint32_t tileNode);
    uint16_t NextCell();
    void ProcessCell(uint16_t slot);
    // The entry of the next tile with queued cells, front to back (0: none).
    uint32_t NextTile(uint32_t& nodeIndex);

    // Slot lists.
    uint16_t AllocateSlot(uint16_t cell);
    uint16_t EvictFinishedSlot();
    void ReleaseSlot(uint16_t slot);
    void PushReady(uint16_t slot);
    void UnlinkReady(uint16_t slot);
};

// The quantised box of a cell record in world units (min, max).
Box3 CellBox(const PortalTraversal& traversal, const uint8_t* cell);

bool BeginPortalTraversal(PortalTraversal& traversal, bool nearPlaneStart, bool staticCullingAllowed);
bool SelectTiles(PortalTraversal& traversal, const Vec3* region, int regionPoints);
bool FindStartCellsInTile(PortalTraversal& traversal, uint32_t tileNode, uint32_t entry, const Vec3* region,
                          int regionPoints);
void SeedStartCell(PortalTraversal& traversal, uint32_t entry, uint32_t cell);
void TraversePortals(PortalTraversal& traversal);

// The tile-tree node of tile number t, by its path (-1 when the path leaves the tree).
int32_t TileNodeOf(const PortalTraversal& traversal, uint32_t t);
// The same over the workspace's tile paths and the tile tree.
int32_t TileNodeByPath(const QueryWorkspace& workspace, const CompactTree& tree, uint32_t tile);
bool TileInUse(const PortalTraversal& traversal, uint32_t node);
// Zeroes the cell-slot map (lazily: see slotMapClean).
void ClearCellSlotMap(PortalTraversal& traversal);
// Makes the entries of cells [0, count) readable.
void PrepareCellSlotMap(PortalTraversal& traversal, uint32_t count);

// The screen rectangle of a box's eight corners in raster cells (x0, y0, x1,
// y1, truncated toward zero); corners behind the eye clamp to the border
// when clampBehind is set. Gives the clamped normalised area (dx*dy/4) and
// whether any corner lay behind the eye.
struct ScreenRect
{
    int cells[4];
    float area;
    bool behind;
};
ScreenRect ProjectBox(const float* clip, const Vec3& min, const Vec3& max, bool clampBehind);
// The same one corner at a time; ProjectBox gives its bits.
ScreenRect ProjectBoxScalar(const float* clip, const Vec3& min, const Vec3& max, bool clampBehind);

// Clears depthOut's pending units unless writing depth over coverage stores
// into every one of them; called before each write.
void SettleDepthClear(PortalTraversal& traversal, const CoverageMask& coverage, float depth);

// Appends the cell's cell groups not yet in the set to the output list.
void EmitCellGroups(OutputBinding& out, const VisibilityData* block, const uint8_t* tile, const uint8_t* cell);

// The run-coded index lists of the block: entry k is an index field and a
// run field; it stands for run consecutive indices from index.
struct RunDecoder
{
    const uint32_t* bits;
    uint32_t indexWidth, runWidth;
    uint64_t position;
    uint32_t entriesLeft;
    uint32_t current, runLeft;
    // The entry the current run came from, and the run's first index.
    uint32_t entry, runStart;

    void Start(const uint8_t* table, uint32_t widths, uint32_t first, uint32_t totalEntries)
    {
        bits = reinterpret_cast<const uint32_t*>(table);
        indexWidth = widths & 31, runWidth = (widths >> 5) & 31;
        position = uint64_t(indexWidth + runWidth) * first;
        entriesLeft = first < totalEntries ? totalEntries - first : 0;
        current = runLeft = 0;
        entry = first - 1, runStart = 0;
    }
    // Loads entries until a run has indices left; false when none is left.
    bool Fill()
    {
        while (runLeft == 0)
        {
            if (entriesLeft == 0 || bits == nullptr)
                return false;
            current = runStart = indexWidth != 0 ? ReadBits(bits, position, indexWidth) : 0;
            runLeft = runWidth != 0 ? ReadBits(bits, position + indexWidth, runWidth) : 0;
            position += indexWidth + runWidth;
            --entriesLeft;
            ++entry;
        }
        return true;
    }
    bool Next(uint32_t& index)
    {
        if (!Fill())
            return false;
        index = current++;
        --runLeft;
        return true;
    }
    // Up to most consecutive indices of the current run (loading the next
    // run when it is spent), from first on; 0 when no entry is left.
    uint32_t Take(uint32_t most, uint32_t& first)
    {
        uint32_t index;
        if (most == 0 || !Next(index))
            return 0;
        const uint32_t more = most - 1 < runLeft ? most - 1 : runLeft;
        first = index;
        current += more;
        runLeft -= more;
        return more + 1;
    }
};

// Whether the start region (one point, or the four near-plane corners)
// overlaps the box.
bool RegionTouchesBox(const Vec3* region, int regionPoints, const Vec3& min, const Vec3& max);
