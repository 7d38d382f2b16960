// The pieces of a tile cut: welding, clipping, merging and cleaning the
// carve mesh, the hulls of obstacles, carve regions, cutting, and the
// triangle trees of the tile surface.
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Navigation/Carving/CarveHull.h"
#include "Runtime/Navigation/Carving/CarveMesh.h"
#include "Runtime/Navigation/Carving/CarveRegions.h"
#include "Runtime/Navigation/Carving/Tests/CarvingTestSupport.h"

namespace
{
// ---------------------------------------------------------------------------
// Welding

TEST(CarveWelderTest, FindsNeighboursAcrossCellsAndNeverAtTheToleranceItself)
{
    DynamicArray<Vector3f> vertices(kMemTempAlloc);
    MeshVertexWelder welder(0.1f, &vertices); // cells of 1.0
    // Cells round down, not towards zero, or -0.5 and 0.5 would share a cell twice as wide.
    EXPECT_EQ(welder.Cell(-1.0f), -1);
    EXPECT_EQ(welder.Cell(-1.5f), -2);
    EXPECT_EQ(welder.Cell(0.99f), 0);

    EXPECT_EQ(welder.AddVertex(Vector3f(0.99f, 0, 0)), 0);
    // 0.99 is in cell 0 and 1.01 in cell 1, yet they are 0.02 apart; searching just the point's
    // own cell would add a duplicate.
    EXPECT_EQ(welder.FindOrAddVertex(Vector3f(1.01f, 0, 0)), 0); // the next cell over
    EXPECT_EQ(welder.FindOrAddVertex(Vector3f(5.0f, 0, 0)), 1);
    EXPECT_EQ(vertices.Size(), 2u);

    // 5.0, 5.25 and 0.25 are exact as floats, so no rounding decides whether the distance reaches
    // the tolerance.
    DynamicArray<Vector3f> exact(kMemTempAlloc);
    DetailVertexWelder quarter(0.25f, &exact);
    quarter.AddVertex(Vector3f(5.0f, 0, 0));
    EXPECT_EQ(quarter.FindOrAddVertex(Vector3f(5.25f, 0, 0)), 1); // 0.25 away is not within 0.25
    EXPECT_EQ(quarter.FindOrAddVertex(Vector3f(5.0f, 0.2f, 0)), 0);
}

// 1.125 is exactly 0.125 from both vertices, so the order in which the welder searches alone
// decides the index.
TEST(CarveWelderTest, OfTwoVerticesAtTheSameDistanceTheNewestWins)
{
    DynamicArray<Vector3f> vertices(kMemTempAlloc);
    DetailVertexWelder welder(0.25f, &vertices);
    welder.AddVertex(Vector3f(1.0f, 0, 0));
    welder.AddVertex(Vector3f(1.25f, 0, 0));
    EXPECT_EQ(welder.FindOrAddVertex(Vector3f(1.125f, 0, 0)), 1);
}

// ---------------------------------------------------------------------------
// Clipping

TEST(CarveClipTest, APlaneThroughAVertexLeavesATriangleWithTheCutTagged)
{
    DynamicArray<Vector3f> poly(kMemTempAlloc), scratch(kMemTempAlloc);
    poly.PushBack(Vector3f(0, 0, 0)), poly.PushBack(Vector3f(0, 0, 2)), poly.PushBack(Vector3f(2, 0, 0));
    DynamicArray<uint8_t> tags(kMemTempAlloc);
    tags.PushBack(0), tags.PushBack(1), tags.PushBack(2);
    // The signed distance is s * (x - z) and the negative side is kept: the origin lies on the
    // plane, (0, 0, 2) inside and (2, 0, 0) outside, so the edge between the last two is cut
    // halfway at (1, 0, 1).
    const float s = 1.0f / std::sqrt(2.0f);
    EXPECT_EQ(ClipPolygonToPlane(Vector4f(s, 0, -s, 0), poly, scratch, 0.001f, tags, 3), 0);
    ASSERT_EQ(scratch.Size(), 3u);
    EXPECT_EQ(scratch[0], Vector3f(0, 0, 0));
    EXPECT_EQ(scratch[1], Vector3f(0, 0, 2));
    EXPECT_EQ(scratch[2], Vector3f(1, 0, 1));
    ASSERT_EQ(tags.Size(), 3u);
    // Tag k belongs to the edge that ends at vertex k. The cut edge gets the 3 passed in with 0x80
    // added; the shortened edge into (1, 0, 1) keeps its tag 2.
    EXPECT_EQ(tags[0], 0x83); // from (1, 1) back to the origin: along the plane
    EXPECT_EQ(tags[1], 1);
    EXPECT_EQ(tags[2], 2);
}

// Corners at distance 0 count as inside. The tags go in empty and come back as edge numbers; none
// has the 0x80 of a cut edge, although the edge into vertex 3 lies in the plane.
TEST(CarveClipTest, APolygonTouchingTheHullAlongAPlaneKeepsItsVerticesAndTags)
{
    CarveMesh mesh(0.001f);
    DynamicArray<Vector3f> poly(kMemTempAlloc), scratch(kMemTempAlloc);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)})
        poly.PushBack(p);
    DynamicArray<Vector4f> planes(kMemTempAlloc);
    planes.PushBack(Vector4f(1, 0, 0, -1)); // x <= 1: the right edge lies on it
    DynamicArray<uint8_t> tags(kMemTempAlloc);
    ClipPolygonToHull(mesh, poly, planes, scratch, tags);
    ASSERT_EQ(poly.Size(), 4u);
    EXPECT_EQ(poly[2], Vector3f(1, 0, 1));
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(tags[k], k);
}

