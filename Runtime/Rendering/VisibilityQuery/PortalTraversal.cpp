// The portal traversal loop: tiles front to back, the ready cells of a tile
// in order, and per cell its portals, which pass coverage on to the cells
// behind them (in this tile, in other tiles, or to the open outside).
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
// Flags in word 0 of a portal record, which also holds the target tile in its low 26 bits and the
// face code in its top 3. Word 1 has the plane in its low half and the target cell in its high
// half. Words 2 and 3 hold the minimum (low half) and maximum (high half) on the other two axes,
// except that a shaped portal keeps a triple count and a first triple index in word 3.
constexpr uint32_t kShapedPortal = 1u << 27;
constexpr uint32_t kOutsidePortal = 1u << 28;
const Vec4 kPortalColour = {0.6f, 0.8f, 0.6f, 0.5f};
const Vec4 kOutsidePortalColour = {0.8f, 0, 0, 0.5f};

float& Axis(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// destination |= source over the cells of rect (inside both rectangles);
// whether a bit was new.
bool OrMaskInCells(CoverageMask& destination, const CoverageMask& source, const int* rect)
{
    // Mask rectangles count units of 8 x 4 cells, one 32-bit word each, while rect counts single
    // cells. The loops cover the units that rect touches within the source.
    const uint8_t* d = destination.rect;
    const uint8_t* s = source.rect;
    uint32_t added = 0;
    for (int uy = std::max<int>(rect[1] >> 2, s[1]); uy < std::min<int>((rect[3] + 3) >> 2, s[3]); ++uy)
        for (int ux = std::max<int>(rect[0] >> 3, s[0]); ux < std::min<int>((rect[2] + 7) >> 3, s[2]); ++ux)
        {
            if (ux < d[0] || ux >= d[2] || uy < d[1] || uy >= d[3])
                continue;
            uint32_t cells = 0;
            for (int bit = 0; bit < 32; ++bit)
            {
                // A word holds two 4 x 4 blocks side by side, the low 16 bits being the left one.
                // Bit 22 is in the right block, column 2, row 1, so it stands for x = ux * 8 + 6
                // and y = uy * 4 + 1.
                const int x = ux * 8 + (bit >> 4) * 4 + (bit & 3), y = uy * 4 + ((bit >> 2) & 3);
                if (x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3])
                    cells |= 1u << bit;
            }
            const uint32_t bits = source.words[(uy - s[1]) * (s[2] - s[0]) + (ux - s[0])] & cells;
            uint32_t& into = destination.words[(uy - d[1]) * (d[2] - d[0]) + (ux - d[0])];
            // Has to be taken before the OR below, after which no bit would look new.
            added |= bits & ~into;
            into |= bits;
        }
    return added != 0;
}

struct PortalShape
{
    // Twice the axis plus a side bit: odd when the camera looks through from the low side of the
    // axis, even from the high side.
    int face;
    Box3 box;
};

Vec3 ReadTriple(const uint8_t* shapes, uint32_t index)
{
    const uint8_t* p = shapes + size_t(index) * 12;
    return {ReadFloat(p, 0), ReadFloat(p, 4), ReadFloat(p, 8)};
}

