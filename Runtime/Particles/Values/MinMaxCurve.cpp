/*
 * Evaluates a particle quantity for four lanes at once and finds the range of its value, its
 * integral and its double integral over 0..1. BuildFastForm bakes mode, scalar and curves into
 * maxForm and minForm; Evaluate4 reads those forms, or the keys themselves when a curve does not
 * fit. The setters rebuild the forms, but code that writes the public fields directly must call
 * BuildFastForm before evaluating. The range functions gather candidate values in a Range and put
 * the pair in order at the end.
 */
#include "Runtime/Particles/Values/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The constant of a two-constants curve: its first key's value; a curve
// without keys holds 0.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// The constant modes use the four floats of segment0 as four equal lanes, not as cubic
// coefficients.
void Fill(float (&lanes)[4], float value)
{
    for (float& v : lanes)
        v = value;
}

// A random value of 0 gives lo and 1 gives hi; lo may be the larger of the two.
void Lerp4(const float lo[4], const float hi[4], const float randoms[4], float out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = lo[k] + (hi[k] - lo[k]) * randoms[k];
}

// Starts as [0, 0], which suits integrals because they are 0 at t = 0. A search that must not take
// in 0 starts from (+infinity, -infinity) instead, so the first value added sets both ends.
struct Range
{
    float min = 0.0f, max = 0.0f;
    void Add(float v)
    {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    void Add(const Range& other)
    {
        min = std::min(min, other.min);
        max = std::max(max, other.max);
    }
    // Scaling by a negative factor swaps the ends, so they are put back in order here.
    std::pair<float, float> Ordered() const { return min <= max ? std::pair(min, max) : std::pair(max, min); }
};

// The integral of a constant runs in a straight line from 0 to value at t = 1, so -3 gives [-3,
// 0].
Range ConstantIntegralRange(float value)
{
    return value > 0.0f ? Range{0.0f, value} : Range{value, 0.0f};
}

// Widens range by the values a curve takes: its keys and the extremes
// inside each segment (the roots of the cubic's derivative).
void AddCurveRange(const AnimationCurve& curve, Range& range)
{
    const int n = curve.GetKeyCount();
    // A curve without keys adds nothing, so the caller's starting range stands.
    if (n == 0)
        return;
    range.Add(curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        GetCurveSegmentCubic(curve, i, c);
        const float start = curve.GetKey(i).time;
        const float duration = curve.GetKey(i + 1).time - start;
        float roots[2];
        int count = 0;
        // The derivative is a3 * t^2 + b2 * t + c[2], with t counted from the segment's start.
        const float a3 = 3.0f * c[0], b2 = 2.0f * c[1];
        // Without a cubic term the derivative is a line with one root, and dividing by a3 would
        // blow up. For c = {0, -1, 1, 0}, b2 is -2 and the root 0.5, where the value is 0.25. If
        // b2 is tiny too, the segment has no inner extreme to add.
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                roots[count++] = -c[2] / b2;
        }
        else
        {
            // A negative discriminant means the segment only rises or only falls, so its ends
            // suffice.
            const float disc = b2 * b2 - 4.0f * a3 * c[2];
            if (disc >= 0.0f)
            {
                const float s = std::sqrt(disc);
                roots[count++] = (-b2 + s) / (2.0f * a3);
                roots[count++] = (-b2 - s) / (2.0f * a3);
            }
        }
        // Roots outside the segment belong to a part of the cubic that the curve never shows.
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < curve.GetKey(i + 1).time)
                range.Add(EvaluateCubic(c, roots[r]));
        range.Add(EvaluateCubic(c, duration));
    }
}

// Range of an integral over one segment [start, end] whose plain cubic (in
// time local to start) is plain: its value at the roots of the plain cubic inside the segment and
// at the segment's end.
template <class Integral>
void AddIntegralRange(const float (&plain)[4], float start, float end, const Integral& integral, Range& range)
{
    float roots[3];
    const int count = SolvePolynomialRoots(plain[0], plain[1], plain[2], plain[3], roots);
    // The roots are local to the segment while integral takes curve time, hence the added start.
    for (int r = 0; r < count; ++r)
        if (start <= start + roots[r] && start + roots[r] < end)
            range.Add(integral(start + roots[r]));
    // The start needs no entry: it is the end of the segment before, or the 0 at t = 0 that the
    // range already holds.
    range.Add(integral(end));
}

// Forms evaluate four lanes at a time, so one time fills them all and the first result is taken.
template <class Form> float EvaluateIntegralAt(const Form& form, float t)
{
    const float times[4] = {t, t, t, t};
    float out[4];
    form.EvaluateIntegral(times, out);
    return out[0];
}

Range TwoSegmentIntegralRange(const TwoSegmentCurve& plain)
{
    // Integrates a copy, because the roots must come from the coefficients of plain.
    TwoSegmentCurve integrated = plain;
    integrated.Integrate();
    const auto integral = [&](float t) { return EvaluateIntegralAt(integrated, t); };
    Range range;
    AddIntegralRange(plain.segment0, 0.0f, plain.split, integral, range);
    AddIntegralRange(plain.segment1, plain.split, 1.0f, integral, range);
    return range;
}

