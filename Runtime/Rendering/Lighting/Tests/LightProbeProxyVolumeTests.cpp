// Proxy volumes: resolutions from the custom grid and from the probe
// density, and the texture of a volume over probes of one SH value.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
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
// A device of the OpenGL core kind (one that may use proxy volumes).
class CoreKindDevice : public LoggingGfxDevice
{
public:
    CoreKindDevice() { m_Renderer = kGfxApiOpenGLCore; }
};

// A renderer that asks for a proxy volume gets the volume on its own game
// object, else the one on the game object its override names; without one
// (or when it does not ask) none. The node's values come from the volume's
// record: its box as minimum and inverse size, the local flag and the texel
// width, the world-to-volume matrix and the texture; index -1 the defaults.
TEST_F(LightProbeProxyVolumeTest, RenderersFindTheirVolumeAndItsRecordGivesTheirValues)
{
    const bool ownManager = GetLightProbeProxyVolumeManager() == nullptr;
    CreateLightProbeProxyVolumeManager();
    LightProbes* probes = Object::Produce<LightProbes>();
    probes->GetData().m_Positions.assign({Vector3f(0, 0, 0)});
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->SetLightProbes(probes);
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, lightmaps);
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().has3DTexture = true;
    GetGraphicsCaps().supportsTextureFormat[6] = true;
    CoreKindDevice device;
    SetGfxDeviceForThread(&device);

    GameObject* withVolume = MakeObject();
    LightProbeProxyVolume* volume = Add<LightProbeProxyVolume>(*withVolume);
    volume->SetBoundingBoxMode(LightProbeProxyVolume::kCustom);
    volume->SetSizeCustom(Vector3f(2, 4, 8));
    SpineRenderer* own = Add<SpineRenderer>(*withVolume);
    SpineRenderer* elsewhere = MakeRenderer();
    SpineRenderer* plain = MakeRenderer();
    GetLightProbeProxyVolumeManager()->Update();
    ASSERT_TRUE(GetLightProbeProxyVolumeManager()->IsSupported());
    ASSERT_EQ(volume->GetFrameIndex(), 0);
    elsewhere->SetLightProbeProxyVolumeOverride(PPtr<GameObject>(withVolume));
    struct Case
    {
        SpineRenderer* renderer;
        int usage;
        int16_t index;
    };
    const Case cases[] = {{own, 2, 0}, {elsewhere, 2, 0}, {plain, 2, -1}, {own, 1, -1}};
    for (const Case& c : cases)
    {
        RenderNode node{};
        node.source = c.renderer;
        node.rendererInstanceID = c.renderer->GetInstanceID();
        node.nodeData.flags = kRendererMesh | (uint32_t(c.usage) << RendererFlags::kLightProbeShift);
        EXPECT_EQ(FindLightProbeProxyVolumeIndex(node), c.index) << c.renderer->GetName() << " usage " << c.usage;
    }

    const std::vector<LightProbeProxyVolumeRenderData>& records = GetLightProbeProxyVolumeManager()->GetRecords();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(records[0].textureID, 0);
    const ProbeVolumeValues values = ProbeVolumeValuesOf(0, records);
    EXPECT_EQ(values.texture, records[0].textureID);
    // The custom box of 2 x 4 x 8 around the volume at 0.25 probes a unit:
    // 1, 1 and 2 cells; with the probes at the cell corners an axis of 2
    // cells grows by 2 / (2 - 1), one of a single cell stays.
    EXPECT_EQ(values.minimum, Vector4f(-1, -2, -8, 0));
    EXPECT_EQ(values.sizeInverse, Vector4f(0.5f, 0.25f, 0.0625f, 0));
    EXPECT_EQ(values.params, Vector4f(1, 1, records[0].texelSizeX, 0));
    const ProbeVolumeValues none = ProbeVolumeValuesOf(-1, records);
    EXPECT_EQ(none.texture, 0);
    EXPECT_EQ(none.sizeInverse, Vector4f(0, 0, 0, 0));

    SetGfxDeviceForThread(nullptr);
    GetGraphicsCaps() = saved;
    GlobalManagerSlots::ClearManager(lightmaps);
    DestroyObjectInstance(lightmaps);
    DestroyObjectInstance(probes);
    if (ownManager)
        DestroyLightProbeProxyVolumeManager();
}
} // namespace
