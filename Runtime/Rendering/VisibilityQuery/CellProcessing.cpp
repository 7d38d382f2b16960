// The per-tile and per-cell steps of the portal traversal: entering a tile,
// ordering its queued cells front to back, and processing a cell (culling
// and emitting its objects, writing its depth, emitting its cell groups).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectBatch.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// One batch fills one 32-bit answer mask: MasksOf reads exactly 32 answer bytes and gives batch
// entry i bit i, so this size is tied to that word width.
constexpr uint32_t kBatchSize = 32;

// Counter slots given to QueryStats. An object adds to kObjectsTested when a cell tests it and
// then to at most one outcome; one that stays undecided adds no outcome and can be counted as
// tested again from another cell.
enum ObjectCounter
{
    kObjectsTested = 7,
    kObjectsVisible = 8,
    kFrustumCulled = 9,
    kDistanceCulled = 10,
    kTooSmall = 12,
};

float Clamp01Sign(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

// Converting a float outside int's range is undefined, so the value is first limited to a million
// either way; NaN fails v == v and gives 0.
int Truncate(float v)
{
    return v == v ? int(std::clamp(v, -1.0e6f, 1.0e6f)) : 0;
}

float SquaredDistanceToBox(const Vec3& p, const Vec3& min, const Vec3& max)
{
    auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    const float dx = gap(p.x, min.x, max.x), dy = gap(p.y, min.y, max.y), dz = gap(p.z, min.z, max.z);
    return dx * dx + dy * dy + dz * dz;
}

// (row2 . p) / (row3 . p) of the box corner chosen along a plane's normal
// (farthest or nearest), 0 when row2 . p <= 0, at most 1.
float CornerDepth(const QueryFrustum& f, const Vec4& plane, const Vec3& min, const Vec3& max, bool farthest)
{
    // For the farthest corner a positive normal component takes max and a negative one min: normal
    // (1, -1, 0) gives (max.x, min.y, min.z). A zero component may take either side, since it does
    // not change the distance along the normal.
    const bool pick[3] = {(plane.x > 0) == farthest, (plane.y > 0) == farthest, (plane.z > 0) == farthest};
    const float x = pick[0] ? max.x : min.x, y = pick[1] ? max.y : min.y, z = pick[2] ? max.z : min.z;
    const float* m = f.clip;
    const float zc = m[8] * x + m[9] * y + m[10] * z + m[11];
    const float wc = m[12] * x + m[13] * y + m[14] * z + m[15];
    if (zc <= 0.0f || wc == 0.0f)
        return 0.0f;
    return std::min(zc / wc, 1.0f);
}

bool TestAndSet(uint32_t* set, uint32_t index)
{
    const bool was = ((set[index >> 5] >> (index & 31)) & 1) != 0;
    set[index >> 5] |= 1u << (index & 31);
    return was;
}
} // namespace

namespace
{
// The rectangle, area and flag from the corners' projected x and y (in
// corner order), folded one corner after another as the scalar form does.
ScreenRect ScreenRectOf(const float* sx, const float* sy, bool behind)
{
    float lo[2] = {3.4028235e38f, 3.4028235e38f}, hi[2] = {-3.4028235e38f, -3.4028235e38f};
    for (int k = 0; k < 8; ++k)
    {
        const float s[2] = {sx[k], sy[k]};
        for (int a = 0; a < 2; ++a)
            lo[a] = std::min(lo[a], s[a]), hi[a] = std::max(hi[a], s[a]);
    }
    ScreenRect r;
    for (int a = 0; a < 2; ++a)
        lo[a] = Clamp01Sign(lo[a]), hi[a] = Clamp01Sign(hi[a]);
    // The clamped square from -1 to 1 has area 4, so the factor 0.25 turns the area into a
    // fraction of the whole screen.
    r.area = (hi[0] - lo[0]) * (hi[1] - lo[1]) * 0.25f;
    // Maps -1..1 onto a grid 64 cells wide, with the low ends rounded down and the high ends made
    // exclusive. A span from 0 to 0.5 gives 32 and 48.999996, so cells 32 to 47; a high end just
    // past 0.5 would add cell 48.
    r.cells[0] = Truncate(32.0f * lo[0] + 32.0f), r.cells[1] = Truncate(32.0f * lo[1] + 32.0f);
    r.cells[2] = Truncate(32.0f * hi[0] + 32.999996f), r.cells[3] = Truncate(32.0f * hi[1] + 32.999996f);
    r.behind = behind;
    return r;
}

// One clip row applied to four corners: ((m0·x + m1·y) + m2·z) + m3.
__m128 ClipRow(const float* row, __m128 x, __m128 y, __m128 z)
{
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(row[0]), x), _mm_mul_ps(_mm_set1_ps(row[1]), y)),
                                 _mm_mul_ps(_mm_set1_ps(row[2]), z)),
                      _mm_set1_ps(row[3]));
}

