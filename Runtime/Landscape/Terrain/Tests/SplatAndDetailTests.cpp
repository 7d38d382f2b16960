#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Landscape/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Persistence/Shared/QuitRequest.h"

namespace
{
class SplatDatabaseTest : public TerrainDataTest
{
protected:
    std::vector<SplatPrototype> Layers(size_t count, Texture2D* texture, float tileSize = 15.0f)
    {
        std::vector<SplatPrototype> layers(count);
        for (SplatPrototype& layer : layers)
        {
            layer.texture = texture;
            layer.tileSize = Vector2f(tileSize, tileSize);
        }
        return layers;
    }
    // A new terrain's splat database of grass layers, its alpha maps 16 texels wide.
    SplatDatabase& GrassSplats(size_t layers)
    {
        SplatDatabase& splats = NewTerrainData(33).GetSplatDatabase();
        splats.SetAlphamapResolution(16);
        splats.SetSplatPrototypes(Layers(layers, &SolidTexture(4, ColorRGBA32(10, 200, 30, 255))));
        return splats;
    }
    static ColorRGBA32 Texel(Texture2D& texture, int x, int y)
    {
        ColorRGBA32 texel;
        texture.GetPixels32Block(x, y, 1, 1, 0, &texel, 0);
        return texel;
    }
};

TEST_F(SplatDatabaseTest, FiveLayersNeedTwoAlphaTexturesAndThreeDropTheSecond)
{
    SplatDatabase& splats = GrassSplats(5);
    ASSERT_EQ(splats.GetAlphaTextureCount(), 2);
    Texture2D* second = splats.GetAlphamapTexture(1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(splats.GetAlphamapTexture(0)->GetName(), "SplatAlpha 0");
    EXPECT_STREQ(second->GetName(), "SplatAlpha 1");
    EXPECT_EQ(Texel(*splats.GetAlphamapTexture(0), 3, 3), ColorRGBA32(255, 0, 0, 0));
    // Full weight on layer 4 everywhere: the second texture's other channels stay 0.
    std::vector<float> weights(16 * 16 * 5, 0.0f);
    for (size_t p = 0; p < 16 * 16; ++p)
        weights[p * 5 + 4] = 1.0f;
    splats.SetAlphamaps(0, 0, 16, 16, weights.data());
    EXPECT_TRUE(splats.IsBaseMapDirty());
    EXPECT_EQ(Texel(*second, 7, 7), ColorRGBA32(255, 0, 0, 0));
    std::vector<float> read(16 * 16 * 5, -1.0f);
    splats.GetAlphamaps(0, 0, 16, 16, read.data());
    EXPECT_EQ(read, weights);
    const int secondId = second->GetInstanceID();
    Texture2D* grass = splats.GetSplatPrototypes()[0].texture.Resolve();
    splats.SetSplatPrototypes(Layers(3, grass));
    EXPECT_EQ(splats.GetAlphaTextureCount(), 1);
    EXPECT_EQ(Object::FindByInstanceID(secondId), nullptr);
}

TEST_F(SplatDatabaseTest, AlphaTexturesSmallerThanTheStoredResolutionWarnOnceAndWork)
{
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    ASSERT_EQ(splats.GetAlphamapResolution(), 512);
    Texture2D& grass = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Layers(1, &grass));
    // As an asset saved at another resolution loads: its 256-texel texture
    // against the stored 512.
    Texture2D& stored = SolidTexture(256, ColorRGBA32(255, 0, 0, 0));
    DestroyObjectInstance(splats.GetAlphamapTexture(0));
    splats.GetAlphaTextures()[0] = &stored;
    LogCapture log;
    DynamicArray<uint8_t> weights(kMemTempAlloc);
    splats.GetWeightBytes(weights, false);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"splatdatabase alphamap 0 texture size doesn't match "
                                                       "alphamap resolution setting: please resave the terrain "
                                                       "asset."});
    EXPECT_EQ(splats.GetAlphamapResolution(), 256);
    EXPECT_EQ(weights.Size(), 256u * 256u);
    EXPECT_EQ(weights[0], 255);
    splats.GenerateBaseMap(false);
    EXPECT_EQ(log.Messages().size(), 1u);
}

