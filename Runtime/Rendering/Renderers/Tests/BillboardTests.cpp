#include <gtest/gtest.h>

#include "Runtime/Rendering/Lighting/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/BillboardRenderer.h"

namespace
{
void RegisterBillboards(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(226) == nullptr)
        BillboardAsset::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(227) == nullptr)
        BillboardRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterBillboards);

class BillboardTest : public RendererSpineTest
{
protected:
    void TearDown() override
    {
        RendererSpineTest::TearDown();
        for (BillboardAsset* asset : m_Assets)
            DestroyObjectInstance(asset);
    }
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
    EXPECT_EQ(box.m_Center, Vector3f(0, 3, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(1, 2, 1));
    EXPECT_EQ(renderer->GetMaterialCount(), 0) << "no material: no slot and no node";

    // A new width reaches the user's bounds; the same width is no change.
    asset->SetWidth(6);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(3, 2, 3));

    // A node holding the data makes the next change copy it.
    BillboardData* shared = asset->GetData();
    shared->Retain();
    asset->SetHeight(8);
    EXPECT_NE(asset->GetData(), shared);
    EXPECT_EQ(shared->height, 4.0f) << "the frame in flight keeps its values";
    EXPECT_EQ(asset->GetHeight(), 8.0f);
    shared->Release();

    asset->BeforeDestroy();
    EXPECT_EQ(renderer->GetCachedBillboard(), nullptr);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
    RenderNodeQueue queue(kMemTempAlloc);
    EXPECT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), -1);
}

TEST(BillboardGeometryTest, EveryInstanceTakesAllIndicesOffsetByItsFirstVertex)
{
    BillboardData* data = new BillboardData();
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
    EXPECT_EQ(vertices[7].position[0], 4.0f) << "the renderer's world position";
    EXPECT_EQ(vertices[7].corner[0], 1.0f);
    EXPECT_EQ(vertices[7].corner[1], 1.0f);
    EXPECT_EQ(vertices[2].values[0], 2.0f);
    EXPECT_EQ(vertices[7].values[1], 3.0f);
    EXPECT_EQ(vertices[7].values[2], 1.0f);
    data->Release();
}
} // namespace
