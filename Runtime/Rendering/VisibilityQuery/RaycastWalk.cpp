// The ray-cast cell walk: the context of one job's rays, the beam test and
// the walk of one ray through the cell graph, and the job's ray grid.
#include "Runtime/Rendering/VisibilityQuery/RaycastWalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/PointLocation.h"
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"

namespace
{
constexpr float kFloatMax = 3.4028235e38f;
// Flags in a portal's first word, between the 26-bit tile number below them and the three face
// bits on top.
constexpr uint32_t kSkippedPortal = 1u << 26;
constexpr uint32_t kShapedPortal = 1u << 27;
constexpr uint32_t kOutsidePortal = 1u << 28;
const Vec4 kRayColour = {1, 1, 1, 1};
const Vec4 kRayEndColour = {0.5f, 1, 0.5f, 1};

// Multiplies a matrix stored row by row with a column vector, so m[12] to m[15] yield w.
Vec4 Transform(const float* m, float x, float y, float z, float w)
{
    return {m[0] * x + m[1] * y + m[2] * z + m[3] * w, m[4] * x + m[5] * y + m[6] * z + m[7] * w,
            m[8] * x + m[9] * y + m[10] * z + m[11] * w, m[12] * x + m[13] * y + m[14] * z + m[15] * w};
}

Vec3 Unproject(const float* inverse, float x, float y, float depth)
{
    const Vec4 p = Transform(inverse, x, y, depth, 1.0f);
    // A zero w divides by 1 instead, which keeps the result free of infinities from the division.
    const float w = p.w != 0.0f ? p.w : 1.0f;
    return {p.x / w, p.y / w, p.z / w};
}

float& Axis(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Adds up the squared gap on each axis; inside the box it is 0. A point at x = 5 beside a box
// ending at x = 2, and within it on y and z, gives 9.
float SquaredDistanceToBox(const Vec3& p, const Vec3& min, const Vec3& max)
{
    auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    const float dx = gap(p.x, min.x, max.x), dy = gap(p.y, min.y, max.y), dz = gap(p.z, min.z, max.z);
    return dx * dx + dy * dy + dz * dz;
}

// Returns the state before the call, so the first caller for an index gets false. The index must
// lie within the set.
bool TestAndSet(uint32_t* set, uint32_t index)
{
    const bool was = ((set[index >> 5] >> (index & 31)) & 1) != 0;
    set[index >> 5] |= 1u << (index & 31);
    return was;
}

// The largest clip depth over the world-bound corners in front of the
// camera: how far an open frustum's rays reach.
float OpenFarDepth(const QueryFrustum& f, const float* w)
{
    float largest = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        // The bits of k choose minimum or maximum per axis: k = 5 takes the maximum x, minimum y
        // and maximum z.
        const Vec4 p = Transform(f.clip, w[(k & 1) ? 3 : 0], w[(k & 2) ? 4 : 1], w[(k & 4) ? 5 : 2], 1.0f);
        // Corners with w at or below zero are not in front of the camera, and dividing by such a w
        // would give a misleading depth.
        if (p.w > 0.0f)
            largest = std::max(largest, p.z / p.w);
    }
    return largest > 0.0f ? largest : 0.99f;
}
} // namespace

void RayCellView::Init()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // Zero would look like tile 0 being bound already, and BindTile would then skip loading it.
    tileNumber = -1;
}