// ---------------------------------------------------------------------------
// Merging

struct MergeCase
{
    const char* name;
    std::vector<Vector3f> a, b;
    bool merges;
    size_t count;
};

TEST(CarveMergeTest, MergesOnlyConvexUnionsOfAtMostSixAlongAnExactlySharedEdge)
{
    // An edge one rounding step away is not shared, so corners must be welded to identical
    // positions before polygons can merge.
    const float off = 1.0000001f; // the next float above 1
    // A shared edge runs one way in a and the other way in b, and its corners count once: 3 + 3 -
    // 2 = 4 for the square, 3 + 6 - 2 = 7 for the hexagon, over the limit. The concave union turns
    // the wrong way at (1, 0, 0).
    const std::vector<MergeCase> cases = {
        {"two triangles into a square", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}}, true, 4},
        {"square and a triangle into a convex pentagon",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {0.5f, 0, -1}},
         true,
         5},
        {"a concave union", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, -1}}, false, 0},
        {"triangle and hexagon make seven",
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0.5f, 0, -2}, {0, 0, -2}, {-0.5f, 0, -1}},
         false,
         0},
        {"edges 1e-7 apart", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 0, 0}, {1, 0, off}, {1, 0, 0}}, false, 0},
        {"no shared edge", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{5, 0, 0}, {5, 0, 1}, {6, 0, 1}}, false, 0},
    };
    for (const MergeCase& c : cases)
    {
        DynamicArray<Vector3f> out(kMemTempAlloc);
        EXPECT_EQ(MergeConvexPolygons(out, c.a.data(), int(c.a.size()), c.b.data(), int(c.b.size())), c.merges)
            << c.name;
        if (c.merges)
        {
            EXPECT_EQ(out.Size(), c.count) << c.name;
        }
    }
    DynamicArray<Vector3f> square(kMemTempAlloc);
    ASSERT_TRUE(MergeConvexPolygons(square, cases[0].a.data(), 3, cases[0].b.data(), 3));
    EXPECT_EQ(square[0], Vector3f(0, 0, 0));
    EXPECT_EQ(square[1], Vector3f(0, 0, 1));
    EXPECT_EQ(square[2], Vector3f(1, 0, 1));
    EXPECT_EQ(square[3], Vector3f(1, 0, 0));
}

// ---------------------------------------------------------------------------
// Cleaning

void AddTriangle(CarveMesh& mesh, uint16_t a, uint16_t b, uint16_t c)
{
    const uint16_t v[3] = {a, b, c};
    mesh.AddPolygon(v, 3, 0);
}

