// Planning of a build's tiles, their hashes and the per-tile Recast run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <recastnavigation/Recast.h>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "Runtime/Navigation/Builder/RecastAllocation.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Builder/TileDataWriter.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Recast's spans hold 6-bit area codes: walkable area a is a + 1 and the
// not-walkable marker is the top code, so a merge keeps the marker.
constexpr uint8_t kNotWalkableMarker = RC_WALKABLE_AREA;
// The area index that blocks walking. It is compared before any conversion to a Recast code.
constexpr int32_t kNotWalkableArea = 1;

// The shift by one keeps area 0 apart from RC_NULL_AREA, which is 0: area 0 is stored as 1, area 2
// as 3. Areas have to stay below 62, or the code would reach the marker 63. BuildTileRecast undoes
// the shift on the finished polygons.
uint8_t WalkableCode(int32_t area)
{
    return uint8_t(area + 1);
}

// Ignores height, as a tile is a column through the whole build. Boxes that merely touch count as
// overlapping.
bool OverlapsXZ(const MinMaxAABB& a, const float* bmin, const float* bmax)
{
    return a.m_Min.x <= bmax[0] && a.m_Max.x >= bmin[0] && a.m_Min.z <= bmax[2] && a.m_Max.z >= bmin[2];
}

// Decides which sources enter a tile's hash, so a source wholly above or below the build's height
// range does not affect it.
bool Overlaps3D(const MinMaxAABB& a, const float* bmin, const float* bmax)
{
    return OverlapsXZ(a, bmin, bmax) && a.m_Min.y <= bmax[1] && a.m_Max.y >= bmin[1];
}

// Bounds of a box centred on the matrix's origin. Each extent sums the absolute contributions of
// the three local axes, so mirrored scales and negative sizes still give positive extents. A unit
// half size turned 45 degrees about y gets an x extent of 0.707 + 0.707 = 1.414.
MinMaxAABB TransformedBox(const Matrix4x4f& m, const Vector3f& halfSize)
{
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * halfSize.x) + std::fabs(m.Get(i, 1) * halfSize.y) +
                    std::fabs(m.Get(i, 2) * halfSize.z);
    const Vector3f centre = m.GetPosition();
    return MinMaxAABB(centre - extent, centre + extent);
}

// Reads the record's transform as it stands, so PlanTileBuilds has to move it into data space
// first.
MinMaxAABB SourceBounds(const BuildSourceRecord& record)
{
    switch (record.shape)
    {
    case kShapeMesh:
    {
        MinMaxAABB bounds;
        const Vector3f c = record.meshBounds.m_Center;
        const Vector3f e = record.meshBounds.m_Extent;
        // Bits 0, 1 and 2 of the counter choose the sign on x, y and z: corner 5 is +x, -y, +z.
        // All eight are needed because a rotation can make any of them the outermost.
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f p(c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                             c.z + ((corner & 4) ? e.z : -e.z));
            bounds.Encapsulate(record.transform.MultiplyPoint3(p));
        }
        return bounds;
    }
    case kShapeBox:
    case kShapeSphere:
    case kShapeCapsule:
    case kShapeAreaBox:
        return TransformedBox(record.transform, record.size * 0.5f);
    default:
        ErrorString(FormatString("RuntimeNavMeshBuilder. Unknown source type: %i\n", int(record.shape)));
        return MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
}

// A box that has enclosed nothing keeps its infinite start values; one fully infinite side is
// enough to tell.
bool IsEmptyBounds(const MinMaxAABB& b)
{
    return (b.m_Min.x == kInfinity && b.m_Min.y == kInfinity && b.m_Min.z == kInfinity) ||
           (b.m_Max.x == -kInfinity && b.m_Max.y == -kInfinity && b.m_Max.z == -kInfinity);
}

// The settings' 52-byte stored image: 13 little-endian words, flags as 0 or 1.
void SettingsImage(const NavMeshBuildSettings& s, uint8_t (&out)[52])
{
    std::memset(out, 0, sizeof(out));
    // Writing byte by byte with shifts makes the image independent of the machine's byte order and
    // of padding in the settings struct.
    const auto word = [&out](int index, uint32_t value)
    {
        for (int b = 0; b < 4; ++b)
            out[index * 4 + b] = uint8_t(value >> (8 * b));
    };
    const auto real = [&word](int index, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        word(index, bits);
    };
    // The positions are part of each tile's hash: moving a word changes the hashes, so existing
    // tiles would no longer match and would be built again.
    word(0, uint32_t(s.agentTypeID));
    real(1, s.agentRadius);
    real(2, s.agentHeight);
    real(3, s.agentSlope);
    real(4, s.agentClimb);
    real(5, s.ledgeDropHeight);
    real(6, s.maxJumpAcrossDistance);
    real(7, s.minRegionArea);
    word(8, s.manualCellSize ? 1 : 0);
    real(9, s.cellSize);
    word(10, s.manualTileSize ? 1 : 0);
    word(11, uint32_t(s.tileSize));
    word(12, s.accuratePlacement ? 1 : 0);
}

