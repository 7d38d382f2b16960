// One tile cut from its baked blob: the statuses, the blob written and read
// back by the mesh's own queries, heights and detail meshes of the carved
// polygons, and the tile data it refuses.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Navigation/Carving/CarveTile.h"
#include "Runtime/Navigation/Carving/Tests/CarvingTestSupport.h"
#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// A box of half width 0.5 makes a hole of half width 0.5 + 0.25 = 0.75, from which the positions
// expected below follow.
constexpr float kRadius = 0.25f;
constexpr float kHeight = 2.0f;
constexpr float kWeld = 0.1f / 64.0f;

// A grid tile whose quads each have a detail vertex in their middle.
TileBlobDescription GridWithMiddles(int columns, int rows, float quad)
{
    TileBlobDescription tile = MakeGridTile(columns, rows, quad, Vector3f(), 0, 0);
    for (TileBlobPolygon& p : tile.polygons)
    {
        Vector3f middle;
        for (uint16_t v : p.vertices)
            middle = middle + tile.vertices[v] * (1.0f / float(p.vertices.size()));
        p.detailVertices = {middle};
        // Corners are 0 to 3 and the detail vertex is 4. The last word of a triangle holds its
        // edge flags, two bits per edge: 1 marks the first edge, from corner to corner, as part of
        // the polygon's outline.
        p.detailTriangles = {0, 1, 4, 1, 1, 2, 4, 1, 2, 3, 4, 1, 3, 0, 4, 1};
    }
    return tile;
}

// Runs CarveTile with the surface at the origin, so that shapes are given in tile coordinates, and
// owns the blob that comes back. The destructor frees data, null or not, so the object must not be
// copied.
struct CarveCall
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t status = -1;
    bool writeFailed = false;

    CarveCall(const std::vector<uint8_t>& blob, const std::vector<CarveShape>& shapes,
              CarvedTileAllocator allocate = &AllocateCarvedTile)
    {
        status = CarveTile(data, size, blob.empty() ? nullptr : blob.data(), int32_t(blob.size()), shapes.data(),
                           int32_t(shapes.size()), kHeight, kRadius, kWeld, Vector3f(), Quaternionf::Identity(),
                           &writeFailed, allocate);
    }
    ~CarveCall() { LabelFree(data, kMemAI); }
    // The blob handed over to a mesh, which frees it with the tile.
    uint8_t* Release()
    {
        uint8_t* blob = data;
        // Cleared so that the destructor does not free a blob that now belongs to the mesh.
        data = nullptr;
        return blob;
    }
};

TEST(CarveTileTest, StatusesOfTheCasesWithNothingToWrite)
{
    const std::vector<uint8_t> tile = WriteTileBlob(GridWithMiddles(4, 4, 1.0f));
    const CarveShape middle = MakeBoxShape(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f));
    CarveShape unknown = middle;
    unknown.kind = 2;
    std::vector<uint8_t> wrongVersion = tile;
    reinterpret_cast<NavMeshHeader*>(wrongVersion.data())->version = 15;
    const std::vector<uint8_t> header40(40, 0);
    std::vector<uint8_t> cutShort = tile;
    cutShort.pop_back();

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& blob;
        std::vector<CarveShape> shapes;
        int32_t status;
    };
    // NothingCut means that the baked tile stays. The last case differs: with the radius its box
    // reaches from -1.25 to 5.25 over a tile of 0 to 4, no polygon is left, and the status is
    // Carved without a blob. A caller must look at data as well as the status to tell an emptied
    // tile from a cut one.
    const Case cases[] = {
        {"no shapes", tile, {}, kCarveStatusNothingCut},
        {"only an unknown kind", tile, {unknown}, kCarveStatusNothingCut},
        {"a shape beside the tile",
         tile,
         {MakeBoxShape(Vector3f(20, 0.5f, 20), Vector3f(1, 1, 1))},
         kCarveStatusNothingCut},
        {"wrong version", wrongVersion, {middle}, kCarveStatusNoTileData},
        {"40 bytes", header40, {middle}, kCarveStatusNoTileData},
        {"one byte short", cutShort, {middle}, kCarveStatusNoTileData},
        {"covered whole", tile, {MakeBoxShape(Vector3f(2, 0.5f, 2), Vector3f(3, 1, 3))}, kCarveStatusCarved},
    };
    for (const Case& c : cases)
    {
        // Exactly sized copies, so that a read past the data is caught.
        const std::vector<uint8_t> blob(c.blob.begin(), c.blob.end());
        CarveCall call(blob, c.shapes);
        EXPECT_EQ(call.status, c.status) << c.name;
        EXPECT_EQ(call.data, nullptr) << c.name;
        EXPECT_EQ(call.size, 0) << c.name;
    }
    const std::vector<uint8_t> empty;
    EXPECT_EQ(CarveCall(empty, {middle}).status, kCarveStatusNoTileData);
}

