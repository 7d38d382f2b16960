/*
 * Checks the pure functions behind stencil-based deferred lighting, and one cubemap filtering
 * function, against values worked out by hand. The layer tests build a table that gives excluded
 * light layers a stencil bit, then pass it to the functions that compute a light's bits and an
 * object's reference. The other tests compare returned structs and numbers with literals, so a
 * moved bit or threshold shows up as a mismatch. None of them needs a graphics device.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Rendering/TextureDrawing/CubemapFiltering.h"
#include "Runtime/Rendering/RenderLoops/DeferredStencil.h"

namespace
{
// Layers must lie in 0 to 31, because a wider shift of a 32-bit value is undefined. {2, 7} gives
// 0x84.
uint32_t LayerMask(std::initializer_list<int> layers)
{
    uint32_t mask = 0;
    for (int layer : layers)
        mask |= 1u << layer;
    return mask;
}

TEST(DeferredStencilTest, OnlyTheFourLowestExcludedLayersGetStencilBits)
{
    LightLayerStencilTable table;
    // Bits are handed out from 3 downwards in rising layer order. excludedCount still counts all
    // five layers, so it can exceed the number of bits.
    BuildLightLayerStencilTable(table, LayerMask({3, 5, 8, 9, 12}));
    EXPECT_EQ(table.excludedCount, 5);
    EXPECT_EQ(table.stencilBit[3], 3);
    EXPECT_EQ(table.stencilBit[5], 2);
    EXPECT_EQ(table.stencilBit[8], 1);
    EXPECT_EQ(table.stencilBit[9], 0);
    EXPECT_EQ(table.stencilBit[12], -1) << "a fifth excluded layer gets none";
    // Layer 0 is not excluded, so -1 by itself does not tell such a layer from one that came too
    // late for a bit.
    EXPECT_EQ(table.stencilBit[0], -1);

    // A light of all layers adds no bits; one that leaves out 5 and 12 reads bit 2 only.
    EXPECT_EQ(LightLayerStencilBits(table, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(LightLayerStencilBits(table, ~LayerMask({5, 12})), 1u << 2);
    // Objects of layer 8 write bit 1 beside the drawn mark.
    EXPECT_EQ(DeferredObjectStencilReference(table, 8, true, true, 0), 0x80u | 0x02u);
    // Layer 12 has no bit to add. The two false flags put 0x60 beside the drawn mark and the
    // passed 0x100 is kept: 0x80 + 0x60 + 0x100 = 0x1E0.
    EXPECT_EQ(DeferredObjectStencilReference(table, 12, false, false, 0x100), 0x1E0u);
}

TEST(DeferredStencilTest, ExcludedLayersComeFromTheLightsThatLimitLayers)
{
    // Each limiting mask gives its cleared layers: 2 from the third, 2 and 7 from the fourth. Were
    // the 0 counted, it would exclude all 32 layers.
    const uint32_t masks[] = {0xFFFFFFFFu, 0, ~LayerMask({2}), ~LayerMask({2, 7})};
    EXPECT_EQ(ExcludedLayersOfLights(masks, 4), LayerMask({2, 7})) << "a mask of 0 takes no part";
    EXPECT_EQ(ExcludedLayersOfLights(masks, 2), 0u);
    EXPECT_EQ(ExcludedLayersOfLights(nullptr, 0), 0u);
}

TEST(DeferredStencilTest, LightPassesFollowTheMixedMode)
{
    struct Case
    {
        int mixedMode;
        bool volume;
        int passes;
        // reference1 is compared for two-pass rows alone; the 0 in the other rows is filler.
        uint32_t reference0, reference1, readMask;
    };
    const Case cases[] = {
        {0, false, 1, 0x80, 0, 0x80},    {0, true, 1, 0x90, 0, 0x90},     {1, false, 1, 0xC0, 0, 0xC0},
        {2, false, 2, 0xC0, 0x80, 0x80}, {7, false, 2, 0xC0, 0x80, 0x80},
    };
    for (const Case& c : cases)
    {
        // The volume flag adds 0x10 to both the reference and the read mask: 0x80 becomes 0x90.
        const DeferredLightStencil s = GetDeferredLightStencil(c.mixedMode, 0, c.volume);
        EXPECT_EQ(s.passCount, c.passes) << c.mixedMode;
        EXPECT_EQ(s.reference[0], c.reference0) << c.mixedMode;
        EXPECT_EQ(s.readMask[0], c.readMask) << c.mixedMode;
        if (c.passes == 2)
        {
            EXPECT_EQ(s.reference[1], c.reference1);
            EXPECT_EQ(s.readMask[1], c.readMask);
        }
    }
    // Layer bits join the read mask only: the reference keeps them clear.
    const DeferredLightStencil layered = GetDeferredLightStencil(0, 0x5, false);
    EXPECT_EQ(layered.readMask[0], 0x85u);
    EXPECT_EQ(layered.reference[0], 0x80u);
}

TEST(DeferredStencilTest, LightVolumesByClipPlanesAndScreenSize)
{
    constexpr int kSpot = 0, kDirectional = 1, kPoint = 2;
    const LightVolumeChoice both = ChooseLightVolume(kPoint, true, true, 0, 0.1f);
    EXPECT_TRUE(both.asQuad);
    EXPECT_EQ(both.mesh, kLightVolumeQuad);
    EXPECT_FALSE(both.volumePrepass);

    const LightVolumeChoice nearOnly = ChooseLightVolume(kPoint, true, false, 0, 0.1f);
    EXPECT_FALSE(nearOnly.asQuad);
    EXPECT_FALSE(nearOnly.volumePrepass);
    EXPECT_EQ(nearOnly.cullMode, 1);
    EXPECT_EQ(nearOnly.depthCompare, 5);

    const LightVolumeChoice inside = ChooseLightVolume(kPoint, false, false, 0, 0.25f);
    EXPECT_TRUE(inside.volumePrepass);
    EXPECT_EQ(inside.cullMode, 2);
    EXPECT_EQ(inside.depthCompare, 4);
    EXPECT_STREQ(GetLightVolumeMeshName(inside.mesh), "icosahedron.fbx");
    // 0.25 is still the coarser mesh, so the change comes just above it.
    EXPECT_STREQ(GetLightVolumeMeshName(ChooseLightVolume(kPoint, false, false, 0, 0.26f).mesh), "icosphere.fbx");
    EXPECT_FALSE(ChooseLightVolume(kPoint, false, false, 1, 0.1f).volumePrepass) << "only mixed mode 0";
    EXPECT_STREQ(GetLightVolumeMeshName(ChooseLightVolume(kSpot, false, true, 0, 0.9f).mesh), "pyramid.fbx");

    const LightVolumeChoice sun = ChooseLightVolume(kDirectional, false, false, 0, 1.0f);
    EXPECT_TRUE(sun.asQuad);
    EXPECT_FALSE(sun.volumePrepass);
    EXPECT_EQ(sun.cullMode, 2);
}

TEST(DeferredStencilTest, ShadowFadeParameters)
{
    // 0.25 is 1 - 0.75 and 2 is 100 / 50. The last two values form the ramp d x 0.1 - 4, which is
    // 0 at 40 and 1 at 50.
    const ShadowFadeParams p = ComputeShadowFadeParams(100.0f, 0.75f, 50.0f, 50.0f);
    EXPECT_FLOAT_EQ(p.values[0], 0.25f);
    EXPECT_FLOAT_EQ(p.values[1], 2.0f);
    EXPECT_FLOAT_EQ(p.values[2], 0.1f) << "fades over the last fifth: 1 / 10";
    EXPECT_FLOAT_EQ(p.values[3], -4.0f);

    // With a zero third argument the ramp is d x 0 + 1, so it is 1 at each distance, whatever the
    // fourth argument.
    for (const ShadowFadeParams& none :
         {ComputeShadowFadeParams(100.0f, 1.0f, 0.0f, 0.0f), ComputeShadowFadeParams(100.0f, 1.0f, 0.0f, 20.0f)})
    {
        EXPECT_TRUE(std::isinf(none.values[1]) && none.values[1] > 0);
        EXPECT_EQ(none.values[2], 0.0f);
        EXPECT_EQ(none.values[3], 1.0f);
    }
}

TEST(DeferredStencilTest, ShadowDistanceCountsTheExtentsAlongTheView)
{
    const Vector3f forward(0, 0, 1);
    // A distance equal to the limit passes.
    EXPECT_TRUE(PassesShadowDistanceTest(10.0f, 10.0f, Vector3f(0, 0, 0), forward));
    EXPECT_FALSE(PassesShadowDistanceTest(12.0f, 10.0f, Vector3f(5, 5, 1), forward)) << "x and y extents do not count";
    // 12 - 2 = 10 just reaches the limit, while the extent of 1 above leaves 11.
    EXPECT_TRUE(PassesShadowDistanceTest(12.0f, 10.0f, Vector3f(0, 0, 2), forward));
    EXPECT_TRUE(PassesShadowDistanceTest(12.0f, 10.0f, Vector3f(0, 2, 0), Vector3f(0, -1, 0)));
}

// Beyond the last threshold the final segment goes on in a straight line without a clamp: 7 +
// (8192 - 256) / 256 = 38.
TEST(CubemapFilteringTest, ConvolutionSampleLevels)
{
    // s = 256 x (1/6)^1.9 = 8.5065: level 2 plus (8.5065 - 8) / 8.
    EXPECT_NEAR(GetConvolutionSampleLevel(128, 1), 2.0633f, 0.0005f);
    EXPECT_EQ(GetConvolutionSampleLevel(128, 7), 7.0f) << "a level of size 1";
    EXPECT_EQ(GetConvolutionSampleLevel(2, 0), -1.0f) << "below one texel of spread";
    // m = 6: s = 2 x 4096 = 8192 runs past the last threshold.
    EXPECT_NEAR(GetConvolutionSampleLevel(4096, 6), 7.0f + (8192.0f - 256.0f) / 256.0f, 0.05f);
}
} // namespace
