/*
 * Converts between unit quaternions and Euler angles in radians. QuaternionToEuler works in the
 * sequence of the rotation order: TermsForOrder supplies the sine and arctangent inputs, the
 * angles are solved as first, middle and last, and SwizzleForRotationOrder moves them to the x, y
 * and z lanes. The way back covers order 0 only.
 */
#include "Runtime/AnimationData/EulerConversion.h"

#include <algorithm>

namespace
{
// s^2 from which the middle angle counts as locked.
constexpr float kGimbalThreshold = AnimationConstants::FromBits(0x3f7fffbd); // 0.999996

struct EulerTerms
{
    float sine;
    // Each pair is the sine and cosine of its angle, both scaled by the cosine of the middle
    // angle. The scale cancels in the arctangent, but near lock both shrink to 0 and the angle is
    // lost.
    float firstY, firstX;
    float lastY, lastX;
    float firstComponent; // the quaternion component along the first-applied axis
};

// An order outside 1 to 5 is treated as order 0, as in SwizzleForRotationOrder, so the two stay in
// step.
EulerTerms TermsForOrder(const float4& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    switch (order)
    {
    case 1:
        return {2.0f * (x * y + w * z), 2.0f * (w * x - y * z), ww - xx + yy - zz,
                2.0f * (w * y - x * z), ww + xx - yy - zz,      x};
    case 2:
        return {2.0f * (w * z - x * y), 2.0f * (x * z + w * y), ww + xx - yy - zz,
                2.0f * (y * z + w * x), ww - xx + yy - zz,      y};
    case 3:
        return {2.0f * (y * z + w * x), 2.0f * (w * y - x * z), ww - xx - yy + zz,
                2.0f * (w * z - x * y), ww - xx + yy - zz,      y};
    case 4:
        return {2.0f * (w * x - y * z), 2.0f * (x * y + w * z), ww - xx + yy - zz,
                2.0f * (x * z + w * y), ww - xx - yy + zz,      z};
    case 5:
        return {2.0f * (x * z + w * y), 2.0f * (w * z - x * y), ww + xx - yy - zz,
                2.0f * (w * x - y * z), ww - xx - yy + zz,      z};
    default:
        return {2.0f * (w * y - x * z), 2.0f * (y * z + w * x), ww - xx - yy + zz,
                2.0f * (x * y + w * z), ww + xx - yy - zz,      x};
    }
}
} // namespace

// For order 2 (Y-Z-X), input (10, 20, 30) gives x = 30, y = 10, z = 20. Orders 1 to 5 repeat the
// new x in w; order 0 leaves w as it came.
float4 SwizzleForRotationOrder(const float4& v, int order)
{
    const float a = v.x, b = v.y, c = v.z;
    switch (order)
    {
    case 1:
        return float4{a, c, b, a};
    case 2:
        return float4{c, a, b, c};
    case 3:
        return float4{b, a, c, b};
    case 4:
        return float4{b, c, a, b};
    case 5:
        return float4{c, b, a, c};
    default:
        return v;
    }
}

float4 QuaternionToEuler(const float4& q, int order)
{
    const EulerTerms terms = TermsForOrder(q, order);
    float first, middle, last;
    // The threshold is reached about 0.11 degrees from a right angle.
    if (terms.sine * terms.sine < kGimbalThreshold)
    {
        middle = ArcsineFromSine(terms.sine);
        first = ArctangentFast(terms.firstY, terms.firstX);
        last = ArctangentFast(terms.lastY, terms.lastX);
    }
    else
    {
        // Rounding can push the sine just past 1, outside the arcsine's domain.
        middle = ArcsineFromSine(std::clamp(terms.sine, -1.0f, 1.0f));
        last = 0.0f;
        const float c = terms.firstComponent;
        // Double-angle form of 2 * atan(c / w). With w = c = 0.5 it is the arctangent of 0.5 over
        // 0, a quarter turn.
        first = ArctangentFast(2.0f * q.w * c, q.w * q.w - c * c);
    }
    return SwizzleForRotationOrder(float4{first, middle, last, last}, order);
}

float4 EulerToQuaternionOrder0(const float4& angles)
{
    // Half angles in turns: pi radians becomes 0.25.
    const float4 u = angles * (0.5f * kAnimInvTwoPi);
    const float cx = CosineOfTurns(u.x), sx = SineOfTurns(u.x);
    const float cy = CosineOfTurns(u.y), sy = SineOfTurns(u.y);
    const float cz = CosineOfTurns(u.z), sz = SineOfTurns(u.z);
    // (sx cz, sx sz, cx sz, cx cz) by cy, plus its pair-swapped lanes by sy
    // with the signs (-1, 1, -1, 1).
    const float4 a{sx * cz, sx * sz, cx * sz, cx * cz};
    const float4 swapped{a.z, a.w, a.x, a.y};
    return a * cy + swapped * sy * float4{-1.0f, 1.0f, -1.0f, 1.0f};
}