// The face through which a portal is projected (-1: the camera is inside
// its box, so it passes the whole coverage on) and its box in world units.
bool PortalFace(const PortalTraversal& t, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, PortalShape& out)
{
    const QueryFrustum& f = *t.frustum;
    const Vec3 c = f.cameraPosition;
    if ((w0 & kShapedPortal) != 0)
    {
        const uint8_t* shapes = ResolveOffset(t.tile.tile, VisibilityTile::kPortalShapes);
        if (shapes == nullptr || (w3 & 0xfff) < 2)
            return false;
        // The low 12 bits of w3 are the number of triples and the rest is the first index: 0x5002
        // means two triples from index 5, the box's minimum and maximum.
        const Vec3 lo = ReadTriple(shapes, w3 >> 12), hi = ReadTriple(shapes, (w3 >> 12) + 1);
        out.box = {lo - t.margin, hi + t.margin};
        if (f.orthographic)
        {
            out.face = t.orthoFace;
            return true;
        }
        // Picks the side from which the camera is farthest outside the box. With the camera at x =
        // 3 and the box starting at x = 5, below is 2 and the face is 1. If no distance is above
        // 0, the face stays -1.
        out.face = -1;
        float best = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float below = Component(out.box.min, k) - Component(c, k),
                        above = Component(c, k) - Component(out.box.max, k);
            if (below > best)
                best = below, out.face = 2 * k + 1;
            if (above > best)
                best = above, out.face = 2 * k;
        }
        return true;
    }
    const int face = int(w0 >> 29), axis = face >> 1;
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    Vec3 lo, hi;
    // The portal is flat on its own axis, so both corners get the plane's coordinate there; the
    // margin added below gives the box its thickness.
    Axis(lo, axis) = Axis(hi, axis) = float(w1 & 0xffff) * Component(t.scale, axis) + Component(t.tileMin, axis);
    Axis(lo, a1) = float(w2 & 0xffff) * Component(t.scale, a1) + Component(t.tileMin, a1);
    Axis(hi, a1) = float(w2 >> 16) * Component(t.scale, a1) + Component(t.tileMin, a1);
    Axis(lo, a2) = float(w3 & 0xffff) * Component(t.scale, a2) + Component(t.tileMin, a2);
    Axis(hi, a2) = float(w3 >> 16) * Component(t.scale, a2) + Component(t.tileMin, a2);
    out.box = {lo - t.margin, hi + t.margin};
    out.face = face;
    const int32_t plane = int32_t(w1 & 0xffff);
    if (!f.orthographic && std::abs(t.cameraQ[axis] - plane) <= t.tolerance[axis])
    {
        // Seen edge-on: project through the side the camera is farthest from.
        out.face = -1;
        float best = 0.0f;
        for (int k : {a1, a2})
        {
            const float qmax = float(k == a1 ? w2 >> 16 : w3 >> 16), qmin = float(k == a1 ? w2 & 0xffff : w3 & 0xffff);
            // Distances are in quantised units, less the tolerance. For a span of 100 to 200, the
            // camera at 180 and a tolerance of 2, toMax is 18 and toMin is 78, so this axis offers
            // the even face 2 * k.
            const float toMax = qmax - float(t.cameraQ[k]) - float(t.tolerance[k]);
            const float toMin = float(t.cameraQ[k]) - qmin - float(t.tolerance[k]);
            if (toMax > best)
                best = toMax, out.face = 2 * k + 1;
            if (toMin > best)
                best = toMin, out.face = 2 * k;
        }
    }
    return true;
}

// The portal box's pairs along the face axis: dropped when every pair lies
// wholly behind the eye or wholly beyond the far plane.
bool PortalInDepthRange(const QueryFrustum& f, const Box3& box, int axis)
{
    const float* m = f.clip;
    bool any = false;
    for (int k = 0; k < 8 && !any; ++k)
    {
        // Visits just the corners on the low side of the axis, each paired with the one across
        // from it. For axis 1 those are 0, 1, 4 and 5, paired with 2, 3, 6 and 7.
        if ((k >> axis) & 1)
            continue;
        bool front = false, nearer = false;
        for (int pick : {k, k | (1 << axis)})
        {
            const float x = (pick & 1) ? box.max.x : box.min.x, y = (pick & 2) ? box.max.y : box.min.y,
                        z = (pick & 4) ? box.max.z : box.min.z;
            const float zc = m[8] * x + m[9] * y + m[10] * z + m[11], wc = m[12] * x + m[13] * y + m[14] * z + m[15];
            // The two conditions may be met by different corners of a pair, so a pair that spans
            // the whole depth range still counts. Without a finite far plane the second one holds
            // at once.
            front = front || wc >= 0.0f;
            nearer = nearer || zc <= wc || !f.finiteFar;
        }
        any = front && nearer;
    }
    return any;
}

