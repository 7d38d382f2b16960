/*
 * Opens and closes the per-query state on top of a shared workspace. Open takes nearly all the
 * remaining workspace memory as a private arena, masks floating-point exceptions and sets up the
 * counters; Close reports the counters and undoes these steps. Contexts on one workspace must
 * close in reverse order of opening, and each on the thread that opened it, since the
 * floating-point control register belongs to the thread.
 */
#include <xmmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"

namespace
{
constexpr uint32_t kExceptionMaskBits = 0x3f << 7;

struct NamedCounter
{
    int counter;
    const char* name;
};
// In report order; the other counters are never reported.
const NamedCounter kReported[] = {
    {QueryStats::kTilesVisited, "TILES_VISITED"},
    {QueryStats::kPortalsProcessed, "PORTALS_PROCESSED"},
    {QueryStats::kExtPortalsProcessed, "EXT_PORTALS_PROCESSED"},
    {QueryStats::kCellsProcessed, "CELLS_PROCESSED"},
    {QueryStats::kCellRevisits, "CELL_REVISITS"},
    {QueryStats::kCellSortFailures, "CELL_SORT_FAILURES"},
    {QueryStats::kObjectsStaticallyCulled, "OBJECTS_STATICALLY_CULLED"},
};
} // namespace

uint32_t MaskFloatExceptions()
{
    const uint32_t csr = _mm_getcsr();
    _mm_setcsr(csr | kExceptionMaskBits);
    return csr & kExceptionMaskBits;
}

void RestoreFloatExceptions(uint32_t callerMask)
{
    // Only the mask bits are put back; the rounding mode and the raised exception flags keep their
    // current state.
    _mm_setcsr((_mm_getcsr() & ~kExceptionMaskBits) | (callerMask & kExceptionMaskBits));
}

void QueryContext::Open(QueryWorkspace& owner, uint32_t queryFlags)
{
    workspace = &owner;
    workspaceArena = &owner.arena;
    QueryArena& shared = owner.arena;
    // At least 16 bytes stay with the workspace. With 1000 bytes left the query gets 976; with
    // fewer than 16 left the size is negative and the arena stays empty.
    const ptrdiff_t size = (shared.end - shared.cursor - 16) & ~ptrdiff_t(15);
    if (size < 0)
    {
        arena = {nullptr, nullptr, nullptr, 0};
    }
    else
    {
        arena.Reset(shared.cursor, shared.cursor + size);
        shared.cursor += size;
    }
    flags = queryFlags;
    status = 0;
    restoreRecord = nullptr;
    restoreValue = -1;
    zero = 0;
    counterAtOpen[0] = counterAtOpen[1] = owner.allocationCounter;
    callerMask = MaskFloatExceptions();
    stats = nullptr;
    statsBlock =
        arena.begin != nullptr ? static_cast<uint8_t*>(QueryArena::Allocate(arena, kQueryStatsBlockSize)) : nullptr;
    if (statsBlock != nullptr)
    {
        *reinterpret_cast<uint32_t*>(statsBlock) = QueryStats::kCounterCount;
        stats = reinterpret_cast<QueryStats*>(statsBlock + 16);
        // Close skips negative counters, so -1 marks one that was not used, while a count of 0 is
        // still reported.
        for (int32_t& counter : stats->counters)
            counter = -1;
    }
}

void QueryContext::Close()
{
    if (workspace->sink != nullptr && (flags & kQueryFlagStatistics) != 0 && stats != nullptr)
        for (const NamedCounter& named : kReported)
            if (stats->counters[named.counter] >= 0)
                workspace->sink->ReportStat(named.name, stats->counters[named.counter]);
    if (statsBlock != nullptr)
        arena.cursor = statsBlock;
    RestoreFloatExceptions(callerMask);
    if (restoreRecord != nullptr)
        *restoreRecord = restoreValue;
    // Rewinding to the start of the private arena releases everything the query allocated. A null
    // begin means Open took nothing.
    if (arena.begin != nullptr)
        workspaceArena->cursor = arena.begin;
}
