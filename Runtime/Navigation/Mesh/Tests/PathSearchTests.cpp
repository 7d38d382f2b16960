/*
 * Checks the sliced path search, its node pools and the corner list made from a path. A search is
 * begun, continued in slices until it is no longer in progress, then finished and copied; the
 * tests stop it at different points or change the mesh in between. The corner tests feed the
 * resulting polygon path to FindCorners and compare points, flags and polygon references. Most
 * meshes are grids of unit quads, where polygon n of the tile is base | n and paths can be
 * followed by hand.
 */
#include <cmath>

#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// A corridor of five unit quads along x.
struct Corridor
{
    // The order matters: members are initialised as declared, and each one below uses those above
    // it.
    TestNavMesh t;
    int32_t surface = t.CreateSurface();
    PolygonRef base = t.AddOrFail(GridTileAt(0, 0, 5, 1, 1.0f), surface);
    NavQuery query{&t.mesh, 64};
};

// An L of unit quads: three along x, then two up z from the last.
TileBlobDescription LShape()
{
    TileBlobDescription d;
    // A full 4 x 4 grid of vertices is written, row by row along x, though the L leaves four of
    // them unused.
    for (int z = 0; z <= 3; ++z)
        for (int x = 0; x <= 3; ++x)
            d.vertices.push_back(Vector3f(float(x), 0, float(z)));
    auto at = [](int x, int z) { return uint16_t(z * 4 + x); };
    const int quads[][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    for (const auto& q : quads)
    {
        TileBlobPolygon p;
        // Quad (2, 1) becomes the vertices 6, 10, 11, 7. Vertex 6 is the point (2, 0, 1), the
        // inner corner of the L.
        p.vertices = {at(q[0], q[1]), at(q[0], q[1] + 1), at(q[0] + 1, q[1] + 1), at(q[0] + 1, q[1])};
        d.polygons.push_back(p);
    }
    return d;
}
} // namespace

TEST(NavPathSearchTest, StartAndEndOnOnePolygonSucceedAtOnce)
{
    Corridor c;
    AreaFilter filter;
    // Nothing has to be searched, so the search succeeds without being continued and can be
    // finished straight away.
    EXPECT_EQ(c.query.BeginPathSearch(c.base, c.base, Vector3f(0.2f, 0, 0.5f), Vector3f(0.8f, 0, 0.5f), &filter),
              kStatusSuccess);
    int count = 0;
    EXPECT_EQ(c.query.FinishPathSearch(count), kStatusSuccess);
    EXPECT_EQ(count, 1);
    PolygonRef path[4];
    EXPECT_EQ(c.query.CopyPathResult(path, count, 4), kStatusSuccess);
    EXPECT_EQ(path[0], c.base);
}

TEST(NavPathSearchTest, ASlicedSearchOfOneIterationIsInProgressUntilItEnds)
{
    Corridor c;
    AreaFilter filter;
    ASSERT_EQ(c.query.BeginPathSearch(c.base, c.base | 4, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), &filter),
              kStatusInProgress);
    int calls = 0;
    uint32_t status = kStatusInProgress;
    // The limit of 100 calls keeps a search that never ends from hanging the test.
    while (status == kStatusInProgress && calls < 100)
    {
        int done = 0;
        status = c.query.ContinuePathSearch(1, &done);
        EXPECT_EQ(done, 1);
        ++calls;
    }
    EXPECT_EQ(status, kStatusSuccess);
    // An iteration takes one open node, and a straight corridor offers them in order: five quads,
    // five calls, the last one taking the end.
    EXPECT_EQ(calls, 5);
    int count = 0;
    EXPECT_EQ(c.query.FinishPathSearch(count), kStatusSuccess);
    EXPECT_EQ(count, 5);
}

TEST(NavPathSearchTest, AShortBufferTakesTheFirstPolygonsAndSaysSo)
{
    // The path has five polygons. A buffer of exactly five is reported like one that is too short,
    // so only a buffer with a free entry gives plain success.
    for (auto [maximum, expectedCount, expectedStatus] :
         {std::tuple{3, 3, 0x40000010u}, std::tuple{5, 5, 0x40000010u}, std::tuple{6, 5, kStatusSuccess}})
    {
        SCOPED_TRACE(maximum);
        Corridor c;
        std::vector<PolygonRef> path;
        EXPECT_EQ(FindPath(c.query, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), AreaFilter(), path, maximum),
                  expectedStatus);
        ASSERT_EQ(int(path.size()), expectedCount);
        for (int i = 0; i < expectedCount; ++i)
            EXPECT_EQ(path[size_t(i)], c.base | PolygonRef(i));
    }
}