// The queries cover t in 0..1, so the last segment (ending at 1.01) is cut at 1.
Range SegmentedIntegralRange(const SegmentedPolynomialCurve& plain)
{
    SegmentedPolynomialCurve integrated = plain;
    integrated.Integrate();
    const auto integral = [&](float t) { return EvaluateIntegralAt(integrated, t); };
    Range range;
    for (int i = 0; i < plain.segmentCount; ++i)
    {
        const float start = plain.SegmentStart(i);
        const float end = i + 1 == plain.segmentCount ? 1.0f : plain.endTimes[i];
        AddIntegralRange(plain.coefficients[i], start, end, integral, range);
    }
    return range;
}

// Takes form by value because integration changes it. The range comes from 20 samples, not from
// exact extremes: 0.05 to 0.20 in the first step, up to 0.85 to 1.00 in the fifth.
template <class Form> Range SampledDoubleIntegralRange(Form form)
{
    form.DoubleIntegrate();
    Range range;
    float times[4] = {0.05f, 0.10f, 0.15f, 0.20f};
    for (int step = 0; step < 5; ++step)
    {
        float out[4];
        form.EvaluateDoubleIntegral(times, out);
        for (int k = 0; k < 4; ++k)
        {
            range.Add(out[k]);
            times[k] += 0.2f;
        }
    }
    return range;
}

// The union of a range over both forms: the fast forms when they are valid,
// else the segmented forms. A curve that needs more than eight segments is
// ranged by its values times fallbackFactor (the integral over 0..1 of a value
// stays within the value's range, the double integral within half of it).
template <class FastRange, class SegmentedRange>
Range RangeOfBothForms(const MinMaxCurve& value, FastRange fastRange, SegmentedRange segmentedRange,
                       float fallbackFactor)
{
    Range range;
    // The forms already contain the scalar. In single-curve mode minForm is built from maxCurve as
    // well, so adding it changes nothing. Two constants never set the flag and take the path
    // below.
    if (value.fastFormValid)
    {
        range = fastRange(value.maxForm);
        range.Add(fastRange(value.minForm));
        return range;
    }
    const AnimationCurve* curves[2] = {&value.maxCurve, value.UsesTwoValues() ? &value.minCurve : &value.maxCurve};
    for (const AnimationCurve* curve : curves)
    {
        SegmentedPolynomialCurve form;
        if (form.Build(*curve, value.scalar))
        {
            range.Add(segmentedRange(form));
            continue;
        }
        Range keys{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
        AddCurveRange(*curve, keys);
        // Key values are unscaled, so the scalar enters here. Values in -2..4 with scalar 1 and
        // factor 0.5 give -1..2. The ends are added one by one because a negative factor swaps
        // them.
        const float factor = value.scalar * fallbackFactor;
        range.Add(keys.min * factor);
        range.Add(keys.max * factor);
    }
    return range;
}
} // namespace

MinMaxCurve::MinMaxCurve()
    : scalar(1.0f), minMaxState(kCurveModeConstant), fastFormValid(false), maxCurve(kMemParticles),
      minCurve(kMemParticles)
{
    // Fills the lanes of maxForm, so a new object can be evaluated without calling a setter.
    BuildFastForm();
}

// The flag speaks for the curve modes only and stays false for constants, although their lanes are
// filled. A single curve goes into both forms, so the blend in EvaluateFast4 gives the same value
// for any random number. If maxForm fails, minForm keeps its old content, which the false flag
// keeps Evaluate4 from reading.
bool MinMaxCurve::BuildFastForm()
{
    if (minMaxState == kCurveModeConstant)
    {
        Fill(maxForm.segment0, scalar);
        fastFormValid = false;
    }
    else if (minMaxState == kCurveModeTwoConstants)
    {
        Fill(minForm.segment0, float(double(FirstKeyValue(minCurve)) * double(scalar)));
        Fill(maxForm.segment0, float(double(FirstKeyValue(maxCurve)) * double(scalar)));
        fastFormValid = false;
    }
    else if (!maxForm.Build(maxCurve, scalar))
        fastFormValid = false;
    else
        fastFormValid = minForm.Build(minMaxState == kCurveModeTwoCurves ? minCurve : maxCurve, scalar);
    return fastFormValid;
}

void MinMaxCurve::SetScalar(float value)
{
    // The scalar is multiplied into the forms, so storing it alone would leave Evaluate4 on the
    // old scale.
    scalar = value;
    BuildFastForm();
}

void MinMaxCurve::SetMode(int16_t mode)
{
    // The mode decides whether segment0 holds lanes or coefficients, so a change without a rebuild
    // would misread it.
    minMaxState = mode;
    BuildFastForm();
}

void MinMaxCurve::SetMaxCurve(const AnimationCurve& curve)
{
    maxCurve.AssignKeys(curve.GetKeys().begin(), curve.GetKeys().end());
    // The cache may describe a segment of the old keys, so it is dropped before the rebuild.
    maxCurve.InvalidateCache();
    BuildFastForm();
}

