/*
 * Checks the queries that work around one polygon: rays, moves along the mesh, distance to walls,
 * neighbourhoods, wall segments and the nearest polygon. Each test builds a small mesh in a
 * TestNavMesh, asks a NavQuery and compares the answer with values that can be worked out by hand.
 * Adding a tile returns the reference of its polygon 0, so base | n names polygon n of that tile.
 * Except in the closest edge test, the queries are built with a node count of 0.
 */
#include <cmath>

#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// One unit quad below the wall z = 0: its edge 1 runs from (0,0,0) to (1,0,0).
TileBlobDescription QuadBelowWall(uint8_t area = 0)
{
    TileBlobDescription d;
    d.vertices = {{0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {1, 0, -1}};
    TileBlobPolygon p;
    p.vertices = {0, 1, 2, 3};
    p.area = area;
    d.polygons = {p};
    return d;
}
} // namespace

TEST(NavRaycastTest, AWallAlongXStopsTheRayWithNormalMinusZAndNoHitPolygon)
{
    TestNavMesh t;
    const PolygonRef quad = t.AddOrFail(QuadBelowWall(), t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    Navigation::RaycastHit hit;
    PolygonRef path[4];
    int count = 0;
    EXPECT_EQ(
        query.Raycast(quad, Vector3f(0.5f, 0, -0.5f), Vector3f(0.5f, 0, 0.5f), AreaFilter(), hit, path, &count, 4),
        kStatusSuccess);
    // The ray is 1 unit long and meets z = 0 after 0.5, so t = 0.5. It is a fraction of the way
    // from start to end, not a distance.
    EXPECT_FLOAT_EQ(hit.t, 0.5f);
    ExpectNear(hit.normal, Vector3f(0, 0, -1));
    // At a border edge there is no polygon beyond, hence 0. lastRef is the polygon the ray was in
    // when it stopped.
    EXPECT_EQ(hit.hitRef, 0u);
    EXPECT_EQ(hit.lastRef, quad);
    EXPECT_EQ(count, 1);
}

TEST(NavRaycastTest, TheCostOfARayIsItsLengthTimesTheAreaCost)
{
    TestNavMesh t;
    const PolygonRef quad = t.AddOrFail(QuadBelowWall(2), t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    AreaFilter filter;
    filter.costs[2] = 2.0f;
    Navigation::RaycastHit hit;
    // The ray is (0.8, 0, 0.6), which has length 1, so at an area cost of 2 it costs 2.
    const Vector3f start(0.1f, 0, -0.9f), end(0.9f, 0, -0.3f);
    const float length = Magnitude(end - start);
    // Without a path buffer the ray is still followed to its end and the hit is filled in; the
    // status only adds that the path did not fit.
    EXPECT_EQ(query.Raycast(quad, start, end, filter, hit, nullptr, nullptr, 0),
              kStatusSuccess | kStatusBufferTooSmall);
    EXPECT_FLOAT_EQ(hit.t, 1.0f);
    EXPECT_NEAR(hit.pathCost, 2.0f * length, 1e-5f);
    // A ray that reaches its end has a zero normal, and hitRef is then the polygon that holds the
    // end.
    EXPECT_EQ(hit.normal, Vector3f());
    EXPECT_EQ(hit.hitRef, quad);
}

TEST(NavRaycastTest, AnExcludedNeighbourStopsTheRayAtTheSharedEdge)
{
    TestNavMesh t;
    TileBlobDescription corridor = GridTileAt(0, 0, 3, 1, 1.0f);
    corridor.polygons[2].area = 3;
    const PolygonRef base = t.AddOrFail(corridor, t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    AreaFilter filter;
    // Clearing bit 3 shuts out area 3, which only the third quad has.
    filter.areaMask = ~(1u << 3);
    Navigation::RaycastHit hit;
    PolygonRef path[4];
    int count = 0;
    EXPECT_EQ(query.Raycast(base, Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 0.5f), filter, hit, path, &count, 4),
              kStatusSuccess);
    // The shared edge lies at x = 2, after 1.5 of the ray's 2 units: t = 0.75.
    EXPECT_NEAR(hit.t, 0.75f, 1e-6f);
    // Here hitRef names the polygon that the filter refused. That tells this stop from one at a
    // border, where it is 0.
    EXPECT_EQ(hit.hitRef, base | 2);
    EXPECT_EQ(hit.lastRef, base | 1);
    ExpectNear(hit.normal, Vector3f(-1, 0, 0));
    EXPECT_EQ(count, 2);
    // The tile has polygons 0 to 2, so index 7 names nothing and the call fails.
    EXPECT_EQ(query.Raycast(base | 7, Vector3f(), Vector3f(), filter, hit, path, &count, 4), 0x80000008u);
}

TEST(NavMoveAlongMeshTest, TheTargetInsideIsReachedAndAWallStopsTheMove)
{
    TestNavMesh t;
    const PolygonRef base = t.AddOrFail(GridTileAt(0, 0, 3, 1, 1.0f), t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    Vector3f result;
    PolygonRef visited[8];
    int count = 0;
    EXPECT_EQ(query.MoveAlongMesh(base, Vector3f(0.2f, 0, 0.5f), Vector3f(0.7f, 0, 0.6f), AreaFilter(), result, visited,
                                  count, 8),
              kStatusSuccess);
    EXPECT_EQ(result, Vector3f(0.7f, 0, 0.6f));
    EXPECT_EQ(count, 1);
    // The target lies 0.5 beyond the wall z = 1. The move keeps x = 2.5, ends on the wall and has
    // passed through quads 0, 1 and 2.
    EXPECT_EQ(query.MoveAlongMesh(base, Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 1.5f), AreaFilter(), result, visited,
                                  count, 8),
              kStatusSuccess);
    ExpectNear(result, Vector3f(2.5f, 0, 1.0f));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(visited[2], base | 2);
    // The same move visits three polygons but has room for two: the first ones are kept, beginning
    // with the start.
    EXPECT_EQ(query.MoveAlongMesh(base, Vector3f(0.5f, 0, 0.5f), Vector3f(2.5f, 0, 1.5f), AreaFilter(), result, visited,
                                  count, 2),
              0x40000010u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(visited[0], base);
}

TEST(NavClosestEdgeTest, TheMiddleOfACorridorTwoWideIsOneFromItsWalls)
{
    TestNavMesh t;
    const PolygonRef base = t.AddOrFail(GridTileAt(0, 0, 5, 2, 1.0f), t.CreateSurface());
    NavQuery query(&t.mesh, 64);
    float distance = 0;
    Vector3f position, normal;
    uint32_t flags = 0;
    // The point is on the edge shared by the two rows. The walls z = 0 and z = 2 are both 1 away,
    // the corridor's ends 2.5.
    EXPECT_EQ(
        query.FindClosestEdge(base | 2, Vector3f(2.5f, 0, 1.0f), AreaFilter(), distance, position, normal, &flags),
        kStatusSuccess);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    // Either wall is a right answer to this tie, so the checks accept z = 0 or z = 2 and a normal
    // of either sign.
    EXPECT_NEAR(std::fabs(position.z - 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-6f);
    EXPECT_EQ(flags, 1u);
    // On a wall: distance 0 and the wall's own normal.
    EXPECT_EQ(query.FindClosestEdge(base, Vector3f(0.5f, 0, 0.0f), AreaFilter(), distance, position, normal, nullptr),
              kStatusSuccess);
    // Point and wall position coincide here, so their difference gives no direction. The expected
    // normal +z points from the wall into the quad.
    EXPECT_FLOAT_EQ(distance, 0.0f);
    ExpectNear(normal, Vector3f(0, 0, 1));
}

TEST(NavLocalNeighbourhoodTest, NeighboursWithinTheRadiusAndTheWallsOfAPolygon)
{
    TestNavMesh t;
    const PolygonRef base = t.AddOrFail(GridTileAt(0, 0, 5, 1, 1.0f), t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    PolygonRef refs[8], parents[8];
    int count = 0;
    // Quad 2 spans x = 2 to 3, so both its side edges are 0.5 away, inside the radius of 0.6. The
    // next edges are 1.5 away, which leaves three polygons.
    EXPECT_EQ(
        query.CollectLocalNeighbourhood(base | 2, Vector3f(2.5f, 0, 0.5f), 0.6f, AreaFilter(), refs, parents, count, 8),
        kStatusSuccess);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(refs[0], base | 2);
    EXPECT_EQ(parents[1], base | 2);
    EXPECT_EQ(
        query.CollectLocalNeighbourhood(base | 2, Vector3f(2.5f, 0, 0.5f), 0.0f, AreaFilter(), refs, nullptr, count, 8),
        kStatusSuccess);
    // With radius 0 only the start polygon itself is left.
    EXPECT_EQ(count, 1);

    // A segment takes two points, so this array needs twice the capacity of 8 that is passed
    // below.
    Vector3f segments[16];
    PolygonRef segmentRefs[8];
    // The middle quad: two walls (z = 0 and z = 1) without refs, all four edges with them.
    EXPECT_EQ(query.GetPolygonWallSegments(base | 2, AreaFilter(), segments, nullptr, count, 8), kStatusSuccess);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(query.GetPolygonWallSegments(base | 2, AreaFilter(), segments, segmentRefs, count, 8), kStatusSuccess);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(query.GetPolygonWallSegments(base | 2, AreaFilter(), segments, segmentRefs, count, 3),
              kStatusSuccess | kStatusBufferTooSmall);
}

TEST(NavLocalNeighbourhoodTest, AHalfCoveredPortalEdgeGivesOnePortalAndOneWallSegment)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    // Only the lower half of the neighbour's border is walkable.
    TileBlobDescription half = GridTileAt(1, 0, 1, 1, 5.0f);
    // The quad ends at z = 5, but the tile's bound is set to the full 10 units.
    half.tileMaxZ = 10.0f;
    const PolygonRef b = t.AddOrFail(half, surface);
    NavQuery query(&t.mesh, 0);
    Vector3f segments[32];
    PolygonRef refs[16];
    int count = 0;
    ASSERT_EQ(query.GetPolygonWallSegments(a, AreaFilter(), segments, refs, count, 16), kStatusSuccess);
    int portals = 0, walls = 0;
    for (int i = 0; i < count; ++i)
    {
        if (refs[i] == b)
        {
            // Portions are whole steps of 1/255 of the edge, so the middle at z = 5 comes back as
            // about 5.02.
            ++portals;
            // The link covers the portion 127..255 of the edge from (10,0,10) to (10,0,0).
            ExpectNear(segments[i * 2], Vector3f(10, 0, 10.0f - 10.0f * 127.0f / 255.0f));
            ExpectNear(segments[i * 2 + 1], Vector3f(10, 0, 0));
        }
        else
            ++walls;
    }
    EXPECT_EQ(portals, 1);
    // Three edges of the quad are walls, and the uncovered part of the portal edge is the fourth.
    EXPECT_EQ(walls, 4);
}

TEST(NavNearestPolygonTest, APointAboveAStairSnapsStraightDownOntoItsStep)
{
    TestNavMesh t;
    // Three steps of 0.2 along x, each one unit deep.
    TileBlobDescription stair;
    for (int step = 0; step < 3; ++step)
    {
        const float x = float(step), y = 0.2f * float(step);
        // Steps share no vertices, as their heights differ. b is the index of this step's first
        // vertex: 4 for step 1, whose quad is 4, 5, 6, 7.
        const uint16_t b = uint16_t(stair.vertices.size());
        stair.vertices.insert(stair.vertices.end(), {{x, y, 0}, {x, y, 1}, {x + 1, y, 1}, {x + 1, y, 0}});
        TileBlobPolygon p;
        p.vertices = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
        stair.polygons.push_back(p);
    }
    const PolygonRef base = t.AddOrFail(stair, t.CreateSurface());
    NavQuery query(&t.mesh, 0);
    PolygonRef ref = 0;
    Vector3f nearest;
    EXPECT_EQ(
        query.FindNearestPolygon(Vector3f(1.5f, 0.5f, 0.5f), Vector3f(0.2f, 1, 0.2f), AreaFilter(), &ref, &nearest),
        kStatusSuccess);
    // The narrow search box around x = 1.5 stays over step 1, which spans x = 1 to 2 at height
    // 0.2.
    EXPECT_EQ(ref, base | 1);
    ExpectNear(nearest, Vector3f(1.5f, 0.2f, 0.5f));
    // An excluded area is never the nearest; nothing found writes a null reference.
    AreaFilter none;
    none.areaMask = 0;
    // ref still holds step 1 from the call above, so this also shows that it is overwritten.
    // Finding nothing counts as success.
    EXPECT_EQ(query.FindNearestPolygon(Vector3f(1.5f, 0.5f, 0.5f), Vector3f(0.2f, 1, 0.2f), none, &ref, &nearest),
              kStatusSuccess);
    EXPECT_EQ(ref, 0u);
    float height = 0;
    // The y of 9 plays no part in the result: step 2 lies at 2 * 0.2 = 0.4.
    EXPECT_EQ(query.GetHeightOnPolygon(base | 2, Vector3f(2.5f, 9, 0.5f), height), kStatusSuccess);
    EXPECT_FLOAT_EQ(height, 0.4f);
    Vector3f up;
    EXPECT_EQ(query.GetUpAxis(base, up), kStatusSuccess);
    EXPECT_EQ(up, Vector3f(0, 1, 0));
    EXPECT_EQ(query.ClosestPointOnPolygon(base | 9, Vector3f(), nearest), 0x80000008u);
}
