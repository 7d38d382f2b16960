// Path searches with corners over a maze floor of 8 x 8 tiles, ours against
// Detour on the same tiles; and 500 agents crossing an open floor of 10 x 10
// tiles, our crowd against DetourCrowd on the same tiles. Raw Recast builds each tile's polygon and detail
// mesh once; the tests' tile writer turns them into our blobs and
// dtCreateNavMeshData into Detour's. Both find the polygon path and its
// corners between the same polygon pairs, with 4096 search nodes. The
// run-time builder makes a floor with boxes on it, against the same Recast
// calls on the same triangles, tile by tile on the same job queue.
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Navigation/Carving/ObstacleCarving.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"
#include "Tools/Navigation/TileBlobWriter.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kTiles = 8;
constexpr int kTileCells = 50;
constexpr float kCellSize = 0.2f;
constexpr float kCellHeight = 0.1f;
// The tile's edge in world units. Both meshes need it: ours gets cells and cell size, Detour this
// product.
constexpr float kTileWorld = kTileCells * kCellSize; // 10 units
constexpr int kMazeCells = 16;                       // 5-unit maze cells over the 80-unit floor
// 8 * 10 / 16 = 5 units. It has to divide the floor evenly for the last cell to end at the floor's
// edge.
constexpr float kMazeCell = kTiles * kTileWorld / kMazeCells;
constexpr int kSearches = 1000;
constexpr int kMaxPath = 1024;
constexpr int kMaxCorners = 256;
// Passed to both queries, so neither search has more nodes to work with than the other.
constexpr int kNodes = kScriptQueryNodeCount;

// The floor and the maze's walls as triangles.
struct Geometry
{
    std::vector<float> vertices;
    std::vector<int> triangles;

    // Two triangles, a-b-c and a-c-d. The corner order decides which way the face looks: going to
    // +z first and to +x next makes it face up, and Recast marks a triangle as walkable only when
    // its normal points up steeply enough.
    void Quad(const float* a, const float* b, const float* c, const float* d)
    {
        // Counted before the corners are appended, so it is the index of a.
        const int base = int(vertices.size() / 3);
        for (const float* p : {a, b, c, d})
            vertices.insert(vertices.end(), p, p + 3);
        triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    void Box(float x0, float z0, float x1, float z1, float height)
    {
        const float p[8][3] = {{x0, 0, z0},      {x1, 0, z0},      {x1, 0, z1},      {x0, 0, z1},
                               {x0, height, z0}, {x1, height, z0}, {x1, height, z1}, {x0, height, z1}};
        // The top, with its corners ordered to face up. The sides follow; there is no bottom, as
        // it would lie on the floor.
        Quad(p[4], p[7], p[6], p[5]);
        Quad(p[0], p[4], p[5], p[1]);
        Quad(p[1], p[5], p[6], p[2]);
        Quad(p[2], p[6], p[7], p[3]);
        Quad(p[3], p[7], p[4], p[0]);
    }
};

// A perfect maze by a randomised depth-first walk; the walls left standing become boxes.
Geometry MakeMaze()
{
    // Each of the 256 cells is entered exactly once and one wall is opened on entry, so exactly
    // one route joins two cells. That forces long detours on the searches.
    Geometry g;
    const float size = kTiles * kTileWorld;
    const float f[4][3] = {{0, 0, 0}, {0, 0, size}, {size, 0, size}, {size, 0, 0}};
    g.Quad(f[0], f[1], f[2], f[3]);
    std::vector<bool> visited(kMazeCells * kMazeCells, false);
    // Walls east of and north of each cell.
    std::vector<bool> east(kMazeCells * kMazeCells, true), north(kMazeCells * kMazeCells, true);
    Bench::Random random(115);
    std::vector<int> stack = {0};
    visited[0] = true;
    // Works from the newest cell and steps back when it is stuck. The loop ends when the start
    // cell itself is popped, which happens after every reachable cell has been visited.
    while (!stack.empty())
    {
        const int cell = stack.back();
        const int x = cell % kMazeCells, z = cell / kMazeCells;
        int options[4], count = 0;
        // The column test comes first because cell + 1 alone would wrap around: cell 15 ends row
        // 0, and 16 is the first cell of row 1, not its neighbour. The codes are 0 for +x, 1 for
        // -x, 2 for +z and 3 for -z.
        if (x + 1 < kMazeCells && !visited[size_t(cell + 1)])
            options[count++] = 0;
        if (x > 0 && !visited[size_t(cell - 1)])
            options[count++] = 1;
        if (z + 1 < kMazeCells && !visited[size_t(cell + kMazeCells)])
            options[count++] = 2;
        if (z > 0 && !visited[size_t(cell - kMazeCells)])
            options[count++] = 3;
        if (count == 0)
        {
            stack.pop_back();
            continue;
        }
        const int choice = options[random.Range(0, size_t(count - 1))];
        // From cell 17, choice 2 leads to 33 and choice 1 to 16.
        const int next = cell + (choice == 0 ? 1 : choice == 1 ? -1 : choice == 2 ? kMazeCells : -kMazeCells);
        // A wall is stored once, with the cell on its west or south side. A step to the west or
        // south therefore opens the wall of the cell entered, not of the one left.
        if (choice == 0)
            east[size_t(cell)] = false;
        else if (choice == 1)
            east[size_t(next)] = false;
        else if (choice == 2)
            north[size_t(cell)] = false;
        else
            north[size_t(next)] = false;
        visited[size_t(next)] = true;
        stack.push_back(next);
    }
    // Half the wall's thickness. Walls also run this much past both ends, so two that meet at a
    // corner leave no gap.
    const float half = 0.25f;
    for (int z = 0; z < kMazeCells; ++z)
    {
        for (int x = 0; x < kMazeCells; ++x)
        {
            const float x1 = float(x + 1) * kMazeCell, z1 = float(z + 1) * kMazeCell;
            // Walls on the outer edge are skipped, as the floor ends there anyway. The east wall
            // of cell (0,0) spans x 4.75 to 5.25 and z -0.25 to 5.25.
            if (east[size_t(z * kMazeCells + x)] && x + 1 < kMazeCells)
                g.Box(x1 - half, z1 - kMazeCell - half, x1 + half, z1 + half, 2.0f);
            if (north[size_t(z * kMazeCells + x)] && z + 1 < kMazeCells)
                g.Box(x1 - kMazeCell - half, z1 - half, x1 + half, z1 + half, 2.0f);
        }
    }
    return g;
}

// Owns nothing by itself: whoever calls BuildRecastTile frees both meshes with rcFreePolyMesh and
// rcFreePolyMeshDetail.
struct RecastTile
{
    rcPolyMesh* mesh = nullptr;
    rcPolyMeshDetail* detail = nullptr;
};

// An axis-aligned box (min x, y, z, max x, y, z) marked unwalkable.
using UnwalkableBox = std::array<float, 6>;

// One tile through the Recast pipeline, with a border of cells around it.
RecastTile BuildRecastTile(rcContext& context, const Geometry& g, int tx, int ty,
                           const std::vector<UnwalkableBox>* unwalkable = nullptr)
{
    // World sizes turned into cells: height 2 / 0.1 = 20, climb 0.4 / 0.1 = 4, radius 0.5 / 0.2 =
    // 2.5, rounded up to 3. Rounding height and radius up and climb down keeps the result on the
    // strict side. ToDetourTile repeats the same world values.
    const int walkableHeight = int(std::ceil(2.0f / kCellHeight));
    const int walkableClimb = int(std::floor(0.4f / kCellHeight));
    const int walkableRadius = int(std::ceil(0.5f / kCellSize));
    // The radius plus 3 cells, 6 here. The tile must see the geometry around it, or erosion would
    // treat its seams as edges and cut it off from its neighbours.
    const int border = walkableRadius + 3;
    // Tile 1 covers 10 to 20 and is widened by 6 * 0.2 = 1.2 on both sides, so it is built from
    // 8.8 to 21.2: 12.4 units, which are the 62 cells of width.
    const float bmin[3] = {float(tx) * kTileWorld - float(border) * kCellSize, -1.0f,
                           float(ty) * kTileWorld - float(border) * kCellSize};
    const float bmax[3] = {float(tx + 1) * kTileWorld + float(border) * kCellSize, 3.0f,
                           float(ty + 1) * kTileWorld + float(border) * kCellSize};
    const int width = kTileCells + border * 2;
    RecastTile tile;
    rcHeightfield* solid = rcAllocHeightfield();
    rcCreateHeightfield(&context, *solid, width, width, bmin, bmax, kCellSize, kCellHeight);
    const int triangleCount = int(g.triangles.size() / 3);
    // Starts as zero, Recast's unwalkable area; the marking below raises the triangles that are
    // flat enough.
    std::vector<unsigned char> areas(size_t(triangleCount), 0);
    rcMarkWalkableTriangles(&context, 45.0f, g.vertices.data(), int(g.vertices.size() / 3), g.triangles.data(),
                            triangleCount, areas.data());
    rcRasterizeTriangles(&context, g.vertices.data(), int(g.vertices.size() / 3), g.triangles.data(), areas.data(),
                         triangleCount, *solid, walkableClimb);
    // The filters change the solid spans and so must run before the compact field is made from
    // them. Low obstacles come first, so that a step the agent can climb is walkable by the time
    // ledges are judged.
    rcFilterLowHangingWalkableObstacles(&context, walkableClimb, *solid);
    rcFilterLedgeSpans(&context, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, walkableHeight, *solid);
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&context, walkableHeight, walkableClimb, *solid, *compact);
    rcFreeHeightField(solid);
    rcErodeWalkableArea(&context, walkableRadius, *compact);
    // Marked after the erosion, so these boxes are not widened by the agent's radius. A caller
    // that wants that margin has to add it to the box, as CarveRecast does.
    if (unwalkable != nullptr)
        for (const UnwalkableBox& box : *unwalkable)
            rcMarkBoxArea(&context, box.data(), box.data() + 3, RC_NULL_AREA, *compact);
    // rcBuildRegions floods outwards from this distance field and cannot work without it.
    rcBuildDistanceField(&context, *compact);
    // Areas in cells: regions under 64 cells that stand alone are dropped, and those under 400 are
    // merged into a neighbour where possible.
    rcBuildRegions(&context, *compact, border, 8 * 8, 20 * 20);
    rcContourSet* contours = rcAllocContourSet();
    // The simplified outline may be off by 1.3 cells, and a border edge is split beyond 12 / 0.2 =
    // 60 cells.
    rcBuildContours(&context, *compact, 1.3f, int(12.0f / kCellSize), *contours);
    tile.mesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&context, *contours, 6, *tile.mesh);
    tile.detail = rcAllocPolyMeshDetail();
    // Height samples are 1.2 units apart, and the detail surface may be off by one cell height.
    rcBuildPolyMeshDetail(&context, *tile.mesh, *compact, kCellSize * 6.0f, kCellHeight, *tile.detail);
    rcFreeContourSet(contours);
    rcFreeCompactHeightfield(compact);
    return tile;
}

