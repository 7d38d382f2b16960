/*
 * Turns animation curves into cubic polynomials and integrates them once or twice in closed form,
 * for four times per call. TwoSegmentCurve takes at most three keys, while
 * SegmentedPolynomialCurve allows more segments and fills the ends of the 0 to 1 range with
 * constants. Both go through Build, then Integrate or DoubleIntegrate, then the matching
 * evaluation. Integrating rescales the coefficients in place, so it may run only once per Build,
 * and the plain curve is gone afterwards. Each segment is a cubic in the time since its own start,
 * highest power first.
 */
#include "Runtime/Particles/Values/PolynomialCurves.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Rendering/Image/RenderHelpers.h"

namespace
{
// The integral of a t^3 + b t^2 + c t + d is t (a/4 t^3 + b/3 t^2 + c/2 t + d). The scaled
// coefficients are again a cubic, and evaluation multiplies by t once.
constexpr float kIntegralFactors[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
// The same for two integrations, where t^2 comes out: d becomes d/2 t^2 and a t^3 becomes a/20
// t^5. Evaluation multiplies by t twice.
constexpr float kDoubleIntegralFactors[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};

void Scale(float (&c)[4], const float (&factors)[4])
{
    for (int i = 0; i < 4; ++i)
        c[i] *= factors[i];
}

void ScaleAll(float (&c)[4], float scale)
{
    for (float& v : c)
        v *= scale;
}

void SetConstant(float (&c)[4], float value)
{
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = value;
}

// Needs coefficients that are not yet scaled; it works on a copy, so the caller's stay plain.
float IntegratedAt(const float (&plain)[4], float t)
{
    float c[4] = {plain[0], plain[1], plain[2], plain[3]};
    Scale(c, kIntegralFactors);
    return EvaluateCubic(c, t) * t;
}

bool NearTime(float time, float target)
{
    return std::fabs(double(time) - double(target)) <= double(0.0001f);
}
} // namespace

// Key index + 1 must exist. The result is a polynomial in the time since the left key, not in
// curve time.
void GetCurveSegmentCubic(const AnimationCurve& curve, int index, CubicCoefficients out)
{
    const Keyframe& lhs = curve.GetKey(index);
    const Keyframe& rhs = curve.GetKey(index + 1);
    // Sampling strictly inside the segment through a fresh cache leaves the
    // segment's polynomial in it; a segment of no length (keys out of order
    // in stored data) is the left key's constant.
    AnimationCurve::Cache cache;
    const float middle = lhs.time + (rhs.time - lhs.time) * 0.5f;
    if (lhs.time < middle && middle < rhs.time)
    {
        curve.EvaluateClamp(middle, &cache);
        // Coefficients are taken only if the cache describes this very segment, measured from its
        // left key; otherwise the constant below is used.
        if (cache.index == index && cache.time == lhs.time)
        {
            for (int i = 0; i < 4; ++i)
                out[i] = cache.coeff[i];
            return;
        }
    }
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = lhs.value;
}

// Returns how many roots were written, in no promised order and not limited to any time range, so
// callers must filter them. A leading coefficient near zero drops the degree, from cubic to
// quadratic to linear, which avoids dividing by it. A constant gives 0 roots.
int SolvePolynomialRoots(float a, float b, float c, float d, float roots[3])
{
    const double A = a, B = b, C = c, D = d;
    if (std::fabs(A) >= 0.0001)
    {
        // The largest root of the monic cubic, then the quadratic left after
        // dividing it out.
        double r1 = 0.0, r2 = 0.0, r3 = 0.0;
        const int count = SolveCubic(B / A, C / A, D / A, r1, r2, r3);
        const double r = count == 3 ? std::max(r1, std::max(r2, r3)) : r1;
        roots[0] = float(r);
        // Coefficients of the quotient by (x - r). For x^3 - 6x^2 + 11x - 6, r is 3 and the
        // quotient x^2 - 3x + 2 gives 2 and 1.
        const double P = A, Q = r * A + B, R = r * B + C + r * (r * A);
        const double disc = Q * Q - 4.0 * P * R;
        if (disc < 0.0)
            return 1;
        const double s = std::sqrt(disc);
        roots[1] = float((s - Q) * (0.5 / P));
        roots[2] = float((-s - Q) * (0.5 / P));
        return 3;
    }
    if (std::fabs(B) < 0.00001)
    {
        if (std::fabs(C) <= 0.00001)
            return 0;
        roots[0] = float(-D / C);
        return 1;
    }
    const double disc = C * C - 4.0 * B * D;
    if (disc < 0.0)
        return 0;
    const double s = std::sqrt(disc);
    roots[0] = float((s - C) * (0.5 / B));
    roots[1] = float((-s - C) * (0.5 / B));
    return 2;
}

// Two or three keys must start near 0 and end near 1; a single key may lie at any time, as it is a
// constant. When this returns false the members are unchanged.
bool TwoSegmentCurve::Build(const AnimationCurve& curve, float scale)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n >= 2 && !(NearTime(curve.GetKey(0).time, 0.0f) && NearTime(curve.GetKey(n - 1).time, 1.0f)))
        return false;
    split = 1.0f;
    SetConstant(segment0, 0.0f);
    SetConstant(segment1, 0.0f);
    if (n == 0)
        return true;
    if (n == 1)
    {
        const float value = float(double(curve.GetKey(0).value) * double(scale));
        segment0[3] = segment1[3] = value;
        return true;
    }
    GetCurveSegmentCubic(curve, 0, segment0);
    if (n == 3)
    {
        GetCurveSegmentCubic(curve, 1, segment1);
        split = curve.GetKey(1).time;
    }
    else
        std::copy(segment0, segment0 + 4, segment1);
    ScaleAll(segment0, scale);
    ScaleAll(segment1, scale);
    return true;
}

