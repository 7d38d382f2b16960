/*
 * Checks the small helpers that rendering code shares: texture values for shaders, capability
 * predicates, probe packing, property lookup, lightmap settings and shadow caster input. Most
 * tests run on a camera fixture and work by changing global state, such as the graphics caps, the
 * manager slots or the colour space variable, and then reading a helper's answer. Tests that
 * register a manager also clear its slot before they end. The inputs are chosen so that each
 * expected number reveals which source value it came from.
 */
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Lighting/DrawState/SharedRenderHelpers.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"

namespace
{
// The value the colour space hook reports: 1 stands for a linear project and 0 for a gamma one in
// these tests. It is static and outlives a test, so a test that depends on it sets it first.
int s_ColorSpace = 0;
int ActiveColorSpace()
{
    return s_ColorSpace;
}

class SharedRenderHelpersTest : public CameraTest
{
protected:
    // The hook is installed for the lifetime of the fixture object, so helpers that ask for the
    // active colour space get s_ColorSpace.
    ScopedActiveColorSpaceQuery m_ColorSpace{&ActiveColorSpace};
    // A 3 x 5 block-compressed texture: its allocated size (4 x 8) differs from its data size.
    Texture2D* MakeTexture()
    {
        GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1] = true;
        Texture2D* texture = Own(Object::Produce<Texture2D>());
        texture->Reset();
        // DXT1 stores 4 x 4 blocks, so 3 x 5 texels round up to one block across and two down,
        // hence 4 x 8.
        EXPECT_TRUE(texture->InitTexture(3, 5, kTexFormatDXT1, 0, 1, 1));
        // Usage mode 2 matches the first argument of GetTextureHDRDecodeValues in the test that
        // compares decode values.
        texture->SetUsageMode(2);
        texture->SetStoredColorSpace(1);
        return texture;
    }
};

TEST_F(SharedRenderHelpersTest, TextureValuesTakeAllocatedOrDataSizeAndTheProjectsColourSpace)
{
    Texture2D* texture = MakeTexture();
    for (int space : {0, 1})
    {
        s_ColorSpace = space;
        for (bool allocated : {true, false})
        {
            TextureShaderValues values;
            GatherTextureShaderValues(texture, allocated, values);
            EXPECT_EQ(values.textureID, texture->GetTextureID().m_ID);
            EXPECT_NE(values.textureID, 0);
            EXPECT_EQ(values.dimension, kTexDim2D);
            EXPECT_EQ(values.vrUsage, 0);
            // The texel size is expected to be the same in both modes; the allocated flag affects
            // width and height.
            EXPECT_FLOAT_EQ(values.texelWidth, texture->GetTexelSize().x);
            EXPECT_FLOAT_EQ(values.texelHeight, texture->GetTexelSize().y);
            EXPECT_FLOAT_EQ(values.width, allocated ? 4.0f : 3.0f) << allocated;
            EXPECT_FLOAT_EQ(values.height, allocated ? 8.0f : 5.0f) << allocated;
            // The sRGB-stored texture decodes linearly only in a linear project.
            const Vector4f hdr = GetTextureHDRDecodeValues(2, space == 1);
            EXPECT_FLOAT_EQ(values.hdrDecode.x, hdr.x) << space;
            EXPECT_FLOAT_EQ(values.hdrDecode.y, space == 1 ? 2.2f : 1.0f) << space;
        }
        // The texture is stored as sRGB throughout the loop, so the flag follows the project
        // alone: 0 for gamma, 1 for linear.
        EXPECT_EQ(GetSRGBSamplingFlag(*texture), space);
    }
    // The loop ended with the linear project, so the 0 now comes from the texture's own colour
    // space. Sampling as sRGB needs both conditions.
    texture->SetStoredColorSpace(0);
    EXPECT_EQ(GetSRGBSamplingFlag(*texture), 0);

    // The values 7 and 9 are planted to tell a write from no write. A null texture resets the ID
    // to 0 and leaves the width as it was, so a caller must not read the size as meaningful when
    // the ID is 0.
    TextureShaderValues untouched;
    untouched.textureID = 7;
    untouched.width = 9.0f;
    GatherTextureShaderValues(nullptr, true, untouched);
    EXPECT_EQ(untouched.textureID, 0);
    EXPECT_FLOAT_EQ(untouched.width, 9.0f);
}

TEST_F(SharedRenderHelpersTest, RenderTexturesReportTheirVRUsage)
{
    RenderTexture* target = Own(Object::Produce<RenderTexture>());
    target->SetWidth(16);
    target->SetHeight(8);
    // Usage 2 differs from the 0 that an ordinary 2D texture reports, which proves that the value
    // is read from the render texture.
    target->SetVRUsage(2);
    TextureShaderValues values;
    GatherTextureShaderValues(target, false, values);
    EXPECT_EQ(values.vrUsage, 2);
    EXPECT_FLOAT_EQ(values.width, 16.0f);
    EXPECT_FLOAT_EQ(values.height, 8.0f);
}