TEST(CarveTileTest, ABoxInTheMiddleLeavesAHoleThatPathsGoAround)
{
    std::vector<uint8_t> baked = WriteTileBlob(GridWithMiddles(4, 4, 1.0f));
    const CarveShape box = MakeBoxShape(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f));
    CarveCall call(baked, {box});
    ASSERT_EQ(call.status, kCarveStatusCarved);
    ASSERT_NE(call.data, nullptr);
    const NavMeshHeader& header = HeaderOf(call.data);
    const NavMeshHeader& bakedHeader = HeaderOf(baked.data());
    // The cut tile carries no bounds tree, and its box is the baked one even though polygons are
    // gone.
    EXPECT_EQ(header.boundsNodeCount, 0);
    EXPECT_EQ(std::memcmp(header.boundsMin, bakedHeader.boundsMin, sizeof header.boundsMin), 0);
    EXPECT_EQ(std::memcmp(header.boundsMax, bakedHeader.boundsMax, sizeof header.boundsMax), 0);
    EXPECT_EQ(header.detailMeshCount, header.polygonCount);
    EXPECT_EQ(uint32_t(call.size), uint32_t(ComputeNavMeshDataSize(header)));

    // No polygon reaches into the box widened by the agent radius.
    const float lo = 1.5f - kRadius + 1e-3f, hi = 2.5f + kRadius - 1e-3f;
    const NavMeshTileSections sections = GetNavMeshTileSections(call.data);
    for (int32_t i = 0; i < header.polygonCount; ++i)
    {
        const NavMeshPolygon& p = sections.polygons[i];
        Vector3f middle;
        for (int k = 0; k < p.vertexCount; ++k)
        {
            const Vector3f& v = sections.vertices[p.vertices[k]];
            // The hole spans 1.25 to 2.75; lo and hi are drawn in by 0.001 so that vertices on its
            // rim pass.
            EXPECT_FALSE(v.x > lo && v.x < hi && v.z > lo && v.z < hi) << v.x << " " << v.z;
            middle = middle + v * (1.0f / float(p.vertexCount));
        }
        // Catches a polygon that spans the hole with all its corners outside.
        EXPECT_FALSE(middle.x > lo && middle.x < hi && middle.z > lo && middle.z < hi);
    }

    TiledNavMesh mesh;
    NavMeshBuildSettings settings = TestNavMesh::Settings();
    const int32_t surface = mesh.CreateSurface(1, settings, Vector3f(), Quaternionf::Identity());
    const int32_t size = call.size;
    ASSERT_EQ(mesh.AddTile(call.Release(), size, kTileFlagOwnsData, surface, nullptr), kStatusSuccess);
    NavQuery query(&mesh, 2048);
    std::vector<PolygonRef> path;
    const AreaFilter filter;
    // The straight line along z = 2 runs through the hole, so the path must bend: start, at least
    // one corner, end. The hole's sides at z 1.25 and 2.75 put that corner 0.75 or more off the
    // line.
    const Vector3f start(0.5f, 0, 2), end(3.5f, 0, 2);
    ASSERT_TRUE(NavStatusSucceeded(FindPath(query, start, end, filter, path)));
    const Corners corners = FindAllCorners(query, start, end, path);
    ASSERT_GE(corners.points.size(), 3u);
    float widest = 0.0f;
    for (const Vector3f& c : corners.points)
        widest = std::max(widest, std::fabs(c.z - 2.0f));
    EXPECT_GE(widest, 0.75f - 1e-3f); // around a corner of the hole
    EXPECT_NEAR(corners.points.back().x, 3.5f, 1e-4f);
}

