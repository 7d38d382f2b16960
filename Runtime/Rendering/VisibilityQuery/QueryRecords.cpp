/*
 * Places query records inside raw caller-owned blocks, binds a job's workspace to its visibility
 * data and folds the results of several jobs into the first one. A workspace is a header followed
 * by an arena; binding takes two table views from that arena, and rebinding gives them back before
 * the arena starts again. Merging joins index lists through a bit set of indices already seen, and
 * joins buffers by keeping the larger depth per cell. Single portal bits change atomically because
 * queries may be reading them meanwhile.
 */
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/TreeCodes.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// Rounds an address up to alignment, which must be a power of two: with 16, 0x1009 becomes 0x1010
// and 0x1010 stays. A block therefore needs up to alignment - 1 spare bytes. The same block gives
// the same address each time, so a record can be found again from its raw block.
template <class T> T* AlignedIn(void* block, size_t alignment)
{
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + alignment - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<T*>(at);
}
} // namespace

IndexList* IndexList::Init(void* storage, uint32_t* items, uint32_t capacity, uint32_t count)
{
    IndexList* list = AlignedIn<IndexList>(storage, alignof(IndexList));
    *list = {items, capacity, count, 0};
    return list;
}

// Copies the handle and not the indices: both lists then share one array. A count past the
// capacity carries over, so the copy still shows the overflow.
void IndexList::CopyHandle(void* destination, const void* source)
{
    IndexList* to = AlignedIn<IndexList>(destination, alignof(IndexList));
    const IndexList* from = AlignedIn<const IndexList>(const_cast<void*>(source), alignof(IndexList));
    *to = {from->items, from->capacity, from->count, 0};
}

VisibilityResult* VisibilityResult::Init(void* storage, IndexList* objects, VisibilityBuffer* output)
{
    VisibilityResult* result = AlignedIn<VisibilityResult>(storage, alignof(VisibilityResult));
    // Fields not set below must read as null, since merging takes a null list or buffer as absent.
    std::memset(result, 0, sizeof *result);
    result->objects = objects;
    result->output = output;
    return result;
}

VisibilityBuffer* VisibilityBuffer::At(void* block)
{
    return AlignedIn<VisibilityBuffer>(block, 16);
}

const VisibilityBuffer* VisibilityBuffer::At(const void* block)
{
    return AlignedIn<const VisibilityBuffer>(const_cast<void*>(block), 16);
}

// The depth storage stays uncleared; the null grid and valid = 0 keep merges from reading it.
VisibilityBuffer* VisibilityBuffer::Init(void* block)
{
    VisibilityBuffer* buffer = At(block);
    buffer->frustum.Init();
    buffer->frustum.planeCount = 0;
    buffer->grid = nullptr;
    buffer->valid = 0;
    buffer->largestDepth = 0.0f;
    return buffer;
}

void VisibilityBuffer::Copy(VisibilityBuffer& destination, const VisibilityBuffer& source)
{
    QueryFrustum::Copy(destination.frustum, source.frustum);
    destination.valid = source.valid;
    destination.largestDepth = source.largestDepth;
    if (source.grid != nullptr)
    {
        // Points at the destination's own storage, so the copy does not depend on the lifetime of
        // the source's grid.
        destination.grid = &destination.storage;
        std::memcpy(&destination.storage, source.grid, sizeof(DepthGrid));
    }
    else
        destination.grid = nullptr;
}

// The screen rectangle grows to cover both, but depths are compared just inside the other buffer's
// rectangle, whose maximum edges are exclusive. The larger depth wins, so a cell reaches as far as
// the farther of the two queries saw.
void VisibilityBuffer::UnionWith(const VisibilityBuffer& other)
{
    largestDepth = std::max(largestDepth, other.largestDepth);
    const int* a = frustum.rect;
    const int* b = other.frustum.rect;
    frustum.SetScreenRect(std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3]));
    if (grid == nullptr || other.grid == nullptr || grid == other.grid)
        return;
    // A job's rectangle of whole 4 x 4 blocks: each block is 16 floats in a
    // row. _mm_max_ps(o, g) picks as std::max(g, o) does, NaN included.
    if (((b[0] | b[1] | b[2] | b[3]) & 3) == 0)
    {
        // A rectangle of 0, 16, 64, 32 comes here; 0, 0, 64, 30 does not, as 30 & 3 is 2, and
        // takes the scalar loop below.
        for (int y = b[1]; y < b[3]; y += 4)
            for (int x = b[0]; x < b[2]; x += 4)
            {
                float* g = &grid->At(x, y);
                const float* o = &other.grid->At(x, y);
                for (int k = 0; k < 16; k += 4)
                    _mm_storeu_ps(g + k, _mm_max_ps(_mm_loadu_ps(o + k), _mm_loadu_ps(g + k)));
            }
        return;
    }
    for (int y = b[1]; y < b[3]; ++y)
        for (int x = b[0]; x < b[2]; ++x)
            grid->At(x, y) = std::max(grid->At(x, y), other.grid->At(x, y));
}

