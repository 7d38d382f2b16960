/*
 * Exercises billboard assets, the renderers that use them and the geometry built for their
 * instances. An asset keeps its values in reference-counted data: a change reaches the renderers
 * that show the asset, while a holder of the old data keeps reading the old values. The geometry
 * test works on bare data without the fixture, and the last test feeds hand-written version 1
 * bytes through the type tree reader.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Each class is looked up by its type id first, so the function can run on a registry that already
// holds one or both of them.
void RegisterBillboards(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(226) == nullptr)
        BillboardAsset::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(227) == nullptr)
        BillboardRenderer::RegisterClass(registry);
}
// Being a static object, it hands over the function during static initialisation, before a test
// body runs.
const TypeSystemTestRegistration s_Registration(&RegisterBillboards);

class BillboardTest : public RendererSpineTest
{
protected:
    // The base teardown runs first, while the assets still exist; the fixture then destroys what
    // MakeAsset handed out. Tests must not destroy these assets themselves.
    void TearDown() override
    {
        RendererSpineTest::TearDown();
        for (BillboardAsset* asset : m_Assets)
            DestroyObjectInstance(asset);
    }
    // Reset comes before the setters so that it cannot overwrite the values given here. The
    // fixture keeps ownership of the result.
    BillboardAsset* MakeAsset(float width, float height, float bottom)
    {
        BillboardAsset* asset = Object::Produce<BillboardAsset>();
        asset->Reset();
        asset->SetWidth(width);
        asset->SetHeight(height);
        asset->SetBottom(bottom);
        m_Assets.push_back(asset);
        return asset;
    }
    std::vector<BillboardAsset*> m_Assets;
};

TEST_F(BillboardTest, TheAssetsSizeGivesItsRenderersBoundsAndDestroyingItLeavesThemEmpty)
{
    BillboardAsset* asset = MakeAsset(2, 4, 1);
    BillboardRenderer* renderer = Add<BillboardRenderer>(*MakeObject());
    EXPECT_EQ(renderer->GetShadowCastingMode(), 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    renderer->SetBillboard(PPtr<BillboardAsset>(asset));
    ASSERT_EQ(renderer->GetCachedBillboard(), asset);
    AABB box = renderer->GetLocalAABB();
    // The centre is the bottom plus half the height, 1 + 4 / 2 = 3. The extents are half the
    // sizes, and the depth follows the width: 2 / 2 = 1 for both x and z.
    EXPECT_EQ(box.m_Center, Vector3f(0, 3, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(1, 2, 1));
    EXPECT_EQ(renderer->GetMaterialCount(), 0) << "no material: no slot and no node";

    // A new width reaches the user's bounds; the same width is no change.
    asset->SetWidth(6);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(3, 2, 3));

    // A node holding the data makes the next change copy it.
    BillboardData* shared = asset->GetData();
    // This second reference is what makes SetHeight give the asset new data. It also keeps the old
    // data readable until the Release below.
    shared->Retain();
    asset->SetHeight(8);
    EXPECT_NE(asset->GetData(), shared);
    EXPECT_EQ(shared->height, 4.0f) << "the frame in flight keeps its values";
    EXPECT_EQ(asset->GetHeight(), 8.0f);
    shared->Release();

    // Runs the destruction step alone: the renderers let go of the asset, but the object itself
    // stays for TearDown to destroy.
    asset->BeforeDestroy();
    EXPECT_EQ(renderer->GetCachedBillboard(), nullptr);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), -1);
}

TEST(BillboardGeometryTest, EveryInstanceTakesAllIndicesOffsetByItsFirstVertex)
{
    BillboardData* data = new BillboardData();
    // Five vertices and nine indices per instance, so two instances need the 10 vertices and 18
    // indices allocated below.
    data->vertices.assign({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 1.5f}});
    data->indices.assign({0, 1, 2, 0, 2, 3, 3, 2, 4});
    BillboardNodeData a, b;
    a.widthScale = 2;
    b.heightScale = 3;
    b.rotation = 1;
    const BillboardNodeData* instances[2] = {&a, &b};
    const Vector3f positions[2] = {{1, 2, 3}, {4, 5, 6}};
    std::vector<BillboardVertex> vertices(10);
    std::vector<uint16_t> indices(18);
    FillBillboardGeometry(*data, instances, positions, 0, 2, vertices.data(), indices.data());
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(indices[i], data->indices[i]);
        EXPECT_EQ(indices[9 + i], data->indices[i] + 5);
    }
    // Vertex 7 is vertex 2 of the second instance (5 + 2), so it carries the position of b and the
    // corner (1, 1).
    EXPECT_EQ(vertices[7].position[0], 4.0f) << "the renderer's world position";
    EXPECT_EQ(vertices[7].corner[0], 1.0f);
    EXPECT_EQ(vertices[7].corner[1], 1.0f);
    // The three values are width scale, height scale and rotation: vertex 2 belongs to a with
    // width scale 2, vertex 7 to b with height scale 3 and rotation 1.
    EXPECT_EQ(vertices[2].values[0], 2.0f);
    EXPECT_EQ(vertices[7].values[1], 3.0f);
    EXPECT_EQ(vertices[7].values[2], 1.0f);
    data->Release();
}
// Version 1 flagged rotated views apart: reading it negates the size of
// each flagged view's rectangle, as far as both lists go.
TEST_F(BillboardTest, VersionOneRotatedViewsTurnIntoNegatedRectangles)
{
    // The tree describes the stored layout, and the bytes written below must follow it field by
    // field, with the same alignment points.
    TypeTreeBuilder tree("BillboardAsset");
    tree.Version(1).String("m_Name");
    tree.Field("width", "float", 4).Field("bottom", "float", 4).Field("height", "float", 4);
    tree.BeginArray("imageTexCoords")
        .Begin("data", "Vector4f")
        .Field("x", "float", 4)
        .Field("y", "float", 4)
        .Field("z", "float", 4)
        .Field("w", "float", 4)
        .End()
        .End();
    tree.Array("rotated", "bool", 1).Align();
    tree.BeginArray("vertices").Begin("data", "Vector2f").Field("x", "float", 4).Field("y", "float", 4).End().End();
    tree.Array("indices", "UInt16", 2).Align();
    tree.PPtr("material", "Material");
    ByteWriter data;
    data.WriteAlignedString("Tree");
    for (float v : {2.0f, 0.5f, 3.0f})
        data.WriteFloat(v);
    // Three views; the flags list four, the first and the third set.
    data.WriteI32(3);
    for (int view = 0; view < 3; ++view)
        for (float v : {0.1f * float(view), 0.2f, 0.25f, 0.5f})
            data.WriteFloat(v);
    // The fourth flag is set but has no rectangle to act on, so the reader must stop at the third
    // view.
    data.WriteI32(4);
    for (uint8_t flag : {1, 0, 1, 1})
        data.WriteU8(flag);
    data.Align();
    data.WriteI32(3);
    for (float v : {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f})
        data.WriteFloat(v);
    data.WriteI32(3);
    for (uint16_t index : {0, 1, 2})
        data.WriteU16(index);
    data.Align();
    // The empty material reference: a 32-bit zero followed by a 64-bit zero.
    data.WriteI32(0);
    data.WriteI64(0);
    const TypeTree& stored = tree.Finish();

    // Starts with all sizes at zero, so the sizes checked below can only come from the bytes read.
    BillboardAsset* asset = MakeAsset(0, 0, 0);
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    asset->TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
    const BillboardData& loaded = *asset->GetData();
    EXPECT_EQ(loaded.width, 2.0f);
    EXPECT_EQ(loaded.bottom, 0.5f);
    EXPECT_EQ(loaded.height, 3.0f);
    ASSERT_EQ(loaded.imageTexCoords.size(), 3u);
    // Flags 1, 0, 1 give the signs -1, 1, -1. They apply to z and w, so the first view goes from
    // (0.25, 0.5) to (-0.25, -0.5), while x keeps its sign.
    const float sign[3] = {-1, 1, -1};
    for (int view = 0; view < 3; ++view)
    {
        SCOPED_TRACE(view);
        EXPECT_EQ(loaded.imageTexCoords[size_t(view)].x, 0.1f * float(view));
        EXPECT_EQ(loaded.imageTexCoords[size_t(view)].z, sign[view] * 0.25f);
        EXPECT_EQ(loaded.imageTexCoords[size_t(view)].w, sign[view] * 0.5f);
    }
    EXPECT_EQ(loaded.vertices.size(), 3u);
    ASSERT_EQ(loaded.indices.size(), 3u);
    EXPECT_EQ(loaded.indices[2], 2);
}
} // namespace