TEST(CarveTileTest, CarvedVerticesLieOnTheDetailSurfaceAndUntouchedDetailIsCopied)
{
    const std::vector<uint8_t> baked = WriteTileBlob(PyramidAndFlatTile(1.0f));
    // With the radius the hole spans 0.85 to 2.15 both ways, so it takes the pyramid's tip at (2,
    // 1, 2) and stays clear of the second quad at x = 4.
    CarveCall call(baked, {MakeBoxShape(Vector3f(1.5f, 1.0f, 1.5f), Vector3f(0.4f, 1.0f, 0.4f))});
    ASSERT_EQ(call.status, kCarveStatusCarved);
    ASSERT_NE(call.data, nullptr);
    const NavMeshTileSections s = GetNavMeshTileSections(call.data);
    const NavMeshTileSections b = GetNavMeshTileSections(baked.data());
    const NavMeshHeader& header = HeaderOf(call.data);

    // The pyramid over the first quad: four triangles meeting at (2, 1, 2).
    auto pyramid = [](float x, float z)
    {
        // The larger distance from the middle picks the face. At the hole's corner (0.85, 0.85) it
        // is 1.15, giving 1 - 0.575 = 0.425; at the quad's border it is 2, giving 0.
        const float dx = std::fabs(x - 2.0f), dz = std::fabs(z - 2.0f);
        return 1.0f - std::max(dx, dz) * 0.5f;
    };
    bool sawNewVertex = false;
    for (int32_t v = 0; v < header.vertexCount; ++v)
    {
        const Vector3f& p = s.vertices[v];
        if (p.x >= 4.0f - 1e-4f)
            continue; // the flat quad
        // The baked quad has its corners on this border, so a vertex away from it comes from the
        // cut. sawNewVertex keeps the loop from passing without having checked one.
        if (std::fabs(p.x) > 1e-4f && std::fabs(p.x - 4.0f) > 1e-4f && std::fabs(p.z) > 1e-4f &&
            std::fabs(p.z - 4.0f) > 1e-4f)
        {
            sawNewVertex = true;
            EXPECT_NEAR(p.y, pyramid(p.x, p.z), 1e-4f) << p.x << " " << p.z;
        }
    }
    EXPECT_TRUE(sawNewVertex);

    // The flat quad was not cut: its detail mesh comes over byte for byte.
    int32_t flat = -1;
    // Searched by its corners, since its number in the cut tile need not be the baked 1.
    for (int32_t i = 0; i < header.polygonCount; ++i)
        if (s.vertices[s.polygons[i].vertices[0]] == Vector3f(4, 0, 0) && s.polygons[i].vertexCount == 4)
            flat = i;
    ASSERT_NE(flat, -1);
    const NavMeshDetailMesh& copied = s.detailMeshes[flat];
    const NavMeshDetailMesh& original = b.detailMeshes[1];
    ASSERT_EQ(copied.vertexCount, original.vertexCount);
    ASSERT_EQ(copied.triangleCount, original.triangleCount);
    // Detail triangles count vertices from their own mesh's base, so their bytes stay the same
    // while the bases move.
    EXPECT_EQ(std::memcmp(s.detailVertices + copied.vertexBase, b.detailVertices + original.vertexBase,
                          sizeof(Vector3f) * original.vertexCount),
              0);
    EXPECT_EQ(std::memcmp(s.detailTriangles + copied.triangleBase, b.detailTriangles + original.triangleBase,
                          sizeof(NavMeshDetailTriangle) * original.triangleCount),
              0);
    EXPECT_NE(copied.triangleBase, original.triangleBase); // rebased behind the carved polygons' detail

    TiledNavMesh mesh;
    const int32_t surface = mesh.CreateSurface(1, TestNavMesh::Settings(), Vector3f(), Quaternionf::Identity());
    const int32_t size = call.size;
    EXPECT_EQ(mesh.AddTile(call.Release(), size, kTileFlagOwnsData, surface, nullptr), kStatusSuccess);
}

TEST(CarveTileTest, AnUnwritableTileKeepsTheBakedOne)
{
    const std::vector<uint8_t> baked = WriteTileBlob(GridWithMiddles(4, 4, 1.0f));
    CarveCall call(baked, {MakeBoxShape(Vector3f(2, 0.5f, 2), Vector3f(0.5f, 0.5f, 0.5f))},
                   [](size_t) -> uint8_t* { return nullptr; });
    // To a caller this looks like a tile that was not cut, so the baked one stays in place;
    // writeFailed is what tells the two apart.
    EXPECT_EQ(call.status, kCarveStatusNothingCut);
    EXPECT_TRUE(call.writeFailed);
    EXPECT_EQ(call.data, nullptr);
}

