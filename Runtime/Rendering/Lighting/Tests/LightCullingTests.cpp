/*
 * Checks which lights survive culling and what their active-light records contain: order, fade,
 * screen rectangles, bake type and per-type counts. Most tests create lights through the shared
 * fixture, cull them against its camera planes or a simple box, and inspect the resulting list.
 * Others call the candidate, bake type, main light or screen rectangle functions directly. One
 * test also registers a global callback, which it has to remove again.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

namespace
{
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

using LightCullingTest = LightingTest;

// A 20-unit box round the origin: a light's distance outside it is easy to place.
struct BoxPlanes
{
    // The normals point inwards, so a point is inside while normal · point + 10 is not negative.
    // For x = 11.5 the second plane gives -1.5, which is 1.5 units outside.
    Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10),  Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
                       Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10),  Plane(Vector3f(0, 0, -1), 10)};
    // The result refers to this object's array, so the object has to outlive its use. A temporary
    // is enough within a single call expression.
    LightCullingPlanes Get() const { return {planes, 6}; }
};

TEST_F(LightCullingTest, LightsJustOutsideTheViewFadeAndFartherOnesAreCulled)
{
    Light* near = MakeLight(kLightPoint, Vector3f(11.5f, 0, 0));
    near->SetRange(1.0f);
    Light* far = MakeLight(kLightPoint, Vector3f(0, 12.0f, 0));
    far->SetRange(1.0f);
    ActiveLights out;
    CullLights(m_Cull, BoxPlanes().Get(), out);
    ASSERT_EQ(1u, out.Size());
    EXPECT_EQ(1, out.numOffscreenPointLights);
    EXPECT_EQ(0, out.numOnscreenPointLights);
    EXPECT_EQ(near->GetSharedLightData(), out[0].lightData);
    // The light is 1.5 units outside with range 1, so its sphere ends 0.5 short of the box and
    // half the fade is left. The other light is 2 units outside; its gap of 1 equals its range,
    // which leaves nothing, and it is culled.
    EXPECT_FLOAT_EQ(0.5f, out[0].fade);
    EXPECT_TRUE(out[0].offScreen);
    EXPECT_FALSE(out[0].onScreen);
    EXPECT_EQ(Rectf(), out[0].screenRects[0]);
}

TEST_F(LightCullingTest, AVisiblePointLightGetsItsScreenRectangle)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, -20.0f));
    light->SetRange(2.0f);
    Light* behind = MakeLight(kLightPoint, Vector3f(0, 0, 20.0f));
    behind->SetRange(2.0f);
    ActiveLights out;
    CullLights(m_Cull, {m_Planes, 6}, out);
    ASSERT_EQ(1u, out.Size());
    EXPECT_EQ(1, out.numOnscreenPointLights);
    const ActiveLight& a = out[0];
    EXPECT_TRUE(a.onScreen);
    EXPECT_EQ(1.0f, a.fade);
    // Centred on the view, the cube spans about (2 + 2) / 18 / tan(30°) of the width at its near face.
    EXPECT_NEAR(0.5f, a.screenRects[0].x + a.screenRects[0].width * 0.5f, 1e-4f);
    // The estimate above, about 0.385, is in clip units that run from -1 to 1. The rectangle runs
    // from 0 to 1, so its width is half of that, about 0.19.
    EXPECT_GT(a.screenRects[0].width, 0.15f);
    EXPECT_LT(a.screenRects[0].width, 0.25f);
    EXPECT_FALSE(a.crossesNearPlane);
    EXPECT_TRUE(a.shadowsPossible);
}

TEST_F(LightCullingTest, TheMainDirectionalLightIsTheFirstMostImportantOne)
{
    Light* first = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    Light* second = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    ActiveLights out;
    CullLights(m_Cull, {m_Planes, 6}, out);
    ASSERT_EQ(2u, out.Size());
    EXPECT_TRUE(out.hasMainLight);
    // The two lights are equal here, so creation order decides. The main light takes the first
    // record, which the check below relies on when the second light wins.
    EXPECT_EQ(first->GetSharedLightData(), out[0].lightData);

    // A shadowed light outranks one up to 16 times brighter; a not-important light never leads.
    second->SetShadowType(1);
    first->SetIntensity(8.0f);
    CullLights(m_Cull, {m_Planes, 6}, out);
    EXPECT_EQ(second->GetSharedLightData(), out[0].lightData);
    EXPECT_TRUE(out.hasDirectionalShadowLights);

    Light* list[2] = {first, second};
    first->SetRenderMode(kLightRenderNotImportant);
    second->SetRenderMode(kLightRenderNotImportant);
    // With no eligible light the search answers -1, and culling then reports no main light
    // although both lights remain in the list.
    EXPECT_EQ(-1, FindMainDirectionalLight(list, 2));
    CullLights(m_Cull, {m_Planes, 6}, out);
    EXPECT_FALSE(out.hasMainLight);
    // The same list has now been filled three times; a count of 2 shows that culling starts it
    // afresh instead of adding to it.
    EXPECT_EQ(2, out.numDirLights);
}

TEST_F(LightCullingTest, FaintTinyBakedAndAreaLightsAreNoCandidates)
{
    // The rows bracket the limits: intensity 0.0009 fails and 0.001 passes, and a spot range of
    // 0.0005 fails while 0.002 passes. A directional light passes even with range 0.
    const struct
    {
        int32_t type;
        float intensity, range;
        bool baked;
        bool candidate;
    } cases[] = {
        {kLightPoint, 0.0009f, 5.0f, false, false}, {kLightPoint, 0.001f, 5.0f, false, true},
        {kLightSpot, 1.0f, 0.0005f, false, false},  {kLightSpot, 1.0f, 0.002f, false, true},
        {kLightPoint, 1.0f, 1e-9f, false, false},   {kLightPoint, 1.0f, 5.0f, true, false},
        {kLightArea, 1.0f, 5.0f, false, false},     {kLightDirectional, 1.0f, 0.0f, false, true},
    };
    for (const auto& c : cases)
    {
        Light* light = MakeLight(c.type, Vector3f(0, 0, -5));
        light->SetIntensity(c.intensity);
        light->SetRange(c.range);
        light->SetAlreadyLightmapped(c.baked);
        EXPECT_EQ(c.candidate, IsLightCullingCandidate(light->GetLightData(), 0xFFFFFFFFu))
            << c.type << " " << c.intensity << " " << c.range;
        LightCandidates candidates;
        GatherLightCandidates(m_Cull, candidates);
        EXPECT_EQ(c.candidate ? 1u : 0u, candidates.directional.size() + candidates.spotsAndPoints.size());
        // Lights from earlier rows still exist, so each is disabled after its turn; otherwise the
        // next gather would count it as well.
        light->SetEnabled(false);
    }
}

// The active-light record's bake type: 0 realtime, 1 mixed, 2 baked, from
// the baked lightmapping mask (realtime winning over baked over mixed); area
// lights are always baked.
TEST_F(LightCullingTest, BakeTypesForRenderingFollowTheBakedMask)
{
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    // The last two masks combine bits: 0x6 is 0x2 with 0x4, where baked wins over mixed, and 0x5
    // is 0x4 with 0x1, where realtime wins.
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0}, {kLightmappingMaskRealtime, 0}, {0x20002, 2}, {0x40004, 1}, {0x6, 2}, {0x5, 0}};
    for (const auto& [mask, bakeType] : cases)
    {
        light->GetSharedLightData()->m_BakingOutput.lightmappingMask = mask;
        EXPECT_EQ(GetLightBakeTypeForRendering(light->GetLightData()), bakeType) << mask;
    }
    light->SetType(kLightArea);
    light->GetSharedLightData()->m_BakingOutput.lightmappingMask = kLightmappingMaskRealtime;
    // The mask still says realtime, so only the area type can produce the 2.
    EXPECT_EQ(GetLightBakeTypeForRendering(light->GetLightData()), 2);
}

TEST_F(LightCullingTest, ASpotLightBeyondTheFarPlaneIsNotOnScreen)
{
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, -150.0f));
    spot->SetRange(60.0f);
    spot->GetTransform()->SetRotation(Quaternionf(0, 1, 0, 0)); // pointing away down -z
    // Called by hand after the rotation is set, so the light learns of its new direction before
    // culling.
    spot->OnTransformChanged();
    ActiveLights out;
    CullLights(m_Cull, {m_Planes, 6}, out);
    // The light keeps its record; it is only marked as not on screen and left with an empty
    // rectangle.
    ASSERT_EQ(1u, out.Size());
    EXPECT_FALSE(out[0].onScreen);
    EXPECT_EQ(Rectf(), out[0].screenRects[0]);
}
} // namespace

namespace
{
int s_CallbackCalls = 0;

// Adds one extra on-screen point record the way the particle lights module does.
void AddParticleLight(const LightDepthPlane&, const ShadowCullData&, ActiveLights& lights, int32_t& count, int32_t type)
{
    ++s_CallbackCalls;
    // The callback runs for other light types too. Without this test the two calls would append
    // two point records.
    if (type != kLightPoint)
        return;
    // Only the type and the on-screen flag are filled in, so lightData stays null and readers of
    // the list have to allow for that.
    ActiveLight& record = lights.Append();
    record.type = kLightPoint;
    record.onScreen = true;
    // The count belongs to the caller and ends up as numOnscreenPointLights, so it has to grow
    // along with the list.
    ++count;
}

TEST_F(LightCullingTest, VisibleLightCallbacksAppendRecordsOfTheirType)
{
    s_CallbackCalls = 0;
    RegisterVisibleLightCallback(&AddParticleLight);
    ActiveLights out;
    CullLights(m_Cull, {m_Planes, 6}, out); // no lights, but a callback
    // Removed before the checks, so that a failing one cannot leave the callback registered for
    // later tests.
    UnregisterVisibleLightCallback(&AddParticleLight);
    EXPECT_EQ(2, s_CallbackCalls); // once after the spot lights, once after the point lights
    EXPECT_EQ(1, out.numOnscreenPointLights);
    ASSERT_EQ(1u, out.Size());
    EXPECT_EQ(nullptr, out[0].lightData);
}

TEST_F(LightCullingTest, InStereoEachEyeGetsItsOwnRectangle)
{
    Light* light = MakeLight(kLightPoint, Vector3f(-6.0f, 0, -10.0f));
    light->SetRange(1.0f);
    ShadowCullData stereo = m_Cull;
    stereo.stereo = true;
    // The right eye looks far to the right and misses the light.
    Matrix4x4f shifted;
    shifted.SetTranslate(Vector3f(-40.0f, 0, 0));
    // The shift applies to world positions before projection: the light at x = -6 lands at -46,
    // far outside the view at a depth of 10. Eye 0 keeps the matrix copied from m_Cull.
    MultiplyMatrices4x4(m_Cull.worldToClip, shifted, stereo.eyeViewProjections[1]);
    Rectf rects[2];
    uint8_t bits = 0;
    CalculateLightScreenRects(stereo, light->GetLightData(), rects, bits);
    // One bit per eye: 1 means that only eye 0 sees the light.
    EXPECT_EQ(1, bits);
    EXPECT_GT(rects[0].width, 0.0f);
    EXPECT_EQ(Rectf(), rects[1]);
}
} // namespace
