/*
 * Checks how render settings turn into shader values, fog keywords and an ambient probe, and how
 * an old serialized layout is read. The fixture makes a fresh settings object for each test and
 * resets it, so tests start from the defaults and change only what they need. Fog and ambient
 * results are written to the fixture's builtin values and keyword set, and the tests read them
 * back by name. The last test builds a type tree and matching bytes by hand and passes them
 * through the type tree reader.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Lighting/LightShaderValues.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Nothing reads this object. Its constructor does the work, and it runs before the first test
// starts.
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

class RenderSettingsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->Reset();
    }
    void TearDown() override
    {
        DestroyObjectInstance(m_Settings);
        LightingTest::TearDown();
    }
    // Returns a copy, so a test has to call it again after another ApplyFog to see the new values.
    Vector4f Vector(const char* name) const { return m_Builtins.vectors[BuiltinVectorIndex(name)]; }
    // True when the given keyword is set and the other two fog keywords are not. A value that
    // matches none of the three, such as -1, therefore asks for all of them to be off.
    bool OnlyFogKeyword(ShaderKeyword keyword) const
    {
        for (ShaderKeyword k : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            if (m_Keywords.Test(k) != (k == keyword))
                return false;
        return true;
    }

    RenderSettings* m_Settings = nullptr;
    BuiltinShaderParamValues m_Builtins;
    KeywordBitSet m_Keywords;
};

TEST_F(RenderSettingsTest, FogOffWritesTheNeutralValues)
{
    // A fog keyword is set beforehand, so the final check shows that ApplyFog clears old keywords
    // and does not merely leave them unset.
    m_Keywords.Set(kKeywordFogExp);
    m_Settings->ApplyFog(m_Builtins, m_Keywords);
    EXPECT_EQ(10000.0f, Vector("sorvi_FogStart").x);
    EXPECT_EQ(20000.0f, Vector("sorvi_FogEnd").w);
    EXPECT_EQ(0.0f, Vector("sorvi_FogDensity").y);
    const Vector4f p = Vector("sorvi_FogParams");
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);
    EXPECT_TRUE(OnlyFogKeyword(-1));
}

TEST_F(RenderSettingsTest, EachFogModeSetsItsParametersAndKeyword)
{
    m_Settings->m_Fog = true;
    m_Settings->m_FogMode = kFogExp2;
    m_Settings->m_FogDensity = 0.01f;
    m_Settings->ApplyFog(m_Builtins, m_Keywords);
    Vector4f p = Vector("sorvi_FogParams");
    // For squared exponential fog, x is density / sqrt(ln 2) = 0.01 / 0.832555 and y is density /
    // ln 2 = 0.01 / 0.693147. The linear terms z and w stay 0.
    EXPECT_FLOAT_EQ(0.012011224f, p.x);
    EXPECT_FLOAT_EQ(0.01442695f, p.y);
    EXPECT_EQ(0.0f, p.z);
    EXPECT_EQ(0.0f, p.w);
    EXPECT_TRUE(OnlyFogKeyword(kKeywordFogExp2));

    m_Settings->m_FogMode = kFogLinear;
    m_Settings->m_LinearFogStart = 10.0f;
    m_Settings->m_LinearFogEnd = 30.0f;
    m_Settings->ApplyFog(m_Builtins, m_Keywords);
    p = Vector("sorvi_FogParams");
    // For linear fog, z is -1 / (end - start) = -1 / 20 and w is end / (end - start) = 30 / 20.
    // Distance * z + w then gives 1 at distance 10 and 0 at distance 30.
    EXPECT_FLOAT_EQ(-0.05f, p.z);
    EXPECT_FLOAT_EQ(1.5f, p.w);
    EXPECT_TRUE(OnlyFogKeyword(kKeywordFogLinear));

    // Start and end are now equal, so the range is 0 and the division above is impossible. Both
    // terms must come out as 0, not as infinity.
    m_Settings->m_LinearFogEnd = 10.0f;
    m_Settings->ApplyFog(m_Builtins, m_Keywords);
    p = Vector("sorvi_FogParams");
    EXPECT_EQ(0.0f, p.z);
    EXPECT_EQ(0.0f, p.w);

    m_Settings->m_FogMode = kFogExp;
    m_Settings->ApplyFog(m_Builtins, m_Keywords);
    EXPECT_TRUE(OnlyFogKeyword(kKeywordFogExp));
}

TEST_F(RenderSettingsTest, FlatAmbientHasOnlyTheConstantTerms)
{
    m_Settings->SetAmbientSkyColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    m_Settings->SetAmbientMode(kAmbientFlat);
    const SphericalHarmonicsL2& probe = m_Settings->GetEffectiveAmbientProbe();
    // The probe holds linear values while the colour is set in gamma space. The blue value 1 is
    // the same in both.
    const float expected[3] = {GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_FLOAT_EQ(expected[c], probe.GetCoefficient(c, 0)) << c;
        // The other eight coefficients carry direction, and a flat colour has none.
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ(0.0f, probe.GetCoefficient(c, i)) << c << " " << i;
    }
    // Skybox mode without a skybox material behaves the same.
    m_Settings->SetAmbientMode(kAmbientSkybox);
    EXPECT_EQ(probe, m_Settings->GetEffectiveAmbientProbe());

    // Trilight ambient varies between sky, equator and ground, so a directional coefficient must
    // now be non-zero.
    m_Settings->SetAmbientMode(kAmbientTrilight);
    EXPECT_NE(0.0f, m_Settings->GetEffectiveAmbientProbe().GetCoefficient(0, 1));
}

TEST_F(RenderSettingsTest, TheSameAmbientProbeAgainChangesNothing)
{
    SphericalHarmonicsL2 probe;
    probe.sh[4] = 1.0f;
    m_Settings->SetAmbientMode(kAmbientCustom);
    m_Settings->SetAmbientProbe(probe);
    EXPECT_EQ(1.0f, m_Settings->GetEffectiveAmbientProbe().sh[4]);
    SphericalHarmonicsL2 close = probe;
    // The change is below the setter's tolerance but far larger than the float spacing near 1, so
    // the exact comparison below would notice if the new probe had been stored.
    close.sh[4] += 5e-6f;
    m_Settings->SetAmbientProbe(close);
    EXPECT_EQ(1.0f, m_Settings->GetAmbientProbe().sh[4]);
}

TEST_F(RenderSettingsTest, ConsistencyClampsFogHaloAndReflection)
{
    // Plain field writes leave these values out of range. The setters called below bring the whole
    // object into range, including fields they were not given.
    m_Settings->m_FogDensity = 2.0f;
    m_Settings->m_HaloStrength = -1.0f;
    m_Settings->m_LinearFogStart = 50.0f;
    m_Settings->m_LinearFogEnd = 20.0f;
    m_Settings->SetReflectionBounces(9);
    m_Settings->SetDefaultReflectionResolution(1);
    EXPECT_EQ(1.0f, m_Settings->m_FogDensity);
    EXPECT_EQ(0.0f, m_Settings->m_HaloStrength);
    // The end lay before the start, 20 against 50, so it is moved to just past it. That keeps the
    // linear fog range above zero.
    EXPECT_FLOAT_EQ(50.01f, m_Settings->m_LinearFogEnd);
    EXPECT_EQ(5, m_Settings->m_ReflectionBounces);
    EXPECT_EQ(2, m_Settings->m_DefaultReflectionResolution);
}

TEST_F(RenderSettingsTest, TheSunFallsBackToTheBrightestDirectionalLight)
{
    EXPECT_EQ(nullptr, m_Settings->GetSun());
    Light* dim = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    Light* bright = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    bright->SetIntensity(2.0f);
    // No sun has been assigned, so intensity 2 wins over the light left at its default.
    EXPECT_EQ(bright, m_Settings->GetSun());
    m_Settings->SetSun(dim);
    // An assigned sun takes precedence even though the other light is brighter.
    EXPECT_EQ(dim, m_Settings->GetSun());
    // The amount is 1 - exp(-(distance * density)^2). Here 20 * 0.1 = 2, squared 4, which gives
    // about 0.98.
    EXPECT_FLOAT_EQ(1.0f - std::exp(-4.0f), ExpSquaredFogAmount(20.0f, 0.1f));
}

TEST_F(RenderSettingsTest, AmbientVectorsForShaders)
{
    m_Settings->SetupAmbient(m_Builtins);
    const Vector4f ambient = Vector("glstate_lightmodel_ambient");
    // The expected value depends on the active colour space: the default sky red of 0.212 is
    // converted to linear only when that is 1. The shader vector then carries half of it, 0.106
    // without conversion.
    const float sky = GetActiveColorSpace() == 1 ? GammaToLinearSpace(0.212f) : 0.212f;
    EXPECT_FLOAT_EQ(sky * 0.5f, ambient.x);
    EXPECT_FLOAT_EQ(0.5f, ambient.w);
    EXPECT_EQ(1.0f, Vector("sorvi_IndirectSpecColor").w);
}
} // namespace

namespace
{
TEST_F(RenderSettingsTest, AVersionOneFileLoadsAsFlatAmbientScaledByItsIntensity)
{
    TypeTreeBuilder tree("RenderSettings");
    // The tree describes the old layout, with one ambient colour and an intensity. The bytes
    // written below must follow the same order: four colour floats, then the intensity, 20 bytes
    // in all.
    tree.Version(1)
        .Begin("m_AmbientLight", "ColorRGBA")
        .Field("r", "float", 4)
        .Field("g", "float", 4)
        .Field("b", "float", 4)
        .Field("a", "float", 4)
        .End()
        .Field("m_AmbientIntensity", "float", 4);
    ByteWriter data;
    for (float v : {0.5f, 0.25f, 1.0f, 1.0f})
        data.WriteFloat(v);
    data.WriteFloat(0.5f);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    m_Settings->TransferTypeTreeRead(reader);
    // The stored tree has far fewer fields than the settings object, and that must not count as
    // corruption.
    EXPECT_FALSE(reader.IsCorrupt());
    EXPECT_EQ(kAmbientFlat, m_Settings->m_AmbientMode);
    // The stored intensity of 0.5 scales the gamma-space colour, so it is converted to gamma first
    // when the active colour space is 1. Without conversion red becomes 0.5 * 0.5 = 0.25.
    const float k = GetActiveColorSpace() == 1 ? LinearToGammaSpace(0.5f) : 0.5f;
    // The single old colour has to end up in all three ambient colours, and its alpha is scaled
    // along with the rest.
    for (const ColorRGBA* c :
         {&m_Settings->m_AmbientSkyColor, &m_Settings->m_AmbientEquatorColor, &m_Settings->m_AmbientGroundColor})
    {
        EXPECT_FLOAT_EQ(0.5f * k, c->r);
        EXPECT_FLOAT_EQ(0.25f * k, c->g);
        EXPECT_FLOAT_EQ(k, c->a);
    }
}
} // namespace