__m128 Choose(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// A projected coordinate of four corners: v/w, or with clamping v/w where
// -w < v < w and else -1 (v <= -w) or 1.
__m128 ProjectedCoordinate(__m128 v, __m128 w, bool clamp)
{
    if (!clamp)
        return _mm_div_ps(v, Choose(_mm_cmpneq_ps(w, _mm_setzero_ps()), w, _mm_set1_ps(1.0f)));
    // Flipping the sign bit gives -w. The quotient is computed for lanes outside the range too,
    // even when w is 0 there, but Choose discards it. With v = 1 and w = -2, v <= -w holds and the
    // lane becomes -1; v = 3 gives 1.
    const __m128 negated = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(negated, v), _mm_cmplt_ps(v, w));
    const __m128 edge = Choose(_mm_cmple_ps(v, negated), _mm_set1_ps(-1.0f), _mm_set1_ps(1.0f));
    return Choose(inside, _mm_div_ps(v, w), edge);
}
} // namespace

// ProjectBoxScalar's products, sums and quotients four corners at a time,
// each lane in the scalar's order, so the rectangle and area keep its bits.
ScreenRect ProjectBox(const float* m, const Vec3& min, const Vec3& max, bool clampBehind)
{
    // Corners 0-3 at min.z and 4-7 at max.z, x varying fastest.
    const __m128 x = _mm_setr_ps(min.x, max.x, min.x, max.x), y = _mm_setr_ps(min.y, min.y, max.y, max.y);
    const __m128 z[2] = {_mm_set1_ps(min.z), _mm_set1_ps(max.z)};
    __m128 px[2], py[2], pw[2];
    for (int h = 0; h < 2; ++h)
    {
        px[h] = ClipRow(m, x, y, z[h]);
        py[h] = ClipRow(m + 4, x, y, z[h]);
        pw[h] = ClipRow(m + 12, x, y, z[h]);
    }
    // One corner with negative w marks the whole box as behind. With clampBehind, all eight
    // corners then take the clamped form, because dividing by a negative w would mirror a corner
    // to the other side.
    const bool behind =
        _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(pw[0], _mm_setzero_ps()), _mm_cmplt_ps(pw[1], _mm_setzero_ps()))) != 0;
    const bool clamp = behind && clampBehind;
    alignas(16) float sx[8], sy[8];
    for (int h = 0; h < 2; ++h)
    {
        _mm_store_ps(sx + 4 * h, ProjectedCoordinate(px[h], pw[h], clamp));
        _mm_store_ps(sy + 4 * h, ProjectedCoordinate(py[h], pw[h], clamp));
    }
    return ScreenRectOf(sx, sy, behind);
}

ScreenRect ProjectBoxScalar(const float* m, const Vec3& min, const Vec3& max, bool clampBehind)
{
    float x[8], y[8], w[8];
    bool behind = false;
    for (int k = 0; k < 8; ++k)
    {
        const float px = (k & 1) ? max.x : min.x, py = (k & 2) ? max.y : min.y, pz = (k & 4) ? max.z : min.z;
        x[k] = m[0] * px + m[1] * py + m[2] * pz + m[3];
        y[k] = m[4] * px + m[5] * py + m[6] * pz + m[7];
        w[k] = m[12] * px + m[13] * py + m[14] * pz + m[15];
        behind = behind || w[k] < 0.0f;
    }
    // Projection waits until all corners are transformed, because behind depends on all eight w
    // values and changes how a corner is divided.
    float projected[2][8];
    for (int k = 0; k < 8; ++k)
    {
        const float v[2] = {x[k], y[k]};
        for (int a = 0; a < 2; ++a)
        {
            if (behind && clampBehind)
                projected[a][k] = -w[k] < v[a] && v[a] < w[k] ? v[a] / w[k] : v[a] <= -w[k] ? -1.0f : 1.0f;
            else
                projected[a][k] = v[a] / (w[k] != 0.0f ? w[k] : 1.0f);
        }
    }
    return ScreenRectOf(projected[0], projected[1], behind);
}

