/*
 * Adds and removes small grid tiles on one or more surfaces and checks references, border links
 * and box queries through the mesh's public calls. CollectRefs gathers what a query reports, while
 * LinksOf and BorderLinkCount walk a polygon's link list. The tests depend on the order of calls:
 * neighbouring tiles are linked when the second one is added, and a removal has to undo this on
 * both sides. The last tests cover edge height profiles and surfaces placed with a rotation.
 */
#include <cmath>

#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
struct CollectRefs : PolygonQueryCallback
{
    std::vector<PolygonRef> refs;
    void Process(const NavMeshTile*, const NavMeshPolygon* const*, const PolygonRef* found, int n) override
    {
        // Appends, because one query may call this several times; the references stay in the order
        // in which they were reported.
        refs.insert(refs.end(), found, found + n);
    }
};

// The pointers lead into the mesh's link pool, which may move when it grows, so use them before
// adding another tile.
std::vector<const NavMeshLink*> LinksOf(const TiledNavMesh& mesh, PolygonRef ref)
{
    std::vector<const NavMeshLink*> links;
    for (const NavMeshLink* link = mesh.GetFirstLink(ref); link != nullptr; link = mesh.GetNextLink(link))
        links.push_back(link);
    return links;
}

// Counts links that cross a tile border; links inside a tile carry kNoPortalSide instead of a
// side.
int BorderLinkCount(const TiledNavMesh& mesh, PolygonRef ref)
{
    int count = 0;
    for (const NavMeshLink* link : LinksOf(mesh, ref))
        count += link->side != kNoPortalSide ? 1 : 0;
    return count;
}
} // namespace

TEST(TiledNavMeshTest, ATileAddedAgainGetsANewBaseAndOldReferencesTurnInvalid)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    // Two by two cells give polygons 0 to 3, so index 3 is the last valid one and index 4 is
    // refused below.
    const TileBlobDescription grid = GridTileAt(0, 0, 2, 2, 1.0f);
    const PolygonRef first = t.AddOrFail(grid, surface);
    const PolygonRef polygon = first | 3;
    const NavMeshTile* tile;
    const NavMeshPolygon* p;
    ASSERT_EQ(t.mesh.GetTileAndPolygonByRef(polygon, tile, p), kStatusSuccess);
    uint8_t* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(t.mesh.RemoveTile(first, surface, &data, &size), kStatusSuccess);
    // The caller owns its blob again.
    EXPECT_EQ(data, t.blobs.back().data());
    EXPECT_EQ(size_t(size), t.blobs.back().size());
    // The first removal moved the slot's salt on, so the same reference no longer finds a tile.
    EXPECT_EQ(t.mesh.RemoveTile(first, surface, nullptr, nullptr), 0x80000008u);

    const PolygonRef second = t.AddOrFail(grid, surface);
    EXPECT_NE(second, first);
    // A freed slot goes to the front of the free list and is taken again at once: the two bases
    // share the tile index and differ in their salt.
    EXPECT_EQ(DecodePolygonRef(second).tileIndex, DecodePolygonRef(first).tileIndex);
    EXPECT_EQ(t.mesh.GetTileAndPolygonByRef(polygon, tile, p), 0x80000008u);
    EXPECT_FALSE(t.mesh.IsValidPolygonRef(polygon));
    EXPECT_TRUE(t.mesh.IsValidPolygonRef(second | 3));
    EXPECT_FALSE(t.mesh.IsValidPolygonRef(second | 4));
}

TEST(TiledNavMeshTest, TheSameBlobTwiceAtOneCoordinateGivesTwoTilesAndQueriesReachTheSecond)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    std::vector<uint8_t> blob = WriteTileBlob(GridTileAt(0, 0, 2, 2, 1.0f));
    PolygonRef first = 0, second = 0;
    ASSERT_EQ(t.mesh.AddTile(blob.data(), int32_t(blob.size()), 0, surface, &first), kStatusSuccess);
    // Both tiles point into the same bytes, as AddTile does not copy the blob.
    ASSERT_EQ(t.mesh.AddTile(blob.data(), int32_t(blob.size()), 0, surface, &second), kStatusSuccess);
    EXPECT_NE(DecodePolygonRef(first).tileIndex, DecodePolygonRef(second).tileIndex);
    CollectRefs found;
    t.mesh.QueryPolygons(-1, Vector3f(1, 0, 1), Vector3f(2, 1, 2), found);
    // Four and not eight: the tile map holds one entry per coordinate, and the second tile took it
    // over.
    ASSERT_EQ(found.refs.size(), 4u);
    // Clearing the low 16 bits removes the polygon index and leaves the tile's base reference.
    for (PolygonRef ref : found.refs)
        EXPECT_EQ(ref & ~PolygonRef(0xFFFF), second);
    // The older tile stays valid through its reference.
    EXPECT_TRUE(t.mesh.IsValidPolygonRef(first | 1));
}