TEST(CarveCleanupTest, SliversGoAndTheirShortEdgeIsWeldedEverywhere)
{
    CarveMesh mesh(0.1f);
    // AddVertex appends without looking for a neighbour. Vertices 0 and 2 are 0.05 apart, inside
    // the tolerance of 0.1, so FindOrAddVertex would weld them before the cleanup runs.
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0.0005f, 0, 0.05f), Vector3f(-1, 0, 0.5f),
                              Vector3f(0.0005f, 0, 0.5f)})
        mesh.welder.AddVertex(p);
    AddTriangle(mesh, 0, 1, 2); // a sliver with a short edge from 2 to 0
    AddTriangle(mesh, 3, 1, 2); // a real triangle using vertex 2
    AddTriangle(mesh, 0, 1, 4); // a sliver whose edges are all long
    // Dropping the first sliver alone would leave the real triangle's corner 0.05 away from vertex
    // 0, so that corner is renamed as well. The last sliver has no edge under 0.49 and goes
    // without a weld.
    RemoveDegeneratePolygons(mesh);
    ASSERT_EQ(mesh.polygons.Size(), 1u);
    const CarvePolygon& kept = mesh.polygons[0];
    EXPECT_EQ(kept.verts[0], 3);
    EXPECT_EQ(kept.verts[1], 1);
    EXPECT_EQ(kept.verts[2], 0); // 2 became 0
}

TEST(CarveCleanupTest, RepeatedVerticesCollapseAndTooFewRemovesThePolygon)
{
    CarveMesh mesh(0.1f);
    for (int i = 0; i < 4; ++i)
        mesh.welder.AddVertex(Vector3f(float(i), 0, float(i * i)));
    const uint16_t abbc[4] = {0, 1, 1, 2};
    // The last vertex is followed by the first, so 0, 1, 0 comes down to 0, 1, which is no
    // polygon.
    const uint16_t aba[3] = {0, 1, 0};
    mesh.AddPolygon(aba, 3, 7);
    mesh.AddPolygon(abbc, 4, 8);
    RemoveRepeatedVertices(mesh);
    ASSERT_EQ(mesh.polygons.Size(), 1u);
    // Sources run parallel to the polygons: removing the first polygon must take its 7 along, or
    // the survivor would get the wrong source.
    EXPECT_EQ(mesh.sourcePolygons[0], 8);
    EXPECT_EQ(mesh.polygons[0].vertCount, 3);
    EXPECT_EQ(mesh.polygons[0].verts[2], 2);

    CompactVertices(mesh); // vertex 3 is used by no polygon
    EXPECT_EQ(mesh.vertices.Size(), 3u);
}

TEST(CarveCleanupTest, AdjacencyLinksPolygonsThatShareAnEdge)
{
    CarveMesh mesh(0.1f);
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)})
        mesh.welder.AddVertex(p);
    AddTriangle(mesh, 0, 1, 2);
    AddTriangle(mesh, 0, 2, 3);
    BuildPolygonAdjacency(mesh);
    // Neighbours are stored as polygon number plus one, with 0 for none. Entry k is the edge from
    // vertex k to the next, so the diagonal is edge 2 of one triangle and edge 0 of the other.
    EXPECT_EQ(mesh.polygons[0].neighbours[2], 2); // edge 2 -> 0
    EXPECT_EQ(mesh.polygons[1].neighbours[0], 1); // edge 0 -> 2
    EXPECT_EQ(mesh.polygons[0].neighbours[0], 0);
}

// ---------------------------------------------------------------------------
// Hulls

struct PlaneSet
{
    std::vector<Vector4f> planes;
    // The place of a plane in the hull does not matter here. w gets a wider tolerance than the
    // normal because it is a distance and grows with the shape.
    bool Has(const Vector4f& p) const
    {
        for (const Vector4f& q : planes)
            if (std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f && std::fabs(q.z - p.z) < 1e-5f &&
                std::fabs(q.w - p.w) < 1e-4f)
                return true;
        return false;
    }
};

PlaneSet PlanesOf(const CarveHull& hull)
{
    return PlaneSet{std::vector<Vector4f>(hull.begin(), hull.end())};
}