void MergeVisibilityBuffer(void* destination, const void* source)
{
    VisibilityBuffer* to = VisibilityBuffer::At(destination);
    const VisibilityBuffer* from = VisibilityBuffer::At(source);
    if (from->valid == 0)
        return;
    // An invalid destination has no rectangle or depths worth joining, so it takes the source
    // whole.
    if (to->valid == 0)
        VisibilityBuffer::Copy(*to, *from);
    else
        to->UnionWith(*from);
}

// Filling sets each bit to 1, which opens the gates. The fill is a plain memset, unlike SetBit, so
// it belongs before queries start reading the words.
void PortalStateBits::Attach(uint32_t* storage, uint32_t byteSize, bool fill)
{
    words = storage;
    wordCount = byteSize / 4;
    if (fill)
        std::memset(storage, 0xff, byteSize);
}

// Gate 37 is bit 5 of word 1. The atomic read-modify-write keeps changes made to the other 31
// gates of the word at the same time. The index is not checked against wordCount.
void PortalStateBits::SetBit(uint32_t index, bool open)
{
    const uint32_t bit = 1u << (index & 31);
    if (open)
        __atomic_fetch_or(&words[index >> 5], bit, __ATOMIC_RELAXED);
    else
        __atomic_fetch_and(&words[index >> 5], ~bit, __ATOMIC_RELAXED);
}

TableView* TableView::Create(QueryWorkspace& workspace, const uint8_t* base, int32_t offset, uint32_t stride,
                             uint32_t header)
{
    TableView* view = static_cast<TableView*>(QueryArena::Allocate(workspace.arena, kTableViewBlockSize));
    if (view != nullptr)
        view->Init(workspace, base, offset, stride, header);
    return view;
}

void TableView::Init(QueryWorkspace& workspace, const uint8_t* base, int32_t offset, uint32_t elementStride,
                     uint32_t headerWord)
{
    arena = &workspace.arena;
    counter = &workspace.allocationCounter;
    // Remembers the counter as it was before this view, for Release to put back.
    counterValue = workspace.allocationCounter++;
    stride = elementStride;
    first = offset == 0 ? nullptr : base + offset;
    header = headerWord;
}

// Moves the cursor back to the view's own address, which also frees whatever the arena handed out
// after it. Views must therefore be released newest first.
void TableView::Release()
{
    *counter = counterValue;
    arena->cursor = reinterpret_cast<uint8_t*>(this);
}

// Puts back the counter alone; the arena cursor stays. When both views exist, the value held by
// second is the one that remains.
void ReleaseTableViews(TableView* first, TableView* second)
{
    for (TableView* view : {first, second})
        if (view != nullptr)
            *view->counter = view->counterValue;
}

QueryWorkspace* QueryWorkspace::At(void* block)
{
    return AlignedIn<QueryWorkspace>(block, alignof(QueryWorkspace));
}