// A stored resolution far past any map, with every alpha texture gone (as a
// file whose textures could not be read): the resolution read is held to the
// largest map, the layers have no weights, and the base map is made from
// none, with one message.
TEST_F(SplatDatabaseTest, AStoredResolutionWithoutItsTexturesSizesNothing)
{
    TerrainData& source = NewTerrainData(33);
    SplatDatabase& stored = source.GetSplatDatabase();
    Texture2D& grass = SolidTexture(4, ColorRGBA32(10, 200, 30, 255));
    stored.SetAlphamapResolution(16);
    stored.SetSplatPrototypes(Layers(5, &grass));
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        stored.Transfer(writer);
    }
    // The resolution comes before the base map's, the colour space and the
    // two flags (aligned to 4).
    int32_t resolution = 0;
    ASSERT_GE(bytes.Size(), 16u);
    std::memcpy(&resolution, bytes.Data() + bytes.Size() - 16, 4);
    ASSERT_EQ(resolution, 16);
    resolution = 0x20000000;
    std::memcpy(bytes.Data() + bytes.Size() - 16, &resolution, 4);

    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        splats.Transfer(reader);
    }
    EXPECT_EQ(splats.GetAlphamapResolution(), SplatDatabase::kMaximumResolution);
    for (PPtr<Texture2D>& alpha : splats.GetAlphaTextures())
        alpha = nullptr;
    LogCapture log;
    DynamicArray<uint8_t> weights(kMemTempAlloc);
    EXPECT_FALSE(splats.GetWeightBytes(weights, false));
    EXPECT_EQ(weights.Size(), 0u);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"splatdatabase alphamap 0 is null"});
    // The base map asks again; the same problem is told once.
    splats.SetBaseMapResolution(16);
    EXPECT_FALSE(splats.GetWeightBytes(weights, false));
    EXPECT_EQ(log.Messages().size(), 1u);
    ASSERT_NE(splats.GetBaseMap(), nullptr);
    EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), 16);
}

// A database whose alpha maps are mostly gone (as a corrupt file leaves it)
// says each kind of problem once, for the first map that has it, however
// many maps have it and however often it is asked.
TEST_F(SplatDatabaseTest, EachKindOfAlphamapProblemIsToldOnceForAllMaps)
{
    SplatDatabase& splats = GrassSplats(20);
    ASSERT_EQ(splats.GetAlphaTextures().size(), 5u);
    for (size_t k = 1; k < 5; ++k)
    {
        DestroyObjectInstance(splats.GetAlphamapTexture(int(k)));
        splats.GetAlphaTextures()[k] = nullptr;
    }
    LogCapture log;
    DynamicArray<uint8_t> weights(kMemTempAlloc);
    for (int pass = 0; pass < 3; ++pass)
    {
        EXPECT_TRUE(splats.GetWeightBytes(weights, false));
        std::vector<float> maps(size_t(4) * 20);
        splats.GetAlphamaps(0, 0, 2, 2, maps.data());
        splats.SetAlphamaps(0, 0, 2, 2, maps.data());
    }
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"splatdatabase alphamap 1 is null", "splatdatabase alphamap 1 is invalid"}));
}

TEST_F(SplatDatabaseTest, ALoadTimeBaseMapWaitsForTexturesWhoseDataIsNotReadYet)
{
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    Texture2D& white = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Layers(1, &white));
    // As a file's loading thread finds them: a texture produced but not read
    // yet, first as the alpha texture, then as the layer's texture.
    Texture2D* unread = CreateTerrainTexture(true);
    Texture2D* alpha = splats.GetAlphamapTexture(0);
    splats.GetAlphaTextures()[0] = unread;
    {
        LogCapture log;
        EXPECT_FALSE(splats.AllSplatTexturesValid());
        splats.GenerateBaseMap(true);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(splats.GetAlphamapResolution(), 16);
    }
    splats.GetAlphaTextures()[0] = alpha;
    EXPECT_TRUE(splats.AllSplatTexturesValid());
    {
        LogCapture log;
        splats.SetSplatPrototypes(Layers(1, unread));
    }
    LogCapture log;
    EXPECT_FALSE(splats.AllSplatTexturesValid());
    splats.GenerateBaseMap(true);
    EXPECT_TRUE(log.Messages().empty());
    DestroyObjectInstance(unread);
}

TEST_F(SplatDatabaseTest, OneFullWeightLayerScalesItsBytesBy255Over256)
{
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    Texture2D& white = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Layers(1, &white));
    ASSERT_NE(splats.GetBaseMap(), nullptr);
    EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), 16);
    EXPECT_EQ(Texel(*splats.GetBaseMap(), 5, 9), ColorRGBA32(254, 254, 254, 254));
    EXPECT_EQ(splats.GetSecondBaseMap()->GetDataWidth(), 4);
    EXPECT_FALSE(splats.IsBaseMapDirty());
}