// Inside is n * p + w <= 0, relative to the centre passed in, so the box's place at (10, 0, 10)
// drops out. The sides move out by the agent radius, to 1.5 and 2.5. The bottom drops by the agent
// height to -3, because an agent standing less than 2 below the box would hit it; the top stays at
// 1. Mitred corners stay sharp and add no planes.
TEST(CarveHullTest, AnUprightBoxGivesMitredSidesABottomAndATop)
{
    CarveHull hull(kMemTempAlloc);
    const Vector3f centre(10, 0, 10);
    ASSERT_TRUE(BoxHullPoints(MakeBoxShape(centre, Vector3f(1, 1, 2)), centre, hull, 2.0f, 0.5f));
    ASSERT_EQ(hull.Size(), 6u);
    const PlaneSet set = PlanesOf(hull);
    for (const Vector4f& p : {Vector4f(1, 0, 0, -1.5f), Vector4f(-1, 0, 0, -1.5f), Vector4f(0, 0, 1, -2.5f),
                              Vector4f(0, 0, -1, -2.5f), Vector4f(0, -1, 0, -3.0f), Vector4f(0, 1, 0, -1.0f)})
        EXPECT_TRUE(set.Has(p)) << p.x << " " << p.y << " " << p.z << " " << p.w;
}

TEST(CarveHullTest, ABoxTiltedMoreThanTenDegreesGetsHorizontalCapsAndATiltedCubeDoesNot)
{
    const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
    for (const Vector3f& extents : {Vector3f(1, 1, 2), Vector3f(1, 1, 1)})
    {
        CarveShape shape = MakeBoxShape(Vector3f(), extents);
        shape.axisY = Vector3f(0, c, s);
        shape.axisZ = Vector3f(0, -s, c);
        // The axes were turned by hand, so the bounds must be worked out again to match. For the
        // long box half.y is 0.7071 * 1 + 0.7071 * 2 = 2.1213, which puts the caps at 2.1213 and
        // -4.1213.
        const Vector3f half = BoxBoundsExtents(extents, shape.axisX, shape.axisY, shape.axisZ);
        shape.bounds = MinMaxAABB(-half, half);
        CarveHull hull(kMemTempAlloc);
        ASSERT_TRUE(BoxHullPoints(shape, Vector3f(), hull, 2.0f, 0.5f));
        const bool cube = extents.z == 1.0f;
        EXPECT_EQ(hull.Size(), cube ? 6u : 8u);
        // This is plane 5 both times: the cube's last, or the one before the long box's two caps.
        // The long box's top leans by 18.4 degrees (0.3162 / 0.9487 = 1/3); the cube's is level
        // although it was turned just as far.
        const Vector4f top = hull[hull.Size() - (cube ? 1 : 3)];
        EXPECT_NEAR(top.y, cube ? 1.0f : 0.9486833f, 1e-5f);
        EXPECT_NEAR(top.z, cube ? 0.0f : 0.3162278f, 1e-5f);
        if (!cube)
        {
            EXPECT_EQ(hull[6], Vector4f(0, -1, 0, -half.y - 2.0f));
            EXPECT_EQ(hull[7], Vector4f(0, 1, 0, -half.y));
        }
    }
}

TEST(CarveHullTest, AnUprightCapsuleReachesItsTipsAndCollinearPointsStillMakeAStrip)
{
    CarveHull hull(kMemTempAlloc);
    ASSERT_TRUE(CapsuleHullPoints(MakeCapsuleShape(Vector3f(), Vector3f(0.5f, 1, 0.5f)), Vector3f(), hull, 2.0f, 0.5f));
    // 0.3926991 is pi / 8. Dividing by its cosine widens the radius to 0.5412, so that facets 45
    // degrees apart touch the round end from outside instead of cutting into it; the tip is at
    // 1.0412, not 1.
    const float tip = 0.5f + 0.5f / std::cos(0.3926991f); // h = 0.5 plus the enclosing radius
    EXPECT_NEAR(hull.Back().w, -tip, 1e-5f);
    EXPECT_NEAR(hull[hull.Size() - 2].w, -tip - 2.0f, 1e-5f);

    const Vector3f line[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)};
    CarveShape shape = MakeBoxShape(Vector3f(), Vector3f(1, 0, 0));
    // Points in one line span no area until the agent radius widens them. The hull still holds the
    // capsule's planes, so the count of 6 also shows that it is filled anew, not appended to.
    ASSERT_TRUE(BuildCarveHull(shape, Vector3f(), 2.0f, 0.5f, line, 3, hull));
    EXPECT_EQ(hull.Size(), 4u + 2u); // the strip's four sides, bottom and top

    DynamicArray<Vector2f> strip(kMemTempAlloc), ends(kMemTempAlloc);
    ends.PushBack(Vector2f(0, 0)), ends.PushBack(Vector2f(2, 0));
    InflatePolygon(strip, ends, 0.5f);
    ASSERT_EQ(strip.Size(), 4u);
    EXPECT_NEAR(strip[0].x, -0.5f, 1e-6f); // each end pushed out by 0.75 x 1 + 0.25 of the distance
    EXPECT_NEAR(strip[2].x, 2.5f, 1e-6f);
}