void MinMaxCurve::SetMinCurve(const AnimationCurve& curve)
{
    minCurve.AssignKeys(curve.GetKeys().begin(), curve.GetKeys().end());
    minCurve.InvalidateCache();
    BuildFastForm();
}

void MinMaxCurve::Evaluate4(const float times[4], const float randoms[4], float out[4]) const
{
    // The mode is tested before the flag, since a false flag alone would send constants to the
    // slow path. Constants ignore times, and only the two-value modes depend on randoms.
    if (minMaxState == kCurveModeConstant)
        std::copy(maxForm.segment0, maxForm.segment0 + 4, out);
    else if (minMaxState == kCurveModeTwoConstants)
        Lerp4(minForm.segment0, maxForm.segment0, randoms, out);
    else if (fastFormValid)
        EvaluateFast4(times, randoms, out);
    else
        EvaluateSlow4(times, randoms, out);
}

// Needs fastFormValid to be true; otherwise the forms may hold lanes or an older curve.
void MinMaxCurve::EvaluateFast4(const float times[4], const float randoms[4], float out[4]) const
{
    float hi[4], lo[4];
    maxForm.Evaluate(times, hi);
    minForm.Evaluate(times, lo);
    Lerp4(lo, hi, randoms, out);
}

void MinMaxCurve::EvaluateSlow4(const float times[4], const float randoms[4], float out[4]) const
{
    // Local caches: evaluation runs on several threads at once.
    AnimationCurve::Cache maxCache, minCache;
    for (int k = 0; k < 4; ++k)
    {
        const float hi = scalar * maxCurve.Evaluate(times[k], &maxCache);
        if (minMaxState == kCurveModeTwoCurves)
        {
            const float lo = scalar * minCurve.Evaluate(times[k], &minCache);
            // Blends as Lerp4 does, so a random value picks the same share on both paths.
            out[k] = lo + (hi - lo) * randoms[k];
        }
        else
            out[k] = hi;
    }
}

// In constant mode the pair also takes in 0: scalar 3 gives (0, 3). In the other modes 0 appears
// only if a curve reaches it.
std::pair<float, float> MinMaxCurve::FindMinMax() const
{
    if (minMaxState == kCurveModeConstant)
        return ConstantIntegralRange(scalar).Ordered();
    Range range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const auto addCurve = [&](const AnimationCurve& curve)
    {
        // A two-constants curve without keys holds the constant 0.
        if (minMaxState == kCurveModeTwoConstants && curve.GetKeyCount() == 0)
            range.Add(0.0f);
        AddCurveRange(curve, range);
    };
    addCurve(maxCurve);
    if (UsesTwoValues())
        addCurve(minCurve);
    // Keys were gathered unscaled. Values 2..5 with scalar -1 become {-2, -5}, which Ordered
    // returns as (-5, -2).
    return Range{range.min * scalar, range.max * scalar}.Ordered();
}

bool MinMaxCurve::IsIntegrable() const
{
    return SegmentedPolynomialCurve::CanBuild(maxCurve) &&
           (!UsesTwoValues() || SegmentedPolynomialCurve::CanBuild(minCurve));
}

bool MinMaxCurve::BuildSegmentedForms(SegmentedPolynomialCurve& maxOut, SegmentedPolynomialCurve& minOut) const
{
    const bool builtMax = maxOut.Build(maxCurve, scalar);
    const bool builtMin = minOut.Build(UsesTwoValues() ? minCurve : maxCurve, scalar);
    // Both builds have run by now, so a failed maxOut does not keep minOut from being filled.
    return builtMax && builtMin;
}

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated() const
{
    if (minMaxState == kCurveModeConstant)
        return ConstantIntegralRange(scalar).Ordered();
    return RangeOfBothForms(*this, TwoSegmentIntegralRange, SegmentedIntegralRange, 1.0f).Ordered();
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    // The double integral of a constant c is c * t^2 / 2, largest in size at t = 1, so scalar 4
    // gives (0, 2).
    if (minMaxState == kCurveModeConstant)
        return ConstantIntegralRange(scalar / 2.0f).Ordered();
    return RangeOfBothForms(*this, SampledDoubleIntegralRange<TwoSegmentCurve>,
                            SampledDoubleIntegralRange<SegmentedPolynomialCurve>, 0.5f)
        .Ordered();
}

void SetLinearDefaultCurve(AnimationCurve& curve, TwoSegmentCurve& form)
{
    Keyframe keys[2];
    keys[0].time = 0.0f;
    keys[0].value = 0.0f;
    keys[0].inSlope = 0.0f;
    // Only this slope and the second key's inSlope shape the segment; both equal the rise of 1
    // over a time of 1, which makes it straight.
    keys[0].outSlope = 1.0f;
    keys[1].time = 1.0f;
    keys[1].value = 1.0f;
    keys[1].inSlope = 1.0f;
    keys[1].outSlope = 0.0f;
    curve.AssignKeys(keys, keys + 2);
    curve.InvalidateCache();
    form.Build(curve, 1.0f);
}
