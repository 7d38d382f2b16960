/*
 * Checks the dither arithmetic, the patch range around a camera and the meshes built for a single
 * patch. The first tests call pure functions with hand-worked numbers. The mesh tests use a
 * fixture that fills one patch evenly with one prototype, so object and vertex counts can be
 * worked out exactly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Landscape/Details/DetailPatchMeshes.h"
#include "Runtime/Landscape/Details/DetailRenderer.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"

namespace
{
using namespace DetailPatchMeshes;

// At half scale, density 1 gives int(0.5 + (d - 0.5) / 64). A dither of 32 reaches 0.992 and gives
// 0, while 33 reaches 1.008 and gives 1. Half of the 64 cells therefore grow an object, which
// keeps the average at 0.5.
TEST(DetailDitherTest, DensityOneAtHalfScaleGrowsWhereTheDitherIsThirtyThreeOrMore)
{
    int grown = 0;
    for (int q = 0; q < 8; ++q)
        for (int r = 0; r < 8; ++r)
        {
            const int d = DitherValue(q, r);
            EXPECT_EQ(InstanceCount(d, 1, 0.5f), d >= 33 ? 1 : 0) << d;
            grown += InstanceCount(d, 1, 0.5f);
            // 255 at half scale: int(127.5 + (d - 0.5) / 64).
            EXPECT_EQ(InstanceCount(d, 255, 0.5f), d >= 33 ? 128 : 127) << d;
        }
    EXPECT_EQ(grown, 32);
    EXPECT_EQ(DitherValue(8 + 1, 0), 33); // the table repeats every 8 samples
}

// The centre column is int(-0.3125 + 0.5) = 0 and the centre row int(8.5) = 8. The radius is
// ceil(2.5) + 1 = 4, so columns -4 to 4 clamp to 0 to 4 and rows run from 4 to 12.
TEST(DetailPatchRangeTest, ACameraBesideTheTerrainReachesTheNearColumns)
{
    const DetailRenderer::PatchRange range =
        DetailRenderer::ComputePatchRange(Vector3f(-10, 0, 256), 80.0f, 16, Vector3f(512, 50, 512));
    EXPECT_EQ(range.minX, 0);
    EXPECT_EQ(range.maxX, 4);
    EXPECT_EQ(range.minZ, 4);
    EXPECT_EQ(range.maxZ, 12);
}

// A coordinate of 1e12 is about 3.1e10 patches, too large for an int, so this covers the clamp
// before the conversion. The range collapses onto the border patch on the camera's side.
TEST(DetailPatchRangeTest, AFarCameraOrViewDistanceReachesTheBorderPatches)
{
    const Vector3f size(512, 50, 512);
    const DetailRenderer::PatchRange far =
        DetailRenderer::ComputePatchRange(Vector3f(1e12f, 0, -1e12f), 80.0f, 16, size);
    EXPECT_EQ(far.minX, 15);
    EXPECT_EQ(far.maxX, 15);
    EXPECT_EQ(far.minZ, 0);
    EXPECT_EQ(far.maxZ, 0);
    // Here the radius is what overflows an int; from centre 8 the clamped radius still covers all
    // 16 patches.
    const DetailRenderer::PatchRange all = DetailRenderer::ComputePatchRange(Vector3f(256, 0, 256), 1e30f, 16, size);
    EXPECT_EQ(all.minX, 0);
    EXPECT_EQ(all.maxX, 15);
    EXPECT_EQ(all.minZ, 0);
    EXPECT_EQ(all.maxZ, 15);
}

class DetailPatchMeshTest : public TerrainDataTest
{
protected:
    // One 16 x 16-sample patch on a 65-sample terrain, every sample at the density.
    TerrainData& Grassland(int density, int vertexCount, int mode)
    {
        TerrainData& data = NewTerrainData(65);
        data.GetHeightmap().SetSize(Vector3f(64, 10, 64));
        DetailDatabase& details = data.GetDetailDatabase();
        details.SetDetailResolution(1, 16);
        DetailPrototype prototype;
        prototype.renderMode = mode;
        details.GetDetailPrototypes().assign(1, prototype);
        // The prototype was copied into the database, so the geometry is added to the stored copy.
        DetailPrototype& p = details.GetDetailPrototypes()[0];
        for (int i = 0; i < vertexCount; ++i)
            p.vertices.push_back(Vector3f(float(i % 3) * 0.1f, float(i % 2), 0.0f));
        // Only whole triangles are made: 200 vertices give 66 triangles, or 198 indices, and the
        // last two vertices stay unused.
        for (int i = 0; i + 2 < vertexCount; i += 3)
            p.triangles.insert(p.triangles.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        const std::vector<int> map(16 * 16, density);
        details.SetDetailLayer(0, 0, 16, 16, 0, map.data());
        return data;
    }
};

// The patch asks for 256 samples of 255 objects, 65,280 in all, but 65,000 / 200 leaves room for
// 325. That is exactly 65,000 vertices and 325 * 198 = 64,350 indices.
TEST_F(DetailPatchMeshTest, ALargePrototypeIsCutAtTheVertexLimitWithAWarning)
{
    TerrainData& data = Grassland(255, 200, 1);
    LogCapture log;
    const GeometryCount count =
        CountPatchGeometry(data.GetDetailDatabase(), data.GetDetailDatabase().GetPatches()[0], 1, 1.0f);
    EXPECT_EQ(count.vertices, 325u * 200u);
    EXPECT_EQ(count.indices, 325u * 198u);
    EXPECT_EQ(log.Count("The combined number of detail object vertices in one single patch is exceeding the limit "
                        "(65k). Try decreasing detail density or detail resolution per patch."),
              1u);
    Mesh* mesh = BuildDetailPatchMesh(data.GetDetailDatabase(), data.GetHeightmap(), 0, 0,
                                      data.GetHeightmap().GetSize(), 1, 1.0f);
    ASSERT_NE(mesh, nullptr);
    m_Objects.push_back(mesh);
    EXPECT_LE(mesh->GetVertexCount(), kMaxVertices);
    // The cut falls between objects, so no instance is left with part of its vertices.
    EXPECT_EQ(mesh->GetVertexCount() % 200, 0u);
    // Another mode finds no object.
    EXPECT_EQ(BuildDetailPatchMesh(data.GetDetailDatabase(), data.GetHeightmap(), 0, 0, data.GetHeightmap().GetSize(),
                                   2, 1.0f),
              nullptr);
}

TEST_F(DetailPatchMeshTest, ARebuiltPatchIsIdenticalAndBillboardBoundsGrowByTheirSize)
{
    TerrainData& data = Grassland(3, 4, 0);
    DetailPrototype& p = data.GetDetailDatabase().GetDetailPrototypes()[0];
    // The fixture makes one triangle from four vertices; these two cover the whole quad.
    p.triangles = {0, 1, 2, 2, 3, 0};
    const auto build = [&]()
    {
        Mesh* mesh = BuildDetailPatchMesh(data.GetDetailDatabase(), data.GetHeightmap(), 0, 0,
                                          data.GetHeightmap().GetSize(), 0, 1.0f);
        m_Objects.push_back(mesh);
        return mesh;
    };
    Mesh* first = build();
    Mesh* second = build();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetVertexCount(), second->GetVertexCount());
    // 3 objects a sample: int(3 + (d - 0.5) / 64) is 3 everywhere.
    EXPECT_EQ(first->GetVertexCount(), 16u * 16u * 3u * 4u);
    const VertexData& a = first->GetVertexData();
    const VertexData& b = second->GetVertexData();
    // The sizes must match before memcmp, which reads that many bytes from both buffers.
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize()), 0);
    // Billboards all stand on the flat ground (y 0); the box reaches up to the tallest.
    EXPECT_GT(first->GetBounds().m_Extent.y, 0.5f);
    // An extent above 0.5 means a box taller than one unit. Standing on ground at y 0, its centre
    // lies at least half a unit up.
    EXPECT_GE(first->GetBounds().m_Center.y, 0.5f);
}
} // namespace