TEST(CarveHullTest, APointObstacleHasNoHull)
{
    CarveHull hull(kMemTempAlloc);
    // The agent radius of 0.5 alone does not make a hull out of one point, so a caller must check
    // the result before using the planes.
    EXPECT_FALSE(BoxHullPoints(MakeBoxShape(Vector3f(1, 0, 1), Vector3f()), Vector3f(), hull, 2.0f, 0.5f));
}

// ---------------------------------------------------------------------------
// Regions

struct ParsedTile
{
    std::vector<uint8_t> blob;
    TileDataView view;
    TileSurface surface;
    Vector3f centre;

    explicit ParsedTile(const TileBlobDescription& description) : blob(WriteTileBlob(description))
    {
        EXPECT_TRUE(ParseTileData(blob.data(), int32_t(blob.size()), view));
        const NavMeshHeader& h = *view.header;
        // Surface, hull and query box share one frame, relative to the middle of the tile's box.
        // Regions subtracts the same centre; a shape left in tile coordinates would cut in the
        // wrong place.
        centre = Vector3f((h.boundsMin[0] + h.boundsMax[0]) * 0.5f, (h.boundsMin[1] + h.boundsMax[1]) * 0.5f,
                          (h.boundsMin[2] + h.boundsMax[2]) * 0.5f);
        BuildTileSurface(surface, view, centre);
    }

    std::vector<CarveRegion> Regions(const CarveShape& shape, float radius = 0.5f, float height = 2.0f)
    {
        CarveHull hull(kMemTempAlloc);
        EXPECT_TRUE(BoxHullPoints(shape, centre, hull, height, radius));
        // The query box only picks candidates and must be no smaller than the hull. 1.415 is just
        // over the square root of 2, the number of radii a mitred right-angled corner lies out:
        // 0.7071 for a radius of 0.5, against 0.7075 added here.
        MinMaxAABB box(shape.bounds.m_Min - centre, shape.bounds.m_Max - centre);
        box.m_Min.x -= 1.415f * radius, box.m_Min.z -= 1.415f * radius;
        box.m_Max.x += 1.415f * radius, box.m_Max.z += 1.415f * radius;
        box.m_Min.y -= 1.415f * height;
        std::vector<CarveRegion> regions;
        CollectCarveRegions(regions, hull, box, surface, view);
        return regions;
    }
};

TEST(CarveRegionTest, PolygonsSharingAnEdgeGroupAndATileBorderSeparates)
{
    ParsedTile joined(PyramidAndFlatTile(0.0f));
    const CarveShape overEdge = MakeBoxShape(Vector3f(4, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f));
    std::vector<CarveRegion> regions = joined.Regions(overEdge);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].polygons.Size(), 2u);
    EXPECT_EQ(regions[0].planes.Size(), 4u);

    TileBlobDescription split = PyramidAndFlatTile(0.0f);
    // The geometry is unchanged, but the link over x = 4 becomes two border portals, 0x8000 facing
    // +x and 0x8004 facing -x. Grouping follows links, not positions; the order of the two regions
    // is left open.
    split.polygons[0].neighbours = {0, 0, 0x8000, 0};
    split.polygons[1].neighbours = {0x8004, 0, 0, 0};
    ParsedTile border(split);
    regions = border.Regions(overEdge);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].polygons.Size(), 1u);
    EXPECT_EQ(regions[1].polygons.Size(), 1u);
    EXPECT_NE(regions[0].polygons[0], regions[1].polygons[0]);
}