// The portal box as a quad on its face (the face at the box's minimum on the
// face axis) and the offset to the opposite face, in clip space, for the
// rasteriser: an edge moves to the opposite face where that lies farther out,
// so the four edges enclose the whole box's image. False when a corner lies
// at or behind the eye, or the box shows no area: the caller then passes the
// coverage of the portal's screen rectangle.
bool PortalQuad(const QueryFrustum& f, const Box3& box, int face, PortalCorners& corners, FaceCoefficients& edges)
{
    const float* m = f.clip;
    const int axis = face >> 1, b = (axis + 1) % 3, c = (axis + 2) % 3;
    for (int k = 0; k < 8; ++k)
    {
        const float x = (k & 1) ? box.max.x : box.min.x, y = (k & 2) ? box.max.y : box.min.y,
                    z = (k & 4) ? box.max.z : box.min.z;
        // Written as a negated comparison so that a NaN is refused too. Passing it for all eight
        // corners is what allows the divisions by w below.
        if (!(m[12] * x + m[13] * y + m[14] * z + m[15] > 1.0e-6f))
            return false;
    }
    const int cycle[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    float ndc[4][2], far[4][2];
    const float extent = Component(box.max, axis) - Component(box.min, axis);
    // Moving along one axis by the box's extent adds the same clip-space vector to every corner,
    // so one offset serves all four. It is stored as x, y, w; the z row of the matrix is left out.
    corners.offset[0] = m[4 * 0 + axis] * extent;
    corners.offset[1] = m[4 * 1 + axis] * extent;
    corners.offset[2] = m[4 * 3 + axis] * extent;
    for (int k = 0; k < 4; ++k)
    {
        Vec3 p;
        Axis(p, axis) = Component(box.min, axis);
        Axis(p, b) = cycle[k][0] ? Component(box.max, b) : Component(box.min, b);
        Axis(p, c) = cycle[k][1] ? Component(box.max, c) : Component(box.min, c);
        corners.x[k] = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        corners.y[k] = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        corners.w[k] = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        ndc[k][0] = corners.x[k] / corners.w[k], ndc[k][1] = corners.y[k] / corners.w[k];
        const float wf = corners.w[k] + corners.offset[2];
        far[k][0] = (corners.x[k] + corners.offset[0]) / wf, far[k][1] = (corners.y[k] + corners.offset[1]) / wf;
    }
    auto area = [](const float(*q)[2])
    {
        float sum = 0.0f;
        // The shoelace sum gives twice the signed area. Only its sign and its being near zero
        // matter here.
        for (int k = 0; k < 4; ++k)
            sum += q[k][0] * q[(k + 1) & 3][1] - q[(k + 1) & 3][0] * q[k][1];
        return sum;
    };
    // The face seen edge-on shows no area; its opposite face then tells the
    // winding (both share the corner order).
    float winding = area(ndc);
    if (std::fabs(winding) < 1.0e-7f)
        winding = area(far);
    if (!(std::fabs(winding) >= 1.0e-7f))
        return false;
    // Exchanging corners 1 and 3 reverses the order and keeps corner 0 in place. It must come
    // before the edge coefficients below, which are built from neighbouring corners.
    if (winding > 0.0f)
    {
        // Inside is where every edge function is negative: clockwise corners.
        std::swap(corners.x[1], corners.x[3]);
        std::swap(corners.y[1], corners.y[3]);
        std::swap(corners.w[1], corners.w[3]);
    }
    // Edge k moves when the offset lies on its outer side: det(c_k, c_k+1, o) > 0,
    // which is c_k . (c_k+1 x o).
    const float* o = corners.offset;
    for (int k = 0; k < 4; ++k)
    {
        const int n = (k + 1) & 3;
        edges.x[k] = corners.y[n] * o[2] - corners.w[n] * o[1];
        edges.y[k] = corners.w[n] * o[0] - corners.x[n] * o[2];
        edges.w[k] = corners.x[n] * o[1] - corners.y[n] * o[0];
    }
    return true;
}

// Passes the source coverage through the projected portal into the target:
// rasterised where the portal projects cleanly, else over its rectangle.
bool TransferCoverage(const QueryFrustum& f, const PortalShape& shape, const int* rect, CoverageMask& into,
                      const CoverageMask& source)
{
    PortalCorners corners;
    FaceCoefficients edges;
    if (!PortalQuad(f, shape.box, shape.face, corners, edges))
        return OrMaskInCells(into, source, rect);
    return RasterizePortal(into, rect, corners, edges, source);
}

bool UnlinkFinished(PortalTraversal& t, uint16_t slot)
{
    // Walks the links themselves rather than the slots, so removing the head needs no case of its
    // own. Index 0 ends the list.
    for (uint16_t* link = &t.finishedHead; *link != 0; link = &t.slots[*link].next)
        if (*link == slot)
        {
            *link = t.slots[slot].next;
            return true;
        }
    return false;
}

// Tries to pass the coverage of one cell through one portal. The tests run from cheap integer
// checks to projection, and a target slot is taken only once the portal's rectangle is known to
// meet the source's. The target is queued when it gains coverage and is not queued already.
void PortalStep(PortalTraversal& t, uint16_t sourceSlot, const uint8_t* portal)
{
    const QueryFrustum& f = *t.frustum;
    QueryWorkspace& workspace = *t.context->workspace;
    const uint32_t w0 = ReadWord(portal, 0), w1 = ReadWord(portal, 4), w2 = ReadWord(portal, 8),
                   w3 = ReadWord(portal, 12);
    const int ownFace = int(w0 >> 29), axis = ownFace >> 1, side = ownFace & 1;
    // Passability, in quantised units before any float work.
    if ((w0 & kShapedPortal) != 0)
    {
        if (!GatesOpen(t.tile.tile, portal, workspace.portalStates))
            return;
    }
    else if (f.orthographic)
    {
        if (side != t.viewSign[axis])
            return;
    }
    else
    {
        // Drops portals seen from their back, with some slack for quantisation. For side 1, a
        // plane at 100 and a tolerance of 2, a camera at 103 is refused and one at 102 is kept.
        const int32_t plane = int32_t(w1 & 0xffff);
        if ((side == 1 ? t.cameraQ[axis] - plane : plane - t.cameraQ[axis]) > t.tolerance[axis])
            return;
    }
    const uint32_t targetTile = w0 & 0x03ffffff, targetCell = w1 >> 16;
    const bool outside = (w0 & kOutsidePortal) != 0;
    const bool internal = !outside && targetTile == t.tileIndex;
    int32_t targetNode = -1;
    if (outside)
    {
        // Coverage that reaches the outside is used just for the depth output, so without a depth
        // grid these portals have nothing to do.
        if (t.depthOut.grid == nullptr || ownFace >= 6)
            return;
    }
    else if (!internal)
    {
        targetNode = TileNodeOf(t, targetTile);
        if (targetNode < 0 || !TileInUse(t, uint32_t(targetNode)))
            return;
    }
    else if (targetCell >= t.cellCount)
        return;
    PortalShape shape;
    if (!PortalFace(t, w0, w1, w2, w3, shape))
        return;
    TraversalSlot& source = t.slots[sourceSlot];
    // From mask units to cells: a unit rectangle of 2, 3, 4, 5 becomes 16, 12, 32, 20. With face
    // -1 it is used as it stands, since there is no projection to narrow it.
    const int sourceRect[4] = {source.mask.rect[0] * 8, source.mask.rect[1] * 4, source.mask.rect[2] * 8,
                               source.mask.rect[3] * 4};
    int rect[4] = {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
    if (shape.face >= 0)
    {
        if (!PortalInDepthRange(f, shape.box, shape.face >> 1))
            return;
        const ScreenRect screen = ProjectBox(f.clip, shape.box.min, shape.box.max, t.tileClipped);
        rect[0] = std::max(screen.cells[0], sourceRect[0]), rect[1] = std::max(screen.cells[1], sourceRect[1]);
        rect[2] = std::min(screen.cells[2], sourceRect[2]), rect[3] = std::min(screen.cells[3], sourceRect[3]);
        if (rect[2] <= rect[0] || rect[3] <= rect[1])
            return;
    }
    // The target slot and its state: 0 fresh, 1 finished, 2 queued.
    uint16_t target = 0;
    int state = 0;
    uint32_t chainEntry = 0;
    if (internal)
    {
        const uint16_t entry = t.cellSlotMap[targetCell];
        // An entry is live only with one of the two flags: 0x8005 is slot 5 queued, 0x4005 is slot
        // 5 finished, and a plain 5 is a leftover that leads to a new slot.
        if ((entry & 0xc000) != 0)
            target = entry & kCellSlotMask, state = (entry & kCellQueued) != 0 ? 2 : 1;
        else
            target = t.AllocateSlot(uint16_t(targetCell));
    }
    else if (outside)
        target = t.outsideSlot, state = 2;
    else
    {
        chainEntry = t.selection.FindTileNode(targetTile);
        if (chainEntry == 0 || chainEntry >= t.selection.capacity || (t.selection.entries[chainEntry] & 0x8000) != 0)
            return;
        // Cells waiting for another tile hang in a chain from that tile's selection entry. Finding
        // the cell there merges the coverage into its slot, so the cell is not queued twice.
        for (uint16_t s = t.selection.entries[chainEntry]; s != 0 && target == 0; s = t.slots[s].next)
            if (t.slots[s].cell == targetCell)
                target = s, state = 2;
        if (target == 0)
            target = t.AllocateSlot(uint16_t(targetCell));
    }
    // No slot was to be had, so the coverage of this portal is dropped.
    if (target == 0)
        return;
    TraversalSlot& into = t.slots[target];
    // Rounds outward to whole units, so that the mask holds the entire rectangle: cells 5 to 17 in
    // x become units 0 to 3.
    const uint8_t units[4] = {uint8_t(rect[0] >> 3), uint8_t(rect[1] >> 2), uint8_t((rect[2] + 7) >> 3),
                              uint8_t((rect[3] + 3) >> 2)};
    // When GrowMask returns false, the transfer and its test for new bits are skipped, but a
    // target that is not yet queued is still queued below.
    if (GrowMask(*t.pool, into.mask, units, false))
    {
        QueryStats::Increment(t.context->stats, QueryStats::kPortalsProcessed);
        if (!internal)
            QueryStats::Increment(t.context->stats, QueryStats::kExtPortalsProcessed);
        const bool added =
            shape.face < 0 ? OrMask(into.mask, source.mask) : TransferCoverage(f, shape, rect, into.mask, source.mask);
        // This is what ends walks around a ring of portals: a cell is queued again only if its
        // mask gained a bit, and a mask has a limited number of them. A slot taken just for this
        // portal goes back, while a finished one stays finished.
        if (!added)
        {
            if (state == 0)
                t.ReleaseSlot(target);
            return;
        }
        if (t.context->DebugEnabled(kQueryDrawPortals))
            t.context->workspace->sink->DrawBox(shape.box.min, shape.box.max,
                                                outside ? kOutsidePortalColour : kPortalColour);
    }
    // A queued cell has yet to be walked and will then see the enlarged mask, so its links must
    // stay as they are.
    if (state == 2)
        return;
    if (state == 1)
    {
        QueryStats::Increment(t.context->stats, QueryStats::kCellRevisits);
        // Must happen before the slot is queued again, because the lists share the slot's next
        // field and the finished list would otherwise be cut or run into the other one.
        UnlinkFinished(t, target);
    }
    if (internal)
    {
        t.cellSlotMap[targetCell] = uint16_t(target | kCellQueued);
        ++t.readyCount;
        t.PushReady(target);
    }
    else
    {
        // Puts the slot at the front of the target tile's chain.
        into.next = t.selection.entries[chainEntry];
        t.selection.entries[chainEntry] = target;
    }
}

void ReleaseFinished(PortalTraversal& t)
{
    // Runs once the tile has no ready cells left, so each mask here already holds all that the
    // tile's portals passed to it.
    while (t.finishedHead != 0)
    {
        const uint16_t slot = t.finishedHead;
        // The slot leaves the list before it is processed, and its cell number is read below
        // before the slot is released.
        t.finishedHead = t.slots[slot].next;
        t.ProcessCell(slot);
        // Stored without a flag, the entry no longer counts as a live slot.
        t.cellSlotMap[t.slots[slot].cell] = slot;
        t.ReleaseSlot(slot);
    }
}
} // namespace

// Runs until no tile has queued cells or the budget falls below zero. Within a tile the ready
// cells are walked first, which may make further cells of the same tile ready; the finished ones
// are processed after that. The outside coverage is settled last, also after an early stop.
void TraversePortals(PortalTraversal& t)
{
    uint32_t node = 0;
    bool stopped = false;
    while (!stopped)
    {
        const uint32_t entry = t.NextTile(node);
        if (entry == 0)
            break;
        t.EnterTile(entry, node);
        const uint8_t* portals =
            t.tile.tile != nullptr ? ResolveOffset(t.tile.tile, VisibilityTile::kPortals) : nullptr;
        for (;;)
        {
            // Checked before each cell, so a budget of exactly 0 still lets one go ahead. Running
            // out ends both loops, and the finished cells of this tile are then not processed.
            if (t.budget < 0)
            {
                t.context->status = kQueryExhausted;
                stopped = true;
                break;
            }
            const uint16_t slot = t.NextCell();
            if (slot == 0)
                break;
            const uint8_t* cell = t.cells + size_t(t.slots[slot].cell) * VisibilityTile::kCellRecordSize;
            // The record gives the first portal and their number: 10 and 3 mean portal records 10,
            // 11 and 12. If the tile has no portal table, the cell still becomes finished.
            const uint32_t first = ReadWord(cell, 0), count = ReadWord(cell, 4);
            for (uint32_t p = 0; p < count && portals != nullptr; ++p)
                PortalStep(t, slot, portals + size_t(first + p) * VisibilityTile::kPortalRecordSize);
            // Joins the finished list only after its portals were walked, because slots in that
            // list can be pulled out and queued again by a later portal.
            t.slots[slot].next = t.finishedHead;
            t.finishedHead = slot;
            t.cellSlotMap[t.slots[slot].cell] = uint16_t(slot | kCellProcessed);
            QueryStats::Increment(t.context->stats, QueryStats::kCellsProcessed);
        }
        if (!stopped)
            ReleaseFinished(t);
    }
    TraversalSlot& outside = t.slots[t.outsideSlot];
    if (t.depthOut.grid != nullptr)
    {
        // Without mask storage there is no coverage to write, and the merge with the input depth
        // is skipped as well.
        if (outside.mask.words != nullptr)
        {
            // Has to come before the write: it clears what is still pending, and a later clear
            // would wipe the depths just stored.
            SettleDepthClear(t, outside.mask, 1.0f);
            WriteCoverageDepth(outside.mask, t.depthOut, 1.0f);
            if (t.depthIn.grid != nullptr)
            {
                t.depthOut.largest = std::min(t.depthOut.largest, t.depthIn.largest);
                const int32_t* r = t.frustum->rect;
                // Keeps the nearer depth of both grids inside the query's rectangle: 1.0 from the
                // open outside and 0.4 from the input give 0.4.
                for (int y = r[1]; y < r[3]; ++y)
                    for (int x = r[0]; x < r[2]; ++x)
                        t.depthOut.grid->At(x, y) = std::min(t.depthOut.grid->At(x, y), t.depthIn.grid->At(x, y));
            }
        }
        if (t.output->output != nullptr)
            t.output->output->largestDepth = t.depthOut.largest;
    }
    // Reached on every path, with or without a depth grid, so the slot taken for the outside is
    // always given back.
    t.ReleaseSlot(t.outsideSlot);
}