// A quit asked while the load fills the base map stops it between rows: the
// half-filled map stays marked for rebuilding and is never registered as it
// is; made again without a quit asked, it is whole.
TEST_F(SplatDatabaseTest, AQuitAskedDuringTheBaseMapStopsItUnfinishedAndDirty)
{
    class QuitAfterRows final : public QuitRequestInterface
    {
    public:
        bool IsQuitRequested() override { return ++asks > 5; }
        int asks = 0;
    };
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    Texture2D& white = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Layers(1, &white));
    splats.SetBaseMapResolution(16);
    // As a loading thread makes it: new textures, not registered yet.
    splats.DestroyBaseMaps();
    QuitAfterRows quit;
    {
        ScopedSeamInstall<QuitRequestInterface> install(QuitRequestSeam(), &quit);
        splats.GenerateBaseMap(true);
    }
    EXPECT_EQ(quit.asks, 6);
    EXPECT_TRUE(splats.IsBaseMapDirty());
    EXPECT_FALSE(splats.HasUnregisteredBaseMap());
    splats.RecalculateBasemapIfDirty();
    EXPECT_FALSE(splats.IsBaseMapDirty());
    EXPECT_NE(splats.GetBaseMap()->GetInstanceID(), 0);
    EXPECT_EQ(Texel(*splats.GetBaseMap(), 5, 15), ColorRGBA32(254, 254, 254, 254));
}

TEST_F(SplatDatabaseTest, NoLayersGiveAWhiteBaseMapAndAMissingTextureIsWhiteAndReported)
{
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetBaseMapResolution(16);
    EXPECT_EQ(Texel(*splats.GetBaseMap(), 0, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(Texel(*splats.GetSecondBaseMap(), 0, 0), ColorRGBA32(0, 0, 0, 0));
    splats.SetAlphamapResolution(16);
    LogCapture log;
    splats.SetSplatPrototypes(Layers(1, nullptr));
    EXPECT_EQ(log.Count("TerrainData is missing splat texture 0."), 1u);
    EXPECT_EQ(Texel(*splats.GetBaseMap(), 3, 3), ColorRGBA32(254, 254, 254, 254));
}

class DetailDatabaseTest : public TerrainDataTest
{
};

TEST_F(DetailDatabaseTest, DensitiesAreClampedReadAcrossPatchesAndRemovedWhenZero)
{
    TerrainData& data = NewTerrainData(33);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(4, 8);
    details.GetDetailPrototypes().resize(2);
    std::vector<int> map(4 * 4);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = int(i) * 40 - 100; // -100 .. 500
    details.SetDetailLayer(6, 6, 4, 4, 1, map.data());
    std::vector<int> read(16, -1);
    details.GetDetailLayer(6, 6, 4, 4, 1, read.data());
    for (size_t i = 0; i < map.size(); ++i)
        EXPECT_EQ(read[i], std::clamp(map[i], 0, 255)) << i;
    int layers[2] = {-1, -1};
    EXPECT_EQ(details.GetSupportedLayers(0, 0, 32, 32, nullptr), 1);
    EXPECT_EQ(details.GetSupportedLayers(0, 0, 32, 32, layers), 1);
    EXPECT_EQ(layers[0], 1);
    const std::vector<int> zeros(16, 0);
    details.SetDetailLayer(6, 6, 4, 4, 1, zeros.data());
    for (DetailPatch& patch : details.GetPatches())
        EXPECT_TRUE(patch.layerIndices.empty());
}

TEST_F(DetailDatabaseTest, RectanglesOutsideTheSamplesTouchNothing)
{
    TerrainData& data = NewTerrainData(33);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(2, 8);
    details.GetDetailPrototypes().resize(1);
    const std::vector<int> full(16, 200);
    details.SetDetailLayer(40, 40, 4, 4, 0, full.data());
    details.SetDetailLayer(-10, -10, 4, 4, 0, full.data());
    for (DetailPatch& patch : details.GetPatches())
        EXPECT_TRUE(patch.layerIndices.empty());
    std::vector<int> read(16, -1);
    details.GetDetailLayer(40, 40, 4, 4, 0, read.data());
    EXPECT_EQ(read, std::vector<int>(16, -1));
    // Half outside: only the inside samples are written.
    details.SetDetailLayer(14, 14, 4, 4, 0, full.data());
    std::vector<int> corner(4, 0);
    details.GetDetailLayer(14, 14, 2, 2, 0, corner.data());
    EXPECT_EQ(corner, std::vector<int>(4, 200));
}

TEST_F(DetailDatabaseTest, ALayerPastThePrototypesIsRemovedAndReportedOnce)
{
    TerrainData& data = NewTerrainData(33);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(2, 4);
    details.GetDetailPrototypes().resize(5);
    for (DetailPatch& patch : details.GetPatches())
    {
        patch.layerIndices = {};
        patch.layerIndices.push_back(2);
        patch.layerIndices.push_back(7);
        patch.numberOfObjects.assign(2 * 16, 3);
    }
    LogCapture log;
    details.RemoveInvalidLayers();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Detail removed: invalid detail layer 7"});
    for (DetailPatch& patch : details.GetPatches())
    {
        EXPECT_EQ(std::vector<uint8_t>(patch.layerIndices.begin(), patch.layerIndices.end()), std::vector<uint8_t>{2});
        EXPECT_EQ(patch.numberOfObjects.size(), 16u);
    }
}

TEST_F(DetailDatabaseTest, ATexturePrototypeBecomesAQuadInItsAtlasRectangle)
{
    TerrainData& data = NewTerrainData(33);
    DetailDatabase& details = data.GetDetailDatabase();
    Texture2D& grass = SolidTexture(8, ColorRGBA32(0, 255, 0, 255));
    std::vector<DetailPrototype> prototypes(2);
    prototypes[0].prototypeTexture = &grass;
    prototypes[1].prototypeTexture = &grass;
    LogCapture log;
    details.SetDetailPrototypes(prototypes);
    const DetailPrototype& quad = details.GetDetailPrototypes()[0];
    ASSERT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.triangles.size(), 6u);
    EXPECT_EQ(quad.colors[0].a, 0);
    EXPECT_EQ(quad.colors[1].a, 255);
    EXPECT_EQ(quad.uvs, details.GetDetailPrototypes()[1].uvs); // one shared rectangle
    EXPECT_FALSE(details.ArePrototypesDirty());
    ASSERT_NE(details.GetAtlas(), nullptr);
    // A prototype without its texture is emptied and says why, once.
    prototypes[1].prototypeTexture = PPtr<Texture2D>();
    details.SetDetailPrototypes(prototypes);
    details.RefreshDetailPrototypes();
    EXPECT_TRUE(details.GetDetailPrototypes()[1].vertices.empty());
    EXPECT_EQ(log.Count("Missing prototype"), 1u);
}
} // namespace