// Takes the context and its visited set from the query's arena and precomputes what the rays
// share. Returns null if the context itself gets no memory; without a visited set, EnterCell turns
// each cell away.
RaycastContext* RaycastContext::Create(QueryContext& queryContext, const Vec3& camera, const QueryOverride* override,
                                       const QueryFrustum& queryFrustum, OutputBinding& binding)
{
    // Taken before the first allocation, so that Release gives back the context and the visited
    // set together.
    uint8_t* start = queryContext.arena.cursor;
    auto* rays = static_cast<RaycastContext*>(queryContext.Allocate(sizeof(RaycastContext)));
    if (rays == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(rays), 0, sizeof *rays);
    RaycastContext& r = *rays;
    r.context = &queryContext;
    r.cameraPosition = camera;
    r.frustum = &queryFrustum;
    r.mark = start;
    r.output = &binding;
    r.data = reinterpret_cast<const uint8_t*>(queryContext.workspace->data);
    for (RayStackEntry& e : r.stack)
        e.tile = -1;
    r.view.Init();
    r.tileTree = ResolveTree(r.data, VisibilityHeader::kTileTree);
    r.tileTotal = ReadWord(r.data, VisibilityHeader::kTileCount);
    r.tileFirstCells = ResolveOffset(r.data, VisibilityHeader::kTileFirstCells);
    // The table holds the running number of each tile's first cell, with the total as an extra
    // last entry. Tiles of 3, 5 and 2 cells give 0, 3, 8, 10, so cell 4 of tile 1 is bit 7.
    const uint32_t totalCells = r.tileFirstCells != nullptr ? ReadWord(r.tileFirstCells, 4 * r.tileTotal) : 0;
    r.visitedWords = (totalCells + 31) / 32;
    // Rounded up to a multiple of 16 bytes: 5 words, or 20 bytes, take 32.
    r.visitedCells = static_cast<uint32_t*>(queryContext.Allocate((size_t(r.visitedWords) * 4 + 15) & ~size_t(15)));
    // Squared because it multiplies squared distances; a missing or non-positive scale counts as
    // 1.
    const float scale = override != nullptr && override->scale > 0.0f ? override->scale : 1.0f;
    r.distanceScale = scale * scale;
    // Copies the four bytes of the value as they are, without a numeric conversion. With no
    // override the minimum stays 0 from the memset.
    if (override != nullptr)
        std::memcpy(&r.minScreenArea, &override->value, 4);
    r.unprojectDepth =
        queryFrustum.finiteFar ? 1.0f : OpenFarDepth(queryFrustum, GetWorldBounds(queryContext.workspace->data));
    Inverse4(queryFrustum.clip, r.inverseClip);
    const Vec3 p00 = Unproject(r.inverseClip, 0, 0, r.unprojectDepth);
    // A raster cell is 2/64 wide in clip space, so 1/64 of the way from the centre to (1, 1) leads
    // from a cell's centre to its corner. stepB does the same towards (-1, 1).
    r.stepA = (Unproject(r.inverseClip, 1, 1, r.unprojectDepth) - p00) * 0.015625f;
    r.stepB = (Unproject(r.inverseClip, -1, 1, r.unprojectDepth) - p00) * 0.015625f;
    // The corners lie at plus and minus stepA and stepB, so the larger magnitude per axis is half
    // the size of the beam's bounding box at the far end.
    r.growth = {std::max(std::fabs(r.stepA.x), std::fabs(r.stepB.x)),
                std::max(std::fabs(r.stepA.y), std::fabs(r.stepB.y)),
                std::max(std::fabs(r.stepA.z), std::fabs(r.stepB.z))};
    r.objectBounds = ResolveOffset(r.data, VisibilityHeader::kObjectBounds);
    r.objectDistances = ResolveOffset(r.data, VisibilityHeader::kObjectDistances);
    return rays;
}

// Frees whatever else was taken from this arena since Create as well, and the context must not be
// used afterwards.
void RaycastContext::Release()
{
    context->arena.cursor = mark;
}

// Prepares one ray and must come before Push, because it empties the stack. The direction is not
// normalised: t = 0 is the camera and t = 1 is farEnd. The visited set is cleared because each ray
// walks the cell graph afresh.
void RaycastContext::SetRay(const Vec3& farEnd)
{
    direction = farEnd - cameraPosition;
    reciprocal = {1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z};
    const float lengthSq = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    inverseLengthSq = lengthSq > 0.0f ? 1.0f / lengthSq : 0.0f;
    farthest = 0.0f;
    stackCount = 0;
    if (visitedCells != nullptr)
        std::memset(visitedCells, 0, size_t(visitedWords) * 4);
}

