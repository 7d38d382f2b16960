// The GI mapping's lookups, the barycentric weights of probe interpolation
// and the GI settings' defaults.
#include <gtest/gtest.h>

#include "Runtime/Rendering/Lighting/LightProbeGroup.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
Hash128 HashOf(uint64_t value)
{
    Hash128 hash;
    // The value goes in the first word and the other is zeroed, so equal inputs give fully equal
    // hashes.
    hash.u64[0] = value;
    hash.u64[1] = 0;
    return hash;
}

// A 4 x 2 terrain of eight chunk systems (hashes 100 to 107) whose first
// system's first renderer is the terrain renderer, and one other renderer.
EnlightenSceneMapping TerrainMapping(int32_t terrain, int32_t other)
{
    EnlightenSceneMapping mapping;
    EnlightenRendererInformation info;
    info.renderer = PPtr<Object>::FromInstanceID(terrain);
    mapping.m_Renderers.push_back(info);
    info.renderer = PPtr<Object>::FromInstanceID(other);
    info.systemId = 8;
    info.instanceHash = HashOf(42);
    mapping.m_Renderers.push_back(info);
    for (int i = 0; i < 9; ++i)
    {
        EnlightenSystemInformation system;
        // Systems 0 to 7 belong to the terrain at renderer index 0, and system 8 to the other
        // renderer at index 1, matching the systemId set above.
        system.rendererIndex = i == 8 ? 1 : 0;
        system.rendererSize = 1;
        system.inputSystemHash = HashOf(100 + uint64_t(i));
        system.radiositySystemHash = HashOf(200 + uint64_t(i));
        mapping.m_Systems.push_back(system);
    }
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 4;
    chunks.numChunksInY = 2;
    mapping.m_TerrainChunks.push_back(chunks);
    // Comes last, once the renderers, systems and terrain chunks that the lookups search are all
    // in place.
    mapping.RebuildLookup();
    return mapping;
}

TEST(GIMappingTest, TerrainChunksGetTheirShareOfTheLightmap)
{
    const EnlightenSceneMapping mapping = TerrainMapping(10, 20);
    Vector4f st;
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(10, HashOf(105), st));
    // Hash 105 is system 5, so with four chunks per row it is column 5 % 4 = 1 and row 5 / 4 = 1.
    // The scale is (1/4, 1/2) and the offset is column and row times that scale.
    EXPECT_EQ(st, Vector4f(0.25f, 0.5f, 0.25f, 0.5f));
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(20, HashOf(105), st)) << "not a terrain";
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(10, HashOf(999), st));
    int32_t x = 0, y = 0;
    EXPECT_TRUE(mapping.GetTerrainChunkCounts(HashOf(103), x, y));
    // Packs both counts into one check: 4 * 10 + 2 = 42.
    EXPECT_EQ(x * 10 + y, 42);
}

TEST(GIMappingTest, LookupsAnswerNothingWhereNothingMatches)
{
    const EnlightenSceneMapping mapping = TerrainMapping(10, 20);
    EXPECT_EQ(mapping.GetSystemIndex(HashOf(108)), 8);
    EXPECT_EQ(mapping.GetSystemIndex(HashOf(7)), -1);
    EXPECT_EQ(mapping.GetInstanceHash(20), HashOf(42));
    // An unknown renderer yields the default hash, not an error.
    EXPECT_EQ(mapping.GetInstanceHash(30), Hash128());
    EXPECT_EQ(mapping.GetSystemHash(20), HashOf(108));
    // A terrain spans several systems; the answer is the hash of its first chunk.
    EXPECT_EQ(mapping.GetSystemHashIncludingTerrain(10), HashOf(100));
    // Starts at -1 so that the 0 below proves the failed lookup writes the count too.
    int32_t count = -1;
    // Nine systems exist, so index 9 is the first one out of range.
    EXPECT_EQ(mapping.GetRenderersInSystem(9, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_NE(mapping.GetRenderersInSystem(8, count), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mapping.GetSystemAtlas(8), nullptr) << "no atlases";
    std::vector<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 9u);
    EXPECT_EQ(hashes[3], HashOf(203));

    const Vector4f lightmapST(0.5f, 0.5f, 0.25f, 0.0f);
    EXPECT_EQ(LightmapScaleOffsetInAtlas(lightmapST, nullptr), lightmapST) << "no ready atlas";
    const Vector4f atlas(0.5f, 0.25f, 0.5f, 0.25f);
    // The atlas transform is undone before the lightmap's is applied. The scale is 0.5 / 0.5 = 1
    // and 0.5 / 0.25 = 2; the offset is 0.25 - 0.5 * 1 = -0.25 and 0 - 0.25 * 2 = -0.5.
    EXPECT_EQ(LightmapScaleOffsetInAtlas(lightmapST, &atlas), Vector4f(1.0f, 2.0f, -0.25f, -0.5f));
}

TEST(GIMappingTest, BarycentricWeights)
{
    const Vector3f triangle[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
    float w[3];
    for (int corner = 0; corner < 3; ++corner)
    {
        ComputeBarycentricCoordinates(triangle, triangle[corner], w);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w[i], i == corner ? 1.0f : 0.0f) << corner << " " << i;
    }
    ComputeBarycentricCoordinates(triangle, Vector3f(1, 1, 5), w);
    for (float weight : w)
        EXPECT_NEAR(weight, 1.0f / 3.0f, 1e-6f) << "the centroid, z dropped";
    // This triangle lies in the plane x = 0, and without z its first two corners would coincide.
    // The weights therefore have to come from y and z, so the dropped axis depends on the
    // triangle.
    const Vector3f upright[3] = {{0, 0, 0}, {0, 0, 3}, {0, 3, 0}};
    ComputeBarycentricCoordinates(upright, Vector3f(0, 0, 6), w);
    // The point is twice as far along z as corner 1, so it equals 2 * corner 1 - 1 * corner 0, and
    // the weights still add up to 1.
    EXPECT_NEAR(w[0], -1.0f, 1e-6f) << "outside: not clamped";
    EXPECT_NEAR(w[1], 2.0f, 1e-6f);
}

TEST(GIMappingTest, GISettingsDefaults)
{
    // Only the default constructor runs here, so the values come from the type itself, not from a
    // reset or a scene's settings.
    const GISettings settings;
    EXPECT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(settings.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(settings.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(settings.m_EnableRealtimeLightmaps);
}
} // namespace