TEST(CarveRegionTest, ASquareOfWeldedPointsGivesItsFourSidesClockwiseFacingOut)
{
    TileBlobDescription quad;
    quad.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)};
    quad.polygons.resize(1);
    quad.polygons[0].vertices = {0, 1, 2, 3};
    ParsedTile tile(quad);
    std::vector<CarveRegion> regions = tile.Regions(MakeBoxShape(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 1, 0.5f)));
    ASSERT_EQ(regions.size(), 1u);
    const DynamicArray<Vector4f>& planes = regions[0].planes;
    ASSERT_EQ(planes.Size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        const Vector4f& p = planes[k];
        const Vector4f& q = planes[(k + 1) % 4];
        EXPECT_NEAR(std::fabs(p.x) + std::fabs(p.z), 1.0f, 1e-6f);
        EXPECT_NEAR(p.w, -1.0f, 1e-5f);         // the square's middle is inside, its sides 1 away
        EXPECT_LT(p.x * q.z - p.z * q.x, 0.0f); // each normal turns clockwise into the next
    }
}

// Its query box reaches the floor, its hull (one agent height below it) does not.
TEST(CarveRegionTest, AnObstacleHangingAboveTheFloorCutsNothing)
{
    ParsedTile tile(PyramidAndFlatTile(0.0f));
    // The box's underside is at 2.4. The hull ends at 0.4, above the floor, while the query box
    // goes 2.83 down to -0.43 and finds it. The region comes back without polygons, so an entry in
    // the list does not mean a cut.
    std::vector<CarveRegion> regions = tile.Regions(MakeBoxShape(Vector3f(2, 2.9f, 2), Vector3f(0.5f, 0.5f, 0.5f)));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_TRUE(regions[0].polygons.Empty());
}

// ---------------------------------------------------------------------------
// Cutting

float PolygonArea(const CarveMesh& mesh, const CarvePolygon& p)
{
    // Sums a fan around the first corner. Area2D gives twice a triangle's area, positive for the
    // winding used here, hence the 0.5 at the end.
    float sum = 0.0f;
    for (int k = 2; k < p.vertCount; ++k)
        sum += Area2D(mesh.vertices[p.verts[0]], mesh.vertices[p.verts[k - 1]], mesh.vertices[p.verts[k]]);
    return sum * 0.5f;
}

// Needs x0 < x1 and z0 < z1, so that the corners run clockwise and the planes face out. polygon
// names a source polygon, not a place in the mesh.
CarveRegion SquareRegion(float x0, float z0, float x1, float z1, int32_t polygon)
{
    CarveRegion region;
    DynamicArray<Vector2f> square(kMemTempAlloc);
    for (const Vector2f& p : {Vector2f(x0, z0), Vector2f(x0, z1), Vector2f(x1, z1), Vector2f(x1, z0)})
        square.PushBack(p);
    AppendEdgePlanes2D(region.planes, square);
    region.polygons.PushBack(polygon);
    return region;
}

struct SquareMesh
{
    CarveMesh mesh{0.001f};
    explicit SquareMesh(int32_t source)
    {
        for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)})
            mesh.welder.AddVertex(p);
        const uint16_t v[4] = {0, 1, 2, 3};
        mesh.AddPolygon(v, 4, source);
    }

    // Every polygon carved, convex, from the square, and none with its middle in a hole.
    float CheckPieces(const std::vector<CarveRegion>& holes)
    {
        // The middle alone is a weak test, since a piece can reach into a hole with its middle
        // outside. The returned area closes that gap: the pieces must add up to the square less
        // the holes. Source 0 is expected, so this fits only SquareMesh(0).
        float area = 0.0f;
        for (size_t i = 0; i < mesh.polygons.Size(); ++i)
        {
            const CarvePolygon& p = mesh.polygons[i];
            EXPECT_EQ(p.carved, 1);
            EXPECT_EQ(mesh.sourcePolygons[i], 0);
            EXPECT_LE(p.vertCount, 6);
            Vector3f middle;
            for (int k = 0; k < p.vertCount; ++k)
            {
                const Vector3f& a = mesh.vertices[p.verts[(k + p.vertCount - 1) % p.vertCount]];
                const Vector3f& b = mesh.vertices[p.verts[k]];
                const Vector3f& c = mesh.vertices[p.verts[(k + 1) % p.vertCount]];
                EXPECT_GT(Area2D(a, b, c), 0.0f);
                middle = middle + b * (1.0f / float(p.vertCount));
            }
            for (const CarveRegion& hole : holes)
            {
                bool inside = true;
                for (const Vector4f& plane : hole.planes)
                    inside = inside && plane.x * middle.x + plane.z * middle.z + plane.w < 0.0f;
                EXPECT_FALSE(inside) << middle.x << " " << middle.z;
            }
            area += PolygonArea(mesh, p);
        }
        return area;
    }
};

