/*
 * Culls spheres by asking whether a cell group the camera saw can be reached from the group
 * holding the sphere's centre. CullObjectsByCells turns the visible groups into a bit set, sets up
 * one CellGroupWalk for the whole call, then locates each object and lets the walk search the
 * group portals from there. Bit sets and stack come from the workspace's arena, which is rewound
 * at the end. Objects that cannot be placed in a group are kept.
 */
#include "Runtime/Rendering/VisibilityQuery/CellGroups.h"

#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/PointLocation.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/TileAccess.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// Flags in the first word of a group portal, whose low 26 bits hold the target group: 0x08000005
// is a gated portal to group 5.
constexpr uint32_t kGatedPortal = 1u << 27;
constexpr uint32_t kOutsidePortal = 1u << 28;
constexpr uint32_t kGroupRecordSize = 20;
constexpr uint32_t kGroupPortalSize = 16;

bool Bit(const uint32_t* bits, uint32_t i)
{
    return ((bits[i >> 5] >> (i & 31)) & 1) != 0;
}

// The word count rounds up, so 33 bits take 2 words and a block of 24 bytes. The returned pointer
// lies 16 bytes into the block, past the header.
uint32_t* TakeBits(QueryArena& arena, uint32_t bitCount)
{
    const uint32_t words = (bitCount + 31) / 32;
    uint8_t* block = static_cast<uint8_t*>(QueryArena::Allocate(arena, 16 + size_t(words) * 4));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &words, 4);
    uint32_t* bits = reinterpret_cast<uint32_t*>(block + 16);
    std::memset(bits, 0, size_t(words) * 4);
    return bits;
}
} // namespace

uint32_t* AllocBitSetFromList(QueryArena& arena, uint32_t bitCount, const IndexList* list)
{
    uint32_t* bits = TakeBits(arena, bitCount);
    // Items at or above bitCount are skipped, as their bits would lie outside the block; a null
    // list gives an empty set.
    for (int i = 0; bits != nullptr && list != nullptr && i < list->Size(); ++i)
        if (list->items[i] < bitCount)
            bits[list->items[i] >> 5] |= 1u << (list->items[i] & 31);
    return bits;
}

// One Init serves many walks, since the stack and visited set are reused. Nothing is given back
// here: the caller rewinds the arena.
bool CellGroupWalk::Init(QueryContext& queryContext)
{
    context = &queryContext;
    data = reinterpret_cast<const uint8_t*>(queryContext.workspace->data);
    groupCount = uint32_t(GetCellGroupCount(queryContext.workspace->data));
    stack = static_cast<uint32_t*>(queryContext.Allocate(kStackLimit * 4));
    visited = stack != nullptr ? TakeBits(queryContext.arena, groupCount) : nullptr;
    if (visited == nullptr)
        context->status = kQueryExhausted;
    return visited != nullptr;
}

bool CellGroupWalk::ReachesVisibleGroup(const uint32_t* visibleGroups, uint32_t start, const Vec3& centre, float radius)
{
    if (start >= groupCount || Bit(visibleGroups, start))
        return true; // seen, or a group the data does not know: kept
    const uint8_t* records = ResolveOffset(data, VisibilityHeader::kCellGroupRecords);
    const uint8_t* portals = ResolveOffset(data, VisibilityHeader::kGroupPortals);
    if (records == nullptr || portals == nullptr)
        return false;
    // Each walk has its own start, so marks from the previous object must go.
    std::memset(visited, 0, (groupCount + 31) / 32 * 4);
    visited[start >> 5] |= 1u << (start & 31);
    uint32_t top = 0;
    stack[top++] = start;
    const uint32_t* gates = context->workspace->portalStates;
    while (top > 0)
    {
        const uint32_t g = stack[--top];
        const uint8_t* record = records + size_t(g) * kGroupRecordSize;
        const uint32_t first = ReadWord(record, 0), count = ReadWord(record, 4);
        for (uint32_t p = 0; p < count; ++p)
        {
            const uint8_t* portal = portals + size_t(first + p) * kGroupPortalSize;
            const uint32_t w0 = ReadWord(portal, 0);
            // Gate lists and shapes of group portals live with the first tile.
            const uint8_t* tile = GetNodeTile(context->workspace->data, 0);
            if ((w0 & kOutsidePortal) != 0 ||
                ((w0 & kGatedPortal) != 0 && tile != nullptr && !GatesOpen(tile, portal, gates)))
                continue;
            // Targets beyond groupCount are dropped before they can index either bit set.
            const uint32_t t = w0 & 0x03ffffff;
            if (t >= groupCount || Bit(visited, t))
                continue;
            // The centre and radius stay the same at every step, so the reach does not shrink with
            // the number of portals crossed. With a radius of 0 or less, this test is skipped and
            // every open portal is followed.
            if (radius > 0.0f && tile != nullptr && !PortalWithinRadius(portal, tile, centre, radius, nullptr, nullptr))
                continue;
            if (Bit(visibleGroups, t))
                return true;
            if (top >= kStackLimit)
            {
                context->status = kQueryExhausted;
                return true;
            }
            // Marked when pushed, not when popped, so a group reached through two portals enters
            // the stack once.
            visited[t >> 5] |= 1u << (t & 31);
            stack[top++] = t;
        }
    }
    return false;
}

int CullObjectsByCells(QueryWorkspace& workspace, IndexList& out, const float (*objects)[4], int objectCount,
                       const IndexList& visibleGroups, const IndexList* candidates)
{
    QueryContext context;
    context.Open(workspace, 0);
    // Emptied before the first exit, so a call without data leaves no old entries in out.
    out.SetCount(0);
    if (workspace.data == nullptr)
    {
        context.Close();
        return kQueryNoData;
    }
    uint8_t* const mark = context.arena.cursor;
    const uint32_t groups = uint32_t(GetCellGroupCount(workspace.data));
    uint32_t* visible =
        context.arena.begin != nullptr ? AllocBitSetFromList(context.arena, groups, &visibleGroups) : nullptr;
    CellGroupWalk walk;
    if (visible == nullptr || !walk.Init(context))
        context.status = kQueryExhausted;
    const int count = candidates != nullptr ? candidates->Size() : objectCount;
    for (int k = 0; context.status == 0 && k < count; ++k)
    {
        // Candidates are read as signed, so 0xFFFFFFFF becomes -1 and ends the call with
        // kQueryInvalid. Objects kept before it remain in out.
        const int64_t i = candidates != nullptr ? int64_t(int32_t(candidates->items[k])) : k;
        if (i < 0 || i >= objectCount)
        {
            context.status = kQueryInvalid;
            break;
        }
        const float* s = objects[i];
        const Vec3 centre = {s[0], s[1], s[2]};
        const PointCell cell = LocatePointCell(workspace, centre);
        if (cell.tileNode >= 0 && cell.cell >= 0)
        {
            const uint8_t* tile = GetNodeTile(workspace.data, uint32_t(cell.tileNode));
            const int group = tile != nullptr ? GetCellGroup(tile, cell.cell) : -1;
            // A walk that outgrows its stack returns true, so this object is still appended; the
            // status it set then stops the loop before the next one.
            if (group >= 0 && !walk.ReachesVisibleGroup(visible, uint32_t(group), centre, s[3]))
                continue;
        }
        out.Append(uint32_t(i));
    }
    // An output list that is exactly full is fine; only a count above the capacity is reported.
    if (context.status == 0 && out.count > out.capacity)
        context.status = kQueryExhausted;
    const int status = context.status;
    if (mark != nullptr)
        context.arena.cursor = mark;
    context.Close();
    return status;
}