TEST(NavPathSearchTest, AnExcludedEndGivesAPartialPathAndAnExcludedStartFails)
{
    TestNavMesh t;
    TileBlobDescription corridor = GridTileAt(0, 0, 5, 1, 1.0f);
    // The two special areas sit at opposite ends, so one tile serves both cases: shutting out area
    // 1 blocks the end, shutting out area 2 the start.
    corridor.polygons[4].area = 1;
    corridor.polygons[0].area = 2;
    const PolygonRef base = t.AddOrFail(corridor, t.CreateSurface());
    NavQuery query(&t.mesh, 64);
    AreaFilter noArea1;
    noArea1.areaMask = ~(1u << 1);
    std::vector<PolygonRef> path;
    EXPECT_EQ(FindPath(query, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), noArea1, path), 0x40000040u);
    // The path stops at quad 3, the reachable quad closest to the excluded end.
    EXPECT_EQ(path, (std::vector<PolygonRef>{base, base | 1, base | 2, base | 3}));

    AreaFilter noArea2;
    noArea2.areaMask = ~(1u << 2);
    EXPECT_EQ(query.BeginPathSearch(base, base | 4, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), &noArea2),
              kStatusFailure);
    // Index 9 names no polygon of this tile. This status differs from the one for a valid start
    // that the filter excludes.
    EXPECT_EQ(query.BeginPathSearch(base | 9, base | 4, Vector3f(), Vector3f(), &noArea2), 0x80000008u);
}

// The start quad of a 3 x 3 grid of unit quads costs 10 to leave and the
// start position lies by its +x edge: the quad above it is reached more
// cheaply around through the second column, and its expansion reaches the
// start again. That visit must weigh the start by its own heuristic: taken
// as 0 it reopened the start under that quad and looped the parent chain.
TEST(NavPathSearchTest, ReachingTheStartAgainDoesNotReopenIt)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    TileBlobDescription grid = GridTileAt(0, 0, 3, 3, 1.0f);
    grid.polygons[0].area = 1;
    const PolygonRef base = t.AddOrFail(grid, surface);
    NavQuery query(&t.mesh, 64);
    AreaFilter filter;
    // Leaving quad 0 by its +x edge costs at least 0.05 * 10 = 0.5, but by its z = 1 edge at least
    // 0.5 * 10 = 5. That is why the way through the second column wins.
    filter.costs[1] = 10.0f;
    std::vector<PolygonRef> path;
    EXPECT_EQ(FindPath(query, Vector3f(0.95f, 0, 0.5f), Vector3f(2.5f, 0, 2.5f), filter, path), kStatusSuccess);
    // Quads by index z * 3 + x: the start, along x, up through the middle, then to the end.
    const std::vector<PolygonRef> expected = {base, base + 1, base + 4, base + 5, base + 8};
    EXPECT_EQ(path, expected);
}

TEST(NavPathSearchTest, RemovingTheEndTileFailsTheNextSlice)
{
    Corridor c;
    AreaFilter filter;
    ASSERT_EQ(c.query.BeginPathSearch(c.base, c.base | 4, Vector3f(0.5f, 0, 0.5f), Vector3f(4.5f, 0, 0.5f), &filter),
              kStatusInProgress);
    ASSERT_EQ(c.query.ContinuePathSearch(1, nullptr), kStatusInProgress);
    // The single tile holds the whole corridor, so the polygon the search is heading for
    // disappears while nodes are still open.
    ASSERT_EQ(c.t.mesh.RemoveTile(c.base, c.surface, nullptr, nullptr), kStatusSuccess);
    EXPECT_EQ(c.query.ContinuePathSearch(10, nullptr), kStatusFailure);
    int count = 0;
    // The failure is kept: finishing reports it as well.
    EXPECT_EQ(c.query.FinishPathSearch(count), kStatusFailure);
}