// Fills the state that NextCell and ProcessCell read for this tile, then moves the slots queued
// for it onto the ready list. cellCount has to be known before the cell map is prepared, and the
// map before the slots are entered in it.
void PortalTraversal::EnterTile(uint32_t queueEntry, uint32_t tileNode)
{
    QueryStats::Increment(context->stats, QueryStats::kTilesVisited);
    tile = GetTile(*context->workspace, tileNode);
    tileIndex = 0;
    const uint32_t tileTotal = ReadWord(data, VisibilityHeader::kTileCount);
    for (uint32_t t = 0; t < tileTotal; ++t)
        if (TileNodeOf(*this, t) == int32_t(tileNode))
        {
            tileIndex = t;
            break;
        }
    staticInTile = staticAllowed && (ReadWord(data, VisibilityHeader::kFlags) & kVisibilityHasStaticCulling) != 0;
    // The low half of the word holds the cell count, capped to the size of cellSlotMap. Without
    // tile data the count is 0, and the loop over the queue then releases all its slots.
    cellCount =
        tile.tile != nullptr
            ? std::min<uint32_t>(ReadWord(tile.tile, VisibilityTile::kCellCountAndGroups) & 0xffff, kCellSlotMapSize)
            : 0;
    cells = tile.tile != nullptr ? ResolveOffset(tile.tile, VisibilityTile::kCells) : nullptr;
    PrepareCellSlotMap(*this, cellCount);
    if (tile.tile != nullptr)
    {
        tileMin = ReadVec3(tile.tile);
        const Vec3 tileMax = ReadVec3(tile.tile + 12);
        const float pad = frustum->padding.x, m = ReadFloat(tile.tile, VisibilityTile::kMargin) + pad;
        margin = {m, m, m};
        const float span[3] = {tileMax.x - tileMin.x, tileMax.y - tileMin.y, tileMax.z - tileMin.z};
        float* sc = &scale.x;
        const float camera[3] = {frustum->cameraPosition.x - tileMin.x, frustum->cameraPosition.y - tileMin.y,
                                 frustum->cameraPosition.z - tileMin.z};
        for (int k = 0; k < 3; ++k)
        {
            // The size of one step when the tile's span is divided into 65535 steps. A flat axis
            // has step 0 and uses 1 below, which avoids dividing by zero.
            sc[k] = span[k] * (1.0f / 65535.0f);
            const float s = sc[k] != 0.0f ? sc[k] : 1.0f;
            float r = 1.0f / s;
            r = 2.0f * r - s * r * r;
            // The camera in the tile's steps, to be compared with 16-bit portal planes as
            // integers. It may lie far outside the tile, so the value is limited to fit an
            // int32_t.
            cameraQ[k] = int32_t(std::clamp(camera[k] * r, -2.0e9f, 2.0e9f));
            // The margin in steps, with 1 added to make up for the fraction dropped: a margin of 2
            // with a step of 0.25 gives 9. The limit of 2e9 leaves room for that addition.
            tolerance[k] = int32_t(std::min(m * r, 2.0e9f)) + 1;
        }
        const Vec4 lo = {tileMin.x - m, tileMin.y - m, tileMin.z - m, 1},
                   hi = {tileMax.x + m, tileMax.y + m, tileMax.z + m, 1};
        // Finds the planes that cut the tile's widened box. planeOrder turns the positions found
        // into the plane indices that WriteCellDepth and PrepareObjectBatch work from.
        frustum->StraddledPlanes(lo, hi, nullptr, tilePlanes);
        for (uint32_t i = 0; i < tilePlanes.count; ++i)
            tilePlanes.indices[i] = uint32_t(frustum->planeOrder[tilePlanes.indices[i]]);
        tileClipped = tilePlanes.count != 0;
    }
    uint16_t& head = selection.entries[queueEntry];
    // The queue entry is a chain of slot indices ended by 0. The next link is read first because
    // the slot joins another list or is released below.
    for (uint16_t s = head; s != 0;)
    {
        const uint16_t next = slots[s].next;
        if (slots[s].cell < cellCount)
        {
            cellSlotMap[slots[s].cell] = uint16_t(s | kCellQueued);
            PushReady(s);
            ++readyCount;
        }
        else
            ReleaseSlot(s);
        s = next;
    }
    head = 0;
    budget = int32_t(2 * cellCount);
}