// The two words are both seed and result of SpookyHash128, so each Add continues from the one
// before. The result depends on the order of the calls, which therefore has to be the same from
// build to build.
struct HashChain
{
    uint64_t first = 0;
    uint64_t second = 0;
    void Add(const void* data, size_t length) { SpookyHash128(data, length, &first, &second); }
};

// Appends the triangles of one submesh's 16-bit indices as triangles.
void AppendSubMeshTriangles(const MeshSharedState& shared, const SubMesh& s, std::vector<int32_t>& triangles)
{
    // Indices take two bytes each. The sum is done in size_t so that large counts cannot wrap in
    // 32 bits, and a submesh that runs past the buffer adds no triangles.
    if (size_t(s.firstByte) + 2 * size_t(s.indexCount) > shared.indexBuffer.Size())
        return;
    const uint8_t* base = shared.indexBuffer.Data() + s.firstByte;
    const auto index = [base](uint32_t i)
    {
        // Copied rather than dereferenced, since the start offset need not be aligned for 16-bit
        // reads.
        uint16_t v;
        std::memcpy(&v, base + 2 * size_t(i), 2);
        return int32_t(v);
    };
    if (s.topology == kPrimitiveTriangles)
    {
        // Leftover indices are dropped: 7 indices give two triangles. Adding to i instead of
        // subtracting from the unsigned count keeps counts below 2 from wrapping.
        for (uint32_t i = 0; i + 2 < s.indexCount; i += 3)
            triangles.insert(triangles.end(), {index(i), index(i + 1), index(i + 2)});
    }
    else if (s.topology == kPrimitiveTriangleStrip)
    {
        for (uint32_t i = 0; i + 2 < s.indexCount; ++i)
        {
            const int32_t a = index(i), b = index(i + 1), c = index(i + 2);
            // Repeated indices join separate strips and have no area. The counter still advances
            // over them, so the odd and even turns below stay in step.
            if (a == b || b == c || a == c)
                continue;
            // Winding alternates along a strip, so odd triangles swap their first two corners to
            // face the same way as the even ones.
            if (i & 1)
                triangles.insert(triangles.end(), {b, a, c});
            else
                triangles.insert(triangles.end(), {a, b, c});
        }
    }
    else if (s.topology == kPrimitiveQuads)
    {
        // Each quad is split along the diagonal from its first to its third corner.
        for (uint32_t i = 0; i + 3 < s.indexCount; i += 4)
            triangles.insert(triangles.end(),
                             {index(i), index(i + 1), index(i + 2), index(i), index(i + 2), index(i + 3)});
    }
}

// 10 rings of 20 vertices; ring k at the polar angle and height the shape
// gives, the triangles joining consecutive rings.
template <class RingFunction>
void AppendRings(RingFunction ring, float radius, DynamicArray<Vector3f>& vertices, std::vector<int32_t>& triangles)
{
    constexpr int kRings = 10;
    constexpr int kSegments = 20;
    // The triangle indices below count from ring 0, vertex 0, so the vertex array has to be empty
    // on entry.
    for (int k = 0; k < kRings; ++k)
    {
        float angle, height;
        ring(k, angle, height);
        const float ringRadius = radius * std::sin(angle);
        for (int j = 0; j < kSegments; ++j)
        {
            // The first vertex lies at -1/20 of a turn, or -18 degrees; the offset merely rotates
            // the ring.
            const float p = float(j - 1) / float(kSegments) * 2.0f * kPi;
            vertices.PushBack(Vector3f(ringRadius * std::cos(p), height, ringRadius * std::sin(p)));
        }
    }
    // Nine gaps of 20 quads give 360 triangles. At a pole the ring has radius zero, so one
    // triangle of each quad there has no area.
    for (int k = 0; k + 1 < kRings; ++k)
        for (int j = 0; j < kSegments; ++j)
        {
            // Wraps the last segment to the ring's first vertex, closing the shape without
            // duplicate vertices.
            const int jn = (j + 1) % kSegments;
            const int a = k * kSegments + j, b = k * kSegments + jn;
            const int c = (k + 1) * kSegments + jn, d = (k + 1) * kSegments + j;
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
}

// The five Recast objects of one tile, freed together.
struct TileRecastObjects
{
    // Members start as null because BuildTileRecast can return before it has created them all, and
    // Recast's free functions accept null.
    rcHeightfield* heightfield = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polyMesh = nullptr;
    rcPolyMeshDetail* detailMesh = nullptr;

    ~TileRecastObjects()
    {
        rcFreeHeightField(heightfield);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polyMesh);
        rcFreePolyMeshDetail(detailMesh);
    }
};