// Drops the old views, restarts the arena and leaves data null unless the block exists and the low
// 16 bits of its first word match the expected version.
void QueryWorkspace::BindData(const VisibilityData* block)
{
    // In reverse order of creation, each view restoring what it took.
    if (tilePaths != nullptr)
        tilePaths->Release();
    if (tileOffsets != nullptr)
        tileOffsets->Release();
    arena.cursor = arena.begin;
    arena.size = size_t(arena.end - arena.begin);
    data = nullptr;
    tileOffsets = tilePaths = nullptr;
    if (block == nullptr || (ReadWord(block, 0) & 0xffff) != kVisibilityDataVersion)
        return;
    data = block;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
    const uint32_t nodes = ResolveTree(bytes, VisibilityHeader::kTileTree).nodeCount;
    tileOffsets = TableView::Create(*this, bytes, int32_t(ReadWord(bytes, VisibilityHeader::kTileOffsets)), 4, nodes);
    const uint32_t rows = ReadWord(bytes, VisibilityHeader::kTileCount);
    tilePathColumns = ReadWord(bytes, VisibilityHeader::kTilePathBits);
    // The header holds the table's length in words, rounded up: 100 rows of 33 bits are 3300 bits,
    // or 104 words. The 64-bit product keeps large tables from wrapping.
    tilePaths = TableView::Create(*this, bytes, int32_t(ReadWord(bytes, VisibilityHeader::kTilePaths)), 4,
                                  uint32_t((uint64_t(rows) * tilePathColumns + 31) / 32));
    currentData = block;
}

QueryWorkspace* CreateQueryWorkspace(void* block, const VisibilityData* data)
{
    QueryWorkspace* workspace = QueryWorkspace::At(block);
    // Must come before BindData, which would otherwise try to release garbage view pointers.
    std::memset(workspace, 0, sizeof *workspace);
    uint8_t* arenaBegin = AlignedIn<uint8_t>(reinterpret_cast<uint8_t*>(workspace) + sizeof *workspace, 16);
    // The end is measured from the raw block, not from the aligned header, so the arena cannot run
    // past the allocation.
    workspace->arena.Reset(arenaBegin, static_cast<uint8_t*>(block) + kQueryWorkspaceBlockSize);
    workspace->arenaPointer = &workspace->arena;
    workspace->allocationCounter = 1;
    workspace->reserved[0] = workspace->reserved[1] = 1;
    workspace->currentData = workspace->dataAgain = data;
    workspace->BindData(data);
    return workspace;
}

void SetPortalStates(QueryWorkspace& workspace, const uint32_t* bits)
{
    // Keeps the pointer, so the words must outlive the queries that read them.
    workspace.portalStates = bits;
}

void SetDebugSink(QueryWorkspace& workspace, QueryDebugSink* sink)
{
    workspace.sink = sink;
}

namespace
{
// Appends every index of from that the bit set has not seen to into.
void MergeList(IndexList* into, const IndexList* from, uint32_t* seen)
{
    if (into == nullptr || from == nullptr)
        return;
    for (int i = 0; i < from->Size(); ++i)
    {
        const uint32_t index = from->items[i];
        if ((seen[index >> 5] >> (index & 31)) & 1)
            continue;
        // Marked even when the list is full, so the count past the capacity rises once per
        // distinct index.
        seen[index >> 5] |= 1u << (index & 31);
        into->Append(index);
    }
}

void MergeLists(IndexList* IndexListsOf(VisibilityResult*), VisibilityResult* const* results, int count, uint32_t range,
                uint32_t* seen)
{
    IndexList* into = IndexListsOf(results[0]);
    if (into == nullptr)
        return;
    // The bit set is shared by successive merges and must start empty. A range of 70 clears 3
    // words; indices at or above the range would fall outside them.
    std::memset(seen, 0, (range + 31) / 32 * 4);
    const int first = into->Size();
    // Lowers an overflowed count to the items really stored, 120 of capacity 100 becoming 100,
    // since the loop below can mark just those as seen.
    into->count = uint32_t(first);
    for (int i = 0; i < first; ++i)
        seen[into->items[i] >> 5] |= 1u << (into->items[i] & 31);
    for (int r = 1; r < count; ++r)
        MergeList(into, IndexListsOf(results[r]), seen);
}
} // namespace

// Entries of results[0] keep their places and new ones follow in job order. Both list merges use
// the same scratch words, one after the other.
void MergeJobResults(const VisibilityData* data, VisibilityResult* const* results, int count, uint32_t* scratch)
{
    if (count <= 0)
        return;
    MergeLists([](VisibilityResult* r) { return r->objects; }, results, count, uint32_t(GetStaticObjectCount(data)),
               scratch);
    MergeLists([](VisibilityResult* r) { return r->cellGroups; }, results, count, uint32_t(GetCellGroupCount(data)),
               scratch);
    for (int r = 1; r < count; ++r)
        if (results[0]->output != nullptr && results[r]->output != nullptr)
            MergeVisibilityBuffer(results[0]->output, results[r]->output);
}
