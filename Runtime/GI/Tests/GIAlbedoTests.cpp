/*
 * Follows a rendered surface colour through its stages: the global shader values that steer the
 * meta pass, the render that needs a device, the halving of its image, and the buffers that keep
 * one colour per cluster. The buffer tests lay plain local structs under the kit's buffer types,
 * so a call writes through a pointer and the test reads the result from the struct. In those
 * buffers the fourth value of a cluster is 1 once a texture has supplied its colour and 0
 * otherwise, and later updates depend on it. Device and shader globals are process-wide state, so
 * the tests that touch them put back what they found.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/GI/Realtime/GIAlbedo.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/RadiosityKit/InputBuffers.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// The global shader properties for the test (made when missing, taken down after).
class GlobalPropertiesScope
{
public:
    // Both flags are taken before anything is created, so the destructor removes just what this
    // object made and leaves alone globals that were already there.
    GlobalPropertiesScope() : m_Made(GetShaderGlobalState() == nullptr), m_MadeNames(!PropertyNameRegistryExists())
    {
        // The name registry comes up before the shader state and goes down after it, so property
        // ids can be resolved for as long as the state exists.
        if (m_MadeNames)
            CreatePropertyNameRegistry();
        if (m_Made)
            CreateShaderGlobalState(false);
    }
    ~GlobalPropertiesScope()
    {
        if (m_Made)
            DestroyShaderGlobalState();
        if (m_MadeNames)
            DestroyPropertyNameRegistry();
    }
    GlobalPropertiesScope(const GlobalPropertiesScope&) = delete;
    GlobalPropertiesScope& operator=(const GlobalPropertiesScope&) = delete;

    // Static, yet it dereferences the global state, so it may be called only while that state
    // exists. The name is turned into an id and looked up among the vector properties.
    static Vector4f Vector(const char* name)
    {
        const PropertyValueSheet& sheet = GetShaderGlobalState()->properties;
        const int32_t entry = sheet.Find(kShaderPropVector, Id(name));
        // A missing property yields -1 in each component. No expected vector contains -1, so the
        // comparison fails instead of reading a value at a negative entry.
        if (entry < 0)
            return Vector4f(-1, -1, -1, -1);
        const float* v = reinterpret_cast<const float*>(sheet.GetValue(entry));
        return Vector4f(v[0], v[1], v[2], v[3]);
    }
    static float Float(const char* name)
    {
        const PropertyValueSheet& sheet = GetShaderGlobalState()->properties;
        const int32_t entry = sheet.Find(kShaderPropFloat, Id(name));
        return entry >= 0 ? *reinterpret_cast<const float*>(sheet.GetValue(entry)) : -1.0f;
    }

private:
    static FastPropertyName Id(const char* name) { return FastPropertyName{GetPropertyIDFromString(name)}; }
    bool m_Made, m_MadeNames;
};

TEST(GIMetaGlobalsTest, ControlsFollowThePassFlagsAndMode)
{
    GlobalPropertiesScope scope;
    struct Case
    {
        int32_t flags;
        bool emission;
        Vector4f vertex, fragment;
    };
    // In these rows the fragment vector follows the emission argument: x is set when it is false,
    // y when it is true. The vertex vector has y set, except with flags 8, where x is set instead.
    const Case cases[] = {
        {kGIMetaAlbedo, false, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {kGIMetaEmission, true, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {8, false, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {4, true, {0, 1, 0, 0}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SetGIMetaGlobals(c.flags, c.emission);
        EXPECT_EQ(scope.Vector("sorvi_MetaVertexControl"), c.vertex) << c.flags;
        EXPECT_EQ(scope.Vector("sorvi_MetaFragmentControl"), c.fragment) << c.flags;
    }
    // These are read after the loop, so they show the values left by the last row, flags 4 with
    // emission on.
    EXPECT_FLOAT_EQ(scope.Float("sorvi_MaxOutputValue"), 0.97f);
    EXPECT_FLOAT_EQ(scope.Float("sorvi_OneOverOutputBoost"), 1.0f); // no lightmap settings: boost 1
    EXPECT_EQ(scope.Float("sorvi_UseLinearSpace"), 0.0f);
}

TEST(GIAlbedoRenderTest, WithoutARealDeviceNothingIsRenderedAndTheErrorIsLogged)
{
    // The fill of 7 is a marker: both refused calls must leave these bytes as they were, which the
    // last line checks.
    std::vector<uint8_t> out(16, 7);
    NullGfxDevice nullDevice{kMemGfxDevice};
    // No device at all and a device that draws nothing have to be refused alike, with the same
    // message.
    for (GfxDevice* device : {static_cast<GfxDevice*>(nullptr), static_cast<GfxDevice*>(&nullDevice)})
    {
        GfxDevice* previous = GetGfxDevice();
        SetGfxDeviceForThread(device);
        LogEntryCapture log;
        EXPECT_FALSE(RenderGIAlbedo(4, 4, {}, out.data(), kGIMetaAlbedo, nullptr));
        // Put back before the ASSERT below, because a failed ASSERT leaves the test at once and
        // later tests would then run with the wrong device.
        SetGfxDeviceForThread(previous);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Messages()[0], "Error: Global Illumination requires a graphics device to render albedo.");
    }
    EXPECT_EQ(out, std::vector<uint8_t>(16, 7));
}

// A 4 x 4 opaque checker of 2 x 2 blocks: the halved image is each block's colour.
std::vector<uint8_t> Checker()
{
    std::vector<uint8_t> image(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = &image[size_t(y * 4 + x) * 4];
            // Neighbouring texels alternate, so a 2 x 2 block holds two texels of 100 and two of
            // 200 and averages 150 in red and 75 in green. Blue depends on the column alone: 0 and
            // 10 give 5 on the left, 20 and 30 give 25 on the right. These sums divide by four
            // exactly, so the test does not depend on rounding.
            const uint8_t v = uint8_t(((x + y) & 1) ? 200 : 100);
            p[0] = v, p[1] = uint8_t(v / 2), p[2] = uint8_t(x * 10), p[3] = 255;
        }
    return image;
}

TEST(GIAlbedoRenderTest, DilateAndHalveAveragesEachBlockAndRefusesAMapOfAnotherSize)
{
    const std::vector<uint8_t> image = Checker();
    uint8_t out[2 * 2 * 4] = {};
    ASSERT_TRUE(DilateAndHalveGIImage(4, 4, image.data(), nullptr, out));
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
            for (int c = 0; c < 4; ++c)
            {
                // Block (bx, by) covers source columns 2 * bx and 2 * bx + 1 and the matching
                // rows. For bx = 1 and by = 0 these are texels 2, 3, 6 and 7, whose red values 100
                // + 200 + 200 + 100 make 600, so 150 is expected.
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += image[size_t(((2 * by + dy) * 4 + 2 * bx + dx) * 4 + c)];
                EXPECT_EQ(out[(by * 2 + bx) * 4 + c], sum / 4) << bx << by << c; // RGBA order
            }

    GIClusterMap* same = CreateGIClusterMap(4, 4);
    // This map has the size of the halved result, yet it is refused: the map has to match the 4 x
    // 4 source image. Leaving the map out, as the first call does, is accepted.
    GIClusterMap* small = CreateGIClusterMap(2, 2);
    ASSERT_TRUE(same && small);
    EXPECT_TRUE(DilateAndHalveGIImage(4, 4, image.data(), same, out));
    EXPECT_FALSE(DilateAndHalveGIImage(4, 4, image.data(), small, out));
    DestroyGIClusterMap(same);
    DestroyGIClusterMap(small);
}

namespace
{
// Two clusters of one material, and a buffer for them.
struct TwoClusters
{
    // The material data points at this object's own members, so the object must stay where it was
    // built. A copy would still point into the original.
    TwoClusters()
    {
        materials.clusterCount = 2;
        materials.materialCount = 1;
        materials.materials = &material;
        materials.clusterMaterials = clusterMaterials;
    }
    Enlighten::Material material{};
    uint32_t clusterMaterials[2] = {0, 0};
    Enlighten::ClusterAlbedoWorkspaceMaterialData materials;
    // The entry starts with 0, which leaves the material not dynamic, so the clusters take their
    // values from the texture.
    Enlighten::DynamicMaterialWorkspace workspace{1, {{0, {0, 0, 0}}}};
    // A cluster count followed by four floats per cluster, the layout that Buffer() presents as a
    // cluster buffer, so order and sizes must not change. The values start uninitialised and mean
    // nothing until a fill has succeeded.
    struct
    {
        uint32_t clusterCount = 2;
        float values[2][4];
    } storage;
    Enlighten::ClusterBuffer* Buffer() { return reinterpret_cast<Enlighten::ClusterBuffer*>(&storage); }
};
} // namespace

TEST(GIAlbedoBufferTest, EachClusterAveragesItsOpaqueTexels)
{
    // Two clusters over a 2 x 2 texture: cluster 0 the first row, cluster 1
    // the second, whose texels are transparent (it keeps its material's albedo).
    TwoClusters two;
    two.material.albedo[0] = two.material.albedo[1] = two.material.albedo[2] = 0.5f;
    // std::tie makes these names references to the members of two, so the calls work on the
    // members themselves and storage shows what was written through buffer.
    auto [workspace, materials, storage] = std::tie(two.workspace, two.materials, two.storage);
    Enlighten::AlbedoBuffer* buffer = two.Buffer();
    // Row 0 averages red (255 + 0) / 2 / 255 = 0.5 and blue (51 + 153) / 2 / 255 = 0.4. Row 1 has
    // alpha 0, so its 9s must not show up anywhere.
    const uint8_t texels[16] = {255, 0, 51, 255, 0, 0, 153, 255, 9, 9, 9, 0, 9, 9, 9, 0};
    const Enlighten::InputTexture texture{texels, 2, 2, 8};
    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(&workspace, &materials, texture, 1, buffer));
    EXPECT_FLOAT_EQ(storage.values[0][0], 0.5f);
    EXPECT_FLOAT_EQ(storage.values[0][1], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[0][2], 0.4f);
    EXPECT_EQ(storage.values[0][3], 1.0f);
    // With no opaque texel the cluster falls back to the material's 0.5, and its fourth value
    // stays 0 to say that no texture colour was found.
    EXPECT_FLOAT_EQ(storage.values[1][0], 0.5f);
    EXPECT_EQ(storage.values[1][3], 0.0f);

    const Enlighten::InputTexture empty{nullptr, 0, 0, 0};
    EXPECT_FALSE(Enlighten::InitialiseAlbedoBufferFromTexture(&workspace, &materials, empty, 1, buffer));
}
// The cluster map decides which texels a cluster averages, whatever the
// clusters' order: here cluster 1 holds the left column and cluster 0 the
// right one, over a map twice the image's size (as the renders use it).
TEST(GIAlbedoBufferTest, ClustersAverageTheTexelsTheirClusterMapGivesThem)
{
    TwoClusters two;
    auto [workspace, materials, storage] = std::tie(two.workspace, two.materials, two.storage);
    Enlighten::ClusterBuffer* buffer = two.Buffer();
    // Left column red (255 and 153), right column blue; alpha 255 is an RGBM
    // multiplier of 8.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 0, 51, 255, 153, 0, 0, 255, 0, 0, 51, 255};
    // One image texel spans 2 x 2 map entries, so map columns 0 and 1 give image column 0 to
    // cluster 1, and columns 2 and 3 give image column 1 to cluster 0.
    uint32_t map[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            map[y * 4 + x] = x < 2 ? 1u : 0u;
    const Enlighten::InputTexture texture{texels, 2, 2, 8, map, 4, 4};

    ASSERT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(&workspace, &materials, texture, 1, buffer));
    // Cluster 1 averages 255 and 153 to 204, and 204 / 255 is 0.8. Cluster 0 sees 51 twice, which
    // is 0.2.
    EXPECT_FLOAT_EQ(storage.values[1][0], 0.8f);
    EXPECT_FLOAT_EQ(storage.values[1][2], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[0][0], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[0][2], 0.2f);

    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(&workspace, &materials, texture, 97.0f, 1, buffer));
    // The emissive fill applies the multiplier of 8 to the same averages: 0.8 becomes 6.4 and 0.2
    // becomes 1.6.
    EXPECT_FLOAT_EQ(storage.values[1][0], 6.4f);
    EXPECT_FLOAT_EQ(storage.values[1][2], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[0][0], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[0][2], 1.6f);
    EXPECT_EQ(storage.values[0][3], 1.0f);

    // A map index past the cluster count belongs to no cluster.
    for (uint32_t& entry : map)
        entry = entry == 0 ? 7u : entry;
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(&workspace, &materials, texture, 97.0f, 1, buffer));
    EXPECT_EQ(storage.values[0][3], 0.0f);
    EXPECT_FLOAT_EQ(storage.values[1][0], 6.4f);
}
// Between renders the dynamic material's clusters take its current colour
// and untextured albedo clusters their material's albedo; the rest keep what
// the texture gave. Buffers of another cluster count are refused.
TEST(GIAlbedoBufferTest, UpdatesRefreshDynamicEmissionAndUntexturedAlbedoOnly)
{
    Enlighten::Material materialList[2] = {};
    materialList[1].albedo[0] = 0.25f;
    uint32_t clusterMaterials[3] = {0, 1, 1};
    Enlighten::ClusterAlbedoWorkspaceMaterialData materials;
    materials.clusterCount = 3;
    materials.materialCount = 2;
    materials.materials = materialList;
    materials.clusterMaterials = clusterMaterials;
    struct
    {
        uint32_t materialCount = 2;
        // The first entry starts with 1, so material 0 is dynamic with colour (2, 3, 4). The
        // second starts with 0, so its 9s must not reach a cluster.
        Enlighten::DynamicMaterialWorkspace::Entry entries[2] = {{1, {2.0f, 3.0f, 4.0f}}, {0, {9, 9, 9}}};
    } workspaceStorage;
    auto* workspace = reinterpret_cast<Enlighten::DynamicMaterialWorkspace*>(&workspaceStorage);
    struct
    {
        uint32_t clusterCount = 3;
        // Both buffers start from the same rows: cluster 1 counts as textured because its fourth
        // value is 1, clusters 0 and 2 do not.
        float values[3][4] = {{0, 0, 0, 0}, {0.7f, 0.7f, 0.7f, 1.0f}, {0.1f, 0.1f, 0.1f, 0.0f}};
    } emissive, albedo;
    auto* emissiveBuffer = reinterpret_cast<Enlighten::EmissiveBuffer*>(&emissive);
    auto* albedoBuffer = reinterpret_cast<Enlighten::AlbedoBuffer*>(&albedo);
    ASSERT_TRUE(Enlighten::UpdateEmissiveBuffer(workspace, &materials, emissiveBuffer));
    // The fourth value turns from 0 to 1 as well, so a dynamic colour is marked like one that a
    // texture supplied.
    const float dynamicColour[4] = {2.0f, 3.0f, 4.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(emissive.values[0][i], dynamicColour[i]);
    EXPECT_EQ(emissive.values[1][0], 0.7f);
    EXPECT_EQ(emissive.values[2][0], 0.1f);
    ASSERT_TRUE(Enlighten::UpdateAlbedoBuffer(workspace, &materials, albedoBuffer));
    EXPECT_EQ(albedo.values[0][0], 0.0f); // material 0's albedo, untextured
    EXPECT_EQ(albedo.values[1][0], 0.7f); // textured: kept
    EXPECT_EQ(albedo.values[2][0], 0.25f);
    EXPECT_EQ(albedo.values[2][3], 0.0f);

    // The count in the buffer no longer matches the 3 clusters of the material data, and the
    // update is refused. The albedo buffer still matches, so the next refusal comes from the
    // missing workspace.
    emissive.clusterCount = 2;
    EXPECT_FALSE(Enlighten::UpdateEmissiveBuffer(workspace, &materials, emissiveBuffer));
    EXPECT_FALSE(Enlighten::UpdateAlbedoBuffer(nullptr, &materials, albedoBuffer));
}
} // namespace