// Queues a cell and refuses one that does not fit the stack, the tile table or the visited set.
// Whether the cell number exists in its tile is checked later, in EnterCell.
bool RaycastContext::Push(int32_t tile, int32_t cell)
{
    if (stackCount >= kRayStackSize || tile < 0 || uint32_t(tile) >= tileTotal || tileFirstCells == nullptr)
        return false;
    const uint32_t bit = ReadWord(tileFirstCells, 4 * uint32_t(tile)) + uint32_t(cell);
    if (bit >= visitedWords * 32)
        return false;
    stack[stackCount++] = {0.0f, tile, cell, int32_t(bit)};
    return true;
}

// Loads the tile's tables into the view, or keeps them if the tile is the same as last time.
void RaycastContext::BindTile(int32_t tileNumber)
{
    if (view.tileNumber == tileNumber)
        return;
    view.Init();
    // Set before the lookup, so a tile that fails to load is not looked up again while it stays
    // bound; its null tile pointer makes EnterCell refuse it.
    view.tileNumber = tileNumber;
    const int32_t node = TileNodeByPath(*context->workspace, tileTree, uint32_t(tileNumber));
    if (node < 0)
        return;
    view.tile = GetTile(*context->workspace, uint32_t(node));
    const uint8_t* t = view.tile.tile;
    if (t == nullptr)
        return;
    view.cells = ResolveOffset(t, VisibilityTile::kCells);
    view.cellCount = view.cells != nullptr ? ReadWord(t, VisibilityTile::kCellCountAndGroups) & 0xffff : 0;
    view.tileMin = ReadVec3(t);
    view.tileMax = ReadVec3(t + 12);
    view.margin = ReadFloat(t, VisibilityTile::kMargin);
    for (int k = 0; k < 3; ++k)
    {
        const float span = Component(view.tileMax, k) - Component(view.tileMin, k);
        Axis(view.quantScale, k) = span / 65535.0f;
        // Puts the camera on the tile's 16-bit scale, to compare it with portal planes: in a tile
        // from 0 to 100, a camera at 25 becomes 16383. A camera outside the tile falls outside 0
        // to 65535, and the clamp keeps the conversion to int in range. A flat axis gives 0.
        const float q = span > 0.0f ? 65535.0f / span * (Component(cameraPosition, k) - Component(view.tileMin, k)) : 0;
        view.cameraQ[k] = int32_t(std::clamp(q, -2.0e9f, 2.0e9f));
    }
}

// Binds the cell's record and portals unless this ray has been there. TestAndSet stands last in
// the condition, so a cell refused for another reason is not marked. The unsigned comparison also
// refuses negative cell numbers.
bool RaycastContext::EnterCell(const RayStackEntry& entry)
{
    if (view.tile.tile == nullptr || uint32_t(entry.cell) >= view.cellCount || visitedCells == nullptr ||
        TestAndSet(visitedCells, uint32_t(entry.bit)))
        return false;
    view.cell = view.cells + size_t(entry.cell) * VisibilityTile::kCellRecordSize;
    const uint8_t* portals = ResolveOffset(view.tile.tile, VisibilityTile::kPortals);
    view.portalCount = portals != nullptr ? ReadWord(view.cell, 4) : 0;
    view.portals =
        portals != nullptr ? portals + size_t(ReadWord(view.cell, 0)) * VisibilityTile::kPortalRecordSize : nullptr;
    return true;
}

