/*
 * Checks how particle curve and gradient values evaluate, which ranges they report and what
 * survives being stored and read back. The curve tests make keys with MakeCurve, wrap them with
 * CurveValue and mostly sample through EvaluateAt, so the fast two-segment form and the slower
 * path are reached by the same call. Expected numbers come from closed forms, from the curve's own
 * EvaluateClamp or from dense sampling. The segmented polynomial form is also built and integrated
 * directly, because it has its own limit on segments. Storage is tested with an in-memory binary
 * round trip and with a hand-made type tree for an older layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// The tests fill this by position, so the field order matters: {0.5f, 1, -2, 3} is a key at time
// 0.5 with value 1, arriving slope -2 and leaving slope 3.
struct Key
{
    float time, value, inSlope, outSlope;
};

AnimationCurve MakeCurve(std::initializer_list<Key> keys)
{
    AnimationCurve curve;
    for (const Key& k : keys)
    {
        // This constructor takes no slopes, so both are set before the key is added to the curve.
        Keyframe key(k.time, k.value);
        key.inSlope = k.inSlope;
        key.outSlope = k.outSlope;
        curve.AddKey(key);
    }
    return curve;
}

// Takes the maximum curve before the minimum one, so two-value tests pass (high, low). Leaving out
// the last argument gives an empty minimum curve.
MinMaxCurve CurveValue(int16_t mode, float scalar, const AnimationCurve& maxCurve,
                       const AnimationCurve& minCurve = AnimationCurve())
{
    MinMaxCurve value;
    value.minMaxState = mode;
    value.scalar = scalar;
    value.maxCurve = maxCurve;
    value.minCurve = minCurve;
    // The fields above are written directly and not through the setters, so the fast form has to
    // be built here, after all of them. Built earlier, it would describe the default curve.
    value.BuildFastForm();
    return value;
}

// Puts the same time and random value in all four lanes and returns lane 0, after checking that
// the last lane agrees. The default r of 0 selects the minimum side in the two-value modes.
float EvaluateAt(const MinMaxCurve& value, float t, float r = 0.0f)
{
    const float times[4] = {t, t, t, t};
    const float randoms[4] = {r, r, r, r};
    float out[4];
    value.Evaluate4(times, randoms, out);
    EXPECT_EQ(out[0], out[3]);
    return out[0];
}

// Stores one value to memory and loads it into another. The target is used as the caller prepared
// it, so a test can see which of its fields the stored data leaves alone.
template <class T> void WriteThenRead(T& written, T& read)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer's life before the reader takes the pointer and size of
        // the bytes.
        BinaryWriteTransfer writer(bytes, 0);
        writer.Transfer(written, "Base");
    }
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    reader.Transfer(read, "Base");
}

// Reads bytes laid out by the caller's tree instead of by the current form of T. Tree and data are
// made separately and must agree field by field, padding included, or later fields are read from
// the wrong offset.
template <class T> void ReadWithTypeTree(T& value, TypeTreeBuilder& tree, const ByteWriter& data)
{
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    // The stored layout and the byte range are both given to the reader before Transfer, which
    // needs them to find the fields.
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    reader.Transfer(value, "Base");
}

// Slope 1 at both ends makes the cubic between the keys exactly t, so expected values and
// integrals can be written by hand.
const AnimationCurve kLine = MakeCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
} // namespace

TEST(MinMaxCurveTest, NewValueIsTheConstantOne)
{
    const MinMaxCurve value;
    EXPECT_EQ(value.minMaxState, MinMaxCurve::kCurveModeConstant);
    // Times and random values differ from lane to lane, so a result of 1 in each lane shows that
    // neither has an influence.
    const float times[4] = {0.0f, 0.3f, 0.9f, 1.0f};
    const float randoms[4] = {0.1f, 0.5f, 0.7f, 1.0f};
    float out[4];
    value.Evaluate4(times, randoms, out);
    for (float v : out)
        EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(value.UsesTwoValues());
}

TEST(MinMaxCurveTest, TwoKeysSpanningZeroToOneBuildTheFastForm)
{
    const MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeCurve, 3.0f, kLine);
    ASSERT_TRUE(value.fastFormValid);
    // Two keys need only one segment. The split sits at the end and the second segment repeats the
    // first, so a time of 1 gives the same value whichever segment is chosen.
    EXPECT_EQ(value.maxForm.split, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(value.maxForm.segment1[i], value.maxForm.segment0[i]);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(EvaluateAt(value, t), 3.0f * t, 1e-6f) << t;
}

TEST(MinMaxCurveTest, FastFormNeedsAtMostThreeKeysFromZeroToOne)
{
    struct Case
    {
        AnimationCurve curve;
        bool fast;
    };
    // The first two cases lie on either side of the start tolerance, 0.00005 and 0.0005 from 0. A
    // last key at 0.9 leaves the end of the range uncovered, and four keys need three segments
    // where the form has two. A single key or no key is a constant and fits.
    const Case cases[] = {
        {MakeCurve({{0.00005f, 0, 1, 1}, {1, 1, 1, 1}}), true},
        {MakeCurve({{0.0005f, 0, 1, 1}, {1, 1, 1, 1}}), false},
        {MakeCurve({{0, 0, 1, 1}, {0.9f, 1, 1, 1}}), false},
        {MakeCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {0.6f, 0.5f, 0, 0}, {1, 2, 0, 0}}), false},
        {MakeCurve({{0.4f, 7, 0, 0}}), true}, // one key: its time is not checked
        {AnimationCurve(), true},
    };
    for (const Case& c : cases)
    {
        const MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeCurve, 2.0f, c.curve);
        EXPECT_EQ(value.fastFormValid, c.fast) << c.curve.GetKeyCount();
        // Fast or slow, the value is the curve's own, scaled (the fast form
        // starts its first segment at 0, within the 0.0001 time tolerance).
        for (float t : {0.1f, 0.45f, 0.8f})
            EXPECT_NEAR(EvaluateAt(value, t), 2.0f * c.curve.EvaluateClamp(t), 3e-4f)
                << c.curve.GetKeyCount() << " " << t;
    }
}

TEST(MinMaxCurveTest, ThreeKeysSplitAtTheMiddleKey)
{
    // The middle key arrives with slope -2 and leaves with slope 3, so the two segments differ
    // right after it. At t = 0.51 the second segment gives about 1.03, while the first one carried
    // on would give about 0.98, far outside the tolerance.
    const AnimationCurve curve = MakeCurve({{0, 0, 0, 4}, {0.5f, 1, -2, 3}, {1, 0.25f, 0, 0}});
    const MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeCurve, 1.0f, curve);
    ASSERT_TRUE(value.fastFormValid);
    EXPECT_EQ(value.maxForm.split, 0.5f);
    // Exactly at the split the first segment's end is used (the key's value).
    EXPECT_NEAR(EvaluateAt(value, 0.5f), 1.0f, 1e-6f);
    for (float t : {0.2f, 0.5f, 0.51f, 0.75f, 1.0f})
        EXPECT_NEAR(EvaluateAt(value, t), curve.EvaluateClamp(t), 1e-5f) << t;
}

TEST(MinMaxCurveTest, TwoValueModesPickByTheRandomValue)
{
    const AnimationCurve low = MakeCurve({{0, 2, 0, 0}, {1, 2, 0, 0}});
    const AnimationCurve high = MakeCurve({{0, 6, 0, 0}, {1, 10, 0, 0}});
    // This mode uses the first key of each curve times the scalar: 2 · 0.5 = 1 and 6 · 0.5 = 3,
    // with r = 0.5 giving 2. The second key of the high curve is 10, so a result that depended on
    // the time 0.7 would not match.
    const MinMaxCurve constants = CurveValue(MinMaxCurve::kCurveModeTwoConstants, 0.5f, high, low);
    EXPECT_TRUE(constants.UsesTwoValues());
    EXPECT_EQ(EvaluateAt(constants, 0.7f, 0.0f), 1.0f);
    EXPECT_NEAR(EvaluateAt(constants, 0.7f, 0.99999f), 3.0f, 1e-4f);
    EXPECT_EQ(EvaluateAt(constants, 0.7f, 0.5f), 2.0f);

    const MinMaxCurve curves = CurveValue(MinMaxCurve::kCurveModeTwoCurves, 1.0f, high, low);
    EXPECT_TRUE(curves.fastFormValid);
    // At t = 1 the curves are 2 and 10, so r = 0.5 gives 2 + 8 · 0.5 = 6.
    EXPECT_NEAR(EvaluateAt(curves, 1.0f, 0.5f), 6.0f, 1e-5f); // between 2 and 10
}

TEST(MinMaxCurveTest, TwoConstantsWithoutKeysReadZero)
{
    // The constants live in the curves' keys and the scalar only multiplies them. Without keys the
    // result is 0, even with a scalar of 5.
    const MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeTwoConstants, 5.0f, AnimationCurve());
    EXPECT_EQ(EvaluateAt(value, 0.5f, 0.0f), 0.0f);
    EXPECT_EQ(EvaluateAt(value, 0.5f, 1.0f), 0.0f);
    EXPECT_EQ(value.FindMinMax(), std::make_pair(0.0f, 0.0f));
}

TEST(MinMaxCurveTest, ScalarAndModeSettersRebuildTheFastForm)
{
    MinMaxCurve value;
    value.SetScalar(4.0f);
    EXPECT_EQ(EvaluateAt(value, 0.2f), 4.0f);
    // The curve is set while the mode is still constant, and BuildFastForm is not called here.
    // After the change of mode the form must be valid and still use the scalar set first: 4 · 0.5
    // = 2.
    value.SetMaxCurve(kLine);
    value.SetMode(MinMaxCurve::kCurveModeCurve);
    EXPECT_TRUE(value.fastFormValid);
    EXPECT_NEAR(EvaluateAt(value, 0.5f), 2.0f, 1e-6f);
}

TEST(MinMaxCurveTest, RangesOfConstants)
{
    struct Case
    {
        float scalar;
        std::pair<float, float> range, integrated, doubleIntegrated;
    };
    // The value range reaches to 0 although the constant 3 never takes that value. The integral 3t
    // runs from 0 to 3 and the double integral 3t²/2 from 0 to 1.5. A negative scalar moves the
    // extreme to the first member of the pair.
    const Case cases[] = {
        {3.0f, {0.0f, 3.0f}, {0.0f, 3.0f}, {0.0f, 1.5f}},
        {-2.0f, {-2.0f, 0.0f}, {-2.0f, 0.0f}, {-1.0f, 0.0f}},
        {4.0f, {0.0f, 4.0f}, {0.0f, 4.0f}, {0.0f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve value;
        value.SetScalar(c.scalar);
        EXPECT_EQ(value.FindMinMax(), c.range) << c.scalar;
        EXPECT_EQ(value.FindMinMaxIntegrated(), c.integrated) << c.scalar;
        EXPECT_EQ(value.FindMinMaxDoubleIntegrated(), c.doubleIntegrated) << c.scalar;
    }
}

TEST(MinMaxCurveTest, RangesOfCurvesMatchDenseSampling)
{
    // A bump above its keys (extreme inside the segment), fast and slow.
    const AnimationCurve bump = MakeCurve({{0, 0, 4, 4}, {1, 0, -4, -4}});
    // The bump is 4t − 4t², with both keys at 0 and its peak of 1 at t = 0.5, so looking at the
    // keys alone would miss it. The wave has five keys and takes the slow path. Its running
    // integral is largest, about 0.2, where the value crosses 0 at t = 0.375, again between keys.
    const AnimationCurve wave =
        MakeCurve({{0, 0, 0, 0}, {0.25f, 1, 0, 0}, {0.5f, -1, 0, 0}, {0.75f, 0.5f, 0, 0}, {1, 0, 0, 0}});
    for (const AnimationCurve* curve : {&bump, &wave})
        for (float scalar : {2.0f, -3.0f})
        {
            const MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeCurve, scalar, *curve);
            // The running integral is 0 at t = 0, so its limits start at 0. The value limits start
            // at the infinities so that only sampled values count.
            float integral = 0.0f, ilo = 0.0f, ihi = 0.0f;
            float vlo = INFINITY, vhi = -INFINITY;
            const int steps = 20000;
            for (int i = 0; i <= steps; ++i)
            {
                const float v = scalar * curve->EvaluateClamp(float(i) / steps);
                vlo = std::min(vlo, v);
                vhi = std::max(vhi, v);
                // There are 20001 samples but 20000 intervals, so the first sample adds no area.
                // The error of this sum is why the integral checks below allow more than the value
                // checks.
                if (i > 0)
                    integral += v / steps;
                ilo = std::min(ilo, integral);
                ihi = std::max(ihi, integral);
            }
            const auto range = value.FindMinMax();
            EXPECT_NEAR(range.first, vlo, 1e-3f);
            EXPECT_NEAR(range.second, vhi, 1e-3f);
            const auto integrated = value.FindMinMaxIntegrated();
            EXPECT_NEAR(integrated.first, ilo, 2e-3f) << curve->GetKeyCount() << " " << scalar;
            EXPECT_NEAR(integrated.second, ihi, 2e-3f) << curve->GetKeyCount() << " " << scalar;
        }
}

TEST(MinMaxCurveTest, IntegralsOfTheLine)
{
    // t integrates to t²/2 and t³/6; the fast form and the segmented form agree.
    const MinMaxCurve fast = CurveValue(MinMaxCurve::kCurveModeCurve, 1.0f, kLine);
    ASSERT_TRUE(fast.fastFormValid);
    // All four keys lie on the line with slope 1, so this is the same function as kLine, but the
    // key count keeps it out of the fast form.
    const AnimationCurve fourKeys = MakeCurve({{0, 0, 1, 1}, {0.25f, 0.25f, 1, 1}, {0.5f, 0.5f, 1, 1}, {1, 1, 1, 1}});
    const MinMaxCurve slow = CurveValue(MinMaxCurve::kCurveModeCurve, 1.0f, fourKeys);
    ASSERT_FALSE(slow.fastFormValid);
    ASSERT_TRUE(slow.IsIntegrable());
    for (const MinMaxCurve* value : {&fast, &slow})
    {
        const auto integrated = value->FindMinMaxIntegrated();
        EXPECT_NEAR(integrated.first, 0.0f, 1e-6f);
        EXPECT_NEAR(integrated.second, 0.5f, 1e-5f);
        const auto doubleIntegrated = value->FindMinMaxDoubleIntegrated();
        EXPECT_NEAR(doubleIntegrated.first, 0.0f, 1e-6f);
        EXPECT_NEAR(doubleIntegrated.second, 1.0f / 6.0f, 1e-5f);
    }
    const float times[4] = {0.1f, 0.5f, 0.8f, 1.0f};
    // DoubleIntegrate changes the form in place and the value is const, so a copy is integrated.
    // It has to run before EvaluateDoubleIntegral on both forms.
    TwoSegmentCurve twoSegment = fast.maxForm;
    twoSegment.DoubleIntegrate();
    SegmentedPolynomialCurve segments;
    ASSERT_TRUE(segments.Build(fourKeys, 1.0f));
    segments.DoubleIntegrate();
    float a[4], b[4];
    twoSegment.EvaluateDoubleIntegral(times, a);
    segments.EvaluateDoubleIntegral(times, b);
    for (int k = 0; k < 4; ++k)
    {
        // For example, t = 0.5 gives 0.125 / 6, about 0.0208.
        EXPECT_NEAR(a[k], times[k] * times[k] * times[k] / 6.0f, 1e-5f);
        EXPECT_NEAR(b[k], a[k], 1e-5f);
    }
}

TEST(SegmentedPolynomialCurveTest, KeysInsideZeroToOneGetConstantEnds)
{
    const AnimationCurve curve = MakeCurve({{0.2f, 1, 0, 0}, {0.8f, 3, 0, 0}});
    SegmentedPolynomialCurve form;
    ASSERT_TRUE(form.Build(curve, 2.0f));
    // A constant segment up to 0.2, the cubic between the keys, and a constant segment after 0.8.
    ASSERT_EQ(form.segmentCount, 3);
    EXPECT_EQ(form.endTimes[0], 0.2f);
    EXPECT_EQ(form.endTimes[1], 0.8f);
    // The last end lies a little past 1, so a time of exactly 1 still falls inside the last
    // segment.
    EXPECT_EQ(form.endTimes[2], 1.01f);
    // Coefficients run from the cube down to the constant, so a constant segment has only its last
    // entry set: the key values 1 and 3 times the scale 2.
    const float lead[4] = {0, 0, 0, 2};
    const float tail[4] = {0, 0, 0, 6};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(form.coefficients[0][i], lead[i]);
        EXPECT_EQ(form.coefficients[2][i], tail[i]);
    }
    // A segment's cubic takes time from its own start, so 0.6 here is the key at 0.8, where the
    // value is 3 · 2 = 6.
    EXPECT_NEAR(EvaluateCubic(form.coefficients[1], 0.6f), 6.0f, 1e-5f);
    // The integral: 2·0.2, then the smooth step from 2 to 6 (mean 4) over 0.6, then 6·0.2.
    form.Integrate();
    // The times are out of order and fall into different segments, so each lane has to find its
    // own segment and add up the ones before it.
    const float times[4] = {0.2f, 0.8f, 1.0f, 0.0f};
    float out[4];
    form.EvaluateIntegral(times, out);
    EXPECT_NEAR(out[0], 0.4f, 1e-6f);
    EXPECT_NEAR(out[1], 0.4f + 2.4f, 1e-5f);
    EXPECT_NEAR(out[2], 0.4f + 2.4f + 1.2f, 1e-5f);
    EXPECT_EQ(out[3], 0.0f);
}

TEST(SegmentedPolynomialCurveTest, AtMostEightSegments)
{
    // Nine keys spread evenly from first to 1. Starting at 0 they make eight segments; starting at
    // 0.1 the constant part before the first key would be a ninth.
    const auto keysFrom = [](float first)
    {
        AnimationCurve curve;
        for (int i = 0; i < 9; ++i)
            curve.AddKey(Keyframe(first + (1.0f - first) * float(i) / 8.0f, float(i)));
        return curve;
    };
    EXPECT_TRUE(SegmentedPolynomialCurve::CanBuild(keysFrom(0.0f)));
    EXPECT_FALSE(SegmentedPolynomialCurve::CanBuild(keysFrom(0.1f)));
    EXPECT_TRUE(SegmentedPolynomialCurve::CanBuild(AnimationCurve()));
    SegmentedPolynomialCurve form;
    EXPECT_TRUE(form.Build(keysFrom(0.0f), 1.0f));
    EXPECT_EQ(form.segmentCount, 8);
    // A curve that does not fit is refused and the form stays empty (it gives 1).
    EXPECT_FALSE(form.Build(keysFrom(0.1f), 1.0f));
    // The form held eight segments from the build before, so a count of 0 shows that a refused
    // build also drops the old result.
    EXPECT_EQ(form.segmentCount, 0);
    const float times[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float out[4];
    form.EvaluateIntegral(times, out);
    EXPECT_EQ(out[0], 1.0f);
    MinMaxCurve value = CurveValue(MinMaxCurve::kCurveModeCurve, 1.0f, keysFrom(0.1f));
    EXPECT_FALSE(value.IsIntegrable());
}

TEST(SegmentedPolynomialCurveTest, EmptyAndOneKeyCurvesAreConstants)
{
    SegmentedPolynomialCurve form;
    // An empty curve counts as 1 here, so the scale 3 is the result. This differs from the
    // two-constants mode, where missing keys read as 0.
    ASSERT_TRUE(form.Build(AnimationCurve(), 3.0f));
    EXPECT_EQ(form.segmentCount, 1);
    EXPECT_EQ(form.coefficients[0][3], 3.0f);
    // The time 0.5 of a single key plays no part: its value times the scale, 2 · 3 = 6, covers the
    // whole range.
    ASSERT_TRUE(form.Build(MakeCurve({{0.5f, 2, 0, 0}}), 3.0f));
    EXPECT_EQ(form.coefficients[0][3], 6.0f);
    EXPECT_EQ(form.endTimes[0], 1.01f);
}

TEST(MinMaxCurveTest, LinearDefaultCurve)
{
    // The curve starts with an unrelated key, so a count of 2 below proves that old keys are
    // replaced and not added to.
    AnimationCurve curve = MakeCurve({{0.3f, 9, 0, 0}});
    TwoSegmentCurve form;
    SetLinearDefaultCurve(curve, form);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 1.0f);
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    float out[4];
    form.Evaluate(times, out);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(out[k], times[k], 1e-6f);
}

TEST(MinMaxCurveTest, StoredFormCarriesTheCurvesOfItsMode)
{
    // The curves have two and three keys, so the key counts below would reveal minimum and maximum
    // swapped on the way.
    const AnimationCurve low = MakeCurve({{0, 1, 0, 0}, {1, 2, 0, 0}});
    const AnimationCurve high = MakeCurve({{0, 5, 0, 0}, {0.5f, 6, 0, 0}, {1, 7, 0, 0}});
    MinMaxCurve written = CurveValue(MinMaxCurve::kCurveModeTwoCurves, 1.5f, high, low);
    MinMaxCurve read;
    WriteThenRead(written, read);
    EXPECT_EQ(read.minMaxState, MinMaxCurve::kCurveModeTwoCurves);
    EXPECT_EQ(read.scalar, 1.5f);
    EXPECT_EQ(read.maxCurve.GetKeyCount(), 3);
    EXPECT_EQ(read.minCurve.GetKeyCount(), 2);
    // No BuildFastForm call follows the read, so reading itself must leave the form ready for
    // evaluation.
    EXPECT_TRUE(read.fastFormValid);
    EXPECT_EQ(EvaluateAt(read, 0.3f, 0.25f), EvaluateAt(written, 0.3f, 0.25f));

    // A constant stores no curve: the reader keeps the keys it had.
    MinMaxCurve constant;
    constant.SetScalar(8.0f);
    // The target starts with another mode, another scalar and three keys. Mode and scalar are
    // replaced while the keys stay, so the result is 8 and not the 6 its curve has at t = 0.5.
    MinMaxCurve keeps = CurveValue(MinMaxCurve::kCurveModeCurve, 1.0f, high);
    WriteThenRead(constant, keeps);
    EXPECT_EQ(keeps.minMaxState, MinMaxCurve::kCurveModeConstant);
    EXPECT_EQ(keeps.maxCurve.GetKeyCount(), 3);
    EXPECT_EQ(EvaluateAt(keeps, 0.5f), 8.0f);
}

TEST(MinMaxGradientTest, NewValueIsWhite)
{
    const MinMaxGradient value;
    const float times[4] = {0.0f, 0.3f, 0.6f, 1.0f};
    const float randoms[4] = {0.9f, 0.1f, 0.5f, 0.0f};
    ColorRGBA4 out;
    value.Evaluate4(times, randoms, out);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(out.r[k], 1.0f);
        EXPECT_EQ(out.g[k], 1.0f);
        EXPECT_EQ(out.b[k], 1.0f);
        EXPECT_EQ(out.a[k], 1.0f);
    }
}

TEST(MinMaxGradientTest, ModesSampleColoursGradientsAndRandomValues)
{
    MinMaxGradient value;
    value.minColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    value.maxColor = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    // Black to white makes red equal to the time, so the expected values can be read straight from
    // t and r.
    const GradientColorKey colors[2] = {{ColorRGBA(0, 0, 0, 1), 0.0f}, {ColorRGBA(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    value.maxGradient.SetKeys(colors, 2, alphas, 2);
    const float times[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    const float randoms[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    struct Case
    {
        int16_t mode;
        float red;
    };
    // Two colours: halfway between 0 and 1; gradient at t = 0.25; random colour: the gradient at r = 0.5;
    // two gradients: halfway between white (the default minimum gradient) and 0.25.
    const Case cases[] = {{MinMaxGradient::kGradientModeColor, 1.0f},
                          {MinMaxGradient::kGradientModeGradient, 0.25f},
                          {MinMaxGradient::kGradientModeTwoColors, 0.5f},
                          {MinMaxGradient::kGradientModeTwoGradients, 0.625f},
                          {MinMaxGradient::kGradientModeRandomColor, 0.5f}};
    for (const Case& c : cases)
    {
        // Changing the mode field is enough for a gradient; unlike a curve value, nothing is
        // rebuilt before evaluating.
        value.minMaxState = c.mode;
        ColorRGBA4 out;
        value.Evaluate4(times, randoms, out);
        EXPECT_NEAR(out.r[0], c.red, 1e-2f) << c.mode;
    }
    // The fixed-mode gradient steps instead of blending.
    value.maxGradient.SetMode(Gradient::kModeFixed);
    value.minMaxState = MinMaxGradient::kGradientModeGradient;
    ColorRGBA4 out;
    value.Evaluate4(times, randoms, out);
    // At t = 0.25 a fixed gradient gives the colour of the next key, the white one at 1, where
    // blending gave 0.25.
    EXPECT_EQ(out.r[0], 1.0f);
}

TEST(MinMaxGradientTest, RandomColourModeDoesNotStoreItsGradient)
{
    MinMaxGradient written;
    written.minMaxState = MinMaxGradient::kGradientModeRandomColor;
    // Both keys are red, so green is 0 at any time. Green alone therefore tells this gradient from
    // the default white one.
    const GradientColorKey colors[2] = {{ColorRGBA(1, 0, 0, 1), 0.0f}, {ColorRGBA(1, 0, 0, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    written.maxGradient.SetKeys(colors, 2, alphas, 2);
    written.maxColor = ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f);
    MinMaxGradient read;
    WriteThenRead(written, read);
    EXPECT_EQ(read.minMaxState, MinMaxGradient::kGradientModeRandomColor);
    EXPECT_EQ(read.maxColor, written.maxColor);
    const float times[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ColorRGBA4 out;
    read.Evaluate4(times, times, out);
    EXPECT_EQ(out.g[0], 1.0f); // the default white gradient, not the red one
}

TEST(MinMaxGradientTest, VersionOneColoursArePacked)
{
    TypeTreeBuilder tree("MinMaxGradient");
    // The mode takes two bytes, so the tree and the data both align before the four-byte colour.
    tree.Version(1).Field("minMaxState", "SInt16", 2).Align();
    tree.Begin("minColor", "ColorRGBA").Field("rgba", "unsigned int", 4).End();
    ByteWriter data;
    data.WriteI16(MinMaxGradient::kGradientModeTwoColors);
    data.Align();
    data.WriteU32(0x80FF0000u); // bytes 0, 0, 255, 128 from the lowest
    MinMaxGradient read;
    // Set to something other than white first, so that the white found below must come from the
    // read.
    read.maxColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    ReadWithTypeTree(read, tree, data);
    EXPECT_EQ(read.minMaxState, MinMaxGradient::kGradientModeTwoColors);
    EXPECT_EQ(read.minColor.r, 0.0f);
    EXPECT_EQ(read.minColor.g, 0.0f);
    EXPECT_EQ(read.minColor.b, 1.0f);
    // The top byte is 0x80, and 128 / 255 is about 0.50196.
    EXPECT_NEAR(read.minColor.a, 0.50196f, 1e-5f);
    // The maximum colour is not in the data: white.
    EXPECT_EQ(read.maxColor, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
}