// Draws one source into the heightfield, giving each triangle an area code first. Area boxes fall
// out here because TriangulateSource returns false for them; ApplyAreaBox handles them later on
// the compact field.
void RasterizeSource(rcContext& ctx, const rcConfig& tc, const BuildSourceRecord& source, rcHeightfield& hf)
{
    if (!OverlapsXZ(source.bounds, tc.bmin, tc.bmax))
        return;
    DynamicArray<Vector3f> vertices(kMemAI);
    std::vector<int32_t> triangles;
    if (!RuntimeNavMeshBuilder::TriangulateSource(source, vertices, triangles) || triangles.empty())
        return;
    const int triangleCount = int(triangles.size() / 3);
    std::vector<uint8_t> areas(size_t(triangleCount), 0);
    // A not-walkable source marks all its triangles whatever their slope, so that its code wins
    // over walkable surfaces merged with it.
    if (source.area == kNotWalkableArea)
        std::fill(areas.begin(), areas.end(), kNotWalkableMarker);
    else
    {
        // Sets RC_WALKABLE_AREA on triangles within the slope limit and leaves the others at 0.
        // Steep triangles are still rasterized and so act as obstacles.
        rcMarkWalkableTriangles(&ctx, tc.walkableSlopeAngle, &vertices[0].x, int(vertices.Size()), triangles.data(),
                                triangleCount, areas.data());
        // RC_WALKABLE_AREA has the same value as the not-walkable marker, so it must be replaced
        // by the source's own code before rasterizing.
        for (uint8_t& code : areas)
            if (code == RC_WALKABLE_AREA)
                code = WalkableCode(source.area);
    }
    // Where span tops lie within the climb height of each other, Recast merges them and keeps the
    // higher area code.
    rcRasterizeTriangles(&ctx, &vertices[0].x, int(vertices.Size()), triangles.data(), areas.data(), triangleCount, hf,
                         tc.walkableClimb);
}

// Gives the box's area to the walkable spans inside it. The box's bounds pick candidate cells and
// floors, then each candidate point is tested against the turned box.
void ApplyAreaBox(const rcConfig& tc, const BuildSourceRecord& box, rcCompactHeightfield& chf)
{
    const Matrix4x4f& m = box.transform;
    const Vector3f axes[3] = {Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0)),
                              Vector3f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1)),
                              Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2))};
    const Vector3f c = m.GetPosition();
    const float half[3] = {std::fabs(box.size.x) * 0.5f, std::fabs(box.size.y) * 0.5f, std::fabs(box.size.z) * 0.5f};
    // Projects the point and the centre onto each box axis; a distance beyond the half size on one
    // axis puts the point outside. Points exactly on a face count as inside.
    const auto inside = [&](const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            const float axisDotC = Dot(axes[i], c);
            const float axisDotP = Dot(axes[i], p);
            if (axisDotP - axisDotC - half[i] > 0.0f || -axisDotP + axisDotC - half[i] > 0.0f)
                return false;
        }
        return true;
    };
    // The compact field has no more merging to survive, so a not-walkable box can write the null
    // area directly instead of the marker.
    const uint8_t code = box.area == kNotWalkableArea ? 0 : WalkableCode(box.area);
    int x0 = int((box.bounds.m_Min.x - tc.bmin[0]) / tc.cs), x1 = int((box.bounds.m_Max.x - tc.bmin[0]) / tc.cs);
    int z0 = int((box.bounds.m_Min.z - tc.bmin[2]) / tc.cs), z1 = int((box.bounds.m_Max.z - tc.bmin[2]) / tc.cs);
    if (x1 < 0 || z1 < 0 || x0 >= chf.width || z0 >= chf.height)
        return;
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, chf.width - 1);
    z1 = std::min(z1, chf.height - 1);
    // The height range needs no clamping, as it is compared with span floors and never used as an
    // index.
    const int y0 = int((box.bounds.m_Min.y - tc.bmin[1]) / tc.ch);
    const int y1 = int((box.bounds.m_Max.y - tc.bmin[1]) / tc.ch);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
        {
            const rcCompactCell& cell = chf.cells[x + z * chf.width];
            for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i)
            {
                const int floor = chf.spans[i].y;
                if (floor < y0 || floor > y1)
                    continue;
                const uint8_t current = chf.areas[i];
                // Null spans stay null, so a box cannot make blocked ground walkable. Among the
                // other codes the higher one wins and 0 beats them all, which makes the result
                // independent of box order: codes 4 and 6 over one span end as 6 either way.
                if (current == 0 || (code != 0 && current >= code))
                    continue;
                // The test point is the centre of the cell, half a height step below the span's
                // floor.
                const Vector3f p((float(x) + 0.5f) * tc.cs + tc.bmin[0], (float(floor) - 0.5f) * tc.ch + tc.bmin[1],
                                 (float(z) + 0.5f) * tc.cs + tc.bmin[2]);
                if (inside(p))
                    chf.areas[i] = code;
            }
        }
}