// Slab test of a ray that widens with distance, done by enlarging the box instead. inOutNear
// brings in the smallest t allowed; both outputs are written even on a miss.
bool RaycastContext::BeamTest(const Vec3& boxMin, const Vec3& boxMax, float& inOutNear, float& outFar) const
{
    const Vec3 c = cameraPosition;
    const Vec3 farCorner = {direction.x >= 0 ? boxMax.x : boxMin.x, direction.y >= 0 ? boxMax.y : boxMin.y,
                            direction.z >= 0 ? boxMax.z : boxMin.z};
    const Vec3 toFar = farCorner - c;
    // The t at which the corner farthest along the ray projects onto it, so the box grows by the
    // beam's size at that corner. With a growth of 2 and u = 0.5, each side moves out by 1. Behind
    // the camera there is no growth.
    const float u =
        std::max(0.0f, (toFar.x * direction.x + toFar.y * direction.y + toFar.z * direction.z) * inverseLengthSq);
    float nearT = inOutNear, farT = kFloatMax;
    for (int k = 0; k < 3; ++k)
    {
        const float grow = Component(growth, k) * u;
        const float lo = Component(boxMin, k) - grow, hi = Component(boxMax, k) + grow, o = Component(c, k);
        // Handled apart because the reciprocal is infinite here, and an origin exactly on a slab
        // plane would give 0 times infinity, a NaN.
        if (Component(direction, k) == 0.0f)
        {
            // A ray parallel to the slab: inside it all along, or never.
            if (o < lo || o > hi)
                farT = -kFloatMax;
            continue;
        }
        // For o = 0, direction 10 and a slab from 4 to 6, these are 0.4 and 0.6. A negative
        // direction swaps them, hence the min and max below.
        const float t1 = (lo - o) * Component(reciprocal, k), t2 = (hi - o) * Component(reciprocal, k);
        nearT = std::max(nearT, std::min(t1, t2));
        farT = std::min(farT, std::max(t1, t2));
    }
    inOutNear = nearT;
    outFar = farT;
    return farT >= nearT;
}

// Tests the current cell's objects against the beam, the minimum screen area, the distance limits
// and the frustum, and emits those that pass.
void RaycastContext::VisitObjects()
{
    OutputBinding& out = *output;
    if ((out.objects == nullptr && out.objectBits == nullptr) || out.visited == nullptr || objectBounds == nullptr)
        return;
    const QueryFrustum& f = *frustum;
    const uint32_t objectCount = uint32_t(GetStaticObjectCount(context->workspace->data));
    RunDecoder decoder;
    decoder.Start(ResolveOffset(data, VisibilityHeader::kObjectEntries), ReadWord(data, VisibilityHeader::kEntryWidths),
                  ReadWord(view.cell, 8), ReadWord(data, VisibilityHeader::kObjectEntryCount));
    // The cell's own entry count ends the run, if the decoder's limit does not end it sooner.
    decoder.entriesLeft = std::min(decoder.entriesLeft, ReadWord(view.cell, 12));
    uint32_t object;
    while (decoder.Next(object))
    {
        // An object refused below is not marked here, so a later ray may still accept it.
        if (object >= objectCount || ((out.visited[object >> 5] >> (object & 31)) & 1) != 0)
            continue;
        const uint8_t* b = objectBounds + size_t(object) * 24;
        const Vec3 min = ReadVec3(b), max = ReadVec3(b + 12);
        Vec3 limitMin = min, limitMax = max;
        float nearLimit = 0.0f, farLimit = kFloatMax;
        if (objectDistances != nullptr)
        {
            // A record holds a box minimum, the near limit, a box maximum and the far limit. This
            // box replaces the object's bounds for the distance alone; the beam and frustum still
            // use the bounds.
            const uint8_t* d = objectDistances + size_t(object) * 32;
            limitMin = ReadVec3(d), nearLimit = ReadFloat(d, 12);
            limitMax = ReadVec3(d + 16), farLimit = ReadFloat(d, 28);
        }
        const ScreenRect screen = ProjectBox(f.clip, min, max, true);
        float nearT = 0.0f, farT;
        if (screen.area < minScreenArea || !BeamTest(min, max, nearT, farT))
            continue;
        // The limits are compared with a squared distance. With a scale of 0.5, an object 10 away
        // gives 100 * 0.25 = 25, as if it were 5 away. The near limit is inclusive, the far limit
        // exclusive.
        const float distance = SquaredDistanceToBox(f.cameraPosition, limitMin, limitMax) * distanceScale;
        if (distance < nearLimit || distance >= farLimit ||
            !f.IntersectsBox({min.x, min.y, min.z, 1}, {max.x, max.y, max.z, 1}))
            continue;
        out.EmitVisibleObject(object, distance, screen.area);
    }
}