// Slot 0 is the ready list's sentinel, so slots[0].next is its first member and 0 means that none
// is left. The first slot is a candidate; as long as one of its portals leads to a waiting cell
// nearer the camera, that cell takes its place. The returned slot is off the list.
uint16_t PortalTraversal::NextCell()
{
    uint16_t slot = slots[0].next;
    if (slot == 0)
        return 0;
    UnlinkReady(slot);
    // Lowered once, since a swap below puts one slot back and takes another out. n limits the
    // number of swaps to the other slots that were waiting.
    int n = --readyCount;
    const uint8_t* portals = ResolveOffset(tile.tile, VisibilityTile::kPortals);
    while (n > 0 && portals != nullptr)
    {
        const uint8_t* cell = cells + size_t(slots[slot].cell) * VisibilityTile::kCellRecordSize;
        const uint32_t first = ReadWord(cell, 0), count = ReadWord(cell, 4);
        uint16_t target = 0;
        for (uint32_t p = 0; p < count; ++p)
        {
            const uint8_t* portal = portals + size_t(first + p) * VisibilityTile::kPortalRecordSize;
            const uint32_t w0 = ReadWord(portal, 0), w1 = ReadWord(portal, 4);
            // Bit 28, or another tile's index in the low 26 bits, ends the scan, so portals within
            // the tile have to come first in a cell's range for all of them to be checked.
            if ((w0 & (1u << 28)) != 0 || (w0 & 0x03ffffff) != tileIndex)
                break;
            const uint32_t face = w0 >> 29, axis = face >> 1, side = face & 1;
            bool beyond;
            if (frustum->orthographic)
                beyond = side != viewSign[axis];
            else
            {
                const int32_t plane = int32_t(w1 & 0xffff);
                // How far the camera lies past the portal's plane, in steps. With side 1, the
                // camera at 1020 and the plane at 1000, d is 20; a tolerance of 9 makes the target
                // nearer, one of 51 does not.
                const int32_t d = side == 1 ? cameraQ[axis] - plane : plane - cameraQ[axis];
                beyond = tolerance[axis] < d;
            }
            const uint32_t targetCell = w1 >> 16;
            // Bit 27 lets a portal count whatever the distance says. The target has to be waiting
            // still; a deferred one has both top bits set and fails the comparison, so two cells
            // that point at each other cannot keep swapping.
            if ((beyond || (w0 & (1u << 27)) != 0) && targetCell < cellCount &&
                (cellSlotMap[targetCell] & 0xc000) == kCellQueued)
            {
                target = cellSlotMap[targetCell] & kCellSlotMask;
                break;
            }
        }
        if (target == 0)
            break;
        // The target lies between the camera and the candidate: defer the candidate.
        cellSlotMap[slots[slot].cell] = uint16_t(slot | 0xc000);
        // Deferred slots go to the front, so they come up again right after the cell that
        // displaced them: if A gives way to B and B to C, the list starts with B, then A.
        const uint16_t front = slots[0].next;
        slots[slot].prev = 0;
        slots[slot].next = front;
        slots[front].prev = slot;
        slots[0].next = slot;
        if (front == 0)
            slots[0].prev = slot;
        UnlinkReady(target);
        slot = target;
        QueryStats::Increment(context->stats, QueryStats::kCellSortFailures);
        --n;
    }
    // Deferred slots form one unbroken row at the front, so the walk can stop at the first other
    // slot. Restoring the plain flag lets them be chosen as targets on the next call.
    for (uint16_t s = slots[0].next; s != 0 && (cellSlotMap[slots[s].cell] & 0xc000) == 0xc000; s = slots[s].next)
        cellSlotMap[slots[s].cell] = uint16_t(s | kCellQueued);
    return slot;
}

namespace
{
struct ObjectBox
{
    Vec3 min, max;
};

ObjectBox ReadObjectBox(const uint8_t* bounds, uint32_t index)
{
    const uint8_t* p = bounds + size_t(index) * 24;
    return {ReadVec3(p), ReadVec3(p + 12)};
}

// The baked per-direction visibility distance of an object: false when the
// camera stands beyond it.
bool PassesStaticCulling(const PortalTraversal& t, uint32_t object)
{
    const uint8_t* records = ResolveOffset(t.data, VisibilityHeader::kStaticCullRecords);
    const uint8_t* directions = ResolveOffset(t.data, VisibilityHeader::kDirectionTable);
    const uint8_t* distances = ResolveOffset(t.data, VisibilityHeader::kDistanceTable);
    if (records == nullptr || directions == nullptr || distances == nullptr)
        return true;
    // A record holds six pairs of bases, 8 bytes per face, which fill bytes 0 to 47; the reference
    // point follows at 48.
    const uint8_t* record = records + size_t(object) * 64;
    const QueryFrustum& f = *t.frustum;
    const Vec3 reference = ReadVec3(record + 48);
    const Vec3 v = f.orthographic ? Vec3{-f.planes[0].x, -f.planes[0].y, -f.planes[0].z} : f.cameraPosition - reference;
    const float c[3] = {v.x, v.y, v.z};
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(c[k]) > std::fabs(c[axis]))
            axis = k;
    int a = 0, b = 0, face = 0;
    if (c[axis] != 0.0f)
    {
        // Scales the two other components from -|c|..|c| to 0..16. For v = (2, -4, 1) the axis is
        // 1 and s is 2, so a = 10, b = 12 and face = 2.
        const float s = 8.0f / std::fabs(c[axis]);
        // A direction on a face diagonal reaches 16: it belongs to the last cell.
        a = std::clamp(int(c[(axis + 1) % 3] * s + 8.0f), 0, 15);
        b = std::clamp(int(c[(axis + 2) % 3] * s + 8.0f), 0, 15);
        face = 2 * axis + (c[axis] >= 0.0f);
    }
    const uint32_t stride = ReadWord(t.data, VisibilityHeader::kDirectionStride);
    const uint32_t bitBase = ReadWord(record, 8 * face), tableBase = ReadWord(record, 8 * face + 4);
    const uint64_t bit = (uint64_t(a + 16 * b) * stride + bitBase) * 4;
    const uint32_t code = ReadBits(reinterpret_cast<const uint32_t*>(directions), bit, 4);
    // Entries are 16 bits wide, two to a word: index 5 reads the word at byte 8 and takes its
    // upper half.
    const uint32_t entry =
        (ReadWord(distances, ((code + tableBase) * 2) & ~3u) >> (16 * ((code + tableBase) & 1))) & 0xffff;
    // The entry is the upper half of a float whose lower half is zero, so 0x4120 becomes 10.0.
    const uint32_t limitBits = entry << 16;
    float limit;
    std::memcpy(&limit, &limitBits, 4);
    // Compares the distance along the chosen axis, not the full length of v. A camera exactly at
    // the widened limit is culled.
    if (!f.orthographic)
        return limit + t.nearDistance > std::fabs(c[axis]);
    const float planeDistance = PlaneValue(f.planes[0], reference.x, reference.y, reference.z);
    return limit > std::fabs(planeDistance * Component({f.planes[0].x, f.planes[0].y, f.planes[0].z}, axis));
}