// False on a Recast failure; true also for a tile that turned out empty.
bool BuildTileRecast(int32_t tileX, int32_t tileY, const BuildSourceRecord* sources, size_t sourceCount,
                     const rcConfig& config, TileRecastObjects& objects)
{
    rcConfig tc;
    // The tile has no cells within the build bounds. The objects stay null, which BuildTileJob
    // takes as an empty tile.
    if (!RuntimeNavMeshBuilder::ComputeTileConfig(config, tc, tileX, tileY))
        return true;
    objects.polyMesh = NewRecastObject<rcPolyMesh>();
    objects.detailMesh = NewRecastObject<rcPolyMeshDetail>();
    objects.heightfield = NewRecastObject<rcHeightfield>();
    objects.contours = NewRecastObject<rcContourSet>();
    if (!objects.polyMesh || !objects.detailMesh || !objects.heightfield || !objects.contours)
        return false;
    // Created per call, so tiles built in parallel share no Recast context.
    rcContext ctx(true);
    rcHeightfield& hf = *objects.heightfield;
    if (!rcCreateHeightfield(&ctx, hf, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
        return false;
    for (size_t i = 0; i < sourceCount; ++i)
        RasterizeSource(ctx, tc, sources[i], hf);
    size_t walkable = 0;
    // The marker has done its work once all sources are merged. It must become null before the
    // filters, which treat any other code as walkable.
    for (int c = 0; c < hf.width * hf.height; ++c)
        for (rcSpan* s = hf.spans[c]; s != nullptr; s = s->next)
            if (s->area == kNotWalkableMarker)
                s->area = RC_NULL_AREA;
    // The order matters: the first filter can turn low obstacles walkable again, and the next two
    // then remove ledges and places without headroom, including those just restored.
    rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, hf);
    rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, hf);
    rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, hf);
    for (int c = 0; c < hf.width * hf.height; ++c)
        for (rcSpan* s = hf.spans[c]; s != nullptr; s = s->next)
            walkable += s->area != RC_NULL_AREA ? 1 : 0;
    // Ends before the costly steps; the polygon mesh exists but has no polygons, so the caller
    // writes an empty tile.
    if (walkable == 0)
        return true;
    objects.compact = NewRecastObject<rcCompactHeightfield>();
    if (objects.compact == nullptr ||
        !rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, hf, *objects.compact))
        return false;
    rcCompactHeightfield& chf = *objects.compact;
    // Boxes come before the erosion, so that the agent's radius is also kept clear around the
    // ground they block.
    for (size_t i = 0; i < sourceCount; ++i)
        if (sources[i].shape == kShapeAreaBox && OverlapsXZ(sources[i].bounds, tc.bmin, tc.bmax))
            ApplyAreaBox(tc, sources[i], chf);
    // Erosion shrinks the walkable area by the agent's radius before regions are formed. Monotone
    // partitioning needs no distance field, so none is built.
    if (!rcErodeWalkableArea(&ctx, tc.walkableRadius, chf) ||
        !rcBuildRegionsMonotone(&ctx, chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea) ||
        !rcBuildContours(&ctx, chf, tc.maxSimplificationError, tc.maxEdgeLen, *objects.contours,
                         RC_CONTOUR_TESS_WALL_EDGES))
        return false;
    if (objects.contours->nconts == 0)
        return true;
    if (!rcBuildPolyMesh(&ctx, *objects.contours, tc.maxVertsPerPoly, *objects.polyMesh))
        return false;
    // Codes back to area indices; the tile writer derives each polygon's flags from its area.
    for (int i = 0; i < objects.polyMesh->npolys; ++i)
        objects.polyMesh->areas[i] = uint8_t(objects.polyMesh->areas[i] - 1);
    // Takes its heights from the compact field, which therefore has to live until this call is
    // done.
    return rcBuildPolyMeshDetail(&ctx, *objects.polyMesh, chf, tc.detailSampleDist, tc.detailSampleMaxError,
                                 *objects.detailMesh);
}

void HashJob(void* userData, unsigned index)
{
    RuntimeNavMeshBuilder::HashTileJob(static_cast<TileBuildContext*>(userData), index);
}