TEST(CarveCutTest, ASquareCutInItsMiddleBecomesConvexPiecesAroundTheHole)
{
    SquareMesh square(0);
    std::vector<CarveRegion> regions;
    regions.push_back(SquareRegion(1, 1, 3, 3, 0));
    ASSERT_TRUE(square.mesh.CarveRegions(regions));
    EXPECT_GT(square.mesh.polygons.Size(), 1u);
    EXPECT_NEAR(square.CheckPieces(regions), 16.0f - 4.0f, 1e-4f);
}

TEST(CarveCutTest, ARegionCutsOnlyThePolygonsItListsAndASecondCutsThePiecesOfTheFirst)
{
    SquareMesh other(8);
    std::vector<CarveRegion> regions;
    regions.push_back(SquareRegion(1, 1, 3, 3, 7));
    // The polygon has source 8 and the region lists 7. False reports that nothing was cut.
    EXPECT_FALSE(other.mesh.CarveRegions(regions));
    ASSERT_EQ(other.mesh.polygons.Size(), 1u);
    EXPECT_EQ(other.mesh.polygons[0].carved, 0);

    SquareMesh square(0);
    regions.clear();
    regions.push_back(SquareRegion(0.5f, 1, 1.5f, 3, 0));
    // The pieces left by the first region keep source 0, which is how this region finds them. If
    // it missed them, the area would be 14 instead of 12.
    regions.push_back(SquareRegion(2.5f, 1, 3.5f, 3, 0));
    ASSERT_TRUE(square.mesh.CarveRegions(regions));
    EXPECT_NEAR(square.CheckPieces(regions), 16.0f - 2.0f - 2.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Tile surface

TEST(CarveTileSurfaceTest, PolygonsWithMoreThanSixDetailTrianglesGetATree)
{
    for (int triangles : {6, 7})
    {
        TileBlobDescription quad;
        quad.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)};
        quad.polygons.resize(1);
        quad.polygons[0].vertices = {0, 1, 2, 3};
        quad.polygons[0].detailVertices = {Vector3f(2, 0, 2)};
        const uint16_t fan[4][3] = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
        // Four words per triangle: three vertex indices, where 4 is the detail vertex behind the
        // corners, and a 0. Triangles past the fourth repeat earlier ones; only their number
        // matters.
        for (int t = 0; t < triangles; ++t)
            for (uint16_t word : {fan[t % 4][0], fan[t % 4][1], fan[t % 4][2], uint16_t(0)})
                quad.polygons[0].detailTriangles.push_back(word);
        ParsedTile tile(quad);
        const SurfacePolygon& p = tile.surface.polygons[0];
        EXPECT_EQ(p.vertexCount, 5);
        if (triangles == 6)
        {
            EXPECT_EQ(p.treeNodeCount, 0);
            continue;
        }
        // 7 leaves need 6 inner nodes, 13 in all. An inner node stores minus the number of nodes
        // below it: 12 under the root, 4 under node 1 (three leaves) and 6 under node 6 (four
        // leaves). Skipping node 1's subtree leads to 1 + 4 + 1 = 6.
        ASSERT_EQ(p.treeNodeCount, 13);
        EXPECT_EQ(tile.surface.treeNodes[0].index, -12);
        EXPECT_EQ(tile.surface.treeNodes[1].index, -4);
        EXPECT_EQ(tile.surface.treeNodes[6].index, -6);
    }
}
} // namespace
