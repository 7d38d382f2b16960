/*
 * Checks how splat layers become terrain materials, from the tiling of one layer, through the
 * choice of shader names by material type, to the passes made for a whole set of layers. The first
 * two tests work on plain values and need no fixture. The last one takes its data and texture from
 * the terrain data fixture and drives one materials object through its states: built from the
 * database, updated after the layers change, then reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Landscape/Terrain/SplatMaterials.h"
#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
TEST(SplatTilingTest, TileSizeAndOffsetBecomeTilingOverTheTerrain)
{
    SplatPrototype layer;
    layer.tileSize = Vector2f(10.0f, 20.0f);
    layer.tileOffset = Vector2f(5.0f, 10.0f);
    Vector2f scale, offset;
    // Each axis is divided by its own tile size: the scale is 500 / 10 = 50 and 1000 / 20 = 50,
    // the offset 5 / 10 = 0.5 and 10 / 20 = 0.5.
    ComputeSplatTiling(layer, 500.0f, 1000.0f, scale, offset);
    EXPECT_FLOAT_EQ(scale.x, 50.0f);
    EXPECT_FLOAT_EQ(scale.y, 50.0f);
    EXPECT_FLOAT_EQ(offset.x, 0.5f);
    EXPECT_FLOAT_EQ(offset.y, 0.5f);
}

TEST(TerrainShaderNamesTest, MaterialTypesPickTheirTriple)
{
    // Types 3 and 17 expect the same triple as type 1, so a number without a row of its own ends
    // at diffuse.
    const struct
    {
        int type;
        const char* firstPass;
        const char* addPass;
        const char* baseMap;
    } cases[] = {
        {0, "Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"},
        {1, "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
        {2, "Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
         "Hidden/TerrainEngine/Splatmap/Specular-Base"},
        {3, "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
        {17, "Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
    };
    for (const auto& c : cases)
    {
        const TerrainShaderNames& names = GetTerrainShaderNames(c.type);
        EXPECT_STREQ(names.firstPass, c.firstPass) << c.type;
        EXPECT_STREQ(names.addPass, c.addPass) << c.type;
        EXPECT_STREQ(names.baseMap, c.baseMap) << c.type;
    }
}

class SplatMaterialsTest : public TerrainDataTest
{
};

TEST_F(SplatMaterialsTest, SixLayersGiveTwoPassesAtTheRenderQueuePlusTheirIndex)
{
    TerrainData& data = NewTerrainData(33);
    Texture2D& grass = SolidTexture(4, ColorRGBA32(0, 255, 0, 255));
    std::vector<SplatPrototype> layers(6);
    for (SplatPrototype& layer : layers)
        layer.texture = &grass;
    data.GetSplatDatabase().SetSplatPrototypes(layers);
    ASSERT_EQ(data.GetSplatDatabase().GetAlphaTextureCount(), 2);

    // No shader of the triple (nor "Diffuse") exists here: the error names
    // the shader to include.
    LogCapture log;
    SplatMaterials materials(&data, PPtr<Material>(), GetTerrainShaderNames(1), 0xFFFFFFFFu, 0.5f);
    EXPECT_GE(log.Count("Unable to find shaders used for the terrain engine. Please include "
                        "Nature/Terrain/Diffuse shader in Graphics settings."),
              1u);
    std::vector<Material*> passes;
    materials.GetPassMaterials(passes);
    ASSERT_EQ(passes.size(), 2u);
    // The passes exist although no shader was found. The pass index is added to the queue, 2000 +
    // 0 and 2000 + 1, so the second pass sorts after the first.
    EXPECT_EQ(passes[0]->GetRenderQueue(), 2000);
    EXPECT_EQ(passes[1]->GetRenderQueue(), 2001);
    EXPECT_EQ(passes[0]->GetHideFlags(), 61u);
    // Without a base-map shader there is no base-map material.
    EXPECT_EQ(materials.GetBaseMapMaterial(), nullptr);

    // Shrinking to one layer drops the second pass.
    data.GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(1, layers[0]));
    // The database was changed behind the materials' back, and Update brings the passes in line
    // with it. The list is cleared so that the count is that of this call alone.
    materials.Update();
    passes.clear();
    materials.GetPassMaterials(passes);
    EXPECT_EQ(passes.size(), 1u);
    materials.Reset();
    EXPECT_EQ(materials.GetPassMaterial(0), nullptr);
    EXPECT_EQ(materials.GetBaseMapMaterial(), nullptr);
}
} // namespace
