#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"

struct VisibilityData;

// Sizes of the blocks the backend allocates (16-byte aligned) for the runtime.
constexpr size_t kIndexListBlockSize = 32;
constexpr size_t kVisibilityResultBlockSize = 128;
constexpr size_t kVisibilityBufferBlockSize = 67584;
constexpr size_t kQueryWorkspaceBlockSize = 102400;
constexpr size_t kShadowBufferBlockSize = 53248;

// A handle over a caller-owned array of indices. Writers keep counting past
// the capacity, so count > capacity tells that the list overflowed.
struct IndexList
{
    uint32_t* items;
    uint32_t capacity;
    uint32_t count;
    uint32_t reserved;

    static IndexList* Init(void* storage, uint32_t* items, uint32_t capacity, uint32_t count);
    uint32_t* Items() const { return items; }
    int Size() const { return int(count < capacity ? count : capacity); }
    void SetCount(uint32_t value) { count = value; }
    static void CopyHandle(void* destination, const void* source);
    // Appends while there is room; counts either way.
    void Append(uint32_t index)
    {
        if (count < capacity)
            items[count] = index;
        ++count;
    }
};
static_assert(sizeof(IndexList) <= kIndexListBlockSize, "an index list handle fits its block");

struct VisibilityBuffer;

// What a camera query writes (the backend sets the first three).
struct VisibilityResult
{
    IndexList* objects;
    IndexList* cellGroups;
    VisibilityBuffer* output;
    IndexList* objectFilter;
    VisibilityBuffer* input;
    float* distances;
    uint32_t* objectBits;
    float* screenAreas;

    static VisibilityResult* Init(void* storage, IndexList* objects, VisibilityBuffer* output);
};
static_assert(sizeof(VisibilityResult) <= kVisibilityResultBlockSize, "a visibility result fits its block");

// The frustum and depth grid of a finished query, that dynamic boxes are
// tested against.
struct alignas(16) VisibilityBuffer
{
    QueryFrustum frustum;
    DepthGrid* grid;
    uint8_t valid;
    float largestDepth;
    DepthGrid storage;

    // At the first 16-byte boundary of its block.
    static VisibilityBuffer* At(void* block);
    static const VisibilityBuffer* At(const void* block);
    static VisibilityBuffer* Init(void* block);
    static void Copy(VisibilityBuffer& destination, const VisibilityBuffer& source);
    // Joins another valid buffer into this valid one.
    void UnionWith(const VisibilityBuffer& other);
};
static_assert(sizeof(VisibilityBuffer) + 15 <= kVisibilityBufferBlockSize, "a visibility buffer fits its block");

// Folds one job's buffer into another's (either may be invalid).
void MergeVisibilityBuffer(void* destination, const void* source);

// One bit per gate, 1 = open. Queries on job threads read the words while
// the game changes a gate, so both sides use relaxed atomic accesses.
struct PortalStateBits
{
    uint32_t* words;
    uint32_t wordCount;

    void Attach(uint32_t* storage, uint32_t byteSize, bool fill);
    void SetBit(uint32_t index, bool open);
    static bool IsOpen(const uint32_t* words, uint32_t index)
    {
        return (__atomic_load_n(&words[index >> 5], __ATOMIC_RELAXED) >> (index & 31)) & 1;
    }
};

// Drawing and statistics of queries, given by the caller of culling.
class QueryDebugSink
{
public:
    virtual ~QueryDebugSink() = default;
    virtual void Reserved0() {}
    virtual void DrawLine(const Vec3& from, const Vec3& to, const Vec4& colour) = 0;
    virtual void Reserved1() {}
    virtual void DrawBox(const Vec3& min, const Vec3& max, const Vec4& colour) = 0;
    virtual void DrawQuad(const Vec3* corners, const Vec4& colour) = 0;
    virtual void ReportStat(const char* name, int value) = 0;
};

struct QueryWorkspace;

// A view of one table of the visibility block, taken from the arena; it
// holds the workspace's allocation counter until released.
struct TableView
{
    QueryArena* arena;
    const uint8_t* first;
    uint32_t stride;
    uint32_t* counter;
    uint32_t counterValue;
    uint32_t header;