TEST(TiledNavMeshTest, ABoxTouchingATileInOneCoordinateReportsTheTouchingPolygons)
{
    // The search has two paths, through the bounds tree and over all polygons, and both must count
    // touching as overlap.
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree ? "bounds tree" : "no bounds tree");
        TestNavMesh t;
        TileBlobDescription grid = GridTileAt(0, 0, 2, 1, 1.0f);
        grid.boundsTree = tree;
        const PolygonRef base = t.AddOrFail(grid, t.CreateSurface());
        CollectRefs found;
        // The box ends exactly at x = 0, the tile's and the first quad's minimum.
        t.mesh.QueryPolygons(-1, Vector3f(-0.5f, 0, 0.5f), Vector3f(0.5f, 0.5f, 0.2f), found);
        ASSERT_FALSE(found.refs.empty());
        EXPECT_EQ(found.refs[0], base | 0);
        // The exact count is checked only without the tree, because the tree compares quantised
        // boxes that are rounded outwards and may let more polygons through.
        if (!tree)
        {
            EXPECT_EQ(found.refs.size(), 1u);
        }
    }
}

TEST(TiledNavMeshTest, QueriesReachOnlySurfacesOfTheirAgentType)
{
    TestNavMesh t;
    t.AddOrFail(GridTileAt(0, 0, 1, 1, 1.0f), t.CreateSurface(Vector3f(), Quaternionf(), 0));
    t.AddOrFail(GridTileAt(0, 0, 1, 1, 1.0f), t.CreateSurface(Vector3f(), Quaternionf(), 3));
    // Agent type -1 matches both surfaces, 0 and 3 match one each, and 5 matches none.
    for (auto [agentType, expected] : {std::pair{-1, 2u}, std::pair{0, 1u}, std::pair{3, 1u}, std::pair{5, 0u}})
    {
        CollectRefs found;
        t.mesh.QueryPolygons(agentType, Vector3f(0.5f, 0, 0.5f), Vector3f(0.1f, 0.1f, 0.1f), found);
        EXPECT_EQ(found.refs.size(), expected) << agentType;
    }
}

TEST(TiledNavMeshTest, TilesOfOneSurfaceAreLinkedAcrossTheirBorderAndAPathCrossesIt)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    const PolygonRef b = t.AddOrFail(GridTileAt(1, 0, 1, 1, 10.0f), surface);
    const std::vector<const NavMeshLink*> links = LinksOf(t.mesh, a);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->target, b);
    // Sides are numbered in steps of two from +x, so 0 is a's +x border and 4, seen from b, is the
    // opposite one.
    EXPECT_EQ(links[0]->side, 0);
    // Portions run from 0 to 255 along the edge, so this link covers it whole.
    EXPECT_EQ(links[0]->portionMin, 0);
    EXPECT_EQ(links[0]->portionMax, 255);
    ASSERT_EQ(LinksOf(t.mesh, b).size(), 1u);
    EXPECT_EQ(LinksOf(t.mesh, b)[0]->side, 4);

    NavQuery query(&t.mesh, 64);
    std::vector<PolygonRef> path;
    EXPECT_EQ(FindPath(query, Vector3f(2, 0, 5), Vector3f(18, 0, 5), AreaFilter(), path), kStatusSuccess);
    EXPECT_EQ(path, (std::vector<PolygonRef>{a, b}));

    // Removing one tile unlinks the other.
    ASSERT_EQ(t.mesh.RemoveTile(b, surface, nullptr, nullptr), kStatusSuccess);
    EXPECT_TRUE(LinksOf(t.mesh, a).empty());
}

TEST(TiledNavMeshTest, TheSameTilesOnTwoSurfacesAreNotLinked)
{
    // Neighbours are looked up in the tile map of the tile's own surface, so tiles that touch in
    // space but belong to different surfaces never meet there.
    TestNavMesh t;
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), t.CreateSurface());
    const PolygonRef b = t.AddOrFail(GridTileAt(1, 0, 1, 1, 10.0f), t.CreateSurface());
    EXPECT_TRUE(LinksOf(t.mesh, a).empty());
    EXPECT_TRUE(LinksOf(t.mesh, b).empty());
}

TEST(TiledNavMeshTest, ALongPortalEdgeFacingTwoPolygonsGetsTwoPartialLinks)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    // The neighbour is split along z into two halves of 5.
    TileBlobDescription halves = GridTileAt(1, 0, 1, 2, 5.0f);
    // Moves the far side from x = 15 to x = 20, in the header bound and the vertices alike; the
    // side facing a stays where it is.
    halves.tileMaxX = 20.0f;
    for (Vector3f& v : halves.vertices)
        v.x = v.x == 15.0f ? 20.0f : v.x;
    const PolygonRef b = t.AddOrFail(halves, surface);
    std::vector<std::pair<int, int>> portions;
    for (const NavMeshLink* link : LinksOf(t.mesh, a))
    {
        EXPECT_EQ(link->edge, 2);
        portions.emplace_back(link->portionMin, link->portionMax);
    }
    // Sorted because the order of links within the list is not what is being tested.
    std::sort(portions.begin(), portions.end());
    // The halfway point of the edge is 127.5 on the scale of 255 and is held as 127, so the two
    // portions meet there without a gap.
    EXPECT_EQ(portions, (std::vector<std::pair<int, int>>{{0, 127}, {127, 255}}));
    // Each half covers its own edge whole.
    EXPECT_EQ(BorderLinkCount(t.mesh, b | 0), 1);
    EXPECT_EQ(LinksOf(t.mesh, b | 0).front()->side, 4);
    EXPECT_EQ(BorderLinkCount(t.mesh, b | 1), 1);
}

