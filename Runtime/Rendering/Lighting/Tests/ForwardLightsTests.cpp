/*
 * Checks how a list of lights for one object is split into pixel lights, vertex lights and
 * spherical harmonics, and which fades and occlusion values result. Tests on the fixture create
 * lights and cull them into the active lights; most then pass a handwritten list of index and
 * importance pairs to the setup call and read back the block. List indices are positions in the
 * culled lights, so culling has to come first. The light colour test needs no culling and works on
 * shared light data directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Lighting/ForwardLights.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

namespace
{
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

// The active lights and the buffer are members because a block points into the former and is read
// from the latter, so both have to outlive the call that built it.
class ForwardLightsTest : public LightingTest
{
protected:
    // count on-screen point lights in front of the camera, culled into m_Active.
    void MakePointLights(int count)
    {
        // The x positions repeat every four lights, from -1.5 to 1.5, while each light lies one
        // unit deeper than the last, so no two share a position.
        for (int i = 0; i < count; ++i)
            MakeLight(kLightPoint, Vector3f(static_cast<float>(i % 4) - 1.5f, 0.0f, -10.0f - i))->SetRange(3.0f);
        CullLights(m_Cull, {m_Planes, 6}, m_Active);
        ASSERT_EQ(static_cast<size_t>(count), m_Active.Size());
    }

    // Returns a reference obtained from m_Buffer. A test that needs several blocks finishes
    // reading one before it calls this again.
    const ForwardLightsBlock& Setup(const std::vector<LightListEntry>& list, uint32_t flags, int limit)
    {
        ForwardLightsSettings settings;
        settings.flags = flags;
        settings.pixelLightLimit = limit;
        m_Node.worldBounds = AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
        const size_t offset = SetupObjectLights(m_Buffer, list.data(), static_cast<int>(list.size()), m_Active, m_Node,
                                                false, settings, 0.0f);
        return m_Buffer.BlockAt(offset);
    }

    ActiveLights m_Active;
    ForwardLightsBuffer m_Buffer;
    ForwardLightsNode m_Node;
};

TEST_F(ForwardLightsTest, TheLastPixelLightFadesIntoTheFirstVertexLight)
{
    MakePointLights(4);
    // With a limit of 2, lights 0 and 1 are pixel lights. Light 1 is repeated among the vertex
    // lights to cover its fade, which makes the vertex count 3 instead of 2.
    const ForwardLightsBlock& block = Setup({{0, 10.0f}, {1, 8.0f}, {2, 6.0f}, {3, 1.0f}}, 0, 2);
    ASSERT_EQ(2, block.pixelLightCount);
    ASSERT_EQ(3, block.vertexLightCount);
    const ActiveLight* const* lights = block.GetLights();
    EXPECT_EQ(&m_Active[0], lights[0]);
    EXPECT_EQ(&m_Active[1], lights[1]);
    EXPECT_EQ(&m_Active[1], lights[2]); // the fading pixel light again, as the first vertex light
    EXPECT_EQ(&m_Active[2], lights[3]);
    EXPECT_EQ(&m_Active[3], lights[4]);
    // The numbers match the gap to the first light left out, 8 - 6 = 2, over the gap from the
    // strongest light, 10 - 6 = 4, plus 0.001.
    EXPECT_FLOAT_EQ(2.0f / 4.001f, block.lastPixelLightFade);
    EXPECT_NEAR(0.49988f, block.lastPixelLightFade, 1e-5f);
    EXPECT_EQ(1.0f, block.lastVertexLightFade);
    EXPECT_EQ(nullptr, block.mainLight);
    for (int i = 0; i < block.TotalLightCount(); ++i)
        EXPECT_EQ(1.0f, block.GetOcclusionValues()[i]);
}

TEST_F(ForwardLightsTest, ImportantLightsPassTheLimitAndNeverFade)
{
    MakePointLights(4);
    m_Active[0].renderMode = kLightRenderImportant;
    m_Active[1].renderMode = kLightRenderImportant;
    m_Active[3].renderMode = kLightRenderNotImportant;
    // The importances already contain the bias of the render mode: 1010 is 1000 + 10 and -999 is
    // -1000 + 1. Both important lights stay pixel lights although the limit is 1, and as nothing
    // fades, no light is repeated among the vertex lights.
    const ForwardLightsBlock& block = Setup({{0, 1010.0f}, {1, 1008.0f}, {2, 6.0f}, {3, -999.0f}}, 0, 1);
    EXPECT_EQ(2, block.pixelLightCount);
    EXPECT_EQ(1.0f, block.lastPixelLightFade);
    EXPECT_EQ(2, block.vertexLightCount);
    EXPECT_EQ(1000.0f, GetLightImportanceBias(kLightRenderImportant));
    EXPECT_EQ(-1000.0f, GetLightImportanceBias(kLightRenderNotImportant));
    EXPECT_EQ(0.0f, GetLightImportanceBias(kLightRenderAuto));
}

TEST_F(ForwardLightsTest, LightsBeyondFourVertexLightsGoToTheSH)
{
    MakePointLights(6);
    std::vector<LightListEntry> list;
    for (int i = 0; i < 6; ++i)
        list.push_back({i, 100.0f - i * 10.0f});
    const ForwardLightsBlock& block = Setup(list, kForwardNoPixelLights, 0);
    EXPECT_EQ(0, block.pixelLightCount);
    EXPECT_EQ(4, block.vertexLightCount);
    float energy = 0.0f;
    // Squares are summed so that negative coefficients cannot cancel positive ones; a sum above
    // zero proves that the two lights left after the four vertex lights reached the SH.
    for (float c : block.sh.sh)
        energy += c * c;
    EXPECT_GT(energy, 0.0f);

    const ForwardLightsBlock& dropped = Setup(list, kForwardNoPixelLights | kForwardPixelLightsOnly, 0);
    EXPECT_EQ(0, dropped.TotalLightCount());
    for (float c : dropped.sh.sh)
        EXPECT_EQ(0.0f, c);
    const ForwardLightsBlock& none = Setup(list, kForwardNoListLights, 4);
    EXPECT_EQ(0, none.TotalLightCount());
}

TEST_F(ForwardLightsTest, VertexLitModeTakesAtMostEightLights)
{
    MakePointLights(11);
    std::vector<LightListEntry> list;
    for (int i = 0; i < 11; ++i)
        list.push_back({i, 11.0f - i});
    const ForwardLightsBlock& block = Setup(list, kForwardVertexLitMode, 4);
    EXPECT_EQ(0, block.pixelLightCount);
    EXPECT_EQ(8, block.vertexLightCount);
    EXPECT_EQ(nullptr, block.mainLight);
    // The list is already sorted from strongest to weakest, so the eighth slot holds light 7 and
    // lights 8 to 10 are left out.
    EXPECT_EQ(&m_Active[7], block.GetLights()[7]);
}

TEST_F(ForwardLightsTest, TheMainDirectionalLightIsTakenFromTheActiveLights)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    MakeLight(kLightPoint, Vector3f(0, 0, -10))->SetRange(3.0f);
    CullLights(m_Cull, {m_Planes, 6}, m_Active);
    ASSERT_TRUE(m_Active.hasMainLight);
    const ForwardLightsBlock& block = Setup({{0, 16.0f}, {1, 1.0f}}, 0, 4);
    EXPECT_EQ(&m_Active[0], block.mainLight);
    // The list names two lights, but the directional one is reported as mainLight and does not
    // count as a pixel light, so the point light takes slot 0.
    EXPECT_EQ(1, block.pixelLightCount);
    EXPECT_EQ(&m_Active[1], block.GetLights()[0]);

    // A light whose probe-occlusion index is -1 keeps occlusion 1 even with probes.
    m_Node.probeOcclusion = [](const void*, int32_t, bool) { return 0.25f; };
    const ForwardLightsBlock& probed = Setup({{0, 16.0f}, {1, 1.0f}}, kForwardUseLightProbes, 4);
    // The callback answers 0.25, so a value of 1 shows that its result was not applied.
    EXPECT_EQ(1.0f, probed.mainLightOcclusion);
    EXPECT_EQ(1.0f, probed.GetOcclusionValues()[0]);
    (void)sun;
}

TEST_F(ForwardLightsTest, OffscreenLightsAreFilteredWhenAsked)
{
    MakePointLights(3);
    m_Active[1].offScreen = true;
    const LightListEntry list[3] = {{0, 3.0f}, {1, 2.0f}, {2, 1.0f}};
    LightListEntry out[3];
    ASSERT_EQ(2, RemoveOffscreenLights(list, out, 3, m_Active));
    EXPECT_EQ(0, out[0].lightIndex);
    // The output is packed and keeps the list order, but the indices still refer to m_Active: the
    // second entry is 2, not 1.
    EXPECT_EQ(2, out[1].lightIndex);
}

TEST(LightColorAtObjectTest, PointLightsFallOffQuadraticallyAndInsideLargeBounds)
{
    SharedLightData* light = new SharedLightData(kMemDefault, 0);
    light->m_Range = 10.0f;
    light->m_FinalColor = ColorRGBA(1, 1, 1, 1);
    Matrix4x4f at;
    at.SetTranslate(Vector3f(0, 0, 0));
    light->CopyTransform(at);
    // At distance 2 and range 10 the falloff is 1 / (25 * 4 / 100 + 1) = 1/2.
    EXPECT_FLOAT_EQ(1.0f / 2.0f, LightColorAtObject(*light, Vector3f(2, 0, 0), Vector3f(0, 0, 0)).r);
    // Bounds larger than the range scale by r² / e².
    EXPECT_FLOAT_EQ(1.0f / (400.0f * 25.0f / 100.0f + 1.0f) * 100.0f / 400.0f,
                    LightColorAtObject(*light, Vector3f(0, 0, 0), Vector3f(20, 0, 0)).g);
    light->m_Type = kLightDirectional;
    EXPECT_EQ(1.0f, LightColorAtObject(*light, Vector3f(100, 0, 0), Vector3f(0, 0, 0)).b);
    // The data is given up through Release, not delete.
    light->Release();
}
} // namespace
