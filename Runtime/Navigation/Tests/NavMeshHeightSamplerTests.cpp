#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/ModuleSlots/Tests/AbsentTerrainsTestSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Navigation/Data/NavMeshHeightSampler.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// A square patch of one height, as two triangles, over x and z in [lo, hi].
HeightMeshTile FlatTile(float lo, float hi, float height)
{
    HeightMeshTile tile;
    tile.vertices.PushBack(Vector3f(lo, height, lo));
    tile.vertices.PushBack(Vector3f(hi, height, lo));
    tile.vertices.PushBack(Vector3f(hi, height, hi));
    tile.vertices.PushBack(Vector3f(lo, height, hi));
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        tile.indices.PushBack(i);
    const float mid = (lo + hi) / 2, half = (hi - lo) / 2;
    tile.bounds = AABB(Vector3f(mid, height, mid), Vector3f(half, 0, half));
    return tile;
}

NavMeshTerrainSource TerrainAt(float height, int32_t instanceID = 0)
{
    NavMeshTerrainSource source;
    memcpy(&source.words[0], &height, sizeof(height));
    source.words[1] = source.words[2] = 0;
    source.words[3] = uint32_t(instanceID);
    return source;
}

// A terrain module that reports, for every record, the height stored in its first word.
class FakeTerrains : public AbsentTerrains
{
public:
    bool SampleNavMeshHeight(Object* terrain, const NavMeshTerrainSource& source, const Vector3f& point,
                             float& outHeight) const override
    {
        seenTerrains.push_back(terrain);
        seenPoints.push_back(point);
        memcpy(&outHeight, &source.words[0], sizeof(outHeight));
        return true;
    }
    mutable std::vector<Object*> seenTerrains;
    mutable std::vector<Vector3f> seenPoints;
};

class NavMeshHeightSamplerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetTerrainInterface(&m_Terrains); }
    void TearDown() override { SetTerrainInterface(nullptr); }

    FakeTerrains m_Terrains;
    NavMeshHeightSampler m_Sampler;
};
} // namespace

TEST_F(NavMeshHeightSamplerTest, MeshSurfacesWithinTheColumnAndTheOffset)
{
    const HeightMeshTile below = FlatTile(-10, 10, 0.0f);
    const HeightMeshTile above = FlatTile(-10, 10, 0.4f);
    const HeightMeshTile high = FlatTile(-10, 10, 2.0f);
    const HeightMeshTile tiles[3] = {below, above, high};
    m_Sampler.AddSurface(1, 0.1f, 0.5f, tiles, 3, nullptr, 0);

    Vector3f point(1, 0.2f, 1);
    ASSERT_TRUE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(0.4f, point.y); // above the point, within the offset; the one at 2 lies above the top

    m_Sampler.AddSurface(1, 0.1f, 0.1f, tiles, 3, nullptr, 0); // overwritten with a smaller offset
    EXPECT_EQ(1u, m_Sampler.GetSurfaceCount());
    point = Vector3f(1, 0.2f, 1);
    ASSERT_TRUE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(0.0f, point.y);

    point = Vector3f(30, 0.2f, 1); // beside every tile
    EXPECT_FALSE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(0.2f, point.y);
}

TEST_F(NavMeshHeightSamplerTest, PointAboveAnEdgeTakesTheHigherClippedPart)
{
    // Two patches meeting at x = 0: the left one at height 1, the right one at 2.
    HeightMeshTile step = FlatTile(-4, 0, 1.0f);
    const HeightMeshTile right = FlatTile(0, 4, 2.0f);
    for (const Vector3f& v : right.vertices)
        step.vertices.PushBack(Vector3f(v.x, v.y, v.z));
    for (uint32_t i : {4u, 5u, 6u, 4u, 6u, 7u})
        step.indices.PushBack(i);
    step.bounds = AABB(Vector3f(0, 1.5f, 0), Vector3f(4, 0.5f, 4));
    m_Sampler.AddSurface(3, 0.5f, 0.0f, &step, 1, nullptr, 0);
    Vector3f point(0, 5, 1);
    ASSERT_TRUE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(2.0f, point.y);
}

