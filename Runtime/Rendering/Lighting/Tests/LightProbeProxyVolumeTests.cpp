// Proxy volumes: resolutions from the custom grid and from the probe
// density, and the texture of a volume over probes of one SH value.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
void RegisterVolumeClasses(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(259) == nullptr)
        LightProbeProxyVolume::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(258) == nullptr)
        LightProbes::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(117) == nullptr)
        Texture3D::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterVolumeClasses);

using LightProbeProxyVolumeTest = RendererSpineTest;

TEST_F(LightProbeProxyVolumeTest, ResolutionsAreClampedAndFollowTheDensity)
{
    LightProbeProxyVolume* volume = Add<LightProbeProxyVolume>(*MakeObject());
    volume->SetResolutionMode(1);
    volume->SetGridResolution(0, 100, 7);
    volume->CheckConsistency();
    volume->UpdateBounds();
    volume->UpdateResolution();
    EXPECT_EQ(volume->GetResolution()[0], 1);
    EXPECT_EQ(volume->GetResolution()[1], 32);
    EXPECT_EQ(volume->GetResolution()[2], 7);

    // A custom box of size 10 at 0.25 probes per unit: n = 3, the nearer power of two 4.
    volume->SetResolutionMode(0);
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kCustom);
    volume->SetSizeCustom(Vector3f(10, 10, 10));
    volume->UpdateBounds();
    volume->UpdateResolution();
    EXPECT_EQ(volume->GetResolution()[0], 4);
    for (const auto& [n, expected] : {std::pair{0, 0}, {1, 1}, {3, 4}, {5, 4}, {6, 8}, {12, 16}})
        EXPECT_EQ(NearestPowerOfTwoForVolume(n), expected) << n;

    // Probes at the corners: resolution 1 leaves the extents as they are.
    volume->SetResolutionMode(1);
    volume->SetGridResolution(1, 2, 2);
    volume->UpdateResolution();
    EXPECT_EQ(volume->GetTextureBounds().m_Extent.x, 5.0f);
    EXPECT_EQ(volume->GetTextureBounds().m_Extent.y, 10.0f) << "resolution 2: twice as wide";
}

TEST_F(LightProbeProxyVolumeTest, TheTextureHoldsEachChannelsSHVectorAndTheOcclusion)
{
    LightProbes* probes = Object::Produce<LightProbes>();
    LightProbeData& data = probes->GetData();
    data.m_Positions.assign(
        {Vector3f(-50, -50, -50), Vector3f(50, -50, -50), Vector3f(0, 50, -50), Vector3f(0, 0, 50)});
    Tetrahedron cell;
    for (int i = 0; i < 4; ++i)
        cell.indices[i] = i, cell.neighbors[i] = 0;
    data.m_Tetrahedralization.m_Tetrahedra.assign({cell});
    SphericalHarmonicsL2 sh;
    for (int k = 0; k < 27; ++k)
        sh.sh[k] = float(k + 1);
    std::vector<SphericalHarmonicsL2> baked(4, sh);
    probes->SetBakedCoefficients(baked.data(), baked.size());
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->SetLightProbes(probes);
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, lightmaps);

    // A device that stores four-float texels as they are (else they are rotated).
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().supportsTextureFormat[6] = true;
    LightProbeProxyVolume* volume = Add<LightProbeProxyVolume>(*MakeObject());
    volume->SetResolutionMode(1);
    volume->SetGridResolution(2, 1, 1);
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kCustom);
    volume->SetSizeCustom(Vector3f(2, 2, 2));
    volume->UpdateBounds();
    volume->UpdateResolution();
    ASSERT_TRUE(volume->RefreshTexture());
    Texture3D* texture = volume->GetCurrentTexture();
    EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 1);
    EXPECT_EQ(texture->GetDataDepth(), 1);
    EXPECT_EQ(int(texture->GetFormat()), 6);
    ASSERT_NE(texture->GetLevelBytes(), nullptr);
    std::vector<ColorRGBA> pixels(8);
    memcpy(pixels.data(), texture->GetLevelBytes(), 8 * sizeof(ColorRGBA));
    // The matrix of the one cell is zero: weights (0, 0, 0, 1), all on probe 3.
    for (int x = 0; x < 2; ++x)
        for (int channel = 0; channel < 3; ++channel)
        {
            const ColorRGBA& t = pixels[size_t(channel * 2 + x)];
            auto k = [&](int n) { return float(channel * 9 + n + 1); };
            EXPECT_FLOAT_EQ(t.r, k(3)) << channel;
            EXPECT_FLOAT_EQ(t.g, k(1)) << channel;
            EXPECT_FLOAT_EQ(t.b, k(2)) << channel;
            EXPECT_FLOAT_EQ(t.a, k(0) - k(6)) << channel;
        }
    EXPECT_EQ(pixels[6].r, 1.0f) << "no occlusion data: fully visible";
    const LightProbeProxyVolumeRenderData record = volume->GetRenderData();
    EXPECT_FLOAT_EQ(record.texelSizeX, 1.0f / 8.0f);
    EXPECT_TRUE(record.local);
    GetGraphicsCaps() = saved;
    GlobalManagerSlots::ClearManager(lightmaps);
    DestroyObjectInstance(lightmaps);
    DestroyObjectInstance(probes);
}
} // namespace