// Culls one object seen through the slot; true when it is decided (visible
// or culled for good), false when it may still show through another cell.
// answer: the object's bits from ClassifyObjects.
void TestObject(PortalTraversal& t, const TraversalSlot& slot, const int* cellRect, uint32_t object, uint8_t answer)
{
    // A rejection that does not depend on the slot sets the visited bit, so later cells skip the
    // object. One that depends on this slot's rectangle, mask or depth returns without setting it,
    // which leaves the object open to another cell.
    OutputBinding& out = *t.output;
    QueryStats* stats = t.context->stats;
    const QueryFrustum& f = *t.frustum;
    QueryStats::Increment(stats, kObjectsTested);
    const ObjectBox box = ReadObjectBox(t.objectBounds, object);
    const uint32_t bit = 1u << (object & 31);
    uint32_t& visitedWord = out.visited[object >> 5];
    float d = 0.0f;
    if (t.objectDistances != nullptr)
    {
        d = SquaredDistanceToBox(f.cameraPosition, box.min, box.max) * t.distanceScale;
        const uint8_t* limits = t.objectDistances + size_t(object) * 32;
        if (ReadFloat(limits, 28) <= d || d < ReadFloat(limits, 12))
        {
            visitedWord |= bit;
            QueryStats::Increment(stats, kDistanceCulled);
            return;
        }
    }
    const Vec4 lo = {box.min.x - f.padding.x, box.min.y - f.padding.y, box.min.z - f.padding.z, 1};
    const Vec4 hi = {box.max.x + f.padding.x, box.max.y + f.padding.y, box.max.z + f.padding.z, 1};
    if ((answer & kObjectOutsideTile) != 0)
    {
        visitedWord |= bit;
        QueryStats::Increment(stats, kFrustumCulled);
        return;
    }
    if (t.staticInTile && !PassesStaticCulling(t, object))
    {
        visitedWord |= bit;
        QueryStats::Increment(stats, QueryStats::kObjectsStaticallyCulled);
        return;
    }
    const Vec3 pmin = {lo.x, lo.y, lo.z}, pmax = {hi.x, hi.y, hi.z};
    if ((answer & kObjectMayReachRect) == 0)
        return;
    const ScreenRect screen = ProjectBox(f.clip, pmin, pmax, true);
    // The area is that of the whole padded box, not of the part inside the cell, so the verdict
    // does not depend on the cell and can be marked.
    if (t.minScreenArea > screen.area)
    {
        visitedWord |= bit;
        QueryStats::Increment(stats, kTooSmall);
        return;
    }
    // Cuts the object's rectangle to the slot's, because AnyCoveredInRect needs a rectangle that
    // lies inside the mask.
    const int r[4] = {std::max(screen.cells[0], cellRect[0]), std::max(screen.cells[1], cellRect[1]),
                      std::min(screen.cells[2], cellRect[2]), std::min(screen.cells[3], cellRect[3])};
    if (!(r[2] > r[0] && r[3] > r[1]))
        return;
    bool visible;
    // The depth passed is that of the corner nearest along planes[0], so a box that straddles the
    // stored depth is judged by its front.
    if (t.depthIn.grid != nullptr)
        visible = TestCoverageAgainstDepth(slot.mask, r, t.depthIn, CornerDepth(f, f.planes[0], pmin, pmax, false));
    else
        visible = AnyCoveredInRect(slot.mask, r[0], r[1], r[2], r[3]);
    if (!visible)
        return;
    QueryStats::Increment(stats, kObjectsVisible);
    if (t.objectDistances == nullptr)
        d = SquaredDistanceToBox(f.cameraPosition, box.min, box.max) * t.distanceScale;
    out.EmitVisibleObject(object, d, screen.area);
}

// The answers of up to 16 consecutive pieces of one run.
struct PieceWindow
{
    static constexpr uint32_t kSize = 16;
    uint32_t first = 0, count = 0;
    uint8_t answers[kSize];

