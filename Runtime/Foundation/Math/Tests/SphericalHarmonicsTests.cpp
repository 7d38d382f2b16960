/*
 * Checks the second-order spherical harmonics probe from three sides: lights added and evaluated
 * again by direction, the convolution constants behind them, and the raw arithmetic and layout of
 * its 27 floats. The floats are nine coefficients for red, then nine for green, then nine for
 * blue, and GetCoefficient(channel, index) and sh[channel * 9 + index] name the same value. The
 * tests build a probe, change it with one of the adding methods and read it back through Evaluate,
 * GetCoefficient, the shader constants or Transfer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Tests/MathTestHelpers.h"

namespace
{
ColorRGBA EvaluateOne(const SphericalHarmonicsL2& sh, const Vector3f& direction)
{
    ColorRGBA out;
    sh.Evaluate(&direction, 1, &out);
    return out;
}

// Fills the probe with distinct multiples of 1/8, from -0.875 at index 0 to 2.375 at index 26.
// Float holds these exactly, which the exact comparisons in WeightedAdditions depend on.
SphericalHarmonicsL2 SampleProbe()
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = 0.125f * (i + 1) - 1.0f;
    return sh;
}
} // namespace

TEST(SphericalHarmonicsTest, AmbientLightEvaluatesToItselfEverywhere)
{
    SphericalHarmonicsL2 sh = SampleProbe();
    // Starting from a filled probe proves that Clear drops the old coefficients; anything left
    // over would add to the ambient colour or make it vary with direction.
    sh.Clear();
    sh.AddAmbientLight(Vector3f(1.0f, 0.5f, 0.25f));
    const Vector3f directions[] = {Vector3f(0, 1, 0), Vector3f(0, 0, -1), Normalize(Vector3f(1, -2, 3))};
    ColorRGBA out[3];
    sh.Evaluate(directions, 3, out);
    for (const ColorRGBA& c : out)
    {
        EXPECT_FLOAT_EQ(c.r, 1.0f);
        EXPECT_FLOAT_EQ(c.g, 0.5f);
        EXPECT_FLOAT_EQ(c.b, 0.25f);
        EXPECT_EQ(c.a, 1.0f);
    }
}

TEST(SphericalHarmonicsTest, DirectionalLightIsBrightestAlongItsDirection)
{
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const ColorRGBA along = EvaluateOne(sh, Vector3f(0.0f, 0.0f, 1.0f));
    const ColorRGBA against = EvaluateOne(sh, Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_GT(along.r, against.r);
    EXPECT_GT(along.r, 0.9f);
    const ColorRGBA plusX = EvaluateOne(sh, Vector3f(1.0f, 0.0f, 0.0f));
    const ColorRGBA minusX = EvaluateOne(sh, Vector3f(-1.0f, 0.0f, 0.0f));
    // A light along z is symmetric about the z axis, so opposite directions across that axis must
    // receive the same amount.
    EXPECT_FLOAT_EQ(plusX.r, minusX.r);
    EXPECT_FLOAT_EQ(plusX.g, minusX.g);
    // Only the lit coefficients of bands 0, 1 (z) and 2 (z²) are touched.
    EXPECT_EQ(sh.GetCoefficient(0, 1), 0.0f);
    EXPECT_EQ(sh.GetCoefficient(0, 3), 0.0f);
    EXPECT_NE(sh.GetCoefficient(1, 2), 0.0f);
}

TEST(SphericalHarmonicsTest, ConvolutionFactorsFromFloatPi)
{
    const float expected[9] = {0.28209478f, -0.325735f,  0.325735f,   -0.325735f, 0.2731371f,
                               -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kSHConvolutionFactors[i], expected[i]) << i;

    // A unit white light along +y: coefficient 1 gets basis · factor · 16π/17.
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 1), -0.48860252f * -0.325735f * 2.956793f);
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 0), 0.2820948f * 0.28209478f * 2.956793f);
    // The light's colour has only a red part, so the green channel must stay untouched.
    EXPECT_EQ(sh.GetCoefficient(1, 0), 0.0f);
}

TEST(SphericalHarmonicsTest, ConvolutionFactorsMatchTheirDoublePrecisionDerivation)
{
    // Each factor is its band's normalisation times its convolution weight,
    // worked out in double from the float π and only then rounded to float.
    const double sqrtPi = std::sqrt(double(kPI));
    const float band0 = float(1.0 / (2.0 * sqrtPi));
    // The band 1 basis constant is sqrt(3) / (2 sqrt(pi)), about 0.4886, and its convolution
    // weight is 2/3, giving 0.325735. Band 0 has weight 1 and band 2 has weight 1/4.
    const float band1 = float(std::sqrt(3.0) / (2.0 * sqrtPi) * 2.0 / 3.0);
    const float band2a = float(std::sqrt(15.0) / (2.0 * sqrtPi) / 4.0);
    const float band2b = float(std::sqrt(5.0) / (4.0 * sqrtPi) / 4.0);
    const float band2c = float(std::sqrt(15.0) / (4.0 * sqrtPi) / 4.0);
    // The signs are those of the basis functions: indices 1, 3, 5 and 7 are negative.
    const float derived[9] = {band0, -band1, band1, -band1, band2a, -band2a, band2b, -band2a, band2c};
    for (int i = 0; i < 9; ++i)
    {
        // Comparing bit patterns allows not even one unit in the last place of difference, and
        // memcpy reads them without breaking the aliasing rules.
        uint32_t actualBits, derivedBits;
        std::memcpy(&actualBits, &kSHConvolutionFactors[i], sizeof actualBits);
        std::memcpy(&derivedBits, &derived[i], sizeof derivedBits);
        EXPECT_EQ(actualBits, derivedBits) << i;
    }
}

TEST(SphericalHarmonicsTest, WeightedAdditions)
{
    const SphericalHarmonicsL2 original = SampleProbe();
    SphericalHarmonicsL2 other;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        other.sh[i] = 0.5f * i;

    SphericalHarmonicsL2 sh = original;
    sh.AddWeighted(other, 0.0f);
    EXPECT_EQ(sh, original);
    sh += other;
    EXPECT_NE(sh, original);
    // Adding and then subtracting restores the probe exactly only because all values are small
    // multiples of 1/8, so no sum is rounded. Other sample values could make this comparison fail.
    sh.AddWeighted(other, -1.0f);
    EXPECT_EQ(sh, original);

    const float coefficients[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    sh.Clear();
    // Each channel receives the coefficients times its own weight: index 4 holds 5, so green gets
    // 5 * 10 = 50.
    SphericalHarmonicsL2::AddWeightedCoefficients(sh, coefficients, Vector3f(1.0f, 10.0f, 100.0f));
    EXPECT_EQ(sh.GetCoefficient(0, 4), 5.0f);
    EXPECT_EQ(sh.GetCoefficient(1, 4), 50.0f);
    EXPECT_EQ(sh.GetCoefficient(2, 8), 900.0f);
}

TEST(SphericalHarmonicsTest, ShaderConstantsLayout)
{
    SphericalHarmonicsL2 sh;
    // The value spells out its origin, tens for the channel and units for the index, so a
    // misplaced coefficient can be read off a failure: 13 is green, index 3.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 9; ++i)
            sh.GetCoefficient(ch, i) = float(ch * 10 + i);
    SHConstants k;
    sh.GetShaderConstants(k);
    // The linear terms come in x, y, z order from indices 3, 1 and 2. Index 6 belongs to the basis
    // function 3z² - 1, whose constant -1 is folded into w; its 3z² part is the tripled entry of
    // SHBb below.
    EXPECT_EQ(k.SHAr, Vector4f(3, 1, 2, 0 - 6));
    EXPECT_EQ(k.SHAg, Vector4f(13, 11, 12, 10 - 16));
    EXPECT_EQ(k.SHBb, Vector4f(24, 25, 3 * 26, 27));
    EXPECT_EQ(k.SHC, Vector4f(8, 18, 28, 1));
    static_assert(sizeof(SHConstants) == 28 * sizeof(float), "seven four-component constants");
}

TEST(SphericalHarmonicsTest, SerializedNamesRightAlignTheIndex)
{
    SphericalHarmonicsL2 sh = SampleProbe();
    RecordingTransfer transfer;
    sh.Transfer(transfer);
    // This must be an ASSERT, since the lines below index up to element 26.
    ASSERT_EQ(transfer.fields.size(), 27u);
    EXPECT_EQ(transfer.fields[0].name, "sh[ 0]");
    EXPECT_EQ(transfer.fields[9].name, "sh[ 9]");
    EXPECT_EQ(transfer.fields[10].name, "sh[10]");
    EXPECT_EQ(transfer.fields[26].name, "sh[26]");
    EXPECT_EQ(transfer.fields[26].value, double(sh.GetCoefficient(2, 8)));
    EXPECT_STREQ(SphericalHarmonicsL2::GetTypeString(), "SphericalHarmonicsL2");
}

TEST(AddWeightedBasisTest, AddsEachChannelsWeightTimesTheBasis)
{
    // Only the first nine entries are basis values. The 9.0 entries are padding, and would show as
    // wrong sums if they reached a coefficient.
    alignas(16) const float basis[12] = {0.5f, -1.0f, 2.0f, 0.25f, 3.0f, -0.5f, 1.5f, 4.0f, -2.0f, 9.0f, 9.0f, 9.0f};
    alignas(16) const float zero[12] = {};
    alignas(16) const float redOnly[12] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each channel's weight is repeated four times, red first, then green, then blue; the weights
    // array below holds the same three numbers once each.
    alignas(16) const float mixed[12] = {2, 2, 2, 2, 0.5f, 0.5f, 0.5f, 0.5f, -1, -1, -1, -1};

    SphericalHarmonicsL2 start;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        start.sh[i] = float(i) * 0.1f;

    SphericalHarmonicsL2 sh = start;
    SphericalHarmonicsL2::AddWeightedBasis(sh, basis, zero);
    EXPECT_EQ(sh, start);

    SphericalHarmonicsL2::AddWeightedBasis(sh, basis, redOnly);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(sh.sh[i], start.sh[i] + (i < 9 ? basis[i] : 0.0f)) << i;

    sh = start;
    SphericalHarmonicsL2::AddWeightedBasis(sh, basis, mixed);
    const float weights[3] = {2.0f, 0.5f, -1.0f};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_FLOAT_EQ(sh.GetCoefficient(c, k), start.GetCoefficient(c, k) + weights[c] * basis[k]);
}