// Recast's border codes (0 −x, 1 +z, 2 +x, 3 −z) as our portal sides.
uint16_t ToNeighbourCode(uint16_t code)
{
    // An inner edge holds the neighbour's index from 0. Ours starts from 1, because 0 means no
    // neighbour: polygon 4 becomes 5.
    if (!(code & 0x8000))
        return uint16_t(code + 1);
    static const uint16_t kSides[4] = {0x8004, 0x8002, 0x8000, 0x8006};
    // The low four bits are the side. An edge with nothing behind it is 0xFFFF in Recast, which
    // gives 15 and so falls through to 0.
    const int border = code & 0xF;
    return border < 4 ? kSides[border] : 0;
}

TileBlobDescription ToOurTile(const RecastTile& tile, int tx, int ty)
{
    const rcPolyMesh& m = *tile.mesh;
    const rcPolyMeshDetail& d = *tile.detail;
    TileBlobDescription out;
    out.tileX = tx;
    out.tileY = ty;
    out.cellSize = kCellSize;
    // Recast stores vertices as whole cells from the mesh's minimum. With a minimum of 10 and
    // cells of 0.2, a stored 25 is 15 in the world; heights use the cell height instead.
    for (int v = 0; v < m.nverts; ++v)
    {
        const unsigned short* p = &m.verts[v * 3];
        out.vertices.push_back(
            Vector3f(m.bmin[0] + float(p[0]) * m.cs, m.bmin[1] + float(p[1]) * m.ch, m.bmin[2] + float(p[2]) * m.cs));
    }
    for (int i = 0; i < m.npolys; ++i)
    {
        // A polygon takes 2 * nvp shorts, twelve here: first its vertices, then the neighbour
        // across each edge. That is why the neighbour of edge k is read at nvp + k.
        const unsigned short* p = &m.polys[i * 2 * m.nvp];
        TileBlobPolygon polygon;
        // Polygons with fewer corners are padded with the null index, so the first one ends the
        // list.
        for (int k = 0; k < m.nvp && p[k] != RC_MESH_NULL_IDX; ++k)
        {
            polygon.vertices.push_back(p[k]);
            polygon.neighbours.push_back(ToNeighbourCode(p[m.nvp + k]));
        }
        // Four numbers for a polygon: first detail vertex, vertex count, first triangle, triangle
        // count.
        const unsigned int* sub = &d.meshes[i * 4];
        const int own = int(polygon.vertices.size());
        // The detail vertices begin with the polygon's own corners, which are stored already. With
        // 4 corners and 6 detail vertices, just the numbers 4 and 5 are copied. The triangles'
        // indices keep counting from the corners, so they need no change.
        for (unsigned int k = unsigned(own); k < sub[1]; ++k)
        {
            const float* v = &d.verts[(sub[0] + k) * 3];
            polygon.detailVertices.push_back(Vector3f(v[0], v[1], v[2]));
        }
        for (unsigned int t = 0; t < sub[3]; ++t)
        {
            // Three vertex indices and a fourth byte of edge flags, carried over as they are.
            const unsigned char* tri = &d.tris[(sub[2] + t) * 4];
            polygon.detailTriangles.insert(polygon.detailTriangles.end(), {tri[0], tri[1], tri[2], tri[3]});
        }
        out.polygons.push_back(polygon);
    }
    return out;
}