    void Fill(const ObjectBatchPlanes& planes, const ObjectRunBoxes& runs, uint32_t entry, uint32_t piece)
    {
        first = piece;
        // The window stops at the end of the run, so piece must lie before PiecesEnd(entry);
        // otherwise the unsigned difference would wrap.
        count = std::min(kSize, runs.PiecesEnd(entry) - piece);
        uint32_t indices[kSize];
        for (uint32_t i = 0; i < count; ++i)
            indices[i] = piece + i;
        ClassifyRunBoxes(planes, runs.boxes, indices, count, answers);
    }

    // The offset past the pieces from piece on that answer alike (piece's
    // answer given), along entry's run.
    uint32_t SpanEnd(const ObjectBatchPlanes& planes, const ObjectRunBoxes& runs, uint32_t entry, uint32_t piece,
                     uint8_t answer)
    {
        const uint32_t last = runs.PiecesEnd(entry);
        uint32_t end = runs.pieceEnd[piece];
        for (uint32_t next = piece + 1; next < last && runs.Usable(next); ++next)
        {
            // A refill moves the window past piece and overwrites its answer, which is why the
            // answer is handed in by value.
            if (next - first >= count)
                Fill(planes, runs, entry, next);
            if (answers[next - first] != answer)
                break;
            end = runs.pieceEnd[next];
        }
        return end;
    }
};

// The set bits of a word, without the library call the baseline
// instruction set makes of a built-in count.
int32_t CountBits(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return int32_t((((v + (v >> 4)) & 0x0f0f0f0fu) * 0x01010101u) >> 24);
}

struct AnswerMasks
{
    uint32_t all, outside, mayReach;
};

// Bit i of each mask for answers[i], i < n <= kBatchSize.
AnswerMasks MasksOf(const uint8_t* answers, uint32_t n)
{
    static_assert(kBatchSize == 32);
    // Both loads read 16 bytes whatever n is, so the array must have kBatchSize entries; the mask
    // all removes the answers past n.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(answers)),
                  high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(answers + 16));
    auto equal = [&](uint8_t value)
    {
        const __m128i v = _mm_set1_epi8(char(value));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, v))) |
               (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, v))) << 16);
    };
    const uint32_t all = n >= 32 ? ~0u : (1u << n) - 1;
    return {all, equal(kObjectOutsideTile) & all, equal(kObjectMayReachRect) & all};
}

// The set bits of four words.
int32_t CountBits4(__m128i v)
{
    v = _mm_sub_epi32(v, _mm_and_si128(_mm_srli_epi32(v, 1), _mm_set1_epi32(0x55555555)));
    const __m128i pairs = _mm_set1_epi32(0x33333333);
    v = _mm_add_epi32(_mm_and_si128(v, pairs), _mm_and_si128(_mm_srli_epi32(v, 2), pairs));
    v = _mm_and_si128(_mm_add_epi32(v, _mm_srli_epi32(v, 4)), _mm_set1_epi32(0x0f0f0f0f));
    const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The unvisited objects first..end-1, counted; marked visited when mark is set.
int32_t SettleRange(uint32_t* visited, uint32_t first, uint32_t end, bool mark)
{
    int32_t count = 0;
    // index is 64-bit so that stepping past the last word cannot wrap. An empty or reversed range
    // gives 0, as when ProcessCell caps end below first.
    for (uint64_t index = first; index < end;)
    {
        const uint32_t w = uint32_t(index >> 5);
        if ((index & 31) == 0 && index + 128 <= end)
        {
            // Four whole words: marked, every bit of them is set.
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(visited + w));
            count += CountBits4(_mm_andnot_si128(words, _mm_set1_epi32(-1)));
            if (mark)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(visited + w), _mm_set1_epi32(-1));
            index += 128;
            continue;
        }
        const uint64_t wordEnd = (uint64_t(w) + 1) << 5;
        // Drops the bits before index; the next step drops those from end on. With first = 30 and
        // end = 35, word 0 gives bits 30 and 31 and word 1 bits 0 to 2.
        uint32_t open = ~visited[w] & (~0u << (index & 31));
        if (end < wordEnd)
            open &= (1u << (end & 31)) - 1;
        count += CountBits(open);
        if (mark)
            visited[w] |= open;
        index = wordEnd;
    }
    return count;
}

void WriteCellDepth(PortalTraversal& t, const TraversalSlot& slot, const uint8_t* cell)
{
    const QueryFrustum& f = *t.frustum;
    const Box3 q = CellBox(t, cell);
    Vec4 lo = {q.min.x - t.margin.x, q.min.y - t.margin.y, q.min.z - t.margin.z, 1};
    Vec4 hi = {q.max.x + t.margin.x, q.max.y + t.margin.y, q.max.z + t.margin.z, 1};
    // Clipping the cell's box to the tile's planes keeps parts outside the view from pushing the
    // farthest corner back.
    if (t.tilePlanes.count != 0)
    {
        PlaneList straddled, planes;
        if (f.StraddledPlanes(lo, hi, &t.tilePlanes, straddled))
        {
            planes.count = straddled.count;
            for (uint32_t i = 0; i < straddled.count; ++i)
                planes.indices[i] = t.tilePlanes.indices[straddled.indices[i]];
            f.ClipBoxBounds(lo, hi, &planes, lo, hi);
        }
    }
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return;
    const float depth = CornerDepth(f, f.activePlanes[0], {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, true);
    // The pending clear has to come before the write, or it would erase what was written.
    SettleDepthClear(t, slot.mask, depth);
    WriteCoverageDepth(slot.mask, t.depthOut, depth);
}
} // namespace