TEST(NavPathSearchTest, RemovingTheTileOfAnOpenNodeFailsTheSliceThatTakesIt)
{
    // Three tiles of one quad in a row; the search runs from the first to the third.
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    const PolygonRef b = t.AddOrFail(GridTileAt(1, 0, 1, 1, 10.0f), surface);
    const PolygonRef c = t.AddOrFail(GridTileAt(2, 0, 1, 1, 10.0f), surface);
    NavQuery query(&t.mesh, 64);
    AreaFilter filter;
    ASSERT_EQ(query.BeginPathSearch(a, c, Vector3f(5, 0, 5), Vector3f(25, 0, 5), &filter), kStatusInProgress);
    // The first slice takes the start and leaves the middle tile's quad open.
    ASSERT_EQ(query.ContinuePathSearch(1, nullptr), kStatusInProgress);
    ASSERT_NE(query.GetNodePool().FindNode(b), nullptr);
    // Start and end tiles remain, so the search can only fail because of the open node whose
    // polygon is gone.
    ASSERT_EQ(t.mesh.RemoveTile(b, surface, nullptr, nullptr), kStatusSuccess);
    int done = 0;
    EXPECT_EQ(query.ContinuePathSearch(10, &done), kStatusFailure);
    // The iteration that takes the dead node is counted, and the other nine are not run.
    EXPECT_EQ(done, 1);
}

TEST(NavPathSearchTest, NodePoolsAreSizedFromTheirNodeCount)
{
    TiledNavMesh mesh;
    // The plain numbers fit a quarter of the node count, rounded up to a power of two: 512 / 4 =
    // 128, and 100 / 4 = 25 becomes 32.
    for (auto [nodes, buckets] : {std::pair{kScriptQueryNodeCount, 1024}, std::pair{512, 128},
                                  std::pair{kCrowdQueryNodeCount, 128}, std::pair{100, 32}})
    {
        NavQuery query(&mesh, nodes);
        EXPECT_EQ(query.GetNodePool().GetBucketCount(), buckets);
        // The tiny pool has the same size whatever node count the query is given.
        EXPECT_EQ(query.GetTinyNodePool().GetBucketCount(), 32);
    }
    // Even a node count of 0 leaves the tiny pool usable. The mesh has no tiles, so the references
    // are plain keys to the pool.
    NavQuery query(&mesh, 0);
    NavNodePool& tiny = query.GetTinyNodePool();
    for (int i = 1; i <= 64; ++i)
        ASSERT_NE(tiny.GetNode(PolygonRef(i)), nullptr);
    // The pool holds 64 nodes and returns null for a new reference once it is full. A reference it
    // already holds is still found.
    EXPECT_EQ(tiny.GetNode(PolygonRef(65)), nullptr);
    EXPECT_NE(tiny.GetNode(PolygonRef(7)), nullptr);
}