// Detour's tile data of the same Recast tile.
std::pair<unsigned char*, int> ToDetourTile(const RecastTile& tile, int tx, int ty)
{
    const rcPolyMesh& m = *tile.mesh;
    // One flag bit must be set: the default dtQueryFilter refuses polygons whose flags share no
    // bit with its mask, and the searches would find nothing.
    std::vector<unsigned short> flags(size_t(m.npolys), 1);
    std::vector<unsigned char> areas(size_t(m.npolys), 0);
    dtNavMeshCreateParams params;
    // Clears the fields not set below, among them the counts of off-mesh connections, which would
    // otherwise hold garbage.
    std::memset(&params, 0, sizeof params);
    params.verts = m.verts;
    params.vertCount = m.nverts;
    params.polys = m.polys;
    params.polyAreas = areas.data();
    params.polyFlags = flags.data();
    params.polyCount = m.npolys;
    params.nvp = m.nvp;
    params.detailMeshes = tile.detail->meshes;
    params.detailVerts = tile.detail->verts;
    params.detailVertsCount = tile.detail->nverts;
    params.detailTris = tile.detail->tris;
    params.detailTriCount = tile.detail->ntris;
    // In world units here, while the Recast build takes cells.
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.tileX = tx;
    params.tileY = ty;
    std::memcpy(params.bmin, m.bmin, sizeof params.bmin);
    std::memcpy(params.bmax, m.bmax, sizeof params.bmax);
    params.cs = m.cs;
    params.ch = m.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // On success the buffer comes from Detour's allocator and belongs to the caller until addTile
    // accepts it.
    if (!dtCreateNavMeshData(&params, &data, &size))
        return {nullptr, 0};
    return {data, size};
}

// A surface of our mesh and Detour's mesh for this many tiles of kTileWorld;
// -1 when Detour's cannot start.
int32_t StartBothMeshes(int tileCount, TiledNavMesh& ours, dtNavMesh* detour)
{
    NavMeshBuildSettings settings;
    // Given in cells, while Detour's parameters below take the world size: 50 cells of 0.2 are the
    // 10 units of kTileWorld.
    settings.cellSize = kCellSize;
    settings.tileSize = kTileCells;
    const int32_t surface = ours.CreateSurface(tileCount, settings, Vector3f(), Quaternionf());
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    params.tileWidth = params.tileHeight = kTileWorld;
    params.maxTiles = tileCount;
    // Tile and polygon numbers share a 32-bit reference with a salt of at least 10 bits. A hundred
    // tiles need 7 bits and 16384 polygons 14, which leaves 11; much larger limits would make init
    // fail.
    params.maxPolys = 1 << 14;
    return dtStatusFailed(detour->init(&params)) ? -1 : surface;
}

// One Recast tile of the geometry added to both meshes (an empty tile to
// neither).
bool AddRecastTile(rcContext& context, const Geometry& g, int tx, int ty, int32_t surface, TiledNavMesh& ours,
                   std::vector<std::vector<uint8_t>>& blobs, dtNavMesh* detour)
{
    const RecastTile tile = BuildRecastTile(context, g, tx, ty);
    bool ok = true;
    if (tile.mesh->npolys > 0)
    {
        // The blob goes into the caller's list first, because our mesh is given its address and no
        // ownership. The list must live as long as the mesh; growing it is harmless, as moving a
        // vector keeps its buffer.
        blobs.push_back(WriteTileBlob(ToOurTile(tile, tx, ty)));
        ok = !NavStatusFailed(ours.AddTile(blobs.back().data(), int32_t(blobs.back().size()), 0, surface, nullptr));
        // Detour's data is not made when our mesh refused the tile, since nobody would take it
        // over.
        const auto [data, size] = ok ? ToDetourTile(tile, tx, ty) : std::pair<unsigned char*, int>{nullptr, 0};
        // With DT_TILE_FREE_DATA the Detour mesh frees the buffer together with the tile.
        ok = ok && data != nullptr && !dtStatusFailed(detour->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr));
    }
    // Reached by every outcome above, as both meshes have copied what they need by now.
    rcFreePolyMesh(tile.mesh);
    rcFreePolyMeshDetail(tile.detail);
    return ok;
}

// Holds a plain array so that it can be passed to Detour as a float pointer.
struct Point
{
    float p[3];
};

// Both meshes of the maze, and the search pairs on them.
struct Maze
{
    TiledNavMesh ours;
    std::vector<std::vector<uint8_t>> blobs;
    dtNavMesh* detour = nullptr;
    std::vector<Point> starts, ends;
    // Set as the last act of the constructor. An early return leaves it false, and the benchmarks
    // test it before they touch either mesh.
    bool built = false;

    Maze()
    {
        // The false turns off Recast's logging and timers.
        rcContext context(false);
        const Geometry g = MakeMaze();
        detour = dtAllocNavMesh();
        const int32_t surface = StartBothMeshes(kTiles * kTiles, ours, detour);
        if (surface < 0)
            return;
        blobs.reserve(kTiles * kTiles);
        for (int ty = 0; ty < kTiles; ++ty)
        {
            for (int tx = 0; tx < kTiles; ++tx)
            {
                if (!AddRecastTile(context, g, tx, ty, surface, ours, blobs, detour))
                    return;
            }
        }
        Bench::Random random(28105);
        for (int i = 0; i < kSearches; ++i)
        {
            // Cell centres, away from the walls.
            auto centre = [&]
            {
                // Cell number 3 gives 3.5 * 5 = 17.5, the middle of 15 to 20 and 2.25 units from
                // the faces of walls on either side. Start and end are drawn independently and may
                // share a cell.
                return Point{{(float(random.Range(0, kMazeCells - 1)) + 0.5f) * kMazeCell, 0.0f,
                              (float(random.Range(0, kMazeCells - 1)) + 0.5f) * kMazeCell}};
            };
            starts.push_back(centre());
            ends.push_back(centre());
        }
        built = true;
    }
    // Frees the tiles' buffers as well, since they were handed over at addTile.
    ~Maze() { dtFreeNavMesh(detour); }
};

Maze& GetMaze()
{
    // Built by whichever search benchmark runs first and shared with the other, so both search the
    // same pairs on the same maze.
    static Maze maze;
    return maze;
}