TEST_F(SharedRenderHelpersTest, CapabilityPredicates)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const struct
    {
        int level;
        bool rgbm;
        bool expected;
    } rgbm[] = {{3, true, true}, {4, true, true}, {2, true, false}, {3, false, false}};
    // RGBM encoding needs a capability level of 3 or more and the caps flag as well: level 2 with
    // the flag fails, and so does level 3 without it.
    for (const auto& c : rgbm)
    {
        caps.lightmapCapabilityLevel = c.level;
        caps.usesRGBMLightmaps = c.rgbm;
        EXPECT_EQ(UsesRGBMLightmapEncoding(caps), c.expected) << c.level << c.rgbm;
    }

    // The test device is OpenGL core.
    caps.has3DTexture = true;
    // Both formats are switched off so that neither can satisfy the predicate. Turning on 20 alone
    // is then enough, but 3D texture support remains a separate requirement, as the final
    // expectation shows.
    caps.supportsTextureFormat[6] = caps.supportsTextureFormat[20] = false;
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported());
    caps.supportsTextureFormat[20] = true;
    EXPECT_TRUE(IsLightProbeProxyVolumeSupported());
    caps.has3DTexture = false;
    EXPECT_FALSE(IsLightProbeProxyVolumeSupported());
}

TEST_F(SharedRenderHelpersTest, ProbeCoefficientsPackPerChannelInTheDevicesOrder)
{
    SphericalHarmonicsL2 probe;
    // Each coefficient equals its own index, so a packed number names its source. Channels are
    // stored one after another, nine apiece: red 0 to 8, green 9 to 17, blue 18 to 26.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        probe.sh[i] = static_cast<float>(i);
    Vector4f packed[3];
    // Without format 6 a channel packs as coefficient 0 minus 6, then 3, 1, 2. Red gives 0 - 6 =
    // -6, 3, 1, 2.
    GetGraphicsCaps().supportsTextureFormat[6] = false;
    PackProbeSHCoefficients(probe, packed);
    // Green's coefficients are 9..17.
    EXPECT_EQ(packed[1], Vector4f(9.0f - 15.0f, 12.0f, 10.0f, 11.0f));
    EXPECT_EQ(packed[0], Vector4f(-6.0f, 3.0f, 1.0f, 2.0f));
    // With format 6 the combined term moves to the end: coefficients 3, 1, 2, then 0 minus 6. Blue
    // starts at 18, so the result is 21, 19, 20 and 18 - 24 = -6.
    GetGraphicsCaps().supportsTextureFormat[6] = true;
    PackProbeSHCoefficients(probe, packed);
    EXPECT_EQ(packed[2], Vector4f(21.0f, 19.0f, 20.0f, 18.0f - 24.0f));
}

TEST_F(SharedRenderHelpersTest, VectorLookupSearchesOnlyTheVectors)
{
    PropertyValueSheet sheet;
    FastPropertyName a, b, m;
    a.Init("_SharedName");
    b.Init("_OtherVector");
    m.Init("_OnlyMatrix");
    sheet.SetFloat(a, 1.0f);
    sheet.SetVector(b, Vector4f(1, 2, 3, 4));
    Matrix4x4f identity;
    identity.SetIdentity();
    sheet.SetMatrix(m, identity);
    // The name exists as a float, yet the vector search must miss it. Otherwise a float's position
    // would be taken for that of a vector.
    EXPECT_EQ(sheet.FindVectorIndex(a.index), -1);
    sheet.SetVector(a, Vector4f(5, 6, 7, 8));
    // The index counts within the whole sheet, not within the vectors, so it starts at KindBegin.
    // The vector set first takes that place and the one set later the next.
    EXPECT_EQ(sheet.FindVectorIndex(b.index), sheet.KindBegin(kShaderPropVector));
    EXPECT_EQ(sheet.FindVectorIndex(a.index), sheet.KindBegin(kShaderPropVector) + 1);
    EXPECT_EQ(sheet.FindVectorIndex(m.index), -1);
}

TEST_F(SharedRenderHelpersTest, ShadowRenderingNeedsBuildDeviceQualityAndDistance)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The device side is made ready first, so the initial refusal can come from the absent build
    // settings.
    caps.hasNativeShadowMap = caps.hasRenderToCubemap = true;
    EXPECT_FALSE(IsShadowRenderingEnabledWithDistance()); // no build settings
    BuildSettings* build = Own(Object::Produce<BuildSettings>());
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, build);
    QualitySettings* quality = Own(Object::Produce<QualitySettings>());
    quality->Reset();
    GlobalManagerSlots::SetManager(kQualitySettingsSlot, quality);
    // From this passing state the test removes one condition at a time and restores it before the
    // next: distance, quality level, native shadow maps, then the build flag. Each refusal
    // therefore has a single cause.
    quality->SetShadows(2);
    quality->SetShadowDistance(50.0f);
    EXPECT_TRUE(IsShadowRenderingEnabledWithDistance());
    quality->SetShadowDistance(0.0f);
    EXPECT_FALSE(IsShadowRenderingEnabledWithDistance());
    quality->SetShadowDistance(50.0f);
    quality->SetShadows(0);
    EXPECT_FALSE(IsShadowRenderingEnabledWithDistance());
    quality->SetShadows(2);
    caps.hasNativeShadowMap = false;
    EXPECT_FALSE(IsShadowRenderingEnabledWithDistance());
    caps.hasNativeShadowMap = true;
    build->hasShadows = false;
    EXPECT_FALSE(IsShadowRenderingEnabledWithDistance());
    // The slots are global and hold pointers to this test's objects, so they are emptied before
    // the test ends.
    GlobalManagerSlots::ClearManager(build);
    GlobalManagerSlots::ClearManager(quality);
}