    static TableView* Create(QueryWorkspace& workspace, const uint8_t* base, int32_t offset, uint32_t stride,
                             uint32_t header);
    void Init(QueryWorkspace& workspace, const uint8_t* base, int32_t offset, uint32_t elementStride,
              uint32_t headerWord);
    // Writes the counter back and returns the arena to the view's block.
    void Release();
    const uint8_t* Element(uint32_t index) const { return first + size_t(index) * stride; }
};
constexpr size_t kTableViewBlockSize = 48;
static_assert(sizeof(TableView) <= kTableViewBlockSize, "a table view fits its arena block");
void ReleaseTableViews(TableView* first, TableView* second);

// The per-query state of one job: bound data, gate bits, sink and arena.
struct QueryWorkspace
{
    const VisibilityData* data;
    const void* overlay;
    TableView* tileOffsets;
    TableView* tilePaths;
    uint32_t tilePathColumns;
    const uint32_t* portalStates;
    QueryDebugSink* sink;
    QueryArena arena;
    QueryArena* arenaPointer;
    uint32_t allocationCounter;
    uint32_t reserved[2];
    const VisibilityData* currentData;
    const VisibilityData* dataAgain;
    uint32_t scratch[4];

    // The header at the block's first 4-byte boundary.
    static QueryWorkspace* At(void* block);
    void BindData(const VisibilityData* block);
};
// 120 bytes with 32-bit pointers; the 64-bit pointers take the larger size
// inside the same block, the arena starting after it.
static_assert(sizeof(QueryWorkspace) <= 256, "the workspace header leaves the arena its room");

QueryWorkspace* CreateQueryWorkspace(void* block, const VisibilityData* data);
void SetPortalStates(QueryWorkspace& workspace, const uint32_t* bits);
void SetDebugSink(QueryWorkspace& workspace, QueryDebugSink* sink);

// Counters of one query: -1 until first counted, then counting from 1.
struct QueryStats
{
    enum Counter
    {
        kTilesVisited = 0,
        kPortalsProcessed = 1,
        kExtPortalsProcessed = 2,
        kCellsProcessed = 3,
        kCellSortFailures = 4,
        kCellRevisits = 6,
        kObjectsStaticallyCulled = 11,
        kCounterCount = 13,
    };
    int32_t counters[kCounterCount];

    static void Increment(QueryStats* stats, int counter)
    {
        if (stats == nullptr)
            return;
        int32_t& value = stats->counters[counter];
        value = value < 0 ? 1 : value + 1;
    }
    // The same as n increments.
    static void Add(QueryStats* stats, int counter, int32_t n)
    {
        if (stats == nullptr || n <= 0)
            return;
        int32_t& value = stats->counters[counter];
        value = value < 0 ? n : value + n;
    }
};
constexpr size_t kQueryStatsBlockSize = 80;

// The floating-point control state a query saved and must put back.
uint32_t MaskFloatExceptions();
void RestoreFloatExceptions(uint32_t callerMask);

// One query's scope: its share of the arena, flags, status, statistics and
// the caller's floating-point exception mask.
struct QueryContext
{
    QueryWorkspace* workspace;
    QueryArena* workspaceArena;
    QueryArena arena;
    uint32_t flags;
    int status;
    int32_t* restoreRecord;
    int32_t restoreValue;
    uint32_t zero;
    uint32_t counterAtOpen[2];
    uint32_t callerMask;
    uint8_t* statsBlock;
    QueryStats* stats;

    void Open(QueryWorkspace& owner, uint32_t queryFlags);
    void Close();
    bool DebugEnabled(uint32_t bit) const { return workspace->sink != nullptr && (flags & bit) != 0; }
    void* Allocate(size_t size) { return QueryArena::Allocate(arena, size); }
};

constexpr uint32_t kQueryFlagStatistics = 0x400;

// Folds the results of a camera's jobs into results[0]: object and cell-group
// lists without duplicates, in first-seen order, and the buffers. scratch
// holds (max(objects, cell groups) + 31) / 32 words.
void MergeJobResults(const VisibilityData* data, VisibilityResult* const* results, int count, uint32_t* scratch);