namespace
{
TEST_F(DetailDatabaseTest, StoredPatchesThatDoNotFillTheResolutionAreDropped)
{
    TerrainData& data = NewTerrainData(33);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(2, 4);
    details.GetDetailPrototypes().resize(1);
    // A patch listing two layers with one block of densities keeps the one.
    details.GetPatches()[0].layerIndices.assign({0, 0});
    details.GetPatches()[0].numberOfObjects.assign(16, 5);
    LogCapture log;
    details.RemoveInvalidLayers();
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(details.GetPatches()[0].layerIndices.size(), 1u);
    // Three patches for a resolution of two by two.
    details.GetPatches().resize(3);
    details.RemoveInvalidLayers();
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(details.GetPatchCount(), 0);
    EXPECT_TRUE(details.GetPatches().empty());
    std::vector<int> read(16, -1);
    details.GetDetailLayer(0, 0, 4, 4, 0, read.data()); // zero resolution: reported, nothing read
    EXPECT_EQ(read, std::vector<int>(16, -1));
}
} // namespace

// A base map asked far larger than the heightmap is kept to the usual
// largest (2048): a stored 16384 on a small terrain builds no gigabytes.
TEST_F(SplatDatabaseTest, TheBaseMapIsBoundedByTheHeightmap)
{
    TerrainData& data = NewTerrainData(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    Texture2D& white = SolidTexture(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Layers(1, &white));
    splats.SetBaseMapResolution(16384);
    EXPECT_EQ(splats.GetBaseMapResolution(), 2048);
    ASSERT_NE(splats.GetBaseMap(), nullptr);
    EXPECT_EQ(splats.GetBaseMap()->GetDataWidth(), 2048);
}