TEST(TiledNavMeshTest, PortalProfilesFarApartInHeightAreNotLinked)
{
    // The allowed height gap lies between the two values: 0.05 still links and 0.5 does not.
    for (auto [height, linked] : {std::pair{0.05f, true}, std::pair{0.5f, false}})
    {
        SCOPED_TRACE(height);
        TestNavMesh t;
        const int32_t surface = t.CreateSurface();
        const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
        t.AddOrFail(GridTileAt(1, 0, 1, 1, 10.0f, height), surface);
        EXPECT_EQ(LinksOf(t.mesh, a).size(), linked ? 1u : 0u);
    }
}

TEST(TiledNavMeshTest, EdgeProfilesFollowTheDetailVerticesOnTheEdge)
{
    TestNavMesh t;
    TileBlobDescription quad = GridTileAt(0, 0, 1, 1, 10.0f);
    // A raised detail vertex on the +x edge (edge 2, from (10,0,10) to (10,0,0)) and one inside.
    quad.polygons[0].detailVertices = {{10, 0.3f, 5}, {5, 0.1f, 5}};
    quad.polygons[0].detailTriangles = {0, 1, 4, 0, 1, 2, 4, 0, 2, 3, 4, 0, 3, 0, 4, 0};
    const PolygonRef base = t.AddOrFail(quad, t.CreateSurface());
    const NavMeshTile* tile = t.mesh.GetTileByRef(base);
    Vector3f points[16];
    int count = 0;
    ASSERT_EQ(t.mesh.GetEdgeProfile(tile, 0, 2, points, count, 16), kStatusSuccess);
    // The two corners with the raised vertex between them; the inner vertex is not on the edge and
    // stays out.
    ASSERT_EQ(count, 3);
    ExpectNear(points[0], Vector3f(10, 0, 10));
    ExpectNear(points[1], Vector3f(10, 0.3f, 5));
    ExpectNear(points[2], Vector3f(10, 0, 0));
    ASSERT_EQ(t.mesh.GetEdgeProfile(tile, 0, 0, points, count, 16), kStatusSuccess);
    // Edge 0 has no detail vertex on it, so only its two corners remain.
    EXPECT_EQ(count, 2);
}

TEST(TiledNavMeshTest, ProfilesOverlapWhenCloseOrCrossing)
{
    // Each profile is a list of pairs, the distance along the edge and the height there.
    const float low[] = {0, 0, 10, 0};
    const float high[] = {0, 0.5f, 10, 0.5f};
    const float crossing[] = {0, -1, 10, 1};
    // The flat profiles are 0.5 apart: too far for a limit of 0.1, close enough for 0.6.
    EXPECT_FALSE(ProfilesOverlap(low, 2, high, 2, 0.01f, 0.1f));
    EXPECT_TRUE(ProfilesOverlap(low, 2, high, 2, 0.01f, 0.6f));
    // At both ends the heights differ by 1, but the lines cross at distance 5, and that is enough.
    EXPECT_TRUE(ProfilesOverlap(low, 2, crossing, 2, 0.01f, 0.1f));
}

TEST(TiledNavMeshTest, PlacedSurfacesConvertBetweenTileAndWorld)
{
    TestNavMesh t;
    // A quaternion holds half the angle: π/12 is 15 degrees, so the surface is turned by 30
    // degrees about y.
    const float half = 3.14159265f / 12.0f;
    const Quaternionf rotation(0, std::sin(half), 0, std::cos(half));
    const int32_t surface = t.CreateSurface(Vector3f(5, 1, -2), rotation);
    const PolygonRef base = t.AddOrFail(GridTileAt(0, 0, 1, 1, 10.0f), surface);
    const NavMeshTile* tile = t.mesh.GetTileByRef(base);
    ASSERT_EQ(tile->hasTransform, 1);
    ExpectNear(WorldToTile(*tile, TileToWorld(*tile, Vector3f(3, 0, 4))), Vector3f(3, 0, 4));
    CollectRefs found;
    // A point near the tile's far corner with a tiny box around it: it is found only if the query
    // turns the box back into the surface's space.
    const Vector3f world = TileToWorld(*tile, Vector3f(9.5f, 0, 9.5f));
    t.mesh.QueryPolygons(-1, world, Vector3f(0.1f, 0.1f, 0.1f), found);
    EXPECT_EQ(found.refs, std::vector<PolygonRef>{base});
    Vector3f position;
    Quaternionf r;
    EXPECT_EQ(t.mesh.GetSurfaceTransform(surface, position, r), kStatusSuccess);
    EXPECT_EQ(position, Vector3f(5, 1, -2));
    // An id that no surface has gives the bare failure status.
    EXPECT_EQ(t.mesh.GetSurfaceTransform(surface + 100, position, r), kStatusFailure);
}
