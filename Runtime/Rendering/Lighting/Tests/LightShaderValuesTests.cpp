/*
 * Checks how light data is turned into the constants and keywords that shaders read, from the
 * falloff curve to the scissor rectangles. The fixture points a pass target at its own constant
 * block and keyword set; the setup functions write there and the tests read the results back by
 * name. Forward base lights take a longer path: lights are culled, packed into a block of a
 * buffer, and the block is then applied to the target. Keywords stay set between calls, so a setup
 * must clear those that no longer apply.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Lighting/ForwardLights.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

TEST(LightAttenuationTest, FallsOffAndFadesToZeroAtTheRange)
{
    EXPECT_EQ(1.0f, LightAttenuation(0.0f));
    // The curve is 1 / (1 + 25 x), so 0.64 gives 1 / (1 + 16). Near x = 1 a fade pulls it below
    // that formula, which alone would still leave 1 / 26 at the range.
    EXPECT_FLOAT_EQ(1.0f / 17.0f, LightAttenuation(0.64f));
    EXPECT_EQ(0.0f, LightAttenuation(1.0f));
    EXPECT_EQ(0.0f, LightAttenuation(1.5f));
    EXPECT_LT(LightAttenuation(0.9f), 1.0f / (1.0f + 25.0f * 0.9f));
}

// The target holds pointers to the fixture's own members, so what a setup writes stays readable
// until the test ends. The view is the identity, which makes view space equal to world space.
class LightShaderValuesTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        m_Target.builtins = &m_Builtins;
        m_Target.keywords = &m_Keywords;
        m_Target.view.SetIdentity();
        m_Textures.defaultSpot.textureID.m_ID = 11;
        m_Textures.attenuation.textureID.m_ID = 12;
    }

    // Array constants lie in consecutive vectors, so element 2 of a name is two slots after its
    // first. The name must be a known built-in vector.
    Vector4f Vector(const char* name, int element = 0) const
    {
        return m_Builtins.vectors[BuiltinVectorIndex(name) + element];
    }

    BuiltinShaderParamValues m_Builtins;
    KeywordBitSet m_Keywords;
    LightPassTarget m_Target;
    LightTextures m_Textures;
};

TEST_F(LightShaderValuesTest, EachLightTypeSetsItsKeyword)
{
    const struct
    {
        int32_t type;
        bool cookie;
        ShaderKeyword keyword;
    } cases[] = {{kLightSpot, false, kKeywordLightSpot},
                 {kLightDirectional, false, kKeywordLightDirectional},
                 {kLightDirectional, true, kKeywordLightDirectionalCookie},
                 {kLightPoint, false, kKeywordLightPoint},
                 {kLightPoint, true, kKeywordLightPointCookie},
                 {kLightArea, false, -1}};
    for (const auto& c : cases)
    {
        SharedLightData* d = new SharedLightData(kMemDefault, 0);
        d->m_Type = c.type;
        d->m_HasCookie = c.cookie;
        // The five low bits start set, so a case passes just when the call clears the other light
        // keywords as well as setting its own. An area light has no keyword and must leave 0.
        m_Keywords.words[0] = 0x1F;
        SetLightTypeKeyword(*d, m_Keywords);
        EXPECT_EQ(c.keyword < 0 ? 0u : 1u << c.keyword, m_Keywords.words[0]) << c.type;
        d->Release();
    }
}

TEST_F(LightShaderValuesTest, ForwardAddLightWritesPositionColourAndMatrix)
{
    Light* point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    point->SetRange(4.0f);
    SetupForwardAddLight(point->GetLightData(), 0.5f, m_Target, LightTextureBinding(), m_Textures);
    const Vector4f pos = Vector("_WorldSpaceLightPos0");
    EXPECT_EQ(Vector4f(1, 2, 3, 1).x, pos.x);
    EXPECT_EQ(1.0f, pos.w);
    EXPECT_EQ(0.5f, Vector("_LightColor0").x);
    EXPECT_TRUE(m_Keywords.Test(kKeywordLightPoint));
    // The point light matrix maps the range onto the unit sphere round the light.
    const Matrix4x4f& m = m_Builtins.matrices[15];
    // The light is at x = 1 with range 4, so x = 5 lies on the range and maps to (5 - 1) / 4 = 1.
    const Vector3f edge = m.MultiplyPoint3(Vector3f(5, 2, 3));
    EXPECT_FLOAT_EQ(1.0f, edge.x);

    // A directional light without a cookie leaves the matrix as it was.
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    Matrix4x4f before = m_Builtins.matrices[15];
    Matrix4x4f unused;
    EXPECT_FALSE(CalculateLightMatrix(sun->GetLightData(), unused));
    SetupForwardAddLight(sun->GetLightData(), 1.0f, m_Target, LightTextureBinding(), m_Textures);
    EXPECT_EQ(0, memcmp(&before, &m_Builtins.matrices[15], sizeof(before)));
    EXPECT_EQ(-1.0f, Vector("_WorldSpaceLightPos0").z); // the negated forward axis
    EXPECT_EQ(0.0f, Vector("_WorldSpaceLightPos0").w);
}

TEST_F(LightShaderValuesTest, BasePassVertexLightsFillFourLanes)
{
    MakeLight(kLightPoint, Vector3f(0, 0, -10))->SetRange(5.0f);
    MakeLight(kLightPoint, Vector3f(1, 0, -12))->SetRange(2.0f);
    ActiveLights active;
    CullLights(m_Cull, {m_Planes, 6}, active);
    ForwardLightsBuffer buffer;
    ForwardLightsSettings settings;
    // This flag keeps both lights out of the per-pixel slots, so they become vertex lights.
    settings.flags = kForwardNoPixelLights;
    ForwardLightsNode node;
    const LightListEntry list[2] = {{0, 2.0f}, {1, 1.0f}};
    const size_t offset = SetupObjectLights(buffer, list, 2, active, node, false, settings, 0.0f);
    SetupForwardBaseLights(buffer.BlockAt(offset), m_Target, m_Textures);
    EXPECT_TRUE(m_Keywords.Test(kKeywordVertexLightOn));
    // A lane holds 25 / range^2: ranges 5 and 2 give 1 and 6.25. The two unused lanes hold 1, and
    // their black colours below keep them from adding light.
    const Vector4f atten = Vector("sorvi_4LightAtten0");
    EXPECT_FLOAT_EQ(1.0f, atten.x);
    EXPECT_FLOAT_EQ(25.0f / 4.0f, atten.y);
    EXPECT_EQ(1.0f, atten.z);
    EXPECT_EQ(1.0f, atten.w);
    EXPECT_EQ(1.0f, Vector("sorvi_4LightPosX0").y);
    EXPECT_EQ(0.0f, Vector("sorvi_LightColor0", 2).x);
    EXPECT_EQ(0.0f, Vector("sorvi_LightColor0", 3).w);
    EXPECT_EQ(0.0f, Vector("_LightColor0").x); // no main light

    const LightListEntry none[1] = {{0, 1.0f}};
    settings.flags = 0;
    // Without the flag the single light is taken per pixel, so the keyword left on by the first
    // setup has to be switched off.
    const size_t pixelOnly = SetupObjectLights(buffer, none, 1, active, node, false, settings, 0.0f);
    SetupForwardBaseLights(buffer.BlockAt(pixelOnly), m_Target, m_Textures);
    EXPECT_FALSE(m_Keywords.Test(kKeywordVertexLightOn));
}

TEST_F(LightShaderValuesTest, VertexLitKeywordsFollowTheLightTypes)
{
    VertexLightInfo infos[3];
    for (VertexLightInfo& info : infos)
    {
        info.type = kLightDirectional;
        info.spotAngle = -1.0f;
        info.color = ColorRGBA(1, 1, 1, 1);
    }
    SetupVertexLitLights(3, infos, m_Target);
    EXPECT_FALSE(m_Keywords.Test(kKeywordLightSpot));
    EXPECT_FALSE(m_Keywords.Test(kKeywordLightPoint));
    EXPECT_EQ(3.0f, Vector("sorvi_VertexLightParams").x);
    // Slots past the three lights are filled with a default direction, not left with old values.
    EXPECT_EQ(Vector4f(0, 0, 1, 0).z, Vector("sorvi_LightPosition0", 5).z);

    infos[1].type = kLightPoint;
    infos[2].type = kLightSpot;
    infos[2].spotAngle = 60.0f;
    SetupVertexLitLights(3, infos, m_Target);
    // One spot light among the three is enough for the spot keyword, which then replaces the point
    // keyword.
    EXPECT_TRUE(m_Keywords.Test(kKeywordLightSpot));
    EXPECT_FALSE(m_Keywords.Test(kKeywordLightPoint));
    // The cosine of half the spot angle, here 30 degrees; lights that are not spots store -1.
    EXPECT_FLOAT_EQ(std::cos(3.1415927f / 6.0f), Vector("sorvi_LightAtten0", 2).x);
    EXPECT_EQ(-1.0f, Vector("sorvi_LightAtten0", 1).x);
}

TEST_F(LightShaderValuesTest, ScissorRectanglesScaleToTheViewport)
{
    ActiveLight light;
    light.screenRects[0] = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    light.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    RectInt rects[2];
    // The viewport's offset is added after scaling: x = 10 + 0.25 * 200 = 60 and y = 20 + 0.5 *
    // 100 = 70.
    ASSERT_EQ(1, CalculateLightScissorRects(light, false, 0, Rectf(10, 20, 200, 100), false, false, rects));
    EXPECT_EQ(60, rects[0].x);
    EXPECT_EQ(70, rects[0].y);
    EXPECT_EQ(100, rects[0].width);
    EXPECT_EQ(25, rects[0].height);
    // With the last flag set the two rectangles share the viewport side by side, 100 wide each:
    // the first starts at 0.25 * 100 = 25, the second at 100 + 0.
    ASSERT_EQ(2, CalculateLightScissorRects(light, false, 0, Rectf(0, 0, 200, 100), false, true, rects));
    EXPECT_EQ(25, rects[0].x);
    EXPECT_EQ(100, rects[1].x);
    EXPECT_EQ(100, rects[1].width);
}
} // namespace