TEST_F(SharedRenderHelpersTest, SceneLightProbesComeFromTheLightmapSettings)
{
    // The answer is null at two stages, with no settings registered and with settings that have no
    // probes, so callers need just one null check.
    EXPECT_EQ(GetSceneLightProbes(), nullptr);
    LightmapSettings* settings = Own(Object::Produce<LightmapSettings>());
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, settings);
    EXPECT_EQ(GetSceneLightProbes(), nullptr);
    LightProbes* probes = Own(Object::Produce<LightProbes>());
    settings->SetLightProbes(probes);
    EXPECT_EQ(GetSceneLightProbes(), probes);
    GlobalManagerSlots::ClearManager(settings);
}

// Probes count once a position exists, cells once a tetrahedron exists.
TEST_F(SharedRenderHelpersTest, LightmapSettingsTellProbesFromProbeCells)
{
    LightmapSettings* settings = Own(Object::Produce<LightmapSettings>());
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, settings);
    EXPECT_FALSE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeCells());
    LightProbes* probes = Own(Object::Produce<LightProbes>());
    settings->SetLightProbes(probes);
    // Assigning an empty LightProbes object is not enough to report cells; the answer depends on
    // the data inside it.
    EXPECT_FALSE(settings->HasLightProbeCells());
    probes->GetData().m_Positions.push_back(Vector3f(0, 0, 0));
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_FALSE(settings->HasLightProbeCells());
    // One default tetrahedron suffices, since the number of entries counts here and not their
    // contents.
    probes->GetData().m_Tetrahedralization.m_Tetrahedra.resize(1);
    EXPECT_TRUE(settings->HasLightProbeCells());
    GlobalManagerSlots::ClearManager(settings);
}

// The realtime lightmaps decode as RGBAHalf (x 1); y is 1/2.2 only in a
// gamma project.
TEST_F(SharedRenderHelpersTest, RealtimeLightmapDecodeValuesFollowTheColourSpace)
{
    LightmapSettings* settings = Own(Object::Produce<LightmapSettings>());
    // 0.454545 is 1 / 2.2. The value -1 is neither gamma nor linear and gives 1 just as linear
    // does, so the gamma factor is tied to exactly 0.
    const std::pair<int, float> cases[] = {{0, 0.454545f}, {1, 1.0f}, {-1, 1.0f}};
    for (const auto& [space, y] : cases)
    {
        s_ColorSpace = space;
        const Vector4f values = settings->GetRealtimeLightmapDecodeValues();
        EXPECT_FLOAT_EQ(values.x, 1.0f) << space;
        EXPECT_FLOAT_EQ(values.y, y) << space;
        EXPECT_FLOAT_EQ(values.z, 0.0f);
        EXPECT_FLOAT_EQ(values.w, 0.0f);
    }
    // Puts the static back to its starting value for the tests that run afterwards.
    s_ColorSpace = 0;
}

TEST(SharedRenderHelpers, ShadowCasterInputCopiesHeaderAndAtMostTenPlanes)
{
    ShadowCasterCullingInput record;
    // Starts at a nonzero count so that the reset to 0 during the fill is visible.
    record.resultCount = 12;
    const int32_t header[7] = {1, 2, 3, 4, 5, 6, 7};
    Plane planes[12];
    // The plane distance equals its index, so the kept planes can be identified: after the cut to
    // ten, the last one is index 9 with distance 9.
    for (int i = 0; i < 12; ++i)
        planes[i] = Plane(Vector3f(0, 1, 0), static_cast<float>(i));
    int value = 0;
    FillShadowCasterCullingInput(record, header, &value, planes, 12);
    // The seven integers are split: the first six go to parameters, so parameters[5] is 6, and the
    // seventh becomes the header field.
    EXPECT_EQ(record.parameters[5], 6);
    EXPECT_EQ(record.header, 7);
    EXPECT_EQ(record.planeCount, 10);
    EXPECT_FLOAT_EQ(record.planes[9].distance, 9.0f);
    EXPECT_EQ(record.resultCount, 0);
    EXPECT_EQ(record.value, &value);
    // A negative count is raised to 0 instead of being used as a length, and a null value pointer
    // is accepted.
    FillShadowCasterCullingInput(record, header, nullptr, planes, -3);
    EXPECT_EQ(record.planeCount, 0);
}
} // namespace
