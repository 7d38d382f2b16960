/*
 * Runs whole navigation builds from hand-made sources and inspects the tiles that come out. The
 * fixture builds into data objects it owns, and LoadedTiles copies their blobs into a real
 * navigation mesh so that tests can ask which polygon and area lie under a point. Other tests
 * build again into the same data to see which tiles are kept, replaced or retried. The
 * configuration tests call the builder's settings and triangulation steps directly, without
 * building tiles.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Builder/Tests/FlatTerrainsTestSupport.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

namespace
{
// The navigation classes are registered for this program by NavigationModuleTests.
NavMeshBuildSource Box(const Vector3f& centre, const Vector3f& size, int32_t area = 0, int32_t shape = kShapeBox)
{
    // The size is the full edge length, not half of it: the floor's centre at -0.5 with height 1
    // puts its top at 0.
    NavMeshBuildSource s;
    s.transform.SetTranslate(centre);
    s.size = size;
    s.shape = shape;
    s.area = area;
    return s;
}

// The 20 x 20 floor, its top face at height 0.
NavMeshBuildSource Floor()
{
    return Box(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
}

NavMeshBuildSettings SmallTiles()
{
    // At 1/6 unit per cell, 64 cells make a tile about 10.67 units wide, so the 20 unit floor
    // around the origin falls into four tiles.
    NavMeshBuildSettings s;
    s.manualTileSize = true;
    s.tileSize = 64;
    return s;
}

const AABB kBounds(Vector3f(0, 0, 0), Vector3f(50, 50, 50));

// The data's tiles loaded into a navigation mesh, their blobs copied to
// aligned storage the mesh does not own.
struct LoadedTiles
{
    // Declared before the query, which is initialised with its address.
    TiledNavMesh mesh;
    std::vector<std::unique_ptr<float[]>> blobs;
    int32_t surface = 0;
    NavQuery query{&mesh, 2048};

    explicit LoadedTiles(const NavMeshData& data)
    {
        surface = mesh.CreateSurface(64, data.GetBuildSettings(), Vector3f(), Quaternionf::Identity());
        for (const NavMeshTileData& tile : data.GetNavMeshTiles())
        {
            // Floats give the copy the alignment of a float, and the 4 extra make up for the
            // rounding down: 73 bytes give 18 + 4 floats, or 88 bytes. Each copy is its own
            // allocation, so the pointers given to the mesh stay valid while the vector grows.
            blobs.emplace_back(new float[tile.m_MeshData.Size() / 4 + 4]);
            uint8_t* copy = reinterpret_cast<uint8_t*>(blobs.back().get());
            std::memcpy(copy, tile.m_MeshData.Data(), tile.m_MeshData.Size());
            PolygonRef ref = 0;
            EXPECT_EQ(mesh.AddTile(copy, int32_t(tile.m_MeshData.Size()), 0, surface, &ref), kStatusSuccess);
        }
        query.Init(&mesh, 2048);
    }

    // The polygon straight under the point, or 0.
    PolygonRef Under(const Vector3f& p, Vector3f* nearest = nullptr) const
    {
        AreaFilter filter;
        PolygonRef ref = 0;
        Vector3f point;
        // The search box is only 0.05 to each side but 2 up and down. A point just off an edge
        // finds nothing, while a surface at a slightly different height is still found, so tests
        // that care about height check the nearest point too.
        query.FindNearestPolygon(p, Vector3f(0.05f, 2.0f, 0.05f), filter, &ref, &point);
        if (nearest != nullptr)
            *nearest = point;
        return ref;
    }
    // Gives -1 where there is no polygon, because 0 is a real area, the one the plain floor has.
    int AreaUnder(const Vector3f& p) const
    {
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        const PolygonRef ref = Under(p);
        if (ref == 0 || mesh.GetTileAndPolygonByRef(ref, tile, polygon) != kStatusSuccess)
            return -1;
        return polygon->area;
    }
};

// Fixture that owns the data objects. They live until TearDown, so tests may build into the same
// one several times and need not release it.
class RuntimeNavMeshBuilderTest : public ::testing::Test
{
protected:
    NavMeshData* Make()
    {
        m_Objects.push_back(Object::Produce<NavMeshData>());
        return m_Objects.back();
    }
    NavMeshData* Built(const std::vector<NavMeshBuildSource>& sources, bool expected = true)
    {
        NavMeshData* data = Make();
        // Checks the result without stopping, so the data comes back even from a failed build, as
        // the failure tests need.
        EXPECT_EQ(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, SmallTiles(), sources.data(), int32_t(sources.size()),
                                                           kBounds),
                  expected);
        return data;
    }
    void TearDown() override
    {
        for (NavMeshData* data : m_Objects)
            DestroyObjectInstance(data);
    }
    std::vector<NavMeshData*> m_Objects;
};

TEST_F(RuntimeNavMeshBuilderTest, FloorBuildsTilesThatCarryAPathAcrossTheirBorders)
{
    NavMeshData* data = Built({Floor()});
    // Tiles of 64 cells of 1/6: x and z from -10 to 10 span tiles -1 and 0.
    ASSERT_EQ(data->GetNavMeshTiles().size(), 4u);
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
    {
        // A zero hash marks a tile whose build failed, so a finished tile must have another value.
        EXPECT_NE(tile.m_Hash, Hash128());
        EXPECT_GT(tile.m_MeshData.Size(), 72u);
    }
    // The bounds passed to the build are stored, not the smaller box around the floor.
    EXPECT_EQ(data->GetSourceBounds().m_Extent, kBounds.m_Extent);
    EXPECT_EQ(data->GetBuildSettings().tileSize, 64);

    LoadedTiles loaded(*data);
    Vector3f start, end;
    const PolygonRef from = loaded.Under(Vector3f(-8, 0, -8), &start);
    const PolygonRef to = loaded.Under(Vector3f(8, 0, 8), &end);
    ASSERT_NE(from, 0u);
    ASSERT_NE(to, 0u);
    EXPECT_NEAR(start.y, 0.0f, 0.2f);
    AreaFilter filter;
    // Tests just the failure bit, since other status bits may be set while a search is under way.
    // The calls depend on their order: begin, continue, finish, then copy the path.
    ASSERT_EQ(loaded.query.BeginPathSearch(from, to, start, end, &filter) & kStatusFailure, 0u);
    int done = 0;
    loaded.query.ContinuePathSearch(10000, &done);
    int count = 0;
    ASSERT_EQ(loaded.query.FinishPathSearch(count), kStatusSuccess);
    std::vector<PolygonRef> path(256);
    ASSERT_EQ(loaded.query.CopyPathResult(path.data(), count, 256), kStatusSuccess);
    // Cut to the real length so that back() is the last polygon of the path and not an unused
    // slot.
    path.resize(size_t(count));
    // Start and end lie in diagonally opposite tiles and a polygon belongs to one tile, so a path
    // between them needs at least two.
    EXPECT_GE(count, 2);
    EXPECT_EQ(path.front(), from);
    EXPECT_EQ(path.back(), to);
    // Off the floor, nothing.
    EXPECT_EQ(loaded.Under(Vector3f(15, 0, 0)), 0u);
}

TEST_F(RuntimeNavMeshBuilderTest, BuildingAgainWithTheSameSourcesLeavesTheDataUnchanged)
{
    const std::vector<NavMeshBuildSource> sources = {Floor(), Box(Vector3f(3, 0.5f, 3), Vector3f(2, 1, 2))};
    NavMeshData* data = Built(sources);
    std::vector<Hash128> hashes;
    std::vector<std::vector<uint8_t>> blobs;
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
    {
        hashes.push_back(tile.m_Hash);
        blobs.emplace_back(tile.m_MeshData.begin(), tile.m_MeshData.end());
    }
    NavMeshBuildSettings other = SmallTiles();
    // A marker value that no build here uses. If the second build wrote its bounds, kBounds would
    // replace it and the check below would notice.
    data->SetSourceBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    // Unchanged tiles: neither the bounds nor the settings are written.
    ASSERT_TRUE(
        RuntimeNavMeshBuilder::UpdateNavMeshData(*data, other, sources.data(), int32_t(sources.size()), kBounds));
    ASSERT_EQ(data->GetNavMeshTiles().size(), hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i)
    {
        EXPECT_EQ(data->GetNavMeshTiles()[i].m_Hash, hashes[i]);
        EXPECT_TRUE(std::equal(blobs[i].begin(), blobs[i].end(), data->GetNavMeshTiles()[i].m_MeshData.begin()));
    }
    EXPECT_EQ(data->GetSourceBounds().m_Center, Vector3f(1, 2, 3));

    // Moving the box changes only the tile it lies in.
    std::vector<NavMeshBuildSource> moved = sources;
    // The box goes from 2..4 to 3..5 in x and z, which stays inside the tile that starts at 0.
    moved[1].transform.SetTranslate(Vector3f(4, 0.5f, 4));
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, other, moved.data(), int32_t(moved.size()), kBounds));
    ASSERT_EQ(data->GetNavMeshTiles().size(), hashes.size());
    size_t kept = 0;
    // Looks each hash up in the whole old list, so the count does not depend on where the rebuilt
    // tile ends up.
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
        kept += std::count(hashes.begin(), hashes.end(), tile.m_Hash);
    EXPECT_EQ(kept, hashes.size() - 1);

    // Sources all outside the bounds remove every tile.
    const NavMeshBuildSource far = Box(Vector3f(500, 0, 0), Vector3f(2, 1, 2));
    // An empty result is a success: the call returns true and the old tiles are removed.
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, other, &far, 1, kBounds));
    EXPECT_TRUE(data->GetNavMeshTiles().empty());
}

TEST_F(RuntimeNavMeshBuilderTest, NotWalkableBoxOnTheFloorLeavesNoPolygonUnderIt)
{
    // The box spans 2 to 6 in x and z, and its top is level with the floor at 0. Since neither
    // surface is higher, the area has to decide which one wins.
    NavMeshData* data = Built({Floor(), Box(Vector3f(4, -0.5f, 4), Vector3f(4, 1, 4), 1)});
    LoadedTiles loaded(*data);
    EXPECT_EQ(loaded.Under(Vector3f(4, 0, 4)), 0u);
    EXPECT_EQ(loaded.Under(Vector3f(4.5f, 0, 3.5f)), 0u);
    // The floor away from the box keeps its polygons and its area 0.
    EXPECT_EQ(loaded.AreaUnder(Vector3f(-4, 0, -4)), 0);
}

TEST_F(RuntimeNavMeshBuilderTest, OverlappingAreaBoxesGiveTheHigherAreaInEitherOrder)
{
    // In x, area 2 covers -7 to -1 and area 3 covers -2 to 4, so they overlap from -2 to -1. Both
    // reach from -1 to 1 in height and so enclose the floor's top.
    const NavMeshBuildSource two = Box(Vector3f(-4, 0, 0), Vector3f(6, 2, 6), 2, kShapeAreaBox);
    const NavMeshBuildSource three = Box(Vector3f(1, 0, 0), Vector3f(6, 2, 6), 3, kShapeAreaBox);
    const std::vector<NavMeshBuildSource> orders[] = {{Floor(), two, three}, {Floor(), three, two}};
    for (const auto& sources : orders)
    {
        NavMeshData* data = Built(sources);
        LoadedTiles loaded(*data);
        EXPECT_EQ(loaded.AreaUnder(Vector3f(-6, 0, 0.5f)), 2);
        // Inside the overlap, where 3 has to win whichever box comes first. The probes at -6 and 3
        // lie in one box each, and z = 7 is outside both, which end at 3.
        EXPECT_EQ(loaded.AreaUnder(Vector3f(-1.5f, 0, 0.5f)), 3);
        EXPECT_EQ(loaded.AreaUnder(Vector3f(3, 0, 0.5f)), 3);
        EXPECT_EQ(loaded.AreaUnder(Vector3f(0, 0, 7)), 0);
    }
}

TEST_F(RuntimeNavMeshBuilderTest, MirroredTransformGivesTheSameWalkableSurface)
{
    NavMeshBuildSource mirrored = Floor();
    mirrored.transform.Scale(Vector3f(-1, 1, 1));
    // A negative determinant means the transform reverses the winding of triangles. Without a
    // correction the top face would point down and the bottom face up.
    ASSERT_LT(mirrored.transform.GetDeterminant(), 0.0f);
    LoadedTiles plain(*Built({Floor()}));
    LoadedTiles flipped(*Built({mirrored}));
    // A grid of 7 x 7 points that stays one unit inside the floor's edge.
    for (float x = -9.0f; x <= 9.0f; x += 3.0f)
        for (float z = -9.0f; z <= 9.0f; z += 3.0f)
        {
            Vector3f a, b;
            ASSERT_NE(plain.Under(Vector3f(x, 0, z), &a), 0u) << x << " " << z;
            ASSERT_NE(flipped.Under(Vector3f(x, 0, z), &b), 0u) << x << " " << z;
            // The top face, not the bottom one, is walkable.
            EXPECT_NEAR(b.y, a.y, 1e-3f);
            EXPECT_NEAR(b.y, 0.0f, 0.2f);
        }
}

TEST_F(RuntimeNavMeshBuilderTest, FailedRecastRunLeavesAZeroHashThatTheNextBuildRetries)
{
    LogCapture log;
    // The failure switch is global to the builder, so it is turned off with -1 right after the one
    // build that should fail; otherwise it would still be set for later builds.
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(0);
    NavMeshData* data = Built({Floor()}, false);
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(-1);
    size_t zero = 0;
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
        zero += tile.m_Hash == Hash128() ? 1 : 0;
    EXPECT_EQ(zero, 1u);
    EXPECT_EQ(log.Messages().size(), 1u);

    const NavMeshBuildSource floor = Floor();
    // Same settings, sources and bounds as the failed build. The zero hash matches no tile that
    // has geometry, so the failed one is built again and not taken for unchanged.
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, SmallTiles(), &floor, 1, kBounds));
    ASSERT_EQ(data->GetNavMeshTiles().size(), 4u);
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
        EXPECT_NE(tile.m_Hash, Hash128());
}

// The failed tile goes even when the new plan has tiles without geometry
// (whose hash is zero too): no two tiles end up at one place.
TEST_F(RuntimeNavMeshBuilderTest, AFailedTileIsReplacedWhenThePlanAlsoHasEmptyTiles)
{
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(0);
    NavMeshData* data = Built({Floor()}, false);
    RuntimeNavMeshBuilder::SetRecastAllocationFailureAfter(-1);
    // A far box widens the grid by tiles that hold nothing.
    const std::vector<NavMeshBuildSource> sources = {Floor(), Box(Vector3f(40, 0.5f, 40), Vector3f(2, 1, 2))};
    ASSERT_TRUE(RuntimeNavMeshBuilder::UpdateNavMeshData(*data, SmallTiles(), sources.data(), 2, kBounds));
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const NavMeshTileData& tile : data->GetNavMeshTiles())
    {
        EXPECT_NE(tile.m_Hash, Hash128());
        // The header is read from the start of the blob, so the blob must be at least that long.
        ASSERT_GE(tile.m_MeshData.Size(), sizeof(NavMeshHeader));
        NavMeshHeader header;
        std::memcpy(&header, tile.m_MeshData.Data(), sizeof(header));
        places.push_back({header.tileX, header.tileY});
    }
    // Sorting puts equal places side by side, which is what adjacent_find needs to see a
    // duplicate.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
}

TEST_F(RuntimeNavMeshBuilderTest, MeshSourceThatResolvesToNoMeshIsLoggedAndSkipped)
{
    LogCapture log;
    NavMeshBuildSource missing = Floor();
    missing.shape = kShapeMesh;
    // An ID that no object has in this test, so the lookup gives no mesh.
    missing.sourceObjectID = 0x7FFFFFF0;
    // Bad sources stand on both sides of the floor. The logged index is the position in the array
    // passed in, so the last one is reported as 2 although the first was skipped.
    NavMeshData* data = Built({missing, Floor(), missing});
    EXPECT_EQ(log.Count("RuntimeNavMeshBuilder. Source Mesh missing at index: 0"), 1u);
    EXPECT_EQ(log.Count("RuntimeNavMeshBuilder. Source Mesh missing at index: 2"), 1u);
    EXPECT_EQ(data->GetNavMeshTiles().size(), 4u);
}

TEST(RuntimeNavMeshBuilderConfigTest, SettingsAreClampedIntoTheRecastConfiguration)
{
    const MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(10, 1, 10));
    NavMeshBuildSettings s;
    // Each setting is outside what the configuration accepts: the cell size is raised to 0.01, the
    // slope lowered to 60, and a climb as large as the agent's height ends one cell below it.
    s.cellSize = 0.005f;
    s.agentSlope = 75.0f;
    s.agentClimb = s.agentHeight;
    rcConfig config;
    RuntimeNavMeshBuilder::ComputeBuildConfig(bounds, s, config);
    EXPECT_FLOAT_EQ(config.cs, 0.01f);
    EXPECT_FLOAT_EQ(config.walkableSlopeAngle, 60.0f);
    EXPECT_EQ(config.walkableClimb, config.walkableHeight - 1);
    // The top of the bounds is raised above the geometry, here from 1 to 3.1.
    EXPECT_FLOAT_EQ(config.bmax[1], 1.0f + 2.0f + 0.1f);
    EXPECT_EQ(config.borderSize, config.walkableRadius + 3);

    // The last tile of a row is narrower where the bounds end inside it.
    s = NavMeshBuildSettings();
    // 10 units at 0.5 per cell are 20 cells. With 16 cells to a tile, the first gets 16, the
    // second 20 - 16 = 4, and a third would start at 32, past the end, so it is refused. Each
    // width also has the border on both sides.
    s.cellSize = 0.5f;
    s.tileSize = 16;
    RuntimeNavMeshBuilder::ComputeBuildConfig(bounds, s, config);
    rcConfig tile;
    ASSERT_TRUE(RuntimeNavMeshBuilder::ComputeTileConfig(config, tile, 0, 0));
    EXPECT_EQ(tile.width, 16 + 2 * config.borderSize);
    ASSERT_TRUE(RuntimeNavMeshBuilder::ComputeTileConfig(config, tile, 1, 0));
    EXPECT_EQ(tile.width, 4 + 2 * config.borderSize);
    EXPECT_FALSE(RuntimeNavMeshBuilder::ComputeTileConfig(config, tile, 2, 0));
}

TEST(RuntimeNavMeshBuilderConfigTest, MirroredShapesKeepTheirWinding)
{
    BuildSourceRecord box;
    box.shape = kShapeBox;
    box.size = Vector3f(2, 2, 2);
    box.transform.SetIdentity();
    DynamicArray<Vector3f> vertices(kMemTest);
    std::vector<int32_t> plain, mirrored;
    ASSERT_TRUE(RuntimeNavMeshBuilder::TriangulateSource(box, vertices, plain));
    EXPECT_EQ(vertices.Size(), 8u);
    EXPECT_EQ(plain.size(), 36u);
    // One negative axis mirrors the box. The first two indices of a triangle trade places to make
    // up for it, so its front stays outside.
    box.transform.SetScale(Vector3f(1, 1, -1));
    ASSERT_TRUE(RuntimeNavMeshBuilder::TriangulateSource(box, vertices, mirrored));
    EXPECT_EQ(mirrored[0], plain[1]);
    EXPECT_EQ(mirrored[1], plain[0]);
    box.shape = kShapeSphere;
    ASSERT_TRUE(RuntimeNavMeshBuilder::TriangulateSource(box, vertices, plain));
    // The output containers are reused from the box, and the exact counts show that they are
    // refilled, not added to.
    EXPECT_EQ(vertices.Size(), 200u);
    EXPECT_EQ(plain.size(), size_t(9 * 20 * 6));
    box.shape = kShapeAreaBox;
    // An area box marks an area and has no surface of its own, so there is nothing to triangulate.
    EXPECT_FALSE(RuntimeNavMeshBuilder::TriangulateSource(box, vertices, plain));
}
// A terrain source builds through the terrain module's patch meshes.
TEST_F(RuntimeNavMeshBuilderTest, ATerrainBuildsAWalkableSurfaceAtItsHeight)
{
    // Must exist while the build runs, because the patch meshes are asked from the installed
    // module.
    FlatTerrains terrains;
    const LoadedTiles tiles(*Built({terrains.Source()}));
    // The last point is the corner where all four patches meet, so a gap along the seams would
    // show there.
    for (const Vector3f& p : {Vector3f(-8, 2, -8), Vector3f(8, 2, 8), Vector3f(0, 2, 0)})
    {
        Vector3f nearest;
        ASSERT_NE(tiles.Under(p, &nearest), 0u) << p.x << " " << p.z;
        // Needed because the search reaches 2 units up and down: a surface wrongly built at height
        // 0 could still be found from y = 2.
        EXPECT_NEAR(nearest.y, 2.0f, 0.2f);
        EXPECT_EQ(tiles.AreaUnder(p), 3);
    }
    // The terrain ends at x = 10, so this point has nothing under it.
    EXPECT_EQ(tiles.Under(Vector3f(14, 2, 0)), 0u);
}
} // namespace
