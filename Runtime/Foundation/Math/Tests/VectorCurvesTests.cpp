/*
 * Checks curves whose keys hold vectors or quaternions: evaluation between and beyond keys,
 * interpolation of whole keys, merging of float curves into one axis, and the upkeep of tangents
 * and key lists. Most expected values come from the cubic Hermite segment, where flat slopes give
 * the mean of both keys at the midpoint, or from the rule that a slope of +infinity turns the
 * segment into a step. Curves are built key by key through the two helpers and then read back with
 * EvaluateClamp or GetKey.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/VectorCurves.h"

namespace
{
KeyframeQuat QuatKey(float time, const Quaternionf& value)
{
    KeyframeQuat k(time, value);
    return k;
}

// Every slope is 1, so a slope copied into a vector curve can be told apart from the zeros in the
// axes that were not written.
AnimationCurve FloatCurve(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& k : keys)
    {
        Keyframe key(k.first, k.second);
        key.inSlope = key.outSlope = 1.0f;
        curve.AddKey(key);
    }
    return curve;
}
} // namespace

TEST(VectorCurvesTest, StepsHoldPerComponentForVectorsAndWhollyForQuaternions)
{
    AnimationCurveQuat quat;
    KeyframeQuat a = QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // One infinite component is enough to hold all four, so x, y and z stay at 0 although their
    // own slopes are finite.
    a.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, kInfinity);
    quat.AddKey(a);
    quat.AddKey(QuatKey(1.0f, Quaternionf(1.0f, 1.0f, 1.0f, 0.0f)));
    EXPECT_EQ(quat.EvaluateClamp(0.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));

    AnimationCurveVec3 vec;
    KeyframeVec3 v0(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    v0.outSlope = Vector3f(0.0f, 0.0f, kInfinity);
    vec.AddKey(v0);
    vec.AddKey(KeyframeVec3(1.0f, Vector3f(1.0f, 1.0f, 1.0f)));
    const Vector3f half = vec.EvaluateClamp(0.5f);
    // With flat slopes at both ends the cubic passes through the mean of the keys at the midpoint,
    // so x and y reach 0.5 while z alone holds its left value.
    EXPECT_FLOAT_EQ(half.x, 0.5f);
    EXPECT_FLOAT_EQ(half.y, 0.5f);
    EXPECT_EQ(half.z, 0.0f);

    // -infinity and NaN are ordinary slope values: the segment stays cubic.
    AnimationCurveQuat notStep;
    KeyframeQuat b = QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    b.outSlope = Quaternionf(-kInfinity, NAN, 0.0f, 0.0f);
    notStep.AddKey(b);
    notStep.AddKey(QuatKey(1.0f, Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)));
    const Quaternionf r = notStep.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(r.z, 0.5f);
    EXPECT_FLOAT_EQ(r.w, 0.5f);
    // The infinite slope went into the cubic arithmetic and made x NaN, which proves that no step
    // was taken; z and w have finite slopes and still interpolate.
    EXPECT_TRUE(std::isnan(r.x));
}

TEST(VectorCurvesTest, QuaternionCurvesAreNotNormalised)
{
    AnimationCurveQuat curve;
    curve.AddKey(QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    curve.AddKey(QuatKey(1.0f, Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)));
    const Quaternionf r = curve.EvaluateClamp(0.5f);
    // The result has length about 0.707, so a caller that needs a rotation must normalise it.
    EXPECT_EQ(r, Quaternionf(0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(curve.EvaluateClamp(5.0f), Quaternionf(0.0f, 0.0f, 1.0f, 0.0f));
    // Past the last key the value never changes again, so the cached piece has no end. The cache
    // describes the latest evaluation, hence each check directly follows its own EvaluateClamp
    // call.
    EXPECT_EQ(curve.GetClampCache().timeEnd, kInfinity);
    EXPECT_EQ(curve.EvaluateClamp(-2.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // Before the first key the cached time lies 1000 below the requested one: -2 - 1000 = -1002.
    EXPECT_EQ(curve.GetClampCache().time, -1002.0f);
}

TEST(VectorCurvesTest, KeyInterpolation)
{
    KeyframeVec3 lhs(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    KeyframeVec3 rhs(2.0f, Vector3f(2.0f, 4.0f, 6.0f));
    lhs.outSlope = Vector3f(1.0f, 2.0f, kInfinity);
    rhs.inSlope = Vector3f(1.0f, 2.0f, 3.0f);
    const KeyframeVec3 mid = InterpolateKeyframeVec3(lhs, rhs, 1.0f);
    EXPECT_FLOAT_EQ(mid.value.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.value.y, 2.0f);
    EXPECT_EQ(mid.value.z, 0.0f);
    EXPECT_FLOAT_EQ(mid.outSlope.y, 2.0f);
    // The new key keeps the infinite slope, so the part to its right still steps in z after the
    // segment is split.
    EXPECT_EQ(mid.outSlope.z, kInfinity);

    KeyframeQuat q0 = QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    KeyframeQuat q1 = QuatKey(1.0f, Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    // A step can also be marked on the right key's incoming slope.
    q1.inSlope = Quaternionf(0.0f, kInfinity, 0.0f, 0.0f);
    const KeyframeQuat q = InterpolateKeyframeQuat(q0, q1, 0.5f);
    EXPECT_EQ(q.value, q0.value); // any step takes the whole left value
    EXPECT_EQ(q.inSlope.y, kInfinity);
    EXPECT_EQ(q.inSlope.x, 0.0f);
    // The slopes are worked out per component even where the value steps: w falls from 1 to 0 with
    // flat ends, and that cubic's slope at the midpoint is 1.5 * (0 - 1) = -1.5.
    EXPECT_FLOAT_EQ(q.inSlope.w, -1.5f);

    // Time 3 lies beyond the right key at 1, so the new key takes that key's value, keeps the
    // requested time and has flat slopes.
    const KeyframeQuat outside = InterpolateKeyframeQuat(q0, q1, 3.0f);
    EXPECT_EQ(outside.value, q1.value);
    EXPECT_EQ(outside.time, 3.0f);
    EXPECT_EQ(outside.inSlope, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(VectorCurvesTest, SetComponentCurveIntoAnEmptyCurve)
{
    AnimationCurve x = FloatCurve({{0.0f, 5.0f}, {1.0f, 6.0f}});
    // The wrap modes reach the target because the component index is 0; for the other axes they
    // are left alone.
    x.SetStoredWrapModes(1, 7);
    x.SetRotationOrder(2);
    AnimationCurveVec3 target;
    SetComponentCurve(x, 0, target, Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetKey(0).value, Vector3f(5.0f, 2.0f, 3.0f));
    EXPECT_EQ(target.GetKey(1).value, Vector3f(6.0f, 2.0f, 3.0f));
    EXPECT_EQ(target.GetKey(1).inSlope, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(target.GetStoredPreInfinity(), 1);
    EXPECT_EQ(target.GetStoredPostInfinity(), 2); // any other stored mode becomes clamp
    EXPECT_EQ(target.GetRotationOrder(), 2);
}

TEST(VectorCurvesTest, SetComponentCurveMergesKeyTimes)
{
    AnimationCurveVec3 target;
    // The target now has x running in a straight line from 0 to 2 with slope 1, which makes the
    // interpolated x at time 1 exactly predictable.
    SetComponentCurve(FloatCurve({{0.0f, 0.0f}, {2.0f, 2.0f}}), 0, target, Vector3f(0.0f, 0.0f, 0.0f));
    // y gets keys at 0.0000015 (too close to 0: no new key) and 1 (new key).
    SetComponentCurve(FloatCurve({{0.0000015f, 10.0f}, {1.0f, 11.0f}}), 1, target, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(target.GetKeyCount(), 3);
    EXPECT_EQ(target.GetKey(0).time, 0.0f);
    EXPECT_EQ(target.GetKey(1).time, 1.0f);
    EXPECT_EQ(target.GetKey(2).time, 2.0f);
    // x at the new key comes from the interpolated target segment.
    EXPECT_FLOAT_EQ(target.GetKey(1).value.x, 1.0f);
    // y at the key within 0.000002 takes that component key.
    EXPECT_EQ(target.GetKey(0).value.y, 10.0f);
    EXPECT_EQ(target.GetKey(1).value.y, 11.0f);
    EXPECT_EQ(target.GetKey(2).value.y, 11.0f); // clamped beyond the component's last key
    EXPECT_EQ(target.GetKey(2).outSlope.y, 0.0f);

    // A one-key component sets a constant; an empty one sets zero.
    AnimationCurve constant;
    // The time 0.5 is in neither earlier curve, so even a one-key component adds a key to the
    // target and brings the count to four.
    constant.AddKey(Keyframe(0.5f, 4.0f));
    SetComponentCurve(constant, 2, target, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(target.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetKey(i).value.z, 4.0f);
    // An empty component has no key times to add, so the count stays at four and only z changes.
    SetComponentCurve(AnimationCurve(), 2, target, Vector3f(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetKey(i).value.z, 0.0f);

    // An out-of-range component changes nothing.
    SetComponentCurve(constant, 3, target, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(target.GetKeyCount(), 4);
}

TEST(VectorCurvesTest, SetComponentCurveIntoAOneKeyQuaternionCurve)
{
    AnimationCurveQuat target;
    target.AddKey(QuatKey(0.0f, Quaternionf(0.1f, 0.2f, 0.3f, 0.4f)));
    SetComponentCurve(FloatCurve({{0.0f, 1.0f}, {1.0f, 2.0f}}), 3, target, Quaternionf::Identity());
    // The component's first key falls on the time of the target's only key and must not add a
    // second one there, so two keys remain rather than three.
    ASSERT_EQ(target.GetKeyCount(), 2);
    // The new key copies the first key, then takes w from the component.
    EXPECT_EQ(target.GetKey(1).value, Quaternionf(0.1f, 0.2f, 0.3f, 2.0f));
    EXPECT_EQ(target.GetKey(0).value.w, 1.0f);
}

TEST(VectorCurvesTest, QuaternionContinuityAndLastKeyAlignment)
{
    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.5f, -0.2f, 0.8f));
    AnimationCurveQuat curve;
    curve.AddKey(QuatKey(0.0f, q));
    // The negated quaternion is the same rotation, but interpolating from q to -q component by
    // component would pass through zero. EnsureContinuity flips the key's sign to match its
    // neighbour.
    curve.AddKey(QuatKey(1.0f, -q));
    curve.AddKey(QuatKey(2.0f, q));
    curve.EnsureContinuity();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve.GetKey(i).value, q);
    // Once the signs agree all three keys are equal, so the recalculated tangents are flat.
    EXPECT_EQ(curve.GetKey(1).outSlope, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));

    AnimationCurveQuat flipped;
    flipped.AddKey(QuatKey(0.0f, Quaternionf::Identity()));
    flipped.AddKey(QuatKey(1.0f, q));
    flipped.AddKey(QuatKey(2.0f, -Quaternionf::Identity()));
    flipped.AlignLastKey();
    // The last key is flipped to the sign of the first, so that the loop closes without a jump.
    EXPECT_EQ(flipped.GetKey(2).value, Quaternionf::Identity());
    // Smoothed around the loop: incoming from key 1, outgoing to key 1 (after the loop).
    EXPECT_FLOAT_EQ(flipped.GetKey(2).outSlope.w, 0.0f);
    // The slope coming in from key 1 and the slope going out to key 1 are equal and opposite, so
    // their mean is zero.
    EXPECT_FLOAT_EQ(flipped.GetKey(2).outSlope.y, 0.0f);

    AnimationCurveQuat smooth;
    smooth.AddKey(QuatKey(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    smooth.AddKey(QuatKey(1.0f, Quaternionf(0.0f, 1.0f, 0.0f, 1.0f)));
    smooth.AddKey(QuatKey(3.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    smooth.SmoothTangents(1, 0.0f);
    EXPECT_FLOAT_EQ(smooth.GetKey(1).outSlope.y, 0.25f); // (1 + -0.5) / 2
    smooth.SmoothTangents(0, 0.0f);
    // The first key has a neighbour on one side only, so it takes that slope whole: (1 - 0) / 1.
    EXPECT_FLOAT_EQ(smooth.GetKey(0).outSlope.y, 1.0f);
}

TEST(VectorCurvesTest, AssignKeysAndInvalidKeys)
{
    KeyframeVec3 keys[4] = {
        KeyframeVec3(0.0f, Vector3f(0.0f, 0.0f, 0.0f)), KeyframeVec3(1.0f, Vector3f(0.0f, NAN, 0.0f)),
        KeyframeVec3(2.0f, Vector3f(1.0f, 1.0f, 1.0f)), KeyframeVec3(kInfinity, Vector3f(1.0f, 1.0f, 1.0f))};
    // An infinite slope is a valid step marker, so this key must survive, while the key with a NaN
    // value and the key at infinite time are dropped.
    keys[2].inSlope = Vector3f(kInfinity, 0.0f, 0.0f);
    AnimationCurveVec3 curve;
    curve.AssignKeys(keys, keys + 4);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_TRUE(curve.IsValid());

    AnimationCurveVec3 extracted;
    ASSERT_TRUE(ExtractCurveRange(curve, extracted, 0.5f, 2.0f));
    ASSERT_EQ(extracted.GetKeyCount(), 2);
    EXPECT_EQ(extracted.GetKey(0).time, 0.0f);
    // Extraction moves the start of the range to time zero: 2 - 0.5 = 1.5.
    EXPECT_EQ(extracted.GetKey(1).time, 1.5f);

    AnimationCurveQuat quat;
    quat.AddKey(QuatKey(0.0f, Quaternionf::Identity()));
    // The loop key repeats the first key's value at the given time.
    quat.AddLoopKey(1.0f);
    ASSERT_EQ(quat.GetKeyCount(), 2);
    EXPECT_EQ(quat.GetKey(1).value, Quaternionf::Identity());
}