void TileJob(void* userData, unsigned index)
{
    RuntimeNavMeshBuilder::BuildTileJob(static_cast<TileBuildContext*>(userData), index);
}

// Runs as the completion callback of the tile jobs, which all read the sources.
void ReleaseSourcesJob(void* userData)
{
    static_cast<TileBuildContext*>(userData)->ReleaseSources();
}
} // namespace

namespace RuntimeNavMeshBuilder
{
// Turns world units into cells and height steps for the whole build. ComputeTileConfig later
// narrows the result to one tile.
void ComputeBuildConfig(const MinMaxAABB& bounds, const NavMeshBuildSettings& s, rcConfig& config)
{
    config = rcConfig{};
    for (int i = 0; i < 3; ++i)
    {
        config.bmin[i] = bounds.m_Min[i];
        config.bmax[i] = bounds.m_Max[i];
    }
    // Headroom for an agent standing on the highest surface.
    config.bmax[1] = float(double(bounds.m_Max.y) + double(s.agentHeight) + 0.1);
    const double cs = s.cellSize > 0.01f ? double(s.cellSize) : 0.01;
    double ch = cs * 0.5;
    const double agentSpan = double(s.agentHeight) + double(s.agentClimb);
    // Agent height plus climb must fit in 255 height steps, as Recast's compact spans store
    // clearance in 8 bits. Height 2 and climb 0.4 at a step of 0.005 would need 480, so the step
    // becomes 2.4 / 255, about 0.0094.
    if (std::ceil(agentSpan / ch) > 255.0)
        ch = agentSpan / 255.0;
    const double height = double(config.bmax[1]) - double(config.bmin[1]);
    // Span heights are limited as well, so a tall build gets coarser steps. This comes after the
    // agent check, and the counts below use the final step.
    if (std::ceil(height / ch) >= double(RC_SPAN_MAX_HEIGHT))
        ch = height / double(RC_SPAN_MAX_HEIGHT);
    config.cs = float(cs);
    config.ch = float(ch);
    config.walkableSlopeAngle = std::clamp(s.agentSlope, 0.1f, 60.0f);
    // Height rounds down and climb rounds up, so neither turns stricter than the settings through
    // rounding.
    config.walkableHeight = int(std::floor(double(s.agentHeight) / ch));
    config.walkableClimb = int(std::ceil(double(s.agentClimb) / ch));
    // Climb is held at least one step below height where height allows: 10 and 12 steps become 10
    // and 9.
    if (config.walkableClimb >= config.walkableHeight)
        config.walkableClimb = std::max(config.walkableHeight - 1, 0);
    // The small slack absorbs float error. Radius 0.6 over cell 0.2 comes out just above 3 as
    // floats, and a plain ceil would give 4 cells; less 0.002 it gives 3.
    config.walkableRadius = std::max(int(std::ceil(double(s.agentRadius) / cs - cs * 0.01)), 0);
    config.maxEdgeLen = 0;
    config.maxSimplificationError = 1.3f;
    // From square units to cells: an area of 2 at cell size 0.25 gives 2 / 0.0625 = 32. The merge
    // limit below is already in cells and does not scale.
    config.minRegionArea = int(double(s.minRegionArea) / (cs * cs));
    config.mergeRegionArea = 400;
    config.maxVertsPerPoly = 6;
    config.detailSampleDist = float(cs * 6.0);
    config.detailSampleMaxError = float(ch);
    config.tileSize = s.tileSize;
    // The margin carries geometry from beyond the tile's edge, so that erosion and contours at the
    // seam see what the neighbouring tile sees.
    config.borderSize = config.walkableRadius + 3;
    config.width = config.height = config.tileSize + 2 * config.borderSize;
}

// Cuts one tile out of the build, adds the border and returns false if no cells are left. Vertical
// bounds stay those of the whole build.
bool ComputeTileConfig(const rcConfig& config, rcConfig& tc, int32_t tileX, int32_t tileY)
{
    const float inv = 1.0f / config.cs;
    const int s = config.tileSize, b = config.borderSize;
    // Cells are counted from the data's origin, not from the build bounds, so tiles keep their
    // place when the bounds change. With 64 cells of 0.25 and x bounds 5 to 20, tile 0 covers
    // cells 20 to 64 and tile 1 covers 64 to 80.
    const int x0 = std::max(tileX * s, int(std::floor(config.bmin[0] * inv)));
    const int x1 = std::min((tileX + 1) * s, int(std::ceil(config.bmax[0] * inv)));
    const int z0 = std::max(tileY * s, int(std::floor(config.bmin[2] * inv)));
    const int z1 = std::min((tileY + 1) * s, int(std::ceil(config.bmax[2] * inv)));
    // Needed because PlanTileBuilds includes the tile holding the upper bound: with that same tile
    // size and a bound of exactly 32, tile 2 would run from cell 128 to 128.
    if (x0 >= x1 || z0 >= z1)
        return false;
    tc = config;
    // Bounds are rebuilt from whole cells, which puts neighbouring tiles on the same grid.
    tc.bmin[0] = float(x0 - b) * config.cs;
    tc.bmin[2] = float(z0 - b) * config.cs;
    tc.bmax[0] = float(x1 + b) * config.cs;
    tc.bmax[2] = float(z1 + b) * config.cs;
    tc.width = x1 - x0 + 2 * b;
    tc.height = z1 - z0 + 2 * b;
    return true;
}

// Fingerprints everything listed here that shapes a tile, so PlanTileBuilds can keep tiles whose
// hash already exists. A zero hash means nothing to build. Each job writes just its own result, so
// the jobs need no lock.
void HashTileJob(TileBuildContext* context, unsigned index)
{
    NavMeshTileData& result = context->tileResults[index];
    result.m_Hash = Hash128();
    if (context->cancelled.load(std::memory_order_acquire))
        return;
    const int32_t tileX = context->tileCoords[index].x, tileY = context->tileCoords[index].y;
    rcConfig tc;
    if (!ComputeTileConfig(context->config, tc, tileX, tileY))
        return;
    HashChain chain;
    uint8_t image[52];
    SettingsImage(context->settings, image);
    chain.Add(image, sizeof(image));
    chain.Add(&tileX, 4);
    chain.Add(&tileY, 4);
    // The bounds include the build's vertical range, so a change in that range gives new hashes to
    // all tiles, even where their own sources are the same.
    chain.Add(tc.bmin, 12);
    chain.Add(tc.bmax, 12);
    bool any = false;
    for (const BuildSourceRecord& source : context->sources)
    {
        if (!Overlaps3D(source.bounds, tc.bmin, tc.bmax))
            continue;
        any = true;
        // The transform is already in data space. Sources are chained in array order, so another
        // order gives another hash.
        chain.Add(&source.transform, 64);
        chain.Add(&source.area, 1);
        chain.Add(&source.shape, 1);
        if (source.shape != kShapeMesh)
        {
            chain.Add(&source.size, 12);
            continue;
        }
        if (source.meshData == nullptr)
            continue;
        // Only positions are read, so a change to other vertex channels alone does not rebuild the
        // tile.
        const VertexData& vertices = source.meshData->vertexData;
        if (vertices.GetDataPtr() != nullptr && vertices.GetVertexCount() > 0)
        {
            const uint8_t* position = vertices.GetChannelPointer(kShaderChannelPosition);
            const size_t stride = vertices.GetChannelStride(kShaderChannelPosition);
            for (uint32_t v = 0; v < vertices.GetVertexCount(); ++v)
                chain.Add(position + v * stride, 12);
        }
        const DynamicArray<uint8_t>& indices = source.meshData->indexBuffer;
        if (!indices.Empty())
            chain.Add(indices.Data(), indices.Size());
    }
    // Settings and bounds were chained even for a tile without sources, so the flag is what keeps
    // such a tile at zero.
    if (any)
        result.m_Hash = Hash128(chain.first, chain.second);
}

void BuildTileJob(TileBuildContext* context, unsigned index)
{
    // A cancelled tile writes no data and is not counted as finished.
    if (context->cancelled.load(std::memory_order_acquire))
        return;
    NavMeshTileData& result = context->tileResults[index];
    const int32_t tileX = context->tileCoords[index].x, tileY = context->tileCoords[index].y;
    bool written = false;
    {
        // The block frees the Recast objects before the tile is counted as finished.
        TileRecastObjects objects;
        const bool built =
            BuildTileRecast(tileX, tileY, context->sources.Data(), context->sources.Size(), context->config, objects);
        if (!built)
        {
            // A zero hash makes the next build retry the tile.
            ErrorString(FormatString("RuntimeNavMeshBuilder. Building tile (%d, %d) failed", tileX, tileY));
            result.m_Hash = Hash128();
            context->failedTiles.fetch_add(1);
        }
        else if (objects.polyMesh != nullptr && objects.polyMesh->npolys > 0)
            written = FillTileWriteParams(context->settings.agentTypeID, tileX, tileY, objects.polyMesh,
                                          objects.detailMesh, result);
    }
    // Empty, failed and unwritable tiles all end as a header-only blob, so each job that was not
    // cancelled leaves data behind.
    if (!written)
        WriteEmptyTile(result.m_MeshData, tileX, tileY, context->settings.agentTypeID);
    // Relaxed is enough for a progress count; it does not by itself make the tile's data visible
    // to a reader.
    context->finishedTiles.fetch_add(1, std::memory_order_relaxed);
}

// Replaces both arrays with the source's triangles in data space. Returns false for area boxes,
// unknown shapes and meshes without vertices. True can still come with no triangles, which callers
// have to check.
bool TriangulateSource(const BuildSourceRecord& source, DynamicArray<Vector3f>& vertices,
                       std::vector<int32_t>& triangles)
{
    vertices.Clear();
    triangles.clear();
    const Vector3f size(std::fabs(source.size.x), std::fabs(source.size.y), std::fabs(source.size.z));
    switch (source.shape)
    {
    case kShapeMesh:
    {
        if (source.meshData == nullptr)
            return false;
        const VertexData& data = source.meshData->vertexData;
        if (data.GetDataPtr() == nullptr || data.GetVertexCount() == 0)
            return false;
        const uint8_t* position = data.GetChannelPointer(kShaderChannelPosition);
        const size_t stride = data.GetChannelStride(kShaderChannelPosition);
        for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        {
            Vector3f p;
            std::memcpy(&p, position + v * stride, sizeof(p));
            vertices.PushBack(p);
        }
        for (const SubMesh& s : source.meshData->subMeshes)
            AppendSubMeshTriangles(*source.meshData, s, triangles);
        // Indices past the vertices would make Recast read outside them.
        const int32_t count = int32_t(vertices.Size());
        // A bad triangle collapses to vertex 0, which exists because empty meshes returned above.
        // It then has no area, and the array stays a multiple of three.
        for (size_t t = 0; t < triangles.size(); t += 3)
            if (triangles[t] >= count || triangles[t + 1] >= count || triangles[t + 2] >= count)
                triangles[t] = triangles[t + 1] = triangles[t + 2] = 0;
        break;
    }
    case kShapeBox:
    {
        const Vector3f h = size * 0.5f;
        // Set bits choose the negative side: corner 0 is (+x, +y, +z) and corner 7 is (-x, -y,
        // -z). The index table depends on this numbering.
        for (int corner = 0; corner < 8; ++corner)
            vertices.PushBack(
                Vector3f((corner & 1) ? -h.x : h.x, (corner & 2) ? -h.y : h.y, (corner & 4) ? -h.z : h.z));
        triangles = {0, 1, 2, 3, 2, 1, 4, 0, 6, 6, 0, 2, 5, 1, 4, 4, 1, 0,
                     7, 3, 1, 7, 1, 5, 5, 4, 7, 7, 4, 6, 7, 2, 3, 7, 6, 2};
        break;
    }
    case kShapeSphere:
    {
        // The largest side is taken as the diameter, so unequal sizes still give a round sphere
        // before the transform.
        const float r = std::max({size.x, size.y, size.z}) * 0.5f;
        AppendRings(
            [r](int k, float& angle, float& height)
            {
                // Ten rings from pole to pole, 20 degrees apart.
                angle = float(k) / 9.0f * kPi;
                height = r * std::cos(angle);
            },
            r, vertices, triangles);
        break;
    }
    case kShapeCapsule:
    {
        const float r = std::max(size.x, size.z) * 0.5f;
        // Half the length of the straight part. Size (1, 2, 1) gives radius 0.5 and 0.5 here; a
        // capsule no taller than its width gives 0 and becomes a sphere.
        const float c = std::max(size.y * 0.5f - r, 0.0f);
        AppendRings(
            [r, c](int k, float& angle, float& height)
            {
                // Rings 4 and 5 both lie at 90 degrees, one raised and one lowered by c, and the
                // triangles between them form the straight side.
                angle = float(k < 5 ? k : k - 1) / 4.0f * kPi * 0.5f;
                height = r * std::cos(angle) + (k < 5 ? c : -c);
            },
            r, vertices, triangles);
        break;
    }
    default:
        return false;
    }
    for (Vector3f& v : vertices)
        v = source.transform.MultiplyPoint3(v);
    // A mirroring transform reverses the winding. Swapping two corners restores it; otherwise
    // floors would face down and fail the slope test.
    if (source.transform.GetDeterminant() < 0.0f)
        for (size_t t = 0; t < triangles.size(); t += 3)
            std::swap(triangles[t], triangles[t + 1]);
    return true;
}

// Decides which existing tiles go and which new ones are built, then starts the build. It waits
// for the hashes but not for the tile jobs, so the context has to outlive those jobs and its
// arrays must not be resized while they run.
void PlanTileBuilds(TileBuildContext& context, const NavMeshBuildSettings& settings, const AABB& localBounds)
{
    Matrix4x4f toData;
    toData.SetTRInverse(context.dataPosition, context.dataRotation);
    for (BuildSourceRecord& record : context.sources)
    {
        // Overwrites the record's transform, so a set of sources may pass through here only once.
        // Bounds are computed after it and are thus in data space.
        MultiplyMatrices4x4(toData, record.transform, record.transform);
        record.bounds = SourceBounds(record);
    }
    const MinMaxAABB clip(localBounds);
    MinMaxAABB all;
    for (size_t i = 0; i < context.sources.Size();)
    {
        BuildSourceRecord& record = context.sources[i];
        // Removal moves the last record into this slot, so the index stays put and the moved
        // record is tested next. The mesh reference is released before the record holding it is
        // overwritten.
        if (!record.bounds.Overlaps(clip))
        {
            if (record.meshData != nullptr)
                record.meshData->Release();
            record = context.sources[context.sources.Size() - 1];
            context.sources.PopBack();
            continue;
        }
        all.Encapsulate(record.bounds.m_Min);
        all.Encapsulate(record.bounds.m_Max);
        ++i;
    }
    MinMaxAABB buildBounds;
    if (!IsEmptyBounds(all))
    {
        MinMaxAABB intersection;
        if (all.Intersects(clip, intersection))
            buildBounds = intersection;
    }
    context.settings = settings;
    context.tileJobs.Clear();
    // Nothing to build means that every existing tile goes. No job will run, so the sources are
    // released here.
    if (IsEmptyBounds(buildBounds))
    {
        context.removedTiles.Clear();
        for (size_t i = 0; i < context.existingHashes.Size(); ++i)
            context.removedTiles.PushBack(int32_t(i));
        context.ReleaseSources();
        return;
    }
    ComputeBuildConfig(buildBounds, settings, context.config);
    const rcConfig& config = context.config;
    const float w = float(config.tileSize) * config.cs;
    // Floor rather than a cast, so that negative positions land in the right tile: -0.5 tile
    // widths is tile -1, not 0. Both ends of the range are included.
    const int tx0 = int(std::floor(config.bmin[0] / w)), tx1 = int(std::floor(config.bmax[0] / w));
    const int ty0 = int(std::floor(config.bmin[2] / w)), ty1 = int(std::floor(config.bmax[2] / w));
    context.tileCoords.Clear();
    for (int y = ty0; y <= ty1; ++y)
        for (int x = tx0; x <= tx1; ++x)
            context.tileCoords.PushBack(TileCoord{x, y});
    const size_t tileCount = context.tileCoords.Size();
    // Clearing before the resize gives each tile a fresh result rather than data from an earlier
    // plan.
    context.tileResults.clear();
    context.tileResults.resize(tileCount);
    JobGroupHandle hashJobs;
    SubmitParallelJob(hashJobs, &HashJob, &context, int(tileCount), nullptr);
    // The comparisons below look through the hashes of all tiles, so every hash job has to be done
    // first.
    WaitForJobGroup(hashJobs);

    // A zero hash (a tile whose run failed) is never planned: it goes, so
    // that its coordinates are built again or left empty.
    const auto planned = [&context](const Hash128& h)
    {
        if (h == Hash128())
            return false;
        for (const NavMeshTileData& tile : context.tileResults)
            if (tile.m_Hash == h)
                return true;
        return false;
    };
    const auto existing = [&context](const Hash128& h)
    {
        for (const Hash128& e : context.existingHashes)
            if (e == h)
                return true;
        return false;
    };
    // A changed tile has a new hash, so its old entry is listed here and its coordinates are built
    // again below.
    context.removedTiles.Clear();
    for (size_t i = 0; i < context.existingHashes.Size(); ++i)
        if (!planned(context.existingHashes[i]))
            context.removedTiles.PushBack(int32_t(i));
    size_t buildCount = 0;
    for (size_t i = 0; i < tileCount; ++i)
    {
        const Hash128 h = context.tileResults[i].m_Hash;
        // Skips tiles without sources and tiles already present with the same content.
        if (h == Hash128() || existing(h))
            continue;
        // Packs the remaining tiles to the front; the write position never passes i, so no unread
        // entry is lost. If tile 1 of four has no sources and tile 2 exists, tile 3 moves to slot
        // 1 and two jobs run. Just the hash is moved, as the results hold nothing else yet.
        context.tileCoords[buildCount] = context.tileCoords[i];
        context.tileResults[buildCount].m_Hash = h;
        ++buildCount;
    }
    context.tileCoords.Resize(buildCount);
    context.tileResults.resize(buildCount);
    // Without tile jobs the completion callback would not run, so the sources are released
    // directly.
    if (buildCount == 0)
    {
        context.ReleaseSources();
        return;
    }
    SubmitParallelJob(context.tileJobs, &TileJob, &context, int(buildCount), &ReleaseSourcesJob);
}
} // namespace RuntimeNavMeshBuilder