// Pushes the cells behind the current cell's portals that the beam can reach, and notes when the
// ray gets outside.
void RaycastContext::FollowPortals()
{
    for (uint32_t p = 0; p < view.portalCount; ++p)
    {
        const uint8_t* portal = view.portals + size_t(p) * VisibilityTile::kPortalRecordSize;
        const uint32_t w0 = ReadWord(portal, 0), w1 = ReadWord(portal, 4);
        if ((w0 & kSkippedPortal) != 0)
            continue;
        // Shaped portals skip the facing and beam tests; their gates are checked further down
        // instead.
        if ((w0 & kShapedPortal) == 0)
        {
            // Face 5 is axis 2, side 1. Faces 6 and 7 would give axis 3 and are skipped.
            const int face = int(w0 >> 29), axis = face >> 1, side = face & 1;
            if (axis > 2)
                continue;
            const int32_t plane = int32_t(w1 & 0xffff), camera = view.cameraQ[axis];
            // The walk leads away from the camera: side 0 needs a plane at or below it, side 1 one
            // at or above. With the camera at 16383, a plane at 20000 is followed for side 1
            // alone.
            if (plane != camera && (side == 0 ? plane > camera : plane < camera))
                continue;
            const uint32_t w2 = ReadWord(portal, 8), w3 = ReadWord(portal, 12);
            // The first row is the plane, used for both ends; the others are ranges on the next
            // two axes in cyclic order, so axis 1 is followed by 2 and 0.
            const uint32_t q[3][2] = {{w1 & 0xffff, w1 & 0xffff}, {w2 & 0xffff, w2 >> 16}, {w3 & 0xffff, w3 >> 16}};
            Vec3 lo, hi;
            for (int j = 0; j < 3; ++j)
            {
                const int k = (axis + j) % 3;
                // The margin widens the opening sideways and not along its normal, where the box
                // stays flat.
                const float grow = j == 0 ? 0.0f : view.margin;
                for (int end = 0; end < 2; ++end)
                {
                    const float t = float(q[j][end]) / 65535.0f;
                    // Blending both ends makes 0 and 65535 land exactly on the tile's bounds.
                    const float v = (1.0f - t) * Component(view.tileMin, k) + t * Component(view.tileMax, k);
                    Axis(end == 0 ? lo : hi, k) = end == 0 ? v - grow : v + grow;
                }
            }
            float nearT = 0.0f, farT;
            if (!BeamTest(lo, hi, nearT, farT))
                continue;
        }
        if ((w0 & kOutsidePortal) != 0)
        {
            // At 1 the ray counts as unblocked, and CastDepthRays stores the full depth of 1 for
            // it.
            farthest = 1.0f;
            continue;
        }
        if ((w0 & kShapedPortal) != 0 && !GatesOpen(view.tile.tile, portal, context->workspace->portalStates))
            continue;
        const int32_t tile = int32_t(w0 & 0x03ffffff), cell = int32_t(w1 >> 16);
        if (uint32_t(tile) >= tileTotal)
            continue;
        const uint32_t bit = ReadWord(tileFirstCells, 4 * uint32_t(tile)) + uint32_t(cell);
        // Leaving out visited cells saves stack room. A cell may still be queued twice before it
        // is entered; EnterCell refuses the second time.
        if (bit < visitedWords * 32 && ((visitedCells[bit >> 5] >> (bit & 31)) & 1) == 0)
            Push(tile, cell); // a full stack drops the portal
    }
}

// Walks depth first from the cells pushed after SetRay until the stack is empty. farthest ends as
// the largest t at which the beam leaves an entered cell, or at least 1 once an outside portal is
// reached.
void RaycastContext::CastRay()
{
    OutputBinding& out = *output;
    const uint32_t groupCount = uint32_t(GetCellGroupCount(context->workspace->data));
    while (stackCount > 0)
    {
        const RayStackEntry entry = stack[--stackCount];
        BindTile(entry.tile);
        if (!EnterCell(entry))
            continue;
        if (groupCount != 0)
            EmitCellGroups(out, context->workspace->data, view.tile.tile, view.cell);
        VisitObjects();
        // The cell's quantised box (min.y, min.x, max.x, min.z, max.z, max.y).
        auto q = [&](int k) { return float(ReadWord(view.cell, 24 + 2 * (k & ~1)) >> (16 * (k & 1)) & 0xffff); };
        // For example, q(5) reads the word at byte 32 and takes its upper half, the maximum y.
        const Vec3 qlo = {q(1), q(0), q(3)}, qhi = {q(2), q(5), q(4)};
        const Vec3 s = view.quantScale, m = view.tileMin;
        const Vec3 lo = {qlo.x * s.x + m.x, qlo.y * s.y + m.y, qlo.z * s.z + m.z};
        const Vec3 hi = {qhi.x * s.x + m.x, qhi.y * s.y + m.y, qhi.z * s.z + m.z};
        float nearT = 0.0f, farT;
        // The result is not needed: after a miss, a small or negative farT cannot lower the
        // maximum below.
        BeamTest(lo, hi, nearT, farT);
        farthest = std::max(farthest, farT);
        FollowPortals();
    }
}