TEST(CarveTileTest, ARotatedSurfaceIsCutAtTheObstaclesWorldPlace)
{
    const std::vector<uint8_t> baked = WriteTileBlob(GridWithMiddles(4, 4, 1.0f));
    // The surface turned a quarter about y and moved: the tile's middle (2, 0, 2) lands at (10, 0, 10).
    const Quaternionf turn(0, 0.70710677f, 0, 0.70710677f);
    // The turn takes (2, 0, 2) to (2, 0, -2), so the surface sits at (8, 0, 12). Shapes are in
    // world space and the blob in tile space, so the hole must appear around (2, 0, 2) again.
    const Vector3f position = Vector3f(10, 0, 10) - RotateVectorByQuat(turn, Vector3f(2, 0, 2));
    const CarveShape box = MakeBoxShape(Vector3f(10, 0.5f, 10), Vector3f(0.5f, 0.5f, 0.5f));
    // CarveCall keeps the surface at the origin, so CarveTile is called directly here and the blob
    // is freed by hand.
    uint8_t* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(
        CarveTile(data, size, baked.data(), int32_t(baked.size()), &box, 1, kHeight, kRadius, kWeld, position, turn),
        kCarveStatusCarved);
    ASSERT_NE(data, nullptr);
    const NavMeshTileSections s = GetNavMeshTileSections(data);
    for (int32_t i = 0; i < HeaderOf(data).polygonCount; ++i)
        for (int k = 0; k < s.polygons[i].vertexCount; ++k)
        {
            const Vector3f& v = s.vertices[s.polygons[i].vertices[k]];
            EXPECT_FALSE(std::fabs(v.x - 2.0f) < 0.74f && std::fabs(v.z - 2.0f) < 0.74f) << v.x << " " << v.z;
        }
    LabelFree(data, kMemAI);
}

TEST(CarvedTileWriterTest, FansOfCarvedPolygonsWithoutDetailAndBorderPortals)
{
    TileBlobDescription quad = MakeGridTile(1, 1, 1.0f, Vector3f(), 0, 0);
    const std::vector<uint8_t> baked = WriteTileBlob(quad);
    TileDataView view;
    ASSERT_TRUE(ParseTileData(baked.data(), int32_t(baked.size()), view));
    CarveMesh mesh(kWeld);
    const Vector3f centre(0.5f, 0, 0.5f);
    // The carve mesh is relative to the tile's middle, and the writer is given the same centre to
    // get back to tile coordinates.
    for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)})
        mesh.welder.AddVertex(p - centre);
    const uint16_t square[4] = {0, 1, 2, 3}, triangle[3] = {0, 1, 2};
    mesh.AddPolygon(square, 4, 0);
    mesh.AddPolygon(triangle, 3, 0);
    mesh.polygons[0].carved = mesh.polygons[1].carved = 1;
    // For a carved polygon with a null entry the writer makes a fan from the first corner: two
    // triangles for the square and one for the triangle, 3 in all.
    const std::vector<CarvedDetailMesh*> none(2, nullptr);
    int32_t size = 0;
    uint8_t* blob = WriteCarvedTile(centre, mesh, size, none, view);
    ASSERT_NE(blob, nullptr);
    const NavMeshTileSections s = GetNavMeshTileSections(blob);
    const NavMeshDetailTriangle* t = s.detailTriangles;
    EXPECT_EQ(HeaderOf(blob).detailTriangleCount, 3);
    // Outline edges count 1, 4 and 16. The square's first triangle 0, 1, 2 has two, 1 + 4 = 5, as
    // its diagonal is inner; the second, 0, 2, 3, has 4 + 16 = 20; the lone triangle has all
    // three, 21.
    EXPECT_EQ(t[0].edgeFlags, 5);
    EXPECT_EQ(t[1].edgeFlags, 20);
    EXPECT_EQ(t[1].vertices[1], 2);
    EXPECT_EQ(t[2].edgeFlags, 21);
    EXPECT_EQ(s.detailMeshes[1].triangleBase, 2u);
    // The square's sides: -x rising z, +z, +x falling z, -z.
    const uint16_t expected[4] = {0x8004, 0x8002, 0x8000, 0x8006};
    // 0x8000 marks a border portal and the low bits tell the side. An edge that does not lie along
    // the tile's box gets no portal, as the triangle's diagonal shows.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.polygons[0].neighbours[k], expected[k]) << k;
    EXPECT_EQ(s.polygons[1].neighbours[2], 0); // the diagonal back to the start is solid
    EXPECT_EQ(s.polygons[0].flags, 1u);
    LabelFree(blob, kMemAI);
}
} // namespace