void SettleDepthClear(PortalTraversal& t, const CoverageMask& coverage, float depth)
{
    // The clear is put off until the first depth write, where it can sometimes be skipped. The
    // flag is dropped either way, so later writes do not clear again.
    if (!t.depthClearPending)
        return;
    t.depthClearPending = false;
    // A write at or beyond the largest depth so far stores into every cell its
    // coverage covers: the full mask covers all its units.
    const bool whole =
        coverage.words == t.fullMask.words && std::equal(coverage.rect, coverage.rect + 4, t.fullMask.rect);
    if (!(whole && depth >= t.depthOut.largest))
        t.depthOut.grid->ClearUnits(t.fullMask.rect);
}

void EmitCellGroups(OutputBinding& out, const VisibilityData* block, const uint8_t* tile, const uint8_t* cell)
{
    if (out.cellGroups == nullptr || out.cellGroupSet == nullptr)
        return;
    const uint32_t groups = uint32_t(GetCellGroupCount(block));
    auto emit = [&](uint32_t group)
    {
        // Ignores group numbers outside the block's count, and appends a group once however many
        // cells name it.
        if (group < groups && !TestAndSet(out.cellGroupSet, group))
            out.cellGroups->Append(group);
    };
    const uint32_t count = ReadWord(cell, 20);
    // With a count of 0 the word at 16 is the cell's one group, used if the tile's upper half-word
    // is not zero. Otherwise that word is where the cell's entries start.
    if (count == 0)
    {
        if ((ReadWord(tile, VisibilityTile::kCellCountAndGroups) >> 16) != 0)
            emit(ReadWord(cell, 16));
        return;
    }
    const uint32_t widths = ReadWord(block, VisibilityHeader::kEntryWidths) >> 10;
    RunDecoder decoder;
    decoder.Start(ResolveOffset(block, VisibilityHeader::kCellGroupEntries), widths, ReadWord(cell, 16),
                  ReadWord(block, VisibilityHeader::kCellGroupEntryCount));
    decoder.entriesLeft = std::min(decoder.entriesLeft, count);
    uint32_t group;
    while (decoder.Next(group))
        emit(group);
}