// Casts one ray through the centre of each raster cell in the job's rectangle. The early returns
// come before the grid is cleared, so they leave it untouched.
int CastDepthRays(RaycastContext& rays, OutputBinding& output)
{
    const QueryFrustum& f = *rays.frustum;
    if (f.orthographic)
        return kQueryMissingTile;
    QueryWorkspace& workspace = *rays.context->workspace;
    const PointCell start = LocatePointCell(workspace, rays.cameraPosition);
    if (start.tileNode < 0 || start.cell < 0)
        return kQueryOutside;
    int32_t startTile = -1;
    // Point location gives a tree node while the walk works with tile numbers, so the number is
    // found by trying each tile until its node matches.
    for (uint32_t t = 0; t < rays.tileTotal && startTile < 0; ++t)
        if (TileNodeByPath(workspace, rays.tileTree, t) == start.tileNode)
            startTile = int32_t(t);
    if (startTile < 0)
        return kQueryOutside;
    rays.BindTile(startTile);
    if (rays.view.cells == nullptr)
        return kQueryInvalid;
    DepthGrid* grid = output.output != nullptr ? output.output->grid : nullptr;
    // Cells outside the job's rectangle stay 0, so that a merge by maximum takes the depths of the
    // other jobs there.
    if (grid != nullptr)
        std::memset(grid, 0, sizeof(DepthGrid));
    const bool draw = rays.context->DebugEnabled(kQueryDrawRaysAndDepthGrid);
    const float* m = f.clip;
    // The job's own raster cells; the other jobs cast the rest.
    for (int i = f.rect[1]; i < f.rect[3]; ++i)
        for (int j = f.rect[0]; j < f.rect[2]; ++j)
        {
            // Maps cell centres to clip space: j = 0 gives -0.984375 and j = 63 gives 0.984375.
            const float x = (float(j) + 0.5f) / 64.0f * 2.0f - 1.0f, y = (float(i) + 0.5f) / 64.0f * 2.0f - 1.0f;
            rays.SetRay(Unproject(rays.inverseClip, x, y, rays.unprojectDepth));
            rays.Push(startTile, start.cell);
            rays.CastRay();
            const float t = rays.farthest;
            const Vec3 end = rays.cameraPosition + rays.direction * t;
            if (grid != nullptr)
            {
                float value = 1.0f;
                if (t < 1.0f)
                {
                    // Depth needs just the z and w rows of the matrix. A zero w or a depth that is
                    // not positive is stored as 0.
                    const float z = m[8] * end.x + m[9] * end.y + m[10] * end.z + m[11];
                    const float w = m[12] * end.x + m[13] * end.y + m[14] * end.z + m[15];
                    value = w != 0.0f && z / w > 0.0f ? z / w : 0.0f;
                }
                grid->cells[RayGridIndex(i, j)] = value;
            }
            if (draw)
            {
                QueryDebugSink& sink = *workspace.sink;
                sink.DrawLine(rays.cameraPosition, end, kRayColour);
                // The beam's cross-section shrinks in proportion to t, so the drawn outline is the
                // beam's size where the ray ended.
                const Vec3 a = rays.stepA * t, b = rays.stepB * t;
                const Vec3 corners[4] = {end + a, end + b, end - a, end - b};
                for (int k = 0; k < 4; ++k)
                    sink.DrawLine(corners[k], corners[(k + 1) & 3], kRayEndColour);
            }
        }
    return kQueryDone;
}