TEST_F(NavMeshHeightSamplerTest, HierarchyWalkSkipsSubtreesThatMissTheColumn)
{
    // Triangle 0 at height 3 and triangle 1 at height 1, both under the point. The inner node
    // over triangle 0 claims bounds far away, so its subtree is skipped even though its leaf
    // would match.
    HeightMeshTile tile = FlatTile(-10, 10, 3.0f);
    tile.vertices[0].y = tile.vertices[1].y = tile.vertices[2].y = 3.0f;
    tile.vertices.PushBack(Vector3f(-10, 1, -10));
    tile.vertices.PushBack(Vector3f(10, 1, -10));
    tile.vertices.PushBack(Vector3f(10, 1, 10));
    tile.indices.Resize(3);
    for (uint32_t i : {4u, 5u, 6u})
        tile.indices.PushBack(i);
    tile.bounds = AABB(Vector3f(0, 2, 0), Vector3f(10, 1, 10));
    const HeightSamplerNode everywhere = {{-10, 0, -10}, {10, 4, 10}, 0, 0};
    HeightSamplerNode inner = everywhere, leaf0 = everywhere, leaf1 = everywhere;
    inner.min[0] = 50.0f;
    inner.max[0] = 60.0f;
    inner.index = -2;
    leaf0.index = 0;
    leaf0.triangleCount = 1;
    leaf1.index = 1;
    leaf1.triangleCount = 1;
    for (const HeightSamplerNode& n : {inner, leaf0, leaf1})
        tile.nodes.PushBack(n);
    m_Sampler.AddSurface(1, 0.1f, 0.0f, &tile, 1, nullptr, 0);
    Vector3f point(5, 4, -2);
    ASSERT_TRUE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(1.0f, point.y);
}

TEST_F(NavMeshHeightSamplerTest, TerrainOrMeshWhicheverIsCloser)
{
    struct Case
    {
        float mesh, terrain, expected;
    };
    // Around a query point at 1: on equal distances the terrain wins (the mesh may lie above the
    // point within the offset).
    const Case cases[] = {{0.7f, 0.9f, 0.9f}, {0.8f, 0.8f, 0.8f}, {0.9f, 0.7f, 0.9f}, {1.25f, 0.75f, 0.75f}};
    for (const Case& c : cases)
    {
        NavMeshHeightSampler sampler;
        const HeightMeshTile tile = FlatTile(-5, 5, c.mesh);
        const NavMeshTerrainSource terrain = TerrainAt(c.terrain);
        sampler.AddSurface(0, 0.1f, 0.5f, &tile, 1, &terrain, 1);
        Vector3f point(0, 1, 0);
        ASSERT_TRUE(sampler.SampleHeight(point));
        EXPECT_EQ(c.expected, point.y) << c.mesh << " " << c.terrain;
    }
    NavMeshHeightSampler sampler;
    const HeightMeshTile tile = FlatTile(-5, 5, 0.5f);
    const NavMeshTerrainSource terrain = TerrainAt(1.5f);
    sampler.AddSurface(0, 0.1f, 0.5f, &tile, 1, &terrain, 1);
    Vector3f point(0, 1, 0);
    m_Terrains.seenPoints.clear();
    ASSERT_TRUE(sampler.SampleHeight(point));
    EXPECT_EQ(0.5f, point.y); // the terrain above the point is never taken, even within the offset
    ASSERT_EQ(1u, m_Terrains.seenPoints.size());
    EXPECT_EQ(1.5f, m_Terrains.seenPoints[0].y); // asked at the raised height
}

TEST_F(NavMeshHeightSamplerTest, TerrainObjectsComeFromTheInstanceIdMapOnly)
{
    GameObject* live = Object::Produce<GameObject>();
    const NavMeshTerrainSource sources[2] = {TerrainAt(0.5f, live->GetInstanceID()), TerrainAt(0.25f, 123456)};
    m_Sampler.AddSurface(0, 0.1f, 0.0f, nullptr, 0, sources, 2);
    Vector3f point(0, 1, 0);
    ASSERT_TRUE(m_Sampler.SampleHeight(point));
    EXPECT_EQ(0.5f, point.y);
    EXPECT_EQ((std::vector<Object*>{live, nullptr}), m_Terrains.seenTerrains);
    DestroyObjectInstance(live);

    SetTerrainInterface(nullptr);
    point = Vector3f(0, 1, 0);
    EXPECT_FALSE(m_Sampler.SampleHeight(point)); // no terrain module
}

TEST_F(NavMeshHeightSamplerTest, SurfaceBookkeeping)
{
    // A half-width of 0 becomes 0.001: a patch starting 0.0008 beside the point is found.
    const HeightMeshTile nearby = FlatTile(0.0008f, 4, 0.0f);
    m_Sampler.AddSurface(5, 0.0f, 0.0f, &nearby, 1, nullptr, 0);
    Vector3f point(0, 1, 0.5f);
    EXPECT_TRUE(m_Sampler.SampleHeight(point));

    m_Sampler.AddSurface(6, 1.0f, 0.0f, nullptr, 0, nullptr, 0); // nothing to keep
    EXPECT_EQ(1u, m_Sampler.GetSurfaceCount());
    m_Sampler.RemoveSurface(99);
    EXPECT_EQ(1u, m_Sampler.GetSurfaceCount());
    m_Sampler.RemoveSurface(5);
    point = Vector3f(0, 1, 0.5f);
    EXPECT_FALSE(m_Sampler.SampleHeight(point));
}