void PortalTraversal::ProcessCell(uint16_t slotIndex)
{
    TraversalSlot& slot = slots[slotIndex];
    if (cells == nullptr || slot.cell >= cellCount || slot.mask.words == nullptr)
        return;
    const uint8_t* cell = cells + size_t(slot.cell) * VisibilityTile::kCellRecordSize;
    // A mask unit covers 8 by 4 cells of the grid, so the unit rectangle (2, 3, 4, 5) becomes (16,
    // 12, 32, 20).
    const int cellRect[4] = {slot.mask.rect[0] * 8, slot.mask.rect[1] * 4, slot.mask.rect[2] * 8,
                             slot.mask.rect[3] * 4};
    OutputBinding& out = *output;
    if ((out.objects != nullptr || out.objectBits != nullptr) && out.visited != nullptr && objectBounds != nullptr)
    {
        const uint32_t objectCount = uint32_t(GetStaticObjectCount(context->workspace->data));
        RunDecoder decoder;
        decoder.Start(ResolveOffset(data, VisibilityHeader::kObjectEntries),
                      ReadWord(data, VisibilityHeader::kEntryWidths), ReadWord(cell, 8),
                      ReadWord(data, VisibilityHeader::kObjectEntryCount));
        uint32_t left = ReadWord(cell, 12);
        // An object reaches the covered cells only through their bounds: one
        // out of their reach is never visible. Out of the slot rectangle's
        // reach it is not projected either, so the tighter bounds stand in only
        // where no screen-area limit would have marked it.
        int reach[4] = {cellRect[0], cellRect[1], cellRect[2], cellRect[3]};
        if (!(minScreenArea > 0.0f) && slot.mask.words != fullMask.words)
            CoveredBounds(slot.mask, reach);
        ObjectBatchPlanes planes;
        PrepareObjectBatch(planes, *frustum, tilePlanes, reach);
        uint32_t batch[kBatchSize];
        uint8_t answers[kBatchSize] = {};
        // Objects rejected before any per-object record is read get what
        // TestObject would give them, without its call.
        const bool settle = objectDistances == nullptr;
        // A piece of a run whose box settles all its objects alike skips
        // them: outside, each is outside; inside and out of the rectangle's
        // reach, none is outside and none can reach (which settles them only
        // without static culling).
        const ObjectRunBoxes* runs = settle ? runBoxes : nullptr;
        PieceWindow window;
        bool spent = false;
        while (left > 0 && !spent)
        {
            // The unvisited objects of the next indices, a visited word at a
            // time along each run.
            uint32_t n = 0;
            // Settled and visited objects take no room in the batch, so this goes on through them
            // until the batch is full, the cell's indices run out or the decoder ends.
            while (n < kBatchSize && left > 0)
            {
                uint32_t first = 0, most = std::min(left, kBatchSize - n);
                bool settles = false, outside = false;
                if (runs != nullptr && decoder.Fill())
                {
                    const uint32_t offset = decoder.current - decoder.runStart;
                    uint32_t pieceEnd;
                    const uint32_t piece = runs->PieceOf(decoder.entry, offset, pieceEnd);
                    if (piece != kNoRunPiece)
                    {
                        // The run's pieces are classified a window at a time.
                        if (piece - window.first >= window.count)
                            window.Fill(planes, *runs, decoder.entry, piece);
                        const uint8_t answer = window.answers[piece - window.first];
                        outside = answer == kObjectOutsideTile;
                        settles = outside || (answer == kObjectInsideTile && !staticInTile);
                        // Pieces settled whole take no room in the batch, and
                        // the ones that follow alike join them.
                        if (settles)
                            most = left, pieceEnd = window.SpanEnd(planes, *runs, decoder.entry, piece, answer);
                    }
                    // A take must not run on into a piece with another answer; one that is not
                    // settled must also fit the room left in the batch.
                    most = std::min(most, pieceEnd - offset);
                }
                const uint32_t take = decoder.Take(most, first);
                if (take == 0)
                {
                    spent = true;
                    break;
                }
                left -= take;
                // The sum is formed in 64 bits so that it cannot wrap, then capped at the object
                // count. If first is already beyond that count, the loops below do nothing.
                const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(first) + take, objectCount));
                if (settles)
                {
                    // Objects in a piece outside the tile are marked visited; those in a piece
                    // merely out of this cell's reach are counted but stay open to other cells.
                    const int32_t settled = SettleRange(out.visited, first, end, outside);
                    QueryStats::Add(context->stats, kObjectsTested, settled);
                    QueryStats::Add(context->stats, kFrustumCulled, outside ? settled : 0);
                    continue;
                }
                for (uint64_t index = first; index < end;)
                {
                    const uint32_t w = uint32_t(index >> 5);
                    const uint64_t wordEnd = (uint64_t(w) + 1) << 5;
                    uint32_t open = ~out.visited[w] & (~0u << (index & 31));
                    if (end < wordEnd)
                        open &= (1u << (end & 31)) - 1;
                    for (; open != 0; open &= open - 1)
                        batch[n++] = (w << 5) | uint32_t(__builtin_ctz(open));
                    index = wordEnd;
                }
            }
            if (n == 0)
                continue;
            ClassifyObjects(planes, objectBounds, batch, n, answers);
            // The answers as bit masks over the batch: only the objects left
            // undecided are visited one by one, in batch order.
            const AnswerMasks masks = MasksOf(answers, n);
            // With static culling an unreached object may still be culled by it.
            const uint32_t tested = !settle ? masks.all : staticInTile ? masks.all & ~masks.outside : masks.mayReach;
            // Take n = 5, no distance limits and no static culling, with objects 0 and 1 outside
            // and 2 within reach: tested is 0x04, so four are settled, two of them outside.
            // Objects 3 and 4 are counted but not marked, as another cell may reach them.
            const int32_t settled = CountBits(masks.all & ~tested), outside = CountBits(masks.outside & ~tested);
            // Visited bits gathered per word, so that neighbours do not wait
            // on each other's store.
            uint32_t word = 0, bits = 0;
            for (uint32_t open = masks.outside & ~tested; open != 0; open &= open - 1)
            {
                const uint32_t object = batch[__builtin_ctz(open)];
                if ((object >> 5) != word)
                {
                    out.visited[word] |= bits;
                    word = object >> 5, bits = 0;
                }
                bits |= 1u << (object & 31);
            }
            out.visited[word] |= bits;
            for (uint32_t open = tested; open != 0; open &= open - 1)
            {
                const uint32_t i = uint32_t(__builtin_ctz(open));
                TestObject(*this, slot, cellRect, batch[i], answers[i]);
            }
            // TestObject counts its own objects, so just the settled ones are added here.
            QueryStats::Add(context->stats, kObjectsTested, settled);
            QueryStats::Add(context->stats, kFrustumCulled, outside);
        }
    }
    if (depthOut.grid != nullptr)
        WriteCellDepth(*this, slot, cell);
    EmitCellGroups(out, context->workspace->data, tile.tile, cell);
}