TEST(NavCornersTest, AStraightCorridorGivesStartAndEnd)
{
    Corridor c;
    const Vector3f start(0.5f, 0, 0.5f), end(4.5f, 0, 0.5f);
    std::vector<PolygonRef> path;
    ASSERT_EQ(FindPath(c.query, start, end, AreaFilter(), path), kStatusSuccess);
    const Corners corners = FindAllCorners(c.query, start, end, path);
    EXPECT_EQ(corners.status, kStatusSuccess);
    // Crossing the edges between the quads adds no corners, as the line from start to end is
    // already straight.
    ASSERT_EQ(corners.points.size(), 2u);
    EXPECT_EQ(corners.points[0], start);
    EXPECT_EQ(corners.points[1], end);
    // Flag 1 marks the start and 2 the end; each corner carries the polygon it lies in.
    EXPECT_EQ(corners.flags, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(corners.refs, (std::vector<PolygonRef>{c.base, c.base | 4}));
}

TEST(NavCornersTest, EdgeCasesOfTheCornerList)
{
    Corridor c;
    const Vector3f p(0.5f, 0, 0.5f);
    const Corners same = FindAllCorners(c.query, p, p, {c.base});
    // Start and end coincide, so they give one point, and it is marked as the end.
    EXPECT_EQ(same.flags, std::vector<uint8_t>{2});
    const Corners invalid = FindAllCorners(c.query, p, p, {c.base | 9});
    EXPECT_EQ(invalid.status, 0x80000008u);
    EXPECT_TRUE(invalid.points.empty());
}

TEST(NavCornersTest, ATurnGivesItsCornerAndAShortListSaysSo)
{
    TestNavMesh t;
    const PolygonRef base = t.AddOrFail(LShape(), t.CreateSurface());
    NavQuery query(&t.mesh, 64);
    const Vector3f start(0.5f, 0, 0.5f), end(2.5f, 0, 2.5f);
    std::vector<PolygonRef> path;
    ASSERT_EQ(FindPath(query, start, end, AreaFilter(), path), kStatusSuccess);
    ASSERT_EQ(path.size(), 5u);
    const Corners corners = FindAllCorners(query, start, end, path);
    ASSERT_EQ(corners.points.size(), 3u);
    // The straight line from start to end would leave the L, so the path bends at the inner corner
    // (2, 0, 1).
    ExpectNear(corners.points[1], Vector3f(2, 0, 1));
    EXPECT_EQ(corners.flags, (std::vector<uint8_t>{1, 0, 2}));
    // The corner's reference is the quad entered there: index 3, the first one above the row along
    // x.
    EXPECT_EQ(corners.refs[1], base | 3);
    const Corners two = FindAllCorners(query, start, end, path, 2);
    // With room for two, the start and the turn are kept, the end is dropped and the status says
    // so.
    EXPECT_EQ(two.status, 0x40000010u);
    EXPECT_EQ(two.points.size(), 2u);
}

TEST(NavCornersTest, TilesOfARotatedSurfaceGiveTheSameCornersRotated)
{
    const float half = 3.14159265f / 12.0f; // 30 degrees about y
    // A quaternion holds the sine and cosine of half the angle, hence pi / 12 for a turn of 30
    // degrees.
    const Quaternionf rotation(0, std::sin(half), 0, std::cos(half));
    const Vector3f offset(3, 1, -4);
    const Vector3f start(0.5f, 0, 0.5f), end(2.5f, 0, 2.5f);
    Corners plain, placed;
    {
        TestNavMesh t;
        t.AddOrFail(LShape(), t.CreateSurface());
        NavQuery query(&t.mesh, 64);
        std::vector<PolygonRef> path;
        ASSERT_EQ(FindPath(query, start, end, AreaFilter(), path), kStatusSuccess);
        plain = FindAllCorners(query, start, end, path);
    }
    // Maps a point of the plain surface to the placed one. It has to rotate first and then move,
    // as the surface does with its tiles.
    auto place = [&](const Vector3f& p) { return RotateVectorByQuat(rotation, p) + offset; };
    {
        TestNavMesh t;
        t.AddOrFail(LShape(), t.CreateSurface(offset, rotation));
        NavQuery query(&t.mesh, 64);
        std::vector<PolygonRef> path;
        ASSERT_EQ(FindPath(query, place(start), place(end), AreaFilter(), path), kStatusSuccess);
        placed = FindAllCorners(query, place(start), place(end), path);
    }
    ASSERT_EQ(plain.points.size(), 3u);
    // Sizes are compared before the loop indexes both lists.
    ASSERT_EQ(placed.points.size(), plain.points.size());
    EXPECT_EQ(placed.flags, plain.flags);
    for (size_t i = 0; i < plain.points.size(); ++i)
        ExpectNear(placed.points[i], place(plain.points[i]));
}

TEST(NavCornersTest, APathThroughAPointLinkGivesTheLinkEntryWithItsFlag)
{
    Islands islands;
    TestNavMesh& t = islands.t;
    const PolygonRef a = islands.a, b = islands.b;
    const OffMeshLinkParams params = islands.Link();
    const PolygonRef link = t.mesh.AddOffMeshLink(params, 0.5f, 0.4f);
    ASSERT_NE(link, 0u);
    NavQuery query(&t.mesh, 64);
    const Vector3f start(5, 0, 5), end(25, 0, 5);
    std::vector<PolygonRef> path;
    ASSERT_EQ(FindPath(query, start, end, AreaFilter(), path), kStatusSuccess);
    // The off-mesh link takes its own place in the path, between the polygons it joins.
    ASSERT_EQ(path, (std::vector<PolygonRef>{a, link, b}));
    const Corners corners = FindAllCorners(query, start, end, path);
    // Only the entry at x = 9.5 becomes a corner. The landing point at x = 20.5 is not listed; the
    // next corner is already the end.
    ASSERT_EQ(corners.points.size(), 3u);
    ExpectNear(corners.points[1], Vector3f(9.5f, 0, 5));
    EXPECT_EQ(corners.flags, (std::vector<uint8_t>{1, 4, 2}));
    EXPECT_EQ(corners.refs[1], link);

    // The end points come out from the entered end.
    Vector3f from, to;
    // The first argument is the polygon the link is entered from. It decides which end is returned
    // first.
    EXPECT_EQ(t.mesh.GetOffMeshLinkEndPoints(a, link, from, to), kStatusSuccess);
    EXPECT_EQ(from, params.start);
    EXPECT_EQ(to, params.end);
    EXPECT_EQ(t.mesh.GetOffMeshLinkEndPoints(b, link, from, to), kStatusSuccess);
    EXPECT_EQ(from, params.end);
    // b's tile has a single quad, so b | 1 is not a polygon the link is connected to.
    EXPECT_EQ(t.mesh.GetOffMeshLinkEndPoints(b | 1, link, from, to), kStatusFailure);
}
