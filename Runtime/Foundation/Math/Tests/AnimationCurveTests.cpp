/*
 * Checks AnimationCurve's evaluation, caching, wrapping, key editing and searching, together with
 * the free Hermite, interpolation and range extraction functions. Small helper curves keep the
 * expected numbers easy to work out by hand. Many tests read the cache after an evaluation to see
 * which path was taken: a start time of +infinity means that it is empty. Statements within a test
 * therefore depend on their order, since an evaluation may fill the cache and an edit may clear
 * it. Exact comparisons are used where a value must be passed through untouched, and tolerant ones
 * where it is computed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/AnimationCurve.h"

namespace
{
// Sets both tangents explicitly, incoming first. The two-argument Keyframe constructor is used
// directly where flat tangents are wanted.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// A straight line from (0, 0) to (2, 4): value = 2·time inside the key range.
AnimationCurve Line()
{
    // Both tangents equal the chord slope (4 - 0) / (2 - 0) = 2, which reduces the Hermite cubic
    // to a straight line.
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f, 2.0f, 2.0f));
    curve.AddKey(Key(2.0f, 4.0f, 2.0f, 2.0f));
    return curve;
}

AnimationCurve ThreeKeys()
{
    // The segments have slopes 2 and -1 and different lengths, so a test can tell the incoming
    // slope from the outgoing one. The smoothing and linear slope expectations are derived from
    // these two numbers.
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f, 0.0f, 0.0f));
    curve.AddKey(Key(1.0f, 2.0f, 0.0f, 0.0f));
    curve.AddKey(Key(3.0f, 0.0f, 0.0f, 0.0f));
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& k : curve.GetKeys())
        times.push_back(k.time);
    return times;
}
} // namespace

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(1.0f), 0.0f);
    EXPECT_FALSE(empty.IsValid());
    // The range of an empty curve is inverted, its start above its end, so no time lies inside it.
    EXPECT_EQ(empty.GetRange().first, kInfinity);
    EXPECT_EQ(empty.GetRange().second, -kInfinity);
    EXPECT_EQ(empty.FindIndex(0.0f), -1);
    EXPECT_EQ(empty.FindClosestKeyIndex(0.0f), -1);

    AnimationCurve single;
    single.AddKey(Keyframe(3.0f, 7.0f));
    EXPECT_TRUE(single.IsValid());
    for (float t : {-100.0f, 3.0f, 5.0f})
    {
        EXPECT_EQ(single.Evaluate(t), 7.0f);
        EXPECT_EQ(single.EvaluateClamp(t), 7.0f);
        EXPECT_EQ(single.EvaluateWithoutCache(t), 7.0f);
    }
    // A single key is answered directly, without building a segment, so the cache keeps its empty
    // marker.
    EXPECT_EQ(single.GetCache().time, kInfinity); // not touched

    // One key at an infinite time makes the whole curve invalid, and evaluation then gives 0 even
    // right beside the finite key with value 1.
    AnimationCurve infinite;
    infinite.AddKey(Keyframe(0.0f, 1.0f));
    infinite.AddKey(Keyframe(kInfinity, 2.0f));
    EXPECT_FALSE(infinite.IsValid());
    EXPECT_EQ(infinite.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurveTest, SlopesAndSteps)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f, 1.0f, 1.0f));
    curve.AddKey(Key(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(0.5f), 0.5f);

    // Ease in and out: zero slopes give the smoothstep.
    AnimationCurve ease;
    ease.AddKey(Keyframe(0.0f, 0.0f));
    ease.AddKey(Keyframe(1.0f, 1.0f));
    // 3t² - 2t³ at t = 0.25 is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(ease.EvaluateWithoutCache(0.25f), 0.15625f);

    // +infinity on either side of the segment holds the left value.
    for (int side = 0; side < 2; ++side)
    {
        // Side 0 puts the infinity on the left key's outgoing slope, side 1 on the right key's
        // incoming slope; either one alone must make the segment a step.
        AnimationCurve step;
        step.AddKey(Key(0.0f, 0.0f, 1.0f, side == 0 ? kInfinity : 1.0f));
        step.AddKey(Key(1.0f, 1.0f, side == 1 ? kInfinity : 1.0f, 1.0f));
        for (float t : {0.0f, 0.3f, 0.99f, 0.9999f})
        {
            EXPECT_EQ(step.Evaluate(t), 0.0f) << t;
            EXPECT_EQ(step.EvaluateClamp(t), 0.0f) << t;
            EXPECT_EQ(step.EvaluateWithoutCache(t), 0.0f) << t;
        }
        // The held value ends just before the right key: at its exact time the curve already has
        // that key's value.
        EXPECT_EQ(step.Evaluate(1.0f), 1.0f);
    }

    // -infinity and NaN slopes are not steps.
    AnimationCurve notStep;
    notStep.AddKey(Key(0.0f, 0.0f, 0.0f, -kInfinity));
    notStep.AddKey(Keyframe(1.0f, 1.0f));
    // Only shows that the left value is not held. The arithmetic on an infinite slope may give an
    // infinity or NaN, and both pass this check.
    EXPECT_NE(notStep.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurveTest, ShortSegmentsUseAMinimumDuration)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(0.00005f, 1.0f));
    // The result is ignored; the call is there to fill the cache that is read below.
    curve.Evaluate(0.00002f);
    const AnimationCurve::Cache& cache = curve.GetCache();
    // dx = 0.0001: a = -2·dy / dx³, b = 3·dy / dx².
    EXPECT_FLOAT_EQ(cache.coeff[0], -2.0f / (0.0001f * 0.0001f) / 0.0001f);
    EXPECT_FLOAT_EQ(cache.coeff[1], 3.0f / (0.0001f * 0.0001f));
    EXPECT_EQ(cache.coeff[2], 0.0f);
    EXPECT_EQ(cache.coeff[3], 0.0f);
    EXPECT_EQ(cache.time, 0.0f);
    // The minimum duration affects only the coefficients. The cached window still ends at the real
    // key time, half of dx, where the cubic has reached just 0.5.
    EXPECT_EQ(cache.timeEnd, 0.00005f);
}

TEST(AnimationCurveTest, ClampWrapCachesConstants)
{
    AnimationCurve curve = Line();
    // 8 and 1 are script numbers that both store as the same clamp mode.
    curve.SetPreInfinity(8);  // clamp
    curve.SetPostInfinity(1); // clamp
    EXPECT_EQ(curve.Evaluate(-5.0f), 0.0f);
    // Before the first key the cached constant covers a window starting 1000 before the requested
    // time: -5 - 1000 = -1005. It ends at the first key, so -900 falls inside.
    EXPECT_EQ(curve.GetCache().time, -1005.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(-900.0f), 0.0f); // hits the cache

    EXPECT_EQ(curve.Evaluate(9.0f), 4.0f);
    EXPECT_EQ(curve.GetCache().time, 2.0f);
    // After the last key the constant holds without end, so later times need no new window.
    EXPECT_EQ(curve.GetCache().timeEnd, kInfinity);
    EXPECT_EQ(curve.Evaluate(2.0f), 4.0f);
}

TEST(AnimationCurveTest, RepeatWrapThroughTheCache)
{
    AnimationCurve curve = Line();
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    EXPECT_EQ(curve.GetStoredPostInfinity(), AnimationCurve::kWrapRepeat);
    // Exactly at the last key: the value at the first.
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 0.0f);
    // The keys span 2, so 5 wraps to 5 - 2·2 = 1, where the line has value 2.
    EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), 2.0f);
    // The cache covers the segment shifted into the repeated cycle.
    EXPECT_FLOAT_EQ(curve.GetCache().time, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetCache().timeEnd, 6.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(5.5f), 3.0f);
    // Negative times wrap upwards into the range: -0.5 becomes 1.5 and -3 becomes 1.
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), 3.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-3.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(5.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(-0.5f), 3.0f);
}

TEST(AnimationCurveTest, PingPongAndDefaultWrapEvaluateWithoutTheCache)
{
    AnimationCurve curve = Line();
    curve.SetPreInfinity(4);
    curve.SetPostInfinity(4);
    EXPECT_EQ(curve.GetStoredPreInfinity(), AnimationCurve::kWrapPingPong);
    // Fills the cache with an ordinary segment first, so that the unchanged start time below
    // proves the ping-pong evaluations went round it.
    curve.Evaluate(1.0f);
    const float cachedTime = curve.GetCache().time;
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), 2.0f);  // bounced back to 1
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), 1.0f); // bounced to 0.5
    EXPECT_FLOAT_EQ(curve.Evaluate(5.5f), 3.0f);  // 1.5
    EXPECT_EQ(curve.GetCache().time, cachedTime);

    // Script mode 0 stores the default mode, which reads back as 0 and repeats.
    curve.SetPostInfinity(0);
    EXPECT_EQ(curve.GetStoredPostInfinity(), AnimationCurve::kWrapDefault);
    EXPECT_EQ(curve.GetPostInfinity(), 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 1.0f);
    // Through the uncached path the last key's time is inside the range.
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 4.0f);
    EXPECT_EQ(curve.GetCache().time, kInfinity); // invalidated by the setter, not filled since

    // Unknown stored modes repeat as well.
    curve.SetStoredWrapModes(17, 17);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), 3.0f);
    // An unknown stored mode reads back as 8 although it repeats. Writing that 8 back through the
    // setter would store clamp, so the round trip does not preserve behaviour.
    EXPECT_EQ(curve.GetPostInfinity(), 8);
}

TEST(AnimationCurveTest, WrapModeNumbering)
{
    // Each pair is input, then expected output. Script numbers without a stored counterpart, such
    // as -1, become clamp (2). Script 1 also stores as 2 and reads back as 8, so the two mappings
    // are not inverses.
    const int toStored[][2] = {{2, 1}, {4, 0}, {0, 3}, {1, 2}, {8, 2}, {-1, 2}};
    for (const auto& c : toStored)
        EXPECT_EQ(AnimationCurve::ScriptToStoredWrapMode(c[0]), c[1]) << c[0];
    const int toScript[][2] = {{1, 2}, {0, 4}, {3, 0}, {2, 8}, {9, 8}};
    for (const auto& c : toScript)
        EXPECT_EQ(AnimationCurve::StoredToScriptWrapMode(c[0]), c[1]) << c[0];
}

TEST(AnimationCurveTest, EvaluateClampIgnoresWrapModesAndCallerCachesStayApart)
{
    AnimationCurve curve = Line();
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    // Repeat would give 2 at this time; clamping gives the last key's value, 4.
    EXPECT_EQ(curve.EvaluateClamp(5.0f), 4.0f);
    EXPECT_EQ(curve.GetClampCache().time, 2.0f);
    EXPECT_EQ(curve.EvaluateClamp(-3.0f), 0.0f);
    EXPECT_EQ(curve.GetClampCache().time, -1003.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(1.5f), 3.0f);
    // All three clamped evaluations left the main cache empty, so the two caches cannot serve each
    // other's constants.
    EXPECT_EQ(curve.GetCache().time, kInfinity);

    AnimationCurve::Cache mine;
    // With a caller's cache the segment is written there and the curve's own cache stays as it
    // was.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, &mine), 1.0f);
    EXPECT_EQ(mine.time, 0.0f);
    EXPECT_EQ(curve.GetCache().time, kInfinity);
}

TEST(AnimationCurveTest, AddKeyKeepsTimesSortedAndUnique)
{
    AnimationCurve curve;
    // The return value is the index at which the key landed, and earlier indices shift when a key
    // goes in before them. A duplicate time gives -1 and leaves the existing key's value alone, as
    // the value 1 rather than 9 shows.
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 1.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(0.0f, 1.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 1.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(3.0f, 1.0f)), 3);
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 9.0f)), -1);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);

    // The cache must be filled before the insertion, or the check that AddKey clears it would
    // prove nothing.
    curve.Evaluate(0.5f);
    EXPECT_NE(curve.GetCache().time, kInfinity);
    curve.AddKey(Keyframe(0.5f, 0.0f));
    EXPECT_EQ(curve.GetCache().time, kInfinity);
}

TEST(AnimationCurveTest, MoveKey)
{
    AnimationCurve curve = ThreeKeys();
    // The result is the index after re-sorting: moving time 0 to 2 puts the key between 1 and 3,
    // at index 1.
    EXPECT_EQ(curve.MoveKey(0, Key(2.0f, 5.0f, 0.0f, 0.0f)), 1);
    EXPECT_EQ(Times(curve), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).value, 5.0f);

    // Within 0.00001 of a neighbour: the key keeps its old time.
    EXPECT_EQ(curve.MoveKey(1, Key(2.999995f, 6.0f, 0.0f, 0.0f)), 1);
    EXPECT_EQ(Times(curve), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).value, 6.0f);

    // Exactly on the first or last remaining key: not lost, kept at its old time.
    EXPECT_EQ(curve.MoveKey(1, Key(1.0f, 7.0f, 0.0f, 0.0f)), 1);
    EXPECT_EQ(Times(curve), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).value, 7.0f);
    EXPECT_EQ(curve.MoveKey(1, Key(3.0f, 8.0f, 0.0f, 0.0f)), 1);
    EXPECT_EQ(Times(curve), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).value, 8.0f);
    // The refusal also applies across other keys: the last key, sent to time 1, stays at 3 and at
    // index 2, yet takes the new value.
    EXPECT_EQ(curve.MoveKey(2, Key(1.0f, 9.0f, 0.0f, 0.0f)), 2);
    EXPECT_EQ(curve.GetKey(2).value, 9.0f);

    // Outside the range the key simply moves there.
    EXPECT_EQ(curve.MoveKey(2, Key(-4.0f, 1.0f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(Times(curve), (std::vector<float>{-4.0f, 1.0f, 2.0f}));

    // An index equal to the key count or below zero gives -1 and changes nothing.
    EXPECT_EQ(curve.MoveKey(3, Keyframe(0.0f, 0.0f)), -1);
    EXPECT_EQ(curve.MoveKey(-1, Keyframe(0.0f, 0.0f)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
}

TEST(AnimationCurveTest, RemovingKeys)
{
    AnimationCurve curve = ThreeKeys();
    curve.AddKey(Keyframe(4.0f, NAN));
    // Infinite slopes describe steps and are valid, so this key must survive; only a NaN value or
    // time is removed here.
    curve.AddKey(Key(5.0f, 1.0f, kInfinity, -kInfinity));
    // Added last because NaN compares false with every time, which would upset the sorted search
    // of a later insertion.
    curve.AddKey(Keyframe(NAN, 1.0f));
    curve.Evaluate(0.5f);
    const float cached = curve.GetCache().time;
    curve.RemoveInvalidKeys();
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0f, 1.0f, 3.0f, 5.0f}));
    EXPECT_EQ(curve.GetCache().time, cached); // caches kept

    // The pointers form a half-open range into the curve's own key storage, so the keys at 1 and 3
    // go and the one at 5 stays. They must not be kept across an edit of the curve.
    curve.RemoveKeys(&curve.GetKey(1), &curve.GetKey(1) + 2);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0f, 5.0f}));
    EXPECT_EQ(curve.GetCache().time, kInfinity);
    Keyframe outside;
    // A range that does not lie in the curve's storage is ignored.
    curve.RemoveKeys(&outside, &outside + 1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
}

TEST(AnimationCurveTest, SmoothingTangents)
{
    AnimationCurve curve = ThreeKeys();
    curve.SmoothTangents(1, 0.0f);
    // previous slope 2, next slope -1: the average.
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 0.5f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 0.5f);
    // A weight of 1 takes the previous segment's slope alone, where 0 took the mean (2 - 1) / 2 =
    // 0.5.
    curve.SmoothTangents(1, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, 2.0f);
    // An end key has a segment on one side only, so its slope is that segment's: 2 at the start
    // and -1 at the end.
    curve.SmoothTangents(0, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 2.0f);
    curve.SmoothTangents(2, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);

    AnimationCurve smoothed = ThreeKeys();
    // The new key makes the segment slopes 2, 0 and -2. It and both its neighbours are smoothed,
    // giving 1, -1 and, at the end, -2.
    EXPECT_EQ(smoothed.AddKeyAndSmooth(2.0f, 2.0f), 2);
    EXPECT_FLOAT_EQ(smoothed.GetKey(1).outSlope, 1.0f); // neighbours 0 and 2, slopes 2 and 0
    EXPECT_FLOAT_EQ(smoothed.GetKey(2).outSlope, -1.0f);
    EXPECT_FLOAT_EQ(smoothed.GetKey(3).inSlope, -2.0f);
    EXPECT_EQ(smoothed.AddKeyAndSmooth(2.0f, 5.0f), -1);
}

TEST(AnimationCurveTest, LoopSmoothingAndLoopKeys)
{
    // Around the loop the last key repeats the first: both get the same slope.
    AnimationCurve curve = ThreeKeys();
    curve.SmoothTangentsLoop(0, 0.0f);
    curve.SmoothTangentsLoop(2, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 0.5f); // incoming -1 (3 → 0 wraps), outgoing 2
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, 0.5f);

    AnimationCurve open;
    open.AddKey(Key(0.0f, 1.0f, 0.0f, 3.0f));
    open.AddKey(Key(1.0f, 2.0f, 0.0f, 0.0f));
    // Appends a key at the given time with the first key's value, then smooths both ends as one
    // point. The first key's outgoing slope of 3 is replaced.
    open.AddLoopKey(2.0f);
    ASSERT_EQ(open.GetKeyCount(), 3);
    EXPECT_EQ(open.GetKey(2).value, 1.0f);
    EXPECT_FLOAT_EQ(open.GetKey(0).outSlope, 0.0f); // incoming -1, outgoing 1
    EXPECT_FLOAT_EQ(open.GetKey(2).inSlope, open.GetKey(0).outSlope);
    // A loop time on an existing key adds nothing.
    open.AddLoopKey(1.0f);
    EXPECT_EQ(open.GetKeyCount(), 3);
}

TEST(AnimationCurveTest, LinearSlopesAndTimeScaling)
{
    AnimationCurve curve = ThreeKeys();
    curve.Evaluate(0.5f);
    const float cached = curve.GetCache().time;
    curve.SetLinearSlopes();
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, -1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);
    // No segment lies before the first key, so its incoming slope is left untouched.
    EXPECT_EQ(curve.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(curve.GetCache().time, cached);
    // SetLinearSlopes keeps the cache, so a time in the cached segment 0..1 would still use the
    // cubic built from the old slopes until this call.
    curve.InvalidateCache();
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 1.0f);

    const float before = curve.Evaluate(0.7f);
    // Times double and slopes halve, so the value at 0.7 is found again at 1.4.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(Times(curve), (std::vector<float>{0.0f, 2.0f, 6.0f}));
    EXPECT_FLOAT_EQ(curve.GetKey(1).outSlope, -0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.4f), before);
}

TEST(AnimationCurveTest, Searches)
{
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(Keyframe(float(i), 0.0f));
    EXPECT_EQ(curve.FindIndex(0.0f), -1);
    EXPECT_EQ(curve.FindIndex(9.0f), -1);
    EXPECT_EQ(curve.FindIndex(0.5f), 0);
    // FindIndex returns the last key strictly before the time, so a time exactly on key 4 gives 3.
    // Times at or before the first key, and at or past the last, give -1.
    EXPECT_EQ(curve.FindIndex(4.0f), 3);
    EXPECT_EQ(curve.FindIndex(4.5f), 4);

    // Hints on either side of the answer, on the last key and past the end. A hint may affect only
    // the search, not the result, and times outside the range give the first or last segment (0 or
    // 8).
    const int hints[] = {0, 2, 5, 8, 9, 42};
    for (int hint : hints)
    {
        EXPECT_EQ(curve.FindIndexWithHint(hint, 4.5f), 4) << hint;
        EXPECT_EQ(curve.FindIndexWithHint(hint, -3.0f), 0) << hint;
        EXPECT_EQ(curve.FindIndexWithHint(hint, 30.0f), 8) << hint;
    }

    EXPECT_EQ(curve.FindClosestKeyIndex(4.4f), 4);
    EXPECT_EQ(curve.FindClosestKeyIndex(4.6f), 5);
    EXPECT_EQ(curve.FindClosestKeyIndex(4.5f), 4); // the earlier key wins ties
    EXPECT_EQ(curve.FindClosestKeyIndex(-1.0f), 0);
    EXPECT_EQ(curve.FindClosestKeyIndex(12.0f), 9);

    struct Case
    {
        int hint;
        float time;
        int lhs, rhs;
    };
    // Here a key's exact time starts its segment (3.0 gives 3 and 4), unlike in FindIndex. At the
    // last key both indices name that key, and hints of -1 or 77 are tolerated.
    const Case cases[] = {
        {3, 4.5f, 4, 5}, {3, 3.0f, 3, 4}, {3, 2.5f, 2, 3},  {3, 8.5f, 8, 9},
        {0, 9.0f, 9, 9}, {8, 0.5f, 0, 1}, {-1, 6.5f, 6, 7}, {77, 6.5f, 6, 7},
    };
    for (const Case& c : cases)
    {
        AnimationCurve::Cache cache;
        cache.index = c.hint;
        // Starting values that no search returns, so an output left unwritten would show up.
        int lhs = -5, rhs = -5;
        curve.FindIndexForSampling(cache, c.time, lhs, rhs);
        EXPECT_EQ(lhs, c.lhs) << c.hint << " " << c.time;
        EXPECT_EQ(rhs, c.rhs) << c.hint << " " << c.time;
    }
}

TEST(AnimationCurveTest, HermiteBasisAndKeyInterpolation)
{
    // The arguments are the parameter, left value, left slope, right slope and right value. At 0
    // and 1 the basis must reproduce these exactly.
    EXPECT_EQ(HermiteInterpolate(0.0f, 2.0f, 5.0f, 7.0f, 3.0f), 2.0f);
    EXPECT_EQ(HermiteInterpolate(1.0f, 2.0f, 5.0f, 7.0f, 3.0f), 3.0f);
    EXPECT_EQ(HermiteDerivative(0.0f, 2.0f, 5.0f, 7.0f, 3.0f), 5.0f);
    EXPECT_EQ(HermiteDerivative(1.0f, 2.0f, 5.0f, 7.0f, 3.0f), 7.0f);

    const Keyframe lhs = Key(1.0f, 0.0f, 0.0f, 2.0f);
    const Keyframe rhs = Key(3.0f, 4.0f, 2.0f, 0.0f);
    Keyframe mid = InterpolateKeyframe(lhs, rhs, 2.0f);
    EXPECT_EQ(mid.time, 2.0f);
    EXPECT_FLOAT_EQ(mid.value, 2.0f);
    EXPECT_FLOAT_EQ(mid.inSlope, 2.0f);
    EXPECT_FLOAT_EQ(mid.outSlope, 2.0f);

    // Outside the two keys the nearer value is held and the slope is flat, while the result
    // carries the requested time rather than the key's.
    Keyframe before = InterpolateKeyframe(lhs, rhs, 0.0f);
    EXPECT_EQ(before.value, 0.0f);
    EXPECT_EQ(before.time, 0.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    Keyframe after = InterpolateKeyframe(lhs, rhs, 3.5f);
    EXPECT_EQ(after.value, 4.0f);
    EXPECT_EQ(after.inSlope, 0.0f);

    // Inside a step the new key repeats the left value with infinite slopes on both sides, so
    // splitting the segment there leaves both halves as steps.
    const Keyframe step = InterpolateKeyframe(Key(1.0f, 5.0f, 0.0f, kInfinity), rhs, 2.0f);
    EXPECT_EQ(step.value, 5.0f);
    EXPECT_EQ(step.inSlope, kInfinity);
    EXPECT_EQ(step.outSlope, kInfinity);

    // The two times are neighbouring floats, about 1.2e-7 apart, and both slopes must come out as
    // one exact finite value.
    const Keyframe tiny = InterpolateKeyframe(Keyframe(1.0f, 0.0f), Keyframe(1.0000001f, 1.0f), 1.0000001f);
    EXPECT_EQ(tiny.inSlope, 5729578.0f);
    EXPECT_EQ(tiny.outSlope, 5729578.0f);
}

TEST(AnimationCurveTest, ExtractCurveRange)
{
    AnimationCurve in = Line();
    AnimationCurve out;
    out.SetStoredWrapModes(1, 0);
    // A range only 0.0005 long is refused, as is any extraction from an empty curve on the next
    // line.
    EXPECT_FALSE(ExtractCurveRange(in, out, 1.0f, 1.0005f));
    EXPECT_FALSE(ExtractCurveRange(AnimationCurve(), out, 0.0f, 1.0f));

    // Starting before the first key leaves the result beginning after 0.
    ASSERT_TRUE(ExtractCurveRange(in, out, -1.0f, 1.0f));
    // Times are shifted by the start of the range: the key at 0 lands at 0 - (-1) = 1 and the end
    // at 1 - (-1) = 2.
    EXPECT_EQ(Times(out), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(out.GetKey(0).value, 0.0f);
    EXPECT_FLOAT_EQ(out.GetKey(1).value, 2.0f);
    EXPECT_FLOAT_EQ(out.GetKey(1).inSlope, 2.0f);
    // The output's own wrap modes, set before the extraction, are kept rather than replaced by the
    // input's.
    EXPECT_EQ(out.GetStoredPreInfinity(), 1);
    EXPECT_EQ(out.GetStoredPostInfinity(), 0);

    // Starting between keys: the first key is interpolated at time 0.
    AnimationCurve three = ThreeKeys();
    ASSERT_TRUE(ExtractCurveRange(three, out, 0.5f, 3.0f));
    EXPECT_EQ(Times(out), (std::vector<float>{0.0f, 0.5f, 2.5f}));
    EXPECT_FLOAT_EQ(out.GetKey(0).value, three.EvaluateClamp(0.5f));
    EXPECT_EQ(out.GetKey(1).value, 2.0f);
    EXPECT_EQ(out.GetKey(2).value, 0.0f);

    // A range inside one segment gives two interpolated keys.
    ASSERT_TRUE(ExtractCurveRange(three, out, 1.5f, 2.5f));
    EXPECT_EQ(Times(out), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(out.GetKey(1).value, three.EvaluateClamp(2.5f));

    // Both ends within 0.001 of the same key: one key, not two at the same time.
    ASSERT_TRUE(ExtractCurveRange(three, out, 0.9995f, 1.0006f));
    ASSERT_EQ(out.GetKeyCount(), 1);
    // Subtracting 0.9995 from 1 in float leaves a rounding error that is large relative to 0.0005,
    // hence the absolute tolerance.
    EXPECT_NEAR(out.GetKey(0).time, 0.0005f, 1e-7f);
    EXPECT_EQ(out.GetKey(0).value, 2.0f);

    // The output may be the input.
    ASSERT_TRUE(ExtractCurveRange(three, three, 1.0f, 3.0f));
    EXPECT_EQ(Times(three), (std::vector<float>{0.0f, 2.0f}));
}
