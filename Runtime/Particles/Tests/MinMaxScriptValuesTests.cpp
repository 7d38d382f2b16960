// The script form of the particle curve values, the root finder and the
// ranges of curves that fit no polynomial form.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"
#include "Runtime/Particles/Values/MinMaxScriptValues.h"

namespace
{
ScriptMinMaxCurve ScriptValue(int32_t mode, float constantMin, float constantMax)
{
    ScriptMinMaxCurve value{};
    value.mode = mode;
    value.curveMultiplier = 1.0f;
    value.constantMin = constantMin;
    value.constantMax = constantMax;
    return value;
}

void ExpectSingleKey(const AnimationCurve& curve, float value)
{
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(0).value, value);
    EXPECT_EQ(curve.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.0f);
}
} // namespace

TEST(MinMaxScriptValuesTest, ConstantsCrossAsOneKeyCurvesAndScalar)
{
    struct Case
    {
        int32_t mode;
        float constantMin, constantMax;
        float scalar, minKey, maxKey;
        float backMin, backMax;
    };
    const Case cases[] = {
        {MinMaxCurve::kCurveModeConstant, 5.0f, 3.0f, 3.0f, 1.0f, 1.0f, 0.0f, 3.0f},
        {MinMaxCurve::kCurveModeTwoConstants, 2.0f, 8.0f, 8.0f, 0.25f, 1.0f, 2.0f, 8.0f},
        // Negative constants divide by the floor 0.001 and come back whole.
        {MinMaxCurve::kCurveModeTwoConstants, -5.0f, -2.0f, 0.001f, -5000.0f, -2000.0f, -5.0f, -2.0f},
        {MinMaxCurve::kCurveModeTwoConstants, 0.0f, 0.0f, 0.001f, 0.0f, 0.0f, 0.0f, 0.0f},
        // A mode out of range is kept and converted like two constants.
        {7, 1.0f, 4.0f, 4.0f, 0.25f, 1.0f, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve value;
        MinMaxCurve::FromScript(ScriptValue(c.mode, c.constantMin, c.constantMax), value);
        EXPECT_EQ(value.minMaxState, c.mode);
        EXPECT_FLOAT_EQ(value.scalar, c.scalar) << c.mode << " " << c.constantMax;
        ExpectSingleKey(value.minCurve, c.minKey);
        ExpectSingleKey(value.maxCurve, c.maxKey);
        if (c.mode > MinMaxCurve::kCurveModeTwoConstants)
        {
            EXPECT_TRUE(value.fastFormValid); // fitted like a curve mode
            continue;
        }
        EXPECT_FALSE(value.fastFormValid);
        ScriptMinMaxCurve back = ScriptValue(-1, 99.0f, 99.0f);
        back.curveMultiplier = 42.0f;
        MinMaxCurve::ToScript(value, back);
        EXPECT_EQ(back.mode, c.mode);
        EXPECT_FLOAT_EQ(back.constantMin, c.backMin);
        EXPECT_FLOAT_EQ(back.constantMax, c.backMax);
        EXPECT_EQ(back.curveMultiplier, 42.0f); // not named by the constant modes
    }
}

TEST(MinMaxScriptValuesTest, NullCurvesAreTheFlatOne)
{
    ScriptMinMaxCurve source = ScriptValue(MinMaxCurve::kCurveModeTwoCurves, 0.0f, 0.0f);
    source.curveMultiplier = 2.5f;
    MinMaxCurve value;
    MinMaxCurve::FromScript(source, value);
    ExpectSingleKey(value.minCurve, 1.0f);
    ExpectSingleKey(value.maxCurve, 1.0f);
    EXPECT_EQ(value.scalar, 2.5f);
    EXPECT_TRUE(value.fastFormValid);
    const float times[4] = {0.0f, 0.5f, 0.9f, 1.0f}, randoms[4] = {0.0f, 0.3f, 0.6f, 1.0f};
    float out[4];
    value.Evaluate4(times, randoms, out);
    for (float v : out)
        EXPECT_EQ(v, 2.5f);
}

TEST(MinMaxScriptValuesTest, GradientModesKeepTheMembersTheyDoNotUse)
{
    MinMaxGradient value;
    value.minColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    GradientColorKey red[2] = {{ColorRGBA(1, 0, 0, 1), 0.0f}, {ColorRGBA(1, 0, 0, 1), 1.0f}};
    GradientAlphaKey opaque[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    value.maxGradient.SetKeys(red, 2, opaque, 2);

    ScriptMinMaxGradient source{};
    source.mode = MinMaxGradient::kGradientModeColor;
    source.colorMin = ColorRGBA(0.9f, 0.9f, 0.9f, 0.9f);
    source.colorMax = ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f);
    MinMaxGradient::FromScript(source, value);
    EXPECT_EQ(value.maxColor, source.colorMax);
    EXPECT_EQ(value.minColor, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(value.maxGradient.GetKey(0), ColorRGBA(1, 0, 0, 1));

    // A null gradient installs the default white one; the colours stay.
    source.mode = MinMaxGradient::kGradientModeGradient;
    MinMaxGradient::FromScript(source, value);
    EXPECT_EQ(value.minMaxState, MinMaxGradient::kGradientModeGradient);
    EXPECT_EQ(value.maxGradient.GetKey(0), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(value.maxColor, source.colorMax);

    source.mode = MinMaxGradient::kGradientModeTwoColors;
    MinMaxGradient::FromScript(source, value);
    ScriptMinMaxGradient back{};
    MinMaxGradient::ToScript(value, back);
    EXPECT_EQ(back.mode, MinMaxGradient::kGradientModeTwoColors);
    EXPECT_EQ(back.colorMin, source.colorMin);
    EXPECT_EQ(back.colorMax, source.colorMax);
    EXPECT_EQ(back.gradientMax, nullptr);
}

TEST(MinMaxScriptValuesTest, AConstantStoresEightBytesInTwoFields)
{
    MinMaxCurve value;
    value.SetScalar(3.0f);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        writer.Transfer(value, "Base");
    }
    EXPECT_EQ(bytes.Size(), 8u);
    const auto childCount = [](MinMaxCurve& curve)
    {
        TypeTree tree(kMemTempAlloc);
        TypeTreeBuildTransfer builder(tree, 0);
        builder.Transfer(curve, "Base");
        return tree.Root().ChildCount();
    };
    EXPECT_EQ(childCount(value), 2);
    value.SetMode(MinMaxCurve::kCurveModeCurve);
    EXPECT_EQ(childCount(value), 3);
}

TEST(PolynomialRootsTest, CubicQuadraticAndLinearCases)
{
    struct Case
    {
        float a, b, c, d;
        int count;
        float firstRoot;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 2.0f, -1.0f, 1, 0.5f},   {0.0f, 0.0f, 0.0f, 1.0f, 0, 0.0f},
        {0.0f, 1.0f, 0.0f, 1.0f, 0, 0.0f},    // t² + 1
        {0.0f, 1.0f, 0.0f, -4.0f, 2, 2.0f},   // t² − 4
        {1.0f, -6.0f, 11.0f, -6.0f, 3, 3.0f}, // (t−1)(t−2)(t−3): the largest first
        {1.0f, 0.0f, 1.0f, 0.0f, 1, 0.0f},    // t (t² + 1)
    };
    for (const Case& c : cases)
    {
        float roots[3] = {};
        const int count = SolvePolynomialRoots(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c << " " << c.d;
        if (count > 0)
        {
            EXPECT_NEAR(roots[0], c.firstRoot, 1e-5f);
        }
        for (int i = 0; i < count; ++i)
        {
            const double t = roots[i];
            EXPECT_NEAR(((c.a * t + c.b) * t + c.c) * t + c.d, 0.0, 1e-4) << i;
        }
    }
}

TEST(MinMaxScriptValuesTest, RangesOfTheLineAndOfCurvesBeyondEightSegments)
{
    AnimationCurve line;
    Keyframe start(0.0f, 0.0f), end(1.0f, 1.0f);
    start.inSlope = start.outSlope = end.inSlope = end.outSlope = 1.0f;
    line.AddKey(start);
    line.AddKey(end);
    MinMaxCurve value;
    value.minMaxState = MinMaxCurve::kCurveModeCurve;
    value.maxCurve = line;
    ASSERT_TRUE(value.BuildFastForm());
    EXPECT_EQ(value.maxForm.split, 1.0f);
    EXPECT_NEAR(value.FindMinMaxIntegrated().first, 0.0f, 1e-6f);
    EXPECT_NEAR(value.FindMinMaxIntegrated().second, 0.5f, 1e-6f);
    EXPECT_NEAR(value.FindMinMaxDoubleIntegrated().first, 0.0f, 1e-6f);
    EXPECT_NEAR(value.FindMinMaxDoubleIntegrated().second, 1.0f / 6.0f, 1e-6f);

    // Twelve keys between 2 and 4 need eleven segments: the value range,
    // times 1 for the integral and 1/2 for the double integral, with 0.
    AnimationCurve steps;
    for (int i = 0; i < 12; ++i)
        steps.AddKey(Keyframe(float(i) / 11.0f, i % 2 == 0 ? 2.0f : 4.0f));
    ASSERT_FALSE(SegmentedPolynomialCurve::CanBuild(steps));
    value.maxCurve = steps;
    value.scalar = 3.0f;
    value.BuildFastForm();
    const auto range = value.FindMinMax();
    const auto integral = value.FindMinMaxIntegrated();
    const auto doubleIntegral = value.FindMinMaxDoubleIntegrated();
    EXPECT_EQ(integral.first, 0.0f);
    EXPECT_FLOAT_EQ(integral.second, range.second);
    EXPECT_EQ(doubleIntegral.first, 0.0f);
    EXPECT_FLOAT_EQ(doubleIntegral.second, range.second / 2.0f);
    EXPECT_GE(range.second, 12.0f);

    MinMaxCurve negative;
    negative.SetScalar(-3.0f);
    EXPECT_EQ(negative.FindMinMax(), std::make_pair(-3.0f, 0.0f));
}

TEST(MinMaxScriptValuesTest, ThreeKeysMustStartWithinATenThousandthOfZero)
{
    for (const auto& [first, fits] : {std::pair{0.00005f, true}, std::pair{0.001f, false}})
    {
        MinMaxCurve value;
        value.minMaxState = MinMaxCurve::kCurveModeCurve;
        value.maxCurve.AddKey(Keyframe(first, 0.0f));
        value.maxCurve.AddKey(Keyframe(0.5f, 1.0f));
        value.maxCurve.AddKey(Keyframe(1.0f, 0.0f));
        EXPECT_EQ(value.BuildFastForm(), fits) << first;
    }
}
