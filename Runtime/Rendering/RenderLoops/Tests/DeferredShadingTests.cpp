/*
 * Checks the decisions deferred shading makes before it draws: target layout and clears, which
 * objects go forward, probe order, depth resolves, shadow map reuse and shadow mask keywords. The
 * tests call the functions with plain values and compare the results, mostly from tables whose
 * rows change one input at a time. Only the last test carries state from one call to the next.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/RenderLoops/DeferredDepthTextures.h"
#include "Runtime/Rendering/RenderLoops/DeferredLighting.h"
#include "Runtime/Rendering/RenderLoops/DeferredReflections.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
TEST(DeferredShadingTest, GBufferLayoutByFormatSupportShadowMaskAndHDR)
{
    const GBufferLayout plain = GetGBufferLayout(true, 0, false);
    EXPECT_EQ(plain.targetCount, 4);
    // The tables have five slots although this layout uses four targets, so the loop also pins the
    // values of the unused fifth slot.
    const int types[5] = {10, 11, 12, 13, 16};
    const int formats[5] = {0, 0, 8, 8, 0};
    const int modes[5] = {0, 0, 1, 1, 1};
    for (int t = 0; t < 5; ++t)
    {
        EXPECT_EQ(plain.type[t], types[t]) << t;
        EXPECT_EQ(plain.colorFormat[t], formats[t]) << t;
        EXPECT_EQ(plain.readWrite[t], modes[t]) << t;
        EXPECT_FALSE(plain.cameraTarget[t]) << t;
    }
    EXPECT_EQ(GetGBufferLayout(false, 0, false).colorFormat[2], 0) << "without format 8 the normals take ARGB32";
    // Only mode 1 adds the fifth target; mode 2 stays at four, as the next check shows.
    EXPECT_EQ(GetGBufferLayout(true, 1, false).targetCount, 5) << "the shadow mask target";
    EXPECT_EQ(GetGBufferLayout(true, 2, false).targetCount, 4);
    EXPECT_TRUE(GetGBufferLayout(true, 0, true).cameraTarget[3]) << "HDR lights into the camera's target";
}

TEST(DeferredShadingTest, ShadowMaskModeAndClearFlags)
{
    // The second argument matters only once shadow masks are in use: with the first argument false
    // the answer is 0 even with eight targets.
    EXPECT_EQ(ChooseShadowMaskMode(false, 8), 0);
    EXPECT_EQ(ChooseShadowMaskMode(true, 5), 1);
    EXPECT_EQ(ChooseShadowMaskMode(true, 4), 2) << "four targets: no shadow mask target";

    const GBufferClear keep = GetGBufferClear(4, false);
    EXPECT_EQ(keep.clearFlags, 1u) << "clear flags 4 clear colour only";
    EXPECT_EQ(keep.bindingFlags, 4u);
    const GBufferClear all = GetGBufferClear(1, false);
    EXPECT_EQ(all.clearFlags, 7u);
    EXPECT_EQ(all.bindingFlags, 12u);
    EXPECT_EQ(GetGBufferClear(2, true).bindingFlags, 13u);
}

// The shadow distance passed below is 20, so the rows at distance 5 lie inside it and those at 50
// outside.
TEST(DeferredShadingTest, ClassificationSendsObjectsForwardByShaderLightmapsAndMode)
{
    const Vector3f forward(0, 0, 1);
    struct Case
    {
        int32_t subShader;
        float distance;
        bool lightmappedOrProbeLit, staticLightmap, subtractive;
        int shadowMaskMode;
        // Separate from toForward: both rows at distance 50 expect 0, though one of them is drawn
        // forward and the other is not.
        uint8_t classification;
        bool toForward, receiver;
    };
    // The last two rows differ only in the shadow mask mode. Mode 2 sends the lightmapped object
    // forward, while mode 1 keeps it deferred.
    const Case cases[] = {
        {0, 5, false, false, false, 0, 1, false, false},  // deferred, within the shadow distance
        {0, 50, false, false, false, 0, 0, false, false}, // beyond it
        {-1, 5, false, false, false, 0, 1, true, true},   // no deferred subshader: forward receiver
        {-1, 50, false, false, false, 0, 0, true, false}, // forward, but beyond the shadows
        {0, 5, true, false, true, 0, 3, true, true},      // lit by the subtractive main light
        {0, 5, false, true, false, 2, 3, true, true},     // lightmapped with four targets
        {0, 5, false, true, false, 1, 1, false, false},   // lightmapped with a shadow mask target
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so no fact carries over from the row before.
        DeferredObjectFacts facts;
        facts.subShader = c.subShader;
        facts.cameraDistance = c.distance;
        // Set for every row, so the table says nothing about objects that do not receive shadows.
        facts.receivesShadows = true;
        facts.lightmappedOrProbeLit = c.lightmappedOrProbeLit;
        facts.hasStaticLightmap = c.staticLightmap;
        // Both outputs start false, so a row expecting true proves that the function wrote the
        // value.
        bool toForward = false, receiver = false;
        EXPECT_EQ(ClassifyDeferredObject(facts, 20.0f, forward, c.subtractive, c.shadowMaskMode, toForward, receiver),
                  c.classification)
            << c.subShader << " " << c.distance;
        EXPECT_EQ(toForward, c.toForward) << c.subShader << " " << c.distance;
        EXPECT_EQ(receiver, c.receiver) << c.subShader << " " << c.distance;
    }
}

TEST(DeferredShadingTest, ReflectionProbesDrawLessImportantAndLargerFirst)
{
    const Vector3f large(10, 10, 10), small(2, 2, 2);
    // This check and the next swap the same two probes, which shows that size decides and not the
    // argument order.
    EXPECT_TRUE(CompareReflectionProbesForDeferred(0, large, 0, small)) << "equal importance: the larger first";
    EXPECT_FALSE(CompareReflectionProbesForDeferred(0, small, 0, large));
    // The less important probe goes first although it is the smaller one, so size counts only when
    // importance is equal.
    EXPECT_TRUE(CompareReflectionProbesForDeferred(-1, small, 1, large)) << "importance decides first";
    EXPECT_TRUE(CompareReflectionProbesForDeferred(0, Vector3f(-10, 10, -10), 0, small)) << "sizes count by magnitude";
    // Three inputs below, at and above the lower bound of 0.001: the first is raised to it, the
    // other two pass through unchanged.
    EXPECT_FLOAT_EQ(DeferredProbeBlendDistance(0.0f), 0.001f);
    EXPECT_FLOAT_EQ(DeferredProbeBlendDistance(0.001f), 0.001f);
    EXPECT_FLOAT_EQ(DeferredProbeBlendDistance(0.5f), 0.5f);
}

TEST(DeferredShadingTest, DepthIsResolvedOnTheListedDevicesOnly)
{
    for (GraphicsApiKind api : {kGfxApiD3D11, kGfxApiOpenGLES3, kGfxApiXboxOne, kGfxApiOpenGLCore, kGfxApiD3D12})
        EXPECT_TRUE(ResolvesDeferredDepth(api, false)) << api;
    for (GraphicsApiKind api : {kGfxApiVulkan, kGfxApiOpenGLES2, kGfxApiNull, kGfxApiD3D9})
        EXPECT_FALSE(ResolvesDeferredDepth(api, false)) << api;
    // The same device is expected to answer false in the loop above, so the flag alone changes the
    // result.
    EXPECT_TRUE(ResolvesDeferredDepth(kGfxApiD3D9, true));
}
// Hard-only quality makes soft shadows hard; a fresh map stays cached in
// stereo (for the other eye) and for forward receivers, except a directional
// one without the tier's cascaded shadow maps (the forward loop then draws
// its own).
TEST(DeferredShadingTest, ShadowKeywordTypeAndWhichFreshMapsStayCached)
{
    const struct
    {
        // In each row the expected type is the smaller of the other two numbers: quality can lower
        // a light's type from 2 to 1 but never raises 1 to 2.
        int lightType, quality, keywordType;
    } types[] = {{2, 2, 2}, {2, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 2, 1}};
    for (const auto& c : types)
        EXPECT_EQ(DeferredShadowKeywordType(c.lightType, c.quality), c.keywordType) << c.lightType << c.quality;
    const struct
    {
        // The fourth and fifth rows differ only in cascades, which turns a dropped directional map
        // into a kept one. The last row shows that cascades alone, with neither stereo nor
        // receivers, keep nothing.
        bool stereo, receivers, directional, cascades, kept;
    } maps[] = {{false, false, false, false, false}, {true, false, true, false, true},
                {false, true, false, false, true},   {false, true, true, false, false},
                {false, true, true, true, true},     {false, false, true, true, false}};
    for (const auto& c : maps)
        EXPECT_EQ(KeepsDeferredShadowMap(c.stereo, c.receivers, c.directional, c.cascades), c.kept)
            << c.stereo << c.receivers << c.directional << c.cascades;
}

// A light baked into shadow-mask channel 2 selects that channel; one without
// a channel (or with one out of range) turns the keyword off again.
TEST(DeferredShadingTest, ShadowMaskChannelsSelectTheirKeywordAndComponent)
{
    // Shared by all calls in this test on purpose: the loop below needs the keyword left on by
    // channel 2 to show that it gets turned off.
    ShaderGlobalState state;
    const ShaderKeyword kShadowMask = 15;
    ActiveLight light;
    light.shadowMaskChannel = 2;
    SetLightShadowMaskKeywords(state, light);
    EXPECT_TRUE(state.keywords.Test(kShadowMask));
    const Vector4f selector = LightShadowMaskSelector(2);
    // The other three components are checked through their sum, and z separately, since channel 2
    // maps to the third component.
    EXPECT_EQ(selector.x + selector.y + selector.w, 0.0f);
    EXPECT_EQ(selector.z, 1.0f);
    // The values just outside the valid channels 0 to 3. The pass for -1 meets the keyword
    // switched on; the pass for 4 checks that it stays off.
    for (const int32_t channel : {-1, 4})
    {
        light.shadowMaskChannel = channel;
        SetLightShadowMaskKeywords(state, light);
        EXPECT_FALSE(state.keywords.Test(kShadowMask)) << channel;
        const Vector4f none = LightShadowMaskSelector(channel);
        EXPECT_EQ(none.x + none.y + none.z + none.w, 0.0f) << channel;
    }
}
} // namespace