// The second segment counts time from split, so split is subtracted there; a time equal to split
// still uses the first.
void TwoSegmentCurve::Evaluate(const float times[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
        out[k] = split < times[k] ? EvaluateCubic(segment1, times[k] - split) : EvaluateCubic(segment0, times[k]);
}

void TwoSegmentCurve::Integrate()
{
    Scale(segment0, kIntegralFactors);
    Scale(segment1, kIntegralFactors);
}

void TwoSegmentCurve::DoubleIntegrate()
{
    // Must run before the scaling below, since IntegratedAt expects plain coefficients. It keeps
    // the first integral reached at split.
    splitValue = IntegratedAt(segment0, split);
    Scale(segment0, kDoubleIntegralFactors);
    Scale(segment1, kDoubleIntegralFactors);
}

void TwoSegmentCurve::EvaluateIntegral(const float times[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        // e stops at split and f starts there, so before split the second term is 0 and after it
        // the first stays at its full area.
        const float e = std::min(times[k], split);
        const float f = std::max(times[k] - split, 0.0f);
        out[k] = EvaluateCubic(segment0, e) * e + EvaluateCubic(segment1, f) * f;
    }
}

void TwoSegmentCurve::EvaluateDoubleIntegral(const float times[4], float out[4]) const
{
    for (int k = 0; k < 4; ++k)
    {
        const float e = std::min(times[k], split);
        const float f = std::max(times[k] - split, 0.0f);
        // The last term carries the first integral at split on over f. For a curve flat at 2 with
        // split 0.5, time 1 gives 0.25 + 0.25 + 1 * 0.5 = 1.
        out[k] = EvaluateCubic(segment0, e) * e * e + EvaluateCubic(segment1, f) * f * f + splitValue * f;
    }
}

bool SegmentedPolynomialCurve::CanBuild(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // Keys at 0.2, 0.6 and 0.9 need two segments between keys and a constant at each end, so four.
    // The comparisons are exact, as in Build, so that both count the same segments.
    const int segments = n - 1 + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

bool SegmentedPolynomialCurve::Build(const AnimationCurve& curve, float scale)
{
    *this = SegmentedPolynomialCurve();
    // The object was reset above, so a failed build does not keep the previous curve.
    if (!CanBuild(curve))
        return false;
    const int n = curve.GetKeyCount();
    segmentCount = 1;
    endTimes[0] = 1.01f;
    if (n == 0)
    {
        SetConstant(coefficients[0], scale);
        return true;
    }
    if (n == 1)
    {
        SetConstant(coefficients[0], curve.GetKey(0).value * scale);
        return true;
    }
    int segment = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        // Left unscaled, because the loop at the end of this method scales every segment once.
        SetConstant(coefficients[segment], curve.GetKey(0).value);
        endTimes[segment++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        GetCurveSegmentCubic(curve, i, coefficients[segment]);
        endTimes[segment++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        SetConstant(coefficients[segment], curve.GetKey(n - 1).value);
        endTimes[segment++] = 1.0f;
    }
    segmentCount = segment;
    // Moves the last end a little past 1. No duration is computed from it, since the start values
    // need only the segments before the last.
    endTimes[segmentCount - 1] = 1.01f;
    for (int i = 0; i < segmentCount; ++i)
        ScaleAll(coefficients[i], scale);
    return true;
}

// integralStart[i] is the area under all segments before i. It must be filled while the
// coefficients are still plain.
void SegmentedPolynomialCurve::FillIntegralStarts()
{
    integralStart[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float duration = endTimes[i - 1] - SegmentStart(i - 1);
        integralStart[i] = integralStart[i - 1] + IntegratedAt(coefficients[i - 1], duration);
    }
}

void SegmentedPolynomialCurve::Integrate()
{
    FillIntegralStarts();
    for (int i = 0; i < segmentCount; ++i)
        Scale(coefficients[i], kIntegralFactors);
}

void SegmentedPolynomialCurve::DoubleIntegrate()
{
    FillIntegralStarts();
    for (int i = 0; i < segmentCount; ++i)
        Scale(coefficients[i], kDoubleIntegralFactors);
    // Runs after the scaling because it evaluates the doubly scaled cubics. Each step adds the
    // segment's own double integral plus the area gathered before it times its duration.
    doubleIntegralStart[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float duration = std::max(endTimes[i] - SegmentStart(i), 0.0f);
        doubleIntegralStart[i + 1] = doubleIntegralStart[i] +
                                     EvaluateCubic(coefficients[i], duration) * duration * duration +
                                     integralStart[i] * duration;
    }
}

// A time equal to an end belongs to the earlier segment, and a time past every end uses the last
// one.
int SegmentedPolynomialCurve::FindSegment(float time) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (time <= endTimes[i])
            return i;
    return segmentCount - 1;
}

// Gives lane the segment index and the time since that segment's start. A curve without segments
// yields 1 for every time.
template <class Lane>
void SegmentedPolynomialCurve::ForEachLane(const float times[4], float out[4], const Lane& lane) const
{
    for (int k = 0; k < 4; ++k)
    {
        if (segmentCount == 0)
        {
            out[k] = 1.0f;
            continue;
        }
        const int i = FindSegment(times[k]);
        out[k] = lane(i, times[k] - SegmentStart(i));
    }
}

// Valid after Integrate: the area inside the segment is added to the area before it.
void SegmentedPolynomialCurve::EvaluateIntegral(const float times[4], float out[4]) const
{
    ForEachLane(times, out,
                [this](int i, float g) { return EvaluateCubic(coefficients[i], g) * g + integralStart[i]; });
}

// Valid after DoubleIntegrate, which fills both start arrays used here.
void SegmentedPolynomialCurve::EvaluateDoubleIntegral(const float times[4], float out[4]) const
{
    ForEachLane(times, out,
                [this](int i, float g)
                { return EvaluateCubic(coefficients[i], g) * g * g + integralStart[i] * g + doubleIntegralStart[i]; });
}