void SearchOurs(benchmark::State& state)
{
    Maze& maze = GetMaze();
    if (!maze.built)
        return Bench::Fail(state, "the maze could not be built");
    // Made once and reused for every search, so its node memory is not part of the timing.
    NavQuery query(&maze.ours, kNodes);
    AreaFilter filter;
    const Vector3f extents(2, 4, 2);
    std::vector<PolygonRef> startRefs, endRefs;
    // The polygons are looked up before the clock starts, so what is measured is the path and its
    // corners, not the lookup.
    for (int i = 0; i < kSearches; ++i)
    {
        PolygonRef a = 0, b = 0;
        query.FindNearestPolygon(Vector3f(maze.starts[i].p[0], 0, maze.starts[i].p[2]), extents, filter, &a, nullptr);
        query.FindNearestPolygon(Vector3f(maze.ends[i].p[0], 0, maze.ends[i].p[2]), extents, filter, &b, nullptr);
        // The reference 0 stands for "nothing found" within the extents.
        if (a == 0 || b == 0)
            return Bench::Fail(state, "a maze cell has no polygon");
        startRefs.push_back(a);
        endRefs.push_back(b);
    }
    std::vector<PolygonRef> path(kMaxPath), cornerRefs(kMaxCorners);
    std::vector<Vector3f> corners(kMaxCorners);
    std::vector<uint8_t> flags(kMaxCorners);
    for (auto _ : state)
    {
        // The clock is read by hand and reported through SetIterationTime, so the checks after the
        // searches do not count.
        const auto start = std::chrono::steady_clock::now();
        int total = 0;
        for (int i = 0; i < kSearches; ++i)
        {
            const Vector3f from(maze.starts[i].p[0], 0, maze.starts[i].p[2]);
            const Vector3f to(maze.ends[i].p[0], 0, maze.ends[i].p[2]);
            // Begin, continue, finish and copy must follow in this order: each works on the state
            // the one before left in the query.
            query.BeginPathSearch(startRefs[i], endRefs[i], from, to, &filter);
            // A budget this large lets one call carry the search through, where a game would
            // spread it over frames.
            query.ContinuePathSearch(65535, nullptr);
            int count = 0;
            // Gives the path's length, which the copy and the corner search below take as input.
            query.FinishPathSearch(count);
            query.CopyPathResult(path.data(), count, kMaxPath);
            int cornerCount = 0;
            // Turns the row of polygons into the points where the route bends.
            query.FindCorners(from, to, path.data(), count, corners.data(), flags.data(), cornerRefs.data(),
                              cornerCount, kMaxCorners);
            total += cornerCount;
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(total);
        // A route has at least its start and its end, so 1000 searches must give 2000 corners or
        // more. Fewer means that some of them failed.
        if (total < kSearches * 2)
            return Bench::Fail(state, "searches gave too few corners");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void SearchDetour(benchmark::State& state)
{
    Maze& maze = GetMaze();
    if (!maze.built)
        return Bench::Fail(state, "the maze could not be built");
    // The deleter returns the query to Detour's allocator on every way out, the early failures
    // included.
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(), dtFreeNavMeshQuery);
    query->init(maze.detour, kNodes);
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    std::vector<dtPolyRef> startRefs, endRefs;
    for (int i = 0; i < kSearches; ++i)
    {
        dtPolyRef a = 0, b = 0;
        query->findNearestPoly(maze.starts[i].p, extents, &filter, &a, nullptr);
        query->findNearestPoly(maze.ends[i].p, extents, &filter, &b, nullptr);
        if (a == 0 || b == 0)
            return Bench::Fail(state, "a maze cell has no Detour polygon");
        startRefs.push_back(a);
        endRefs.push_back(b);
    }
    std::vector<dtPolyRef> path(kMaxPath), cornerRefs(kMaxCorners);
    std::vector<float> corners(kMaxCorners * 3);
    std::vector<unsigned char> flags(kMaxCorners);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        int total = 0;
        for (int i = 0; i < kSearches; ++i)
        {
            int count = 0;
            // Detour's counterpart of the four calls above: the whole search in one call, with the
            // same path limit.
            query->findPath(startRefs[i], endRefs[i], maze.starts[i].p, maze.ends[i].p, &filter, path.data(), &count,
                            kMaxPath);
            int cornerCount = 0;
            query->findStraightPath(maze.starts[i].p, maze.ends[i].p, path.data(), count, corners.data(), flags.data(),
                                    cornerRefs.data(), &cornerCount, kMaxCorners);
            total += cornerCount;
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// ---- crowds -------------------------------------------------------------------

constexpr int kFloorTiles = 10; // 100 x 100 units
constexpr int kCrowdAgents = 500;
// At 1/30 s a step this is ten simulated seconds, in which an agent at 3.5 units a second covers
// 35 units at most. Many agents are therefore still walking at the end.
constexpr int kCrowdUpdates = 300;
constexpr int kCrowdWorkers = 8;
constexpr float kCrowdStep = 1.0f / 30.0f;

// Both meshes of the open floor.
struct OpenFloor
{
    TiledNavMesh ours;
    std::vector<std::vector<uint8_t>> blobs;
    dtNavMesh* detour = nullptr;
    // As in the maze, true only when all 100 tiles are in both meshes.
    bool built = false;

    OpenFloor()
    {
        rcContext context(false);
        Geometry g;
        const float size = kFloorTiles * kTileWorld;
        // One quad for the whole floor. Each tile rasterises just the part inside its own bounds.
        const float f[4][3] = {{0, 0, 0}, {0, 0, size}, {size, 0, size}, {size, 0, 0}};
        g.Quad(f[0], f[1], f[2], f[3]);
        detour = dtAllocNavMesh();
        const int32_t surface = StartBothMeshes(kFloorTiles * kFloorTiles, ours, detour);
        if (surface < 0)
            return;
        blobs.reserve(kFloorTiles * kFloorTiles);
        for (int ty = 0; ty < kFloorTiles; ++ty)
            for (int tx = 0; tx < kFloorTiles; ++tx)
                if (!AddRecastTile(context, g, tx, ty, surface, ours, blobs, detour))
                    return;
        built = true;
    }
    ~OpenFloor() { dtFreeNavMesh(detour); }
};

OpenFloor& GetOpenFloor()
{
    static OpenFloor floor;
    return floor;
}

// Agent i starts on a grid in the floor's west half and walks to the mirror
// point in the east half.
Point CrowdStart(int i)
{
    // Twenty agents to a row, 2 units apart, and 25 rows, 3.6 apart: agent 45 is in column 5 of
    // row 2, at (15, 12.2). The last row lies at 91.4, still on the floor.
    return Point{{5.0f + float(i % 20) * 2.0f, 0.0f, 5.0f + float(i / 20) * 3.6f}};
}

Point CrowdTarget(int i)
{
    const Point start = CrowdStart(i);
    // Agent 45 goes from (15, 12.2) to (85, 87.8). As every route passes through the floor's
    // centre, the agents get in each other's way and avoidance has work to do.
    return Point{{100.0f - start.p[0], 0.0f, 100.0f - start.p[2]}};
}

void CrowdOurs(benchmark::State& state)
{
    OpenFloor& floor = GetOpenFloor();
    if (!floor.built)
        return Bench::Fail(state, "the floor could not be built");
    // The job system is shared, so the first benchmark to need it creates it, and its thread count
    // then holds for those that run later.
    if (!IsJobSystemCreated())
    {
        InitializeJobSystem(kCrowdWorkers + 1);
        Bench::AtEnd([] { ShutdownJobSystem(); });
    }
    AgentParameters params;
    params.radius = 0.5f;
    params.maxSpeed = 3.5f;
    params.maxAcceleration = 8.0f;
    params.updateFlags = kCrowdUpdateAvoidance | kCrowdUpdateAutoBraking;
    params.obstacleAvoidanceType = 1;
    for (auto _ : state)
    {
        // A new crowd for every iteration, so each one starts from the same positions. Setting it
        // up stays outside the clock.
        AgentCrowd crowd;
        crowd.Init(4);
        crowd.InitQueries(&floor.ours, nullptr, kNodes);
        for (int i = 0; i < kCrowdAgents; ++i)
        {
            const Point from = CrowdStart(i), to = CrowdTarget(i);
            const CrowdHandle agent = crowd.AddAgent(Vector3f(from.p[0], 0, from.p[2]), -1, 0, params);
            // A handle of 0 means the agent was not placed. Testing it first keeps the move
            // request from getting an invalid handle.
            if (agent == 0 || !crowd.RequestMoveTarget(agent, Vector3f(to.p[0], 0, to.p[2])))
                return Bench::Fail(state, "an agent could not be placed");
        }
        crowd.pathfindingIterationsPerFrame = 1 << 20; // every path at once, as DetourCrowd's queue gives them
        const auto start = std::chrono::steady_clock::now();
        for (int update = 0; update < kCrowdUpdates; ++update)
            crowd.Update(kCrowdStep);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void CrowdDetour(benchmark::State& state)
{
    OpenFloor& floor = GetOpenFloor();
    if (!floor.built)
        return Bench::Fail(state, "the floor could not be built");
    dtCrowdAgentParams params;
    // Zero also selects query filter 0, the one the target lookup below uses.
    std::memset(&params, 0, sizeof params);
    params.radius = 0.5f;
    params.height = 2.0f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 3.5f;
    // Ranges as multiples of the radius: 0.5 * 12 = 6 units for neighbours and 0.5 * 30 = 15 for
    // shortening the path.
    params.collisionQueryRange = params.radius * 12.0f;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    params.obstacleAvoidanceType = 1;
    const float extents[3] = {10, 7.5f, 10};
    for (auto _ : state)
    {
        // New for each iteration like our crowd, and freed after the time has been taken.
        std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
        if (!crowd->init(kCrowdAgents, params.radius, floor.detour))
            return Bench::Fail(state, "DetourCrowd did not start");
        // The crowd's own query, so targets are looked up on the mesh and with the filter its
        // agents walk by.
        const dtNavMeshQuery* query = crowd->getNavMeshQuery();
        for (int i = 0; i < kCrowdAgents; ++i)
        {
            const Point from = CrowdStart(i), to = CrowdTarget(i);
            const int agent = crowd->addAgent(from.p, &params);
            dtPolyRef target = 0;
            float nearest[3];
            query->findNearestPoly(to.p, extents, crowd->getFilter(0), &target, nearest);
            // The target is tested before nearest is used, because the lookup fills that point
            // only when it finds a polygon.
            if (agent < 0 || target == 0 || !crowd->requestMoveTarget(agent, target, nearest))
                return Bench::Fail(state, "a DetourCrowd agent could not be placed");
        }
        const auto start = std::chrono::steady_clock::now();
        for (int update = 0; update < kCrowdUpdates; ++update)
            crowd->update(kCrowdStep, nullptr);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// ---- the navigation system ---------------------------------------------------

constexpr int kSystemAgents = 1000;
constexpr int kSystemFrames = 300;

// Agent i starts on a 25 x 40 grid in the floor's west half and walks to the
// mirror point across the floor's centre.
Vector3f SystemStart(int i)
{
    // Agent 30 is in column 5 of row 1, at (13, 7.3). The grid reaches x = 43.4 and z = 94.7, so
    // it stays on the floor and in its west half.
    return Vector3f(5.0f + float(i % 25) * 1.6f, 0.0f, 5.0f + float(i / 25) * 2.3f);
}

Vector3f SystemTarget(int i)
{
    // Agent 30 is sent from (13, 7.3) to (87, 92.7).
    const Vector3f start = SystemStart(i);
    return Vector3f(100.0f - start.x, 0.0f, 100.0f - start.z);
}

// The type system with the navigation module and a time manager stepping
// 1/30 s a frame, the open floor baked into a NavMeshData and loaded, and
// 1000 game objects with a NavMeshAgent each; made once.
struct NavigationWorld
{
    NavigationSystem* system = nullptr;
    std::vector<NavMeshAgent*> agents;
    TimeManager* time = nullptr;
    // The time the manager's clock reads. It moves only in Frame, so the simulation does not
    // depend on how fast the machine is.
    double now = 100.0;

    NavigationWorld()
    {
        // Registration comes first: the module, the manager, the data and the agents below are all
        // made from these classes.
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                Behaviour::RegisterType(registry);
                GameManager::RegisterClass(registry);
                TimeManager::RegisterClass(registry);
                RegisterNavigationClasses(registry);
            });
        InitializeNavigationModule();
        system = GetNavigationSystem();
        time = Object::Produce<TimeManager>();
        time->Reset();
        // The clock keeps a pointer to this object, which therefore must not move;
        // GetNavigationWorld holds it as a static. The second callback does nothing, so nothing
        // waits for real time.
        time->SetClock(
            {[](void* self) { return static_cast<NavigationWorld*>(self)->now; }, [](double, void*) {}, this});
        time->SetCaptureFramerate(30);
        time->ResetTime(true);
        GlobalManagerSlots::SetManager(kTimeManagerSlot, time);
        OpenFloor& floor = GetOpenFloor();
        NavMeshData* data = Object::Produce<NavMeshData>();
        NavMeshBuildSettings settings;
        settings.cellSize = kCellSize;
        settings.tileSize = kTileCells;
        data->SetBuildSettings(settings);
        for (const std::vector<uint8_t>& blob : floor.blobs)
        {
            // The bytes are copied into the asset, so the floor's own blobs go on serving its mesh
            // undisturbed.
            NavMeshTileData tile;
            for (uint8_t byte : blob)
                tile.m_MeshData.PushBack(byte);
            data->GetNavMeshTiles().push_back(tile);
        }
        // A failure leaves agents empty. SystemFrames sees that by the count, so no separate flag
        // is needed. Adding the data comes before the agents are made, so that they have a mesh to
        // stand on.
        if (!floor.built || system == nullptr || system->AddNavMeshDataAtOwnPose(*data) == 0)
            return;
        // The null marks the end of the list.
        const char* const classes[] = {"Transform", "NavMeshAgent", nullptr};
        for (int i = 0; i < kSystemAgents; ++i)
        {
            GameObject* object = CreateEngineGameObject("Agent", classes);
            object->GetTransform()->SetPosition(SystemStart(i));
            agents.push_back(object->FindComponent<NavMeshAgent>());
        }
        Frame(); // the first frame after the reset stands still
    }
    void Frame()
    {
        // The clock has to move before Update reads it, or the frame would see no time pass.
        now += 1.0 / 30.0;
        time->Update();
    }
    // Every agent back at its start with its destination; false when one is not placed.
    bool Restart()
    {
        // Warp comes first, so that the route is asked for from the start position and not from
        // where the last iteration left the agent.
        for (int i = 0; i < kSystemAgents; ++i)
            if (!agents[size_t(i)]->Warp(SystemStart(i)) || !agents[size_t(i)]->SetDestination(SystemTarget(i)))
                return false;
        return true;
    }
};

NavigationWorld& GetNavigationWorld()
{
    static NavigationWorld world;
    return world;
}

// Both versions drive the same agents through the same frames. With true the system's two updates
// run, with false just the crowd's, so the gap between them is what the system adds around the
// crowd.
template <bool kWholeSystem> void SystemFrames(benchmark::State& state)
{
    if (!IsJobSystemCreated())
    {
        InitializeJobSystem(kCrowdWorkers + 1);
        Bench::AtEnd([] { ShutdownJobSystem(); });
    }
    NavigationWorld& world = GetNavigationWorld();
    // The constructor makes all the agents or none, so the count tells whether it got through.
    if (world.agents.size() != size_t(kSystemAgents))
        return Bench::Fail(state, "the floor or its agents could not be made");
    for (auto _ : state)
    {
        // Outside the clock, and needed in every iteration, as the agents are shared and have
        // walked away.
        if (!world.Restart())
            return Bench::Fail(state, "an agent could not be placed");
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kSystemFrames; ++frame)
        {
            // Part of the timing in both versions, so it does not favour either.
            world.Frame();
            // Decided at compile time, so the timed loop carries no branch for it.
            if constexpr (kWholeSystem)
            {
                world.system->Update();
                world.system->UpdateObstacles();
            }
            else
                world.system->GetCrowd()->Update(world.time->GetDeltaTime());
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// ---- the run-time builder -------------------------------------------------------

constexpr int kBuildBoxes = 200;

// The 100 x 100 floor (top face at 0) and 200 boxes of 1 to 3 units on it.
std::vector<NavMeshBuildSource> BuildSources()
{
    std::vector<NavMeshBuildSource> sources;
    NavMeshBuildSource floor;
    // The box is 1 high with its centre at -0.5, which puts its top at 0.
    floor.transform.SetTranslate(Vector3f(50, -0.5f, 50));
    floor.size = Vector3f(100, 1, 100);
    floor.shape = kShapeBox;
    sources.push_back(floor);
    // A fixed seed gives the same boxes on every call. BuildOurs and RawBuild call this function
    // separately and would otherwise build different floors.
    uint32_t seed = 12345;
    // The multiplication wraps at 32 bits, which unsigned arithmetic allows. Dropping the low 8
    // bits leaves 24, as many as a float holds exactly, so the result is at least 0 and below 1.
    const auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (int i = 0; i < kBuildBoxes; ++i)
    {
        // Copied from the floor to take over its shape; the place and the size are replaced below.
        NavMeshBuildSource box = floor;
        const Vector3f size(1 + 2 * next(), 1 + 2 * next(), 1 + 2 * next());
        // Lifted by half its height so that it stands on the floor: a box 2 high has its centre at
        // 1. The centres lie between 2 and 98, so even a 3-unit box stays within the floor.
        box.transform.SetTranslate(Vector3f(2 + 96 * next(), size.y * 0.5f, 2 + 96 * next()));
        box.size = size;
        sources.push_back(box);
    }
    return sources;
}

// Centre and half-size: x and z run from -10 to 110 and y from -20 to 20, which leaves a margin
// around the floor.
const AABB kBuildBounds(Vector3f(50, 0, 50), Vector3f(60, 20, 60));

void BuildOurs(benchmark::State& state)
{
    // Called for its side effect: without the registered classes the NavMeshData below could not
    // be produced.
    GetNavigationWorld(); // the navigation classes
    const std::vector<NavMeshBuildSource> sources = BuildSources();
    const NavMeshBuildSettings settings;
    for (auto _ : state)
    {
        // New each time, so no tiles of the last iteration can be reused.
        NavMeshData* data = Object::Produce<NavMeshData>();
        const auto start = std::chrono::steady_clock::now();
        const bool built = RuntimeNavMeshBuilder::UpdateNavMeshData(*data, settings, sources.data(),
                                                                    int32_t(sources.size()), kBuildBounds);
        const auto end = std::chrono::steady_clock::now();
        // Read before the object is destroyed, since the tiles go with it.
        const bool empty = data->GetNavMeshTiles().empty();
        DestroyObjectInstance(data);
        if (!built || empty)
            return Bench::Fail(state, "the floor built no tiles");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// The sources as world triangles, and the tile grid and configuration our
// planning derives for them.
struct RawBuild
{
    std::vector<float> vertices;
    std::vector<int> triangles;
    rcConfig config{};
    std::vector<std::pair<int, int>> tiles;
    std::vector<int> polygons;

    RawBuild()
    {
        MinMaxAABB all;
        // Done once, before the clock starts: turning the sources into triangles and planning the
        // grid are not part of Recast's time.
        for (const NavMeshBuildSource& source : BuildSources())
        {
            BuildSourceRecord record;
            record.transform = source.transform;
            record.shape = uint8_t(source.shape);
            record.size = source.size;
            DynamicArray<Vector3f> v(kMemTempAlloc);
            std::vector<int32_t> t;
            RuntimeNavMeshBuilder::TriangulateSource(record, v, t);
            // Each source numbers its vertices from 0. With 8 vertices already stored, its index 3
            // becomes 11.
            const int base = int(vertices.size() / 3);
            for (const Vector3f& p : v)
            {
                vertices.insert(vertices.end(), {p.x, p.y, p.z});
                all.Encapsulate(p);
            }
            for (int32_t index : t)
                triangles.push_back(base + index);
        }
        NavMeshBuildSettings settings;
        // The same default settings and bounds as in BuildOurs, put through the same validation,
        // so both build with one configuration.
        ValidateBuildSettings(settings, nullptr, NavMeshBuildSettings(), kBuildBounds);
        RuntimeNavMeshBuilder::ComputeBuildConfig(all, settings, config);
        const float w = float(config.tileSize) * config.cs;
        // Counts both ends. With tiles of 10 units, a minimum of -0.5 and a maximum of 100 give
        // the tiles -1 to 10; the floor function is what sends -0.5 to -1 and not to 0.
        for (int y = int(std::floor(config.bmin[2] / w)); y <= int(std::floor(config.bmax[2] / w)); ++y)
            for (int x = int(std::floor(config.bmin[0] / w)); x <= int(std::floor(config.bmax[0] / w)); ++x)
                tiles.push_back({x, y});
        // One slot for each tile, so jobs running side by side write to different elements and
        // need no lock. The vector must not be resized while they run.
        polygons.resize(tiles.size());
    }

    // The plain function the job system can call; it turns the pointer back into the object.
    static void TileJob(void* self, unsigned index) { static_cast<RawBuild*>(self)->BuildTile(index); }

    void BuildTile(unsigned index)
    {
        rcConfig tc;
        // Reset first, so that a tile left early does not keep the count of the iteration before.
        polygons[index] = 0;
        if (!RuntimeNavMeshBuilder::ComputeTileConfig(config, tc, tiles[index].first, tiles[index].second))
            return;
        // The context and all fields are local to the job. The triangles are shared, but only
        // read.
        rcContext ctx(false);
        rcHeightfield* hf = rcAllocHeightfield();
        rcCreateHeightfield(&ctx, *hf, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch);
        const int count = int(triangles.size() / 3);
        std::vector<unsigned char> areas(size_t(count), 0);
        rcMarkWalkableTriangles(&ctx, tc.walkableSlopeAngle, vertices.data(), int(vertices.size() / 3),
                                triangles.data(), count, areas.data());
        rcRasterizeTriangles(&ctx, vertices.data(), int(vertices.size() / 3), triangles.data(), areas.data(), count,
                             *hf, tc.walkableClimb);
        rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, *hf);
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *hf, *chf);
        rcFreeHeightField(hf);
        rcErodeWalkableArea(&ctx, tc.walkableRadius, *chf);
        // Sweeps the regions in one pass and needs no distance field, unlike the pipeline in
        // BuildRecastTile.
        rcBuildRegionsMonotone(&ctx, *chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea);
        rcContourSet* contours = rcAllocContourSet();
        rcBuildContours(&ctx, *chf, tc.maxSimplificationError, tc.maxEdgeLen, *contours, RC_CONTOUR_TESS_WALL_EDGES);
        rcPolyMesh* mesh = rcAllocPolyMesh();
        rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
        // A tile without contours keeps the count 0; the empty meshes are still freed below.
        if (contours->nconts > 0 && rcBuildPolyMesh(&ctx, *contours, tc.maxVertsPerPoly, *mesh))
        {
            rcBuildPolyMeshDetail(&ctx, *mesh, *chf, tc.detailSampleDist, tc.detailSampleMaxError, *detail);
            polygons[index] = mesh->npolys;
        }
        rcFreePolyMeshDetail(detail);
        rcFreePolyMesh(mesh);
        rcFreeContourSet(contours);
        rcFreeCompactHeightfield(chf);
    }
};

void BuildRaw(benchmark::State& state)
{
    // Built once and reused. BuildTile writes nothing but its own slot in polygons, so iterations
    // do not affect each other.
    RawBuild raw;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        JobGroupHandle jobs;
        SubmitParallelJob(jobs, &RawBuild::TileJob, &raw, int(raw.tiles.size()), nullptr);
        // The counts below may be read only after the jobs are done, and the time has to include
        // them.
        WaitForJobGroup(jobs);
        const auto end = std::chrono::steady_clock::now();
        int total = 0;
        for (int count : raw.polygons)
            total += count;
        // The total is checked after the clock has stopped. Single tiles may be empty, but not all
        // of them.
        if (total == 0)
            return Bench::Fail(state, "Recast built no polygons");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

// ---- obstacle carving ---------------------------------------------------------

constexpr int kCarveTiles = 4; // 4 x 4 tiles of the open floor's kind
// Equal to the tile count, 4 * 4, and the code depends on it: obstacle i belongs to tile i, and
// both the check in CarveOurs and the jobs of CarveRecast use this number as the number of tiles.
constexpr int kCarveObstacles = 16;
constexpr int kCarveFrames = 100;

// Obstacle i circles the middle of tile i, 2 units out, a tenth of a radian a frame.
Vector3f CarveObstacleCentre(int i, int frame)
{
    // One round takes about 63 frames. Adding i sets the obstacles at different points of their
    // circles.
    const float angle = float(frame) * 0.1f + float(i);
    // Obstacle 5 circles (15, 15). A box of half-size 1, widened by the radius 0.5, stays between
    // 1.5 and 8.5 of its 10-unit tile, so it never reaches into a neighbouring tile.
    return Vector3f(float(i % kCarveTiles) * kTileWorld + 5.0f + 2.0f * std::cos(angle), 0.5f,
                    float(i / kCarveTiles) * kTileWorld + 5.0f + 2.0f * std::sin(angle));
}

// A box obstacle of half-extents 1 that moves every frame.
struct MovingBox final : CarvingObstacle
{
    CarveShape shape;
    // The sign of a move: MoveTo raises it with every change of the shape. A new way to change the
    // shape has to raise it too.
    int32_t version = 0;
    int32_t GetCarveVersion() const override { return version; }
    void GetCarveShape(CarveShape& out) const override { out = shape; }
    void MoveTo(const Vector3f& centre)
    {
        shape.kind = kCarveShapeBox;
        shape.centre = centre;
        shape.extents = Vector3f(1, 1, 1);
        // Derived from centre and extents, so it has to be set after them.
        shape.bounds = MinMaxAABB(centre - shape.extents, centre + shape.extents);
        ++version;
    }
};

// The floor of 4 x 4 Recast tiles as the carving sees it: one surface of a
// mesh of our own whose baked blobs stay here.
struct CarveFloor final : CarvingSurfaceAccess
{
    Geometry geometry;
    TiledNavMesh mesh;
    NavMeshBuildSettings settings;
    int32_t surface = 0;
    // The uncarved tiles, in the order ty * 4 + tx. The mesh points into these buffers, and
    // ReloadSurfaceTile knows a baked tile by that address, so they must not change after the
    // constructor.
    std::vector<std::vector<uint8_t>> baked;
    // The tile now in the mesh at each index of baked, or 0 for none. It changes with every
    // removal and replacement.
    std::vector<PolygonRef> refs;
    bool built = false;

    CarveFloor()
    {
        const float size = kCarveTiles * kTileWorld;
        const float f[4][3] = {{0, 0, 0}, {0, 0, size}, {size, 0, size}, {size, 0, 0}};
        geometry.Quad(f[0], f[1], f[2], f[3]);
        settings.cellSize = kCellSize;
        settings.tileSize = kTileCells;
        surface = mesh.CreateSurface(kCarveTiles * kCarveTiles, settings, Vector3f(), Quaternionf());
        rcContext context(false);
        for (int ty = 0; ty < kCarveTiles; ++ty)
            for (int tx = 0; tx < kCarveTiles; ++tx)
            {
                const RecastTile tile = BuildRecastTile(context, geometry, tx, ty);
                baked.push_back(WriteTileBlob(ToOurTile(tile, tx, ty)));
                rcFreePolyMesh(tile.mesh);
                rcFreePolyMeshDetail(tile.detail);
                // The slot must exist before the call, which writes the new tile's reference into
                // it.
                refs.push_back(0);
                if (NavStatusFailed(
                        mesh.AddTile(baked.back().data(), int32_t(baked.back().size()), 0, surface, &refs.back())))
                    return;
            }
        built = true;
    }

    void CollectTileBounds(std::vector<SurfaceTileBounds>& out) const override
    {
        out.clear();
        for (size_t i = 0; i < baked.size(); ++i)
        {
            // The blob starts with its header, so the bounds can be read in place, without parsing
            // the tile.
            const NavMeshHeader& h = *reinterpret_cast<const NavMeshHeader*>(baked[i].data());
            SurfaceTileBounds b{};
            std::memcpy(b.boundsMin, h.boundsMin, sizeof b.boundsMin);
            std::memcpy(b.boundsMax, h.boundsMax, sizeof b.boundsMax);
            b.surfaceId = surface;
            // The number that comes back as "tile" in the functions below.
            b.tileIndex = int32_t(i);
            out.push_back(b);
        }
    }
    const NavMeshBuildSettings& GetSurfaceBuildSettings(int32_t) const override { return settings; }
    // Hands out the address of the baked bytes, not a copy. The surface's id is ignored, here and
    // below, because there is just one.
    bool GetSurfaceTileData(int32_t, int32_t tile, const uint8_t*& data, int32_t& size) const override
    {
        data = baked[size_t(tile)].data();
        size = int32_t(baked[size_t(tile)].size());
        return true;
    }
    void ReloadSurfaceTile(int32_t, int32_t tile) override
    {
        const NavMeshTile* t = mesh.GetTileByRef(refs[size_t(tile)]);
        // The same address means that the uncarved tile is already in place, so nothing is done.
        if (t != nullptr && t->data == baked[size_t(tile)].data())
            return;
        // The old tile goes first, as the baked one takes the same place in the grid.
        RemoveSurfaceTile(surface, tile);
        mesh.AddTile(baked[size_t(tile)].data(), int32_t(baked[size_t(tile)].size()), 0, surface, &refs[size_t(tile)]);
    }
    void RemoveSurfaceTile(int32_t, int32_t tile) override
    {
        // Removing twice is harmless: the reference is cleared below, and 0 skips the call.
        if (refs[size_t(tile)] != 0)
            mesh.RemoveTile(refs[size_t(tile)], surface, nullptr, nullptr);
        refs[size_t(tile)] = 0;
    }
    void ReplaceSurfaceTile(int32_t, int32_t tile, uint8_t* blob, int32_t size) override
    {
        // On success the flag hands the blob over to the mesh. On failure nobody else holds it, so
        // it is freed here.
        if (NavStatusFailed(mesh.AddTile(blob, size, kTileFlagOwnsData, surface, &refs[size_t(tile)])))
            LabelFree(blob, kMemAI);
    }
    const TiledNavMesh* GetCarvingMesh() const override { return &mesh; }
};

CarveFloor& GetCarveFloor()
{
    static CarveFloor floor;
    return floor;
}

void StartCarveWorkers()
{
    // Called by both carving benchmarks, so either may run first or alone.
    if (!IsJobSystemCreated())
    {
        InitializeJobSystem(kCrowdWorkers + 1);
        Bench::AtEnd([] { ShutdownJobSystem(); });
    }
}

// Ours: every frame the 16 boxes move and one carve pass cuts their tiles
// again from the baked blobs.
void CarveOurs(benchmark::State& state)
{
    StartCarveWorkers();
    CarveFloor& floor = GetCarveFloor();
    if (!floor.built)
        return Bench::Fail(state, "the floor could not be built");
    for (auto _ : state)
    {
        // New for each iteration, but the floor is shared, which is why the iteration has to clear
        // its obstacles at the end.
        ObstacleCarving carving(floor);
        // Sized once and never grown: the carving is given the addresses of these elements.
        std::vector<MovingBox> boxes(kCarveObstacles);
        std::vector<int32_t> handles(kCarveObstacles, -1);
        for (int i = 0; i < kCarveObstacles; ++i)
            carving.AddObstacle(&boxes[size_t(i)], handles[size_t(i)]);
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kCarveFrames; ++frame)
        {
            // Every box moves in every frame, so no tile can be left as it was and each pass has
            // the full work to do.
            for (int i = 0; i < kCarveObstacles; ++i)
                boxes[size_t(i)].MoveTo(CarveObstacleCentre(i, frame));
            // The three steps of one pass, in this order: find what changed, start the cutting,
            // put the results into the mesh. The next frame may move the boxes again only after
            // the last.
            carving.UpdateCarving();
            carving.ScheduleCarving();
            carving.ApplyCarveResults();
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        for (int tile = 0; tile < kCarveObstacles; ++tile)
        {
            const NavMeshTile* t = floor.mesh.GetTileByRef(floor.refs[size_t(tile)]);
            // A tile whose data is still the baked buffer was never cut, so the time would stand
            // for work not done.
            if (t == nullptr || t->data == floor.baked[size_t(tile)].data())
                return Bench::Fail(state, "a tile under a box was not carved");
        }
        for (int32_t& handle : handles)
            carving.RemoveObstacle(handle);
        // One more pass without obstacles lets the carving bring back the baked tiles, so the next
        // iteration starts from the whole floor.
        carving.UpdateCarving();
        carving.ScheduleCarving();
        carving.ApplyCarveResults();
    }
}

// Raw Recast: the same tiles rebuilt every frame from the floor geometry with
// the boxes (widened by the agent radius, from one agent height below) as
// unwalkable volumes, one job per tile on the same workers.
struct RecastRebuild
{
    // Both pointers are borrowed. They stay valid because CarveRecast waits for the jobs before it
    // changes or drops what they point to.
    const Geometry* geometry;
    const std::vector<UnwalkableBox>* boxes;
    int polygons[kCarveObstacles];
};

void RebuildRecastTileJob(void* userData, unsigned index)
{
    RecastRebuild& work = *static_cast<RecastRebuild*>(userData);
    rcContext context(false);
    const RecastTile tile =
        BuildRecastTile(context, *work.geometry, int(index) % kCarveTiles, int(index) / kCarveTiles, work.boxes);
    // Each job writes its own element, so no lock is needed.
    work.polygons[index] = tile.mesh->npolys;
    rcFreePolyMesh(tile.mesh);
    rcFreePolyMeshDetail(tile.detail);
}

void CarveRecast(benchmark::State& state)
{
    StartCarveWorkers();
    CarveFloor& floor = GetCarveFloor();
    if (!floor.built)
        return Bench::Fail(state, "the floor could not be built");
    for (auto _ : state)
    {
        std::vector<UnwalkableBox> boxes(kCarveObstacles);
        // Made once for an iteration: it keeps the address of boxes, whose contents are rewritten
        // each frame.
        RecastRebuild work{&floor.geometry, &boxes, {}};
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kCarveFrames; ++frame)
        {
            for (int i = 0; i < kCarveObstacles; ++i)
            {
                const Vector3f c = CarveObstacleCentre(i, frame);
                // Half-size 1 plus radius 0.5 makes 1.5 to the sides. Downwards it is 1 plus the
                // agent's height of 2. A centre of (5, 0.5, 5) gives (3.5, -2.5, 3.5) to (6.5,
                // 1.5, 6.5).
                boxes[size_t(i)] = {c.x - 1.5f, c.y - 3.0f, c.z - 1.5f, c.x + 1.5f, c.y + 1.0f, c.z + 1.5f};
            }
            JobGroupHandle fence;
            SubmitParallelJob(fence, &RebuildRecastTileJob, &work, kCarveObstacles, nullptr);
            // Waiting inside the frame keeps the jobs from reading boxes that the next frame is
            // writing.
            WaitForJobGroup(fence);
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(work.polygons[0]);
    }
}

// Runs before main and only registers; mazes, floors and worlds are built when a benchmark first
// asks for them.
const bool s_Registered = []
{
    const std::string name = "Navigation: 1000 path searches with corners, maze floor of 8 x 8 tiles";
    Bench::Register(name, Bench::kOurs, &SearchOurs, "", true);
    // Both entries of a case must be given the same name, as that is what puts them side by side.
    // This is why the name is kept in one variable.
    Bench::Register(name, "Detour dtNavMeshQuery", &SearchDetour, "<= 1.1", true);
    const std::string crowd = "Navigation: 500 agents crossing a 100 x 100 floor for 300 updates, 8 workers";
    Bench::Register(crowd, Bench::kOurs, &CrowdOurs, "", true);
    Bench::Register(crowd, "DetourCrowd dtCrowd (6 neighbours, one thread)", &CrowdDetour, "<= 1.5", true);
    Bench::MarkParallel(crowd);
    const std::string system =
        "Navigation: 1000 agents on a baked 100 x 100 floor, 300 frames of phases 51 and 57 with write-back, 8 workers";
    // One template registered twice: the whole system here, and the crowd alone as its peer on the
    // next line.
    Bench::Register(system, Bench::kOurs, &SystemFrames<true>, "", true);
    Bench::Register(system, "AgentCrowd::Update alone on the same agents", &SystemFrames<false>, "<= 1.25", true);
    Bench::MarkParallel(system);
    const std::string build = "Navigation: a 100 x 100 floor with 200 boxes built through UpdateNavMeshData";
    Bench::Register(build, Bench::kOurs, &BuildOurs, "", true);
    Bench::Register(build, "the same Recast calls on the same triangles, tile by tile", &BuildRaw, "<= 1.3", true);
    const std::string carve =
        "Navigation: 16 moving box obstacles carved out of a 16-tile floor, one pass a frame for 100 frames, 8 workers";
    Bench::Register(carve, Bench::kOurs, &CarveOurs, "", true);
    Bench::Register(carve, "raw Recast rebuilding the same tiles with the boxes unwalkable", &CarveRecast, "<= 0.5",
                    true);
    Bench::MarkParallel(carve);
    return true;
}();
} // namespace
