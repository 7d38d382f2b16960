/*
 * Checks the arithmetic behind shadow maps with plain values: map size and format, pass masks and
 * job slices, sort keys, projection matrices, and the constants and keywords meant for receivers.
 * Most tests call free functions with a GraphicsCaps or ShadowCullData built on the spot and need
 * no fixture. The keyword test is the exception, since it depends on a global registry that it may
 * have to create and destroy itself. Expected numbers are worked out by hand, so a change to a
 * formula has to be followed here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMaps.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

namespace
{
GraphicsCaps HighMemoryCaps()
{
    GraphicsCaps caps;
    // 480 is the lowest amount that still gets the larger limits: in the table below, 479 drops a
    // directional map from 4096 to 2048.
    caps.videoMemoryMB = 480.0f;
    caps.maxRenderTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    return caps;
}

TEST(ShadowMapSizeTest, SizesFollowLightTypeResolutionAndDevice)
{
    // One row of input and its expected size. A resolution of -1 defers to the quality setting,
    // and a custom size of -1 means that none is given.
    struct Case
    {
        int32_t lightType;
        float viewportW, viewportH, lightW, lightH;
        int32_t lightResolution, qualityResolution, custom;
        float videoMemory;
        int32_t maxRenderTexture;
        int32_t expected;
    };
    // The steps run in a fixed order: scale the viewport, round up to a power of two, shift, then
    // limit. Directional at resolution 0 shows it: 8192 >> 3 = 1024, whereas limiting to 4096
    // first would give 512. A full-screen point light goes from 1920 to 2048 and is then limited
    // to 1024, or to 512 with little video memory.
    const Case cases[] = {
        // A custom resolution rounds up to a power of two and ignores the shift.
        {kShadowLightDirectional, 1920, 1080, 1, 1, 0, 0, 300, 480, 16384, 512},
        {kShadowLightSpot, 100, 100, 1, 1, -1, 0, 300, 480, 16384, 512},
        // Directional at resolution 3: trunc(3.8 x 1920) = 7296 -> 8192, limited to 4096.
        {kShadowLightDirectional, 1920, 1080, 1, 1, 3, 0, -1, 480, 16384, 4096},
        {kShadowLightDirectional, 1920, 1080, 1, 1, 3, 0, -1, 480, 2048, 2048},
        {kShadowLightDirectional, 1920, 1080, 1, 1, 3, 0, -1, 479, 16384, 2048},
        // Resolution 0: 8192 >> 3.
        {kShadowLightDirectional, 1920, 1080, 1, 1, 0, 3, -1, 480, 16384, 1024},
        // -1 takes the quality's resolution.
        {kShadowLightDirectional, 1920, 1080, 1, 1, -1, 0, -1, 480, 16384, 1024},
        // A tiny spot rectangle gets the minimum, even above the device maximum.
        {kShadowLightSpot, 100, 100, 0.01f, 0.01f, 3, 0, -1, 480, 16384, 16},
        {kShadowLightSpot, 100, 100, 0.01f, 0.01f, 3, 0, -1, 480, 8, 16},
        // Spot: 2 x max(0.5 x 640, 0.25 x 480) = 640 -> 1024.
        {kShadowLightSpot, 640, 480, 0.5f, 0.25f, 3, 0, -1, 480, 16384, 1024},
        {kShadowLightSpot, 640, 480, 0.5f, 0.25f, 2, 0, -1, 480, 16384, 512},
        // Point: max(0.5 x 640, ...) = 320 -> 512, at most 512 on a small device.
        {kShadowLightPoint, 640, 480, 0.5f, 0.25f, 3, 0, -1, 100, 16384, 512},
        {kShadowLightPoint, 1920, 1080, 1, 1, 3, 0, -1, 100, 16384, 512},
        {kShadowLightPoint, 1920, 1080, 1, 1, 3, 0, -1, 480, 16384, 1024},
        // Area lights get 128.
        {3, 1920, 1080, 1, 1, 3, 0, -1, 480, 16384, 128},
    };
    for (const Case& c : cases)
    {
        ShadowCullData cull;
        cull.viewportWidth = c.viewportW;
        cull.viewportHeight = c.viewportH;
        GraphicsCaps caps = HighMemoryCaps();
        caps.videoMemoryMB = c.videoMemory;
        caps.maxRenderTextureSize = c.maxRenderTexture;
        // The shift is 3 minus the resolution, so resolution 3 leaves the size alone and
        // resolution 0 divides it by eight.
        const int32_t shift = ShadowResolutionShift(c.lightResolution, c.qualityResolution);
        EXPECT_EQ(c.expected, CalculateShadowMapSize(cull, c.lightType, c.lightW, c.lightH, shift, c.custom, caps))
            << "light " << c.lightType << " viewport " << c.viewportW << " resolution " << c.lightResolution;
    }
}

TEST(ShadowMapSizeTest, PowersOfTwoAndCascadeHeight)
{
    // Zero stays zero instead of becoming 1, and a value that is already a power of two is not
    // raised.
    EXPECT_EQ(0u, ShadowNextPowerOfTwo(0));
    EXPECT_EQ(1u, ShadowNextPowerOfTwo(1));
    EXPECT_EQ(512u, ShadowNextPowerOfTwo(300));
    EXPECT_EQ(512u, ShadowNextPowerOfTwo(512));
    int32_t w = 0, h = 0;
    // Two cascades lie side by side, so 2048 wide needs two tiles of 1024 and half the height.
    // Four cascades fill the full square.
    ShadowMapDimensions(2048, 2, w, h);
    EXPECT_EQ(2048, w);
    EXPECT_EQ(1024, h);
    ShadowMapDimensions(2048, 4, w, h);
    EXPECT_EQ(2048, h);
}

TEST(ShadowMapFormatTest, PointLightsNeedAFloatOrFlaggedFormat)
{
    GraphicsCaps caps;
    EXPECT_EQ(kShadowFormatNone, ChoosePointShadowFormat(caps, false)) << "no float formats: no point shadows";
    // Formats are switched on from the least to the most preferred. Each new one must win over
    // those already supported, which fixes the order RFloat, RGFloat, RHalf.
    caps.supportsRenderTextureFormat[kShadowFormatRHalf] = true;
    EXPECT_EQ(kShadowFormatRHalf, ChoosePointShadowFormat(caps, false));
    caps.supportsRenderTextureFormat[kShadowFormatRGFloat] = true;
    EXPECT_EQ(kShadowFormatRGFloat, ChoosePointShadowFormat(caps, false));
    caps.supportsRenderTextureFormat[kShadowFormatRFloat] = true;
    EXPECT_EQ(kShadowFormatRFloat, ChoosePointShadowFormat(caps, false));
    // The flag leaves no fallback: three float formats are supported at this point and the answer
    // is still none.
    EXPECT_EQ(kShadowFormatNone, ChoosePointShadowFormat(caps, true)) << "the ARGB32 flag without ARGB32 support";
    caps.supportsRenderTextureFormat[kShadowFormatARGB32] = true;
    EXPECT_EQ(kShadowFormatARGB32, ChoosePointShadowFormat(caps, true));

    EXPECT_EQ(kShadowFormatDepth, ChooseShadowMapFormat(caps));
    caps.hasNativeShadowMap = true;
    EXPECT_EQ(kShadowFormatShadowmap, ChooseShadowMapFormat(caps));
}

TEST(ShadowMapPassTest, MasksAndDrawJobSlices)
{
    // The masks do not overlap: point faces use bits 0 to 5, directional cascades bits 6 to 9 and
    // spot lights bit 10. Directional pass 1 is therefore bit 7, or 0x80.
    EXPECT_EQ(0x3Fu, ShadowWholeMapPassMask(kShadowLightPoint));
    EXPECT_EQ(0x400u, ShadowWholeMapPassMask(kShadowLightSpot));
    EXPECT_EQ(0x3C0u, ShadowWholeMapPassMask(kShadowLightDirectional));
    const uint32_t faces[6] = {1, 2, 4, 8, 16, 32};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(faces[f], ShadowPassMask(kShadowLightPoint, f));
    EXPECT_EQ(0x80u, ShadowPassMask(kShadowLightDirectional, 1));
    EXPECT_EQ(0x400u, ShadowPassMask(kShadowLightSpot, 0));

    // Jobs per pass: min(parallel count, ceil(casters / 128)).
    EXPECT_EQ(1, CalculateShadowDrawJobCount(1, 1000, kShadowLightSpot, 1));
    // 300 casters make ceil(300 / 128) = 3 jobs, below the parallel count of 8. Multiplied by the
    // passes, that is 3 for a spot, 18 for six cube faces and 12 for four cascades.
    EXPECT_EQ(3, CalculateShadowDrawJobCount(8, 300, kShadowLightSpot, 1));
    EXPECT_EQ(18, CalculateShadowDrawJobCount(8, 300, kShadowLightPoint, 1));
    EXPECT_EQ(12, CalculateShadowDrawJobCount(8, 300, kShadowLightDirectional, 4));
    // Without casters the count is 0, not one empty job per pass.
    EXPECT_EQ(0, CalculateShadowDrawJobCount(8, 0, kShadowLightPoint, 1));

    // 10 ranges over 3 jobs: 3, 3 and the rest 4; every range dealt once.
    std::vector<int> seen(10, 0);
    int32_t first = 0, count = 0;
    for (int j = 0; j < 3; ++j)
    {
        // Each job takes 10 / 3 = 3 ranges and the last one also takes the remainder: it starts at
        // 6 and gets 4. Counting every range in seen would reveal both a gap and an overlap.
        ShadowDrawJobSlice(10, 3, j, first, count);
        EXPECT_EQ(j == 2 ? 4 : 3, count);
        for (int r = first; r < first + count; ++r)
            ++seen[r];
    }
    EXPECT_EQ(std::vector<int>(10, 1), seen);
}

TEST(ShadowMapPassTest, SortKeysGroupMaterialsAndPutTwoSidedLast)
{
    std::vector<ShadowCasterSortKey> keys = {
        MakeShadowCasterSortKey(0.1f, 0, 5, 2, true, 0, 0),  // two-sided
        MakeShadowCasterSortKey(0.9f, 0, 5, 1, false, 0, 1), // material 1, far
        MakeShadowCasterSortKey(0.2f, 0, 5, 2, false, 0, 2), // material 2
        MakeShadowCasterSortKey(0.5f, 0, 5, 1, false, 0, 3), // material 1, nearer
        MakeShadowCasterSortKey(2.0f, 0, 5, 1, false, 1, 3), // depth clamped to 1
    };
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> order;
    for (const ShadowCasterSortKey& key : keys)
        order.push_back(static_cast<uint32_t>(key.low));
    // Read back through the last argument of each key. Material 1 comes first by depth, 0.5, 0.9
    // and the clamped 1, then material 2. The two-sided key is last although it shares material 2
    // and is the nearest of all, so that flag outranks both. The number 3 appears twice because
    // two keys were given it.
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 3, 2, 0}), order);
    // keys[2] is the clamped key. Depth 1 becomes 16383, the largest 14-bit value; without the
    // clamp, 2.0 would spill into the neighbouring bits.
    EXPECT_EQ(16383u, keys[2].high & 0xFFFFu);
    // The sixth argument, 1 for this key alone, sits in the upper half of low, above the last
    // argument.
    EXPECT_EQ(1u, keys[2].low >> 32);
}

TEST(ShadowMapMatrixTest, SpotAndPointProjections)
{
    // A near value of 0 falls back to a hundredth of the range, at most 0.1. A requested 0.2 is
    // above that bound and is kept.
    EXPECT_FLOAT_EQ(0.1f, ShadowProjectionNear(0.0f, 100.0f));
    EXPECT_FLOAT_EQ(0.05f, ShadowProjectionNear(0.0f, 5.0f));
    EXPECT_FLOAT_EQ(0.2f, ShadowProjectionNear(0.2f, 5.0f));

    const Matrix4x4f projection = SpotShadowProjection(1.0f, 0.1f, 10.0f);
    Matrix4x4f view;
    view.SetIdentity();
    // Projection looks down -z, so the z axis is flipped to put points in front of the light at
    // negative view z.
    view.m_Data[10] = -1.0f; // looking down +z of the light
    const Matrix4x4f worldToShadow = ShadowWorldToShadowMatrix(projection, view, false);
    // A point on the axis at the far plane maps to the centre of the map at depth 1.
    auto project = [&](const Matrix4x4f& m, float x, float y, float z)
    {
        // The matrix is stored column by column, so elements 12 to 14 hold the translation. The
        // result is divided by w, and the undivided w is returned in the fourth place.
        Vector4f v;
        v.x = m.m_Data[0] * x + m.m_Data[4] * y + m.m_Data[8] * z + m.m_Data[12];
        v.y = m.m_Data[1] * x + m.m_Data[5] * y + m.m_Data[9] * z + m.m_Data[13];
        v.z = m.m_Data[2] * x + m.m_Data[6] * y + m.m_Data[10] * z + m.m_Data[14];
        v.w = m.m_Data[3] * x + m.m_Data[7] * y + m.m_Data[11] * z + m.m_Data[15];
        return Vector4f(v.x / v.w, v.y / v.w, v.z / v.w, v.w);
    };
    Vector4f far = project(worldToShadow, 0, 0, 10);
    EXPECT_NEAR(0.5f, far.x, 1e-5f);
    EXPECT_NEAR(1.0f, far.z, 1e-4f);
    // At z 0.1 an x of 0.1 gives x / z = 1, the right edge of clip space. The matrix also maps
    // -1..1 to 0..1, so the edge lands on 1 and the centre on 0.5.
    Vector4f nearEdge = project(worldToShadow, 0.1f, 0, 0.1f);
    EXPECT_NEAR(1.0f, nearEdge.x, 1e-4f) << "cotangent 1: 45 degrees reaches the map edge";
    EXPECT_NEAR(0.0f, nearEdge.z, 1e-4f);
    // Reversed Z flips the depth.
    far = project(ShadowWorldToShadowMatrix(projection, view, true), 0, 0, 10);
    // The same far point that had depth 1 above now has depth 0.
    EXPECT_NEAR(0.0f, far.z, 1e-4f);

    // Element 14 alone is 1, so any position comes out as (0, 0, 1, 0) whatever its coordinates.
    const Matrix4x4f unused = UnusedWorldToShadowMatrix(true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 14 ? 1.0f : 0.0f, unused.m_Data[i]);

    // Each cube face looks down its axis: a point one unit along it lands at view z -1.
    const Vector3f light(1, 2, 3);
    // The order of the axes is the order of the face indices: +x, -x, +y, -y, +z, -z. The light is
    // away from the origin so that a wrong translation would show as well.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        const Matrix4x4f faceView = PointShadowFaceView(f, light);
        const Vector3f p(light.x + axes[f].x, light.y + axes[f].y, light.z + axes[f].z);
        const Vector4f v = project(faceView, p.x, p.y, p.z);
        EXPECT_NEAR(0.0f, v.x, 1e-6f) << "face " << f;
        EXPECT_NEAR(0.0f, v.y, 1e-6f) << "face " << f;
        EXPECT_NEAR(-1.0f, v.z, 1e-6f) << "face " << f;
    }
}

TEST(ShadowMapValuesTest, BiasVectors)
{
    EXPECT_FLOAT_EQ(0.05f, SpotShadowBias(0.05f, false, false).x);
    // With both flags set the bias is doubled and its sign is turned: 0.05 becomes -0.1.
    EXPECT_FLOAT_EQ(-0.1f, SpotShadowBias(0.05f, true, true).x);
    EXPECT_FLOAT_EQ(0.1f, PointShadowBias(0.05f, true).x);
    const Vector4f directional = DirectionalShadowBias(0.05f, 0.4f, -0.02f, 0.5f, true);
    // 0.05 x 0.02 = 0.001, positive although the third argument is negative.
    EXPECT_FLOAT_EQ(0.001f, directional.x);
    EXPECT_FLOAT_EQ(1.0f, directional.y);
    EXPECT_FLOAT_EQ(0.5f, directional.z);
    // With the last argument false, z is 0.4 x 0.5 = 0.2, whereas with true it equals the fourth
    // argument, 0.5.
    EXPECT_FLOAT_EQ(0.2f, DirectionalShadowBias(0.05f, 0.4f, -0.02f, 0.5f, false).z);
}

TEST(ShadowMapValuesTest, ReceiverKeywords)
{
    // Without a registry every name reads as keyword 0; make one for the test and drop it after.
    const bool ownRegistry =
        KeywordRegistry::GetOrCreate("SHADOWS_DEPTH") == KeywordRegistry::GetOrCreate("SHADOWS_SCREEN");
    // Two different names that give the same keyword mean that no registry exists. The test then
    // owns the one it makes; a registry that was already there must survive the test.
    if (ownRegistry)
        CreateKeywordRegistry();
    const char* const names[] = {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                                 "SHADOWS_SPLIT_SPHERES"};
    // The flags in expected follow the order of names, so both lists have to change together.
    struct Case
    {
        int32_t lightType, shadowType, projection;
        bool screenSpace, soft;
        bool expected[5];
    };
    // Soft needs shadow type 2 and the soft argument together; the first and third rows each lack
    // one of them. Split spheres need projection 1 and a directional light, and screen space makes
    // a difference for directional lights only.
    const Case cases[] = {
        {kShadowLightDirectional, 1, 0, true, true, {false, true, false, false, false}},
        {kShadowLightDirectional, 2, 1, true, true, {false, true, false, true, true}},
        {kShadowLightDirectional, 2, 1, false, false, {true, false, false, false, true}},
        {kShadowLightPoint, 2, 1, false, true, {false, false, true, true, false}},
        {kShadowLightSpot, 1, 1, false, true, {true, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        ShaderGlobalState context;
        // No row expects this keyword from the setter, so it is switched on by hand to prove that
        // the clear call removes it too.
        context.EnableKeyword("SHADOWS_SINGLE_CASCADE");
        SetShadowReceiverKeywords(context, c.lightType, c.shadowType, c.projection, c.screenSpace, c.soft);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(c.expected[k], context.IsKeywordEnabled(names[k]))
                << names[k] << " light " << c.lightType << " shadow " << c.shadowType;
        ClearShadowReceiverKeywords(context);
        for (const char* name : names)
            EXPECT_FALSE(context.IsKeywordEnabled(name)) << name;
        EXPECT_FALSE(context.IsKeywordEnabled("SHADOWS_SINGLE_CASCADE"));
    }
    if (ownRegistry)
        DestroyKeywordRegistry();
}

TEST(ShadowMapValuesTest, ShadowDataOffsetsAndFade)
{
    // D 100, B 50: e = 90, z = 0.1, y = far / B, w = -9.
    Vector4f data = CalculateLightShadowData(500.0f, 0.75f, 50.0f, 100.0f);
    EXPECT_FLOAT_EQ(0.25f, data.x);
    EXPECT_FLOAT_EQ(10.0f, data.y);
    // z and w describe a line over distance: 90 x 0.1 - 9 = 0 where the fade begins and 100 x 0.1
    // - 9 = 1 at the shadow distance.
    EXPECT_NEAR(0.1f, data.z, 1e-6f);
    EXPECT_NEAR(-9.0f, data.w, 1e-4f);
    data = CalculateLightShadowData(500.0f, 1.0f, 50.0f, 0.0f);
    // A shadow distance of 0 has no fade range to divide by. The line becomes the constant 1
    // through z 0 and w 1, and y is infinite.
    EXPECT_TRUE(std::isinf(data.y));
    EXPECT_EQ(0.0f, data.z);
    EXPECT_EQ(1.0f, data.w);

    Vector4f offsets[4];
    CalculateShadowOffsets(256, 128, offsets);
    // The offsets are half a texel, scaled by width and height separately. The first and last
    // entries are opposite corners.
    EXPECT_FLOAT_EQ(-0.5f / 256.0f, offsets[0].x);
    EXPECT_FLOAT_EQ(-0.5f / 128.0f, offsets[0].y);
    EXPECT_FLOAT_EQ(0.5f / 256.0f, offsets[3].x);
    EXPECT_FLOAT_EQ(0.5f / 128.0f, offsets[3].y);

    ShadowCullData cull;
    cull.shadowDistance = 40.0f;
    cull.fadeRadius = 12.0f;
    // Without the fade sphere the radius is the shadow distance and w is 0. The flag alone
    // switches to fadeRadius and sets w to 1.
    EXPECT_EQ(40.0f, GetShadowFadeSphere(cull).radius);
    EXPECT_EQ(0.0f, GetShadowFadeSphere(cull).centerAndType.w);
    cull.useFadeSphere = true;
    EXPECT_EQ(12.0f, GetShadowFadeSphere(cull).radius);
    EXPECT_EQ(1.0f, GetShadowFadeSphere(cull).centerAndType.w);
}

TEST(ShadowMapValuesTest, SoftShadowsAndSupport)
{
    // This call is the baseline that passes; each call after it changes one argument and must fail
    // for that reason.
    EXPECT_TRUE(AreSoftShadowsAllowed(true, true, 2, 50.0f, false));
    EXPECT_FALSE(AreSoftShadowsAllowed(true, true, 1, 50.0f, false)) << "hard-only quality";
    EXPECT_FALSE(AreSoftShadowsAllowed(true, true, 2, 0.0f, false)) << "no shadow distance";
    EXPECT_FALSE(AreSoftShadowsAllowed(true, false, 2, 50.0f, false));
    EXPECT_FALSE(AreSoftShadowsAllowed(true, true, 2, 50.0f, true)) << "device veto";

    GraphicsCaps caps;
    caps.supportsDepthRenderTextures = caps.hasRenderToCubemap = caps.hasRenderToTexture = true;
    EXPECT_TRUE(AreShadowsSupported(caps));
    caps.hasRenderToCubemap = false;
    EXPECT_FALSE(AreShadowsSupported(caps));
}

TEST(CascadeSplitTest, DistancesAndPadding)
{
    // Four cascades have five borders, so both arrays hold five values whatever the cascade count.
    float ratios[5] = {}, distances[5] = {};
    CalculateCascadeSplitDistances(ratios, 4, 0.0f, Vector3f(0.067f, 0.2f, 0.467f), 0.3f, 150.0f, distances);
    // Each split is a fraction of the range between near and far: 0.3 + 0.067 x 149.7 = 10.33.
    const float four[5] = {0.3f, 10.33f, 30.24f, 70.21f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(four[i], distances[i], 0.005f) << i;

    CalculateCascadeSplitDistances(ratios, 2, 1.0f / 3.0f, Vector3f(), 1.0f, 100.0f, distances);
    // The split is 1 + 99 / 3 = 34. Entries past the last cascade keep growing by a factor of
    // 1.01, so 100 is followed by 101 and 102.01 and the borders stay strictly increasing.
    const float two[5] = {1.0f, 34.0f, 100.0f, 101.0f, 102.01f};
    const float twoRatios[5] = {0.0f, 0.3333f, 1.0f, 1.01f, 1.0201f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(two[i], distances[i], 0.005f) << i;
        EXPECT_NEAR(twoRatios[i], ratios[i], 0.0001f) << i;
    }

    CalculateCascadeSplitDistances(ratios, 1, 0.5f, Vector3f(), 0.5f, 20.0f, distances);
    EXPECT_FLOAT_EQ(0.5f, distances[0]);
    // With a single cascade the split argument of 0.5 has no effect: the first border after near
    // is already the far distance, and padding follows at 20.2.
    EXPECT_FLOAT_EQ(20.0f, distances[1]);
    EXPECT_FLOAT_EQ(20.2f, distances[2]);
}
} // namespace
