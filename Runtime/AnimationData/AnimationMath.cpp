/*
 * Implements fast approximations for quaternions, transforms, trigonometry and powers, built from
 * SSE estimates, Newton steps and short polynomials. Where a function has both a one-lane and a
 * four-lane form, the latter runs the former on each lane, so both give the same values. Arcsine
 * and the law of cosines go through ArctangentFast, which in turn uses ReciprocalFast; the
 * half-angle tangent goes through the turn-based sine and cosine down to SineTurns. No state is
 * kept, but changing a constant or the order of a sum shifts the last bits of everything built on
 * it.
 */
#include "Runtime/AnimationData/AnimationMath.h"

#include <cmath>
#include <cstring>

namespace
{
uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float CopySignBit(float value, float sign)
{
    // Working on the bits also carries the sign of -0.0, which a comparison with zero would miss.
    return AnimationConstants::FromBits((BitsOf(value) & 0x7fffffffu) | (BitsOf(sign) & 0x80000000u));
}

// The refined reciprocal square root of NormalizeFast: finite for n = 0.
float RefinedReciprocalSqrt(float n)
{
    float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(n)));
    // For n = 0 the estimate is infinite, and the cap keeps r * n * r at 0 instead of NaN. fmin
    // drops a NaN, so the test below puts back the one that a negative n produces.
    float r = std::fmin(kNormalizeBias * estimate, kLargestFloat);
    if (std::isnan(estimate))
        r = estimate;
    // One Newton step, 0.5 r (3 - n r r): with n = 4 and r near 0.5 the first factor is near 2 and
    // the second near 0.25, giving about 0.5.
    return (kNormalizeStep - r * n * r) * (0.5f * r);
}

// atan(t) for t in [0, 1].
float ArctangentPolynomial(float t)
{
    static constexpr float c0 = AnimationConstants::FromBits(0x3f7ffff7);
    static constexpr float c1 = AnimationConstants::FromBits(0xbeaaa1a8);
    static constexpr float c2 = AnimationConstants::FromBits(0x3e4b9639);
    static constexpr float c3 = AnimationConstants::FromBits(0xbe0a1c0f);
    static constexpr float c4 = AnimationConstants::FromBits(0x3dabc4bf);
    static constexpr float c5 = AnimationConstants::FromBits(0xbd179b18);
    static constexpr float c6 = AnimationConstants::FromBits(0x3c00d1c0);
    const float t2 = t * t;
    // Only odd powers appear, up to the 13th, evaluated in t2 by Horner's rule. The fit does not
    // extend past 1, which is why ArctangentFast folds larger ratios back first.
    return t * (c0 + t2 * (c1 + t2 * (c2 + t2 * (c3 + t2 * (c4 + t2 * (c5 + t2 * c6))))));
}

template <class F> float4 PerLane(const float4& a, F f)
{
    return float4{f(a.x), f(a.y), f(a.z), f(a.w)};
}
template <class F> float4 PerLane(const float4& a, const float4& b, F f)
{
    return float4{f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}
} // namespace

float Length3(const float3& v)
{
    return std::sqrt(Dot3(v, v));
}

float4 QuaternionProduct(const float4& p, const float4& q)
{
    return float4{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                  p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// This is the inverse rotation only while q has unit length; no division by the squared length is
// made.
float4 QuaternionConjugate(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}

// Scales all four lanes by an estimated reciprocal length sharpened with one Newton step. A zero
// vector does not survive this: the scale overflows to infinity and 0 times infinity is NaN, so
// callers that can meet one use NormalizeFastGuarded.
float4 NormalizeFast(const float4& v)
{
    const __m128 lanes = LoadLanes(v);
    const float n = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    const __m128 nn = _mm_set1_ps(n);
    const __m128 r = _mm_min_ps(_mm_mul_ps(_mm_set1_ps(kNormalizeBias), _mm_rsqrt_ps(nn)), _mm_set1_ps(kLargestFloat));
    const __m128 step = _mm_sub_ps(_mm_set1_ps(kNormalizeStep), _mm_mul_ps(_mm_mul_ps(r, nn), r));
    return StoreFloat4(_mm_mul_ps(lanes, _mm_mul_ps(step, _mm_mul_ps(_mm_set1_ps(0.5f), r))));
}

float4 NormalizeFastGuarded(const float4& v)
{
    // The squared length is tested, so a vector with lanes around 1e-30, whose squares underflow
    // to 0, also comes back as zero.
    if (Dot4(v, v) == 0.0f)
        return float4{0.0f, 0.0f, 0.0f, 0.0f};
    return NormalizeFast(v);
}

float ReciprocalFast(float v)
{
    const float r0 = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(v)));
    const float r1 = (kReciprocalStep - r0 * v) * r0;
    const float r2 = (2.0f - r1 * v) * r1;
    // At v = 0 the estimate is infinite and at infinite v it is 0; both make the Newton steps
    // compute 0 times infinity. Returning the raw estimate then keeps the proper limit, which
    // ArctangentFast relies on for a zero x.
    return std::isnan(r2) ? r0 : r2;
}

float4 ReciprocalFast(const float4& v)
{
    return PerLane(v, [](float x) { return ReciprocalFast(x); });
}

// Expands q into the three columns of its rotation matrix and sums them weighted by v. The
// expansion assumes a unit q; any other length distorts the result. The w lane of v is ignored and
// comes back as 0.
float3 RotateVector(const float4& q, const float3& v)
{
    const float c0x = 1.0f - 2.0f * (q.y * q.y + q.z * q.z), c0y = 2.0f * (q.x * q.y + q.w * q.z),
                c0z = 2.0f * (q.x * q.z - q.w * q.y);
    const float c1x = 2.0f * (q.x * q.y - q.w * q.z), c1y = 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                c1z = 2.0f * (q.y * q.z + q.w * q.x);
    const float c2x = 2.0f * (q.x * q.z + q.w * q.y), c2y = 2.0f * (q.y * q.z - q.w * q.x),
                c2z = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return float3{v.x * c0x + v.y * c1x + v.z * c2x, v.x * c0y + v.y * c1y + v.z * c2y,
                  v.x * c0z + v.y * c1z + v.z * c2z, 0.0f};
}

xform XFormCompose(const xform& parent, const xform& local)
{
    xform r;
    // The local offset is scaled, then rotated, then moved: with an unrotated parent at x = 1 and
    // scale 2, a local x of 3 lands at 1 + 2 * 3 = 7. Scales multiply lane by lane, so shear from
    // a non-uniform parent scale is not represented.
    r.t = parent.t + RotateVector(parent.q, parent.s * local.t);
    r.q = QuaternionProduct(parent.q, local.q);
    r.s = parent.s * local.s;
    return r;
}

xform XFormRelative(const xform& parent, const xform& global)
{
    float4 k = ToFloat4(parent.s);
    // A lane that is practically zero divides by 1 instead, so a collapsed parent scale does not
    // turn the result infinite.
    k = PerLane(k, [](float x) { return std::fabs(x) < kScaleGuard ? 1.0f : x; });
    const float3 ik = ToFloat3(ReciprocalFast(k));
    const float4 conjugate = QuaternionConjugate(parent.q);
    xform r;
    // Undoes XFormCompose in reverse order: subtract, rotate back, then unscale. In its example,
    // (7 - 1) * 0.5 returns the local x of 3.
    r.t = RotateVector(conjugate, global.t - parent.t) * ik;
    r.q = QuaternionProduct(conjugate, global.q);
    r.s = ik * global.s;
    return r;
}

matrix3x4 XFormToMatrix3x4(const xform& x)
{
    const float3 c0 = RotateVector(x.q, float3{1.0f, 0.0f, 0.0f, 0.0f});
    const float3 c1 = RotateVector(x.q, float3{0.0f, 1.0f, 0.0f, 0.0f});
    const float3 c2 = RotateVector(x.q, float3{0.0f, 0.0f, 1.0f, 0.0f});
    matrix3x4 m;
    m.c0 = float4{c0.x * x.s.x, c0.y * x.s.x, c0.z * x.s.x, 0.0f};
    m.c1 = float4{c1.x * x.s.y, c1.y * x.s.y, c1.z * x.s.y, 0.0f};
    m.c2 = float4{c2.x * x.s.z, c2.y * x.s.z, c2.z * x.s.z, 0.0f};
    m.t = ToFloat4(x.t);
    return m;
}

matrix3x4 Matrix3x4Compose(const matrix3x4& parent, const matrix3x4& local)
{
    // Sends a column through the parent's linear part only. The parent translation is added to t
    // alone, because the other three columns are directions, not points.
    auto apply = [&parent](const float4& k) { return parent.c0 * k.x + parent.c1 * k.y + parent.c2 * k.z; };
    matrix3x4 m;
    m.c0 = apply(local.c0);
    m.c1 = apply(local.c1);
    m.c2 = apply(local.c2);
    m.t = apply(local.t) + parent.t;
    return m;
}

float ArctangentFast(float y, float x)
{
    // With x = 0 and a non-zero y the ratio is infinite and the branch below yields kAnimHalfPi; 0
    // / 0 stays NaN.
    float t = std::fabs(y / x);
    float angle;
    if (t > 1.0f)
        angle = kAnimHalfPi - ArctangentPolynomial(ReciprocalFast(t));
    else
        angle = ArctangentPolynomial(t);
    // The ratio has lost both signs, so the quadrant is restored here and on return: y = -1, x =
    // -1 gives t = 1, about 0.785, then about 2.356, and finally about -2.356.
    if (x < 0.0f)
        angle = kAnimPi - angle;
    return CopySignBit(angle, y);
}

float4 ArctangentFast(const float4& y, const float4& x)
{
    return PerLane(y, x, [](float a, float b) { return ArctangentFast(a, b); });
}

float ArcsineFromSine(float s)
{
    // Uses asin(s) = atan(s / sqrt(1 - s * s)): s = 0.5 gives a ratio near 0.577 and an angle near
    // 0.524. Beyond 1 in magnitude the root is of a negative number and the result is NaN.
    return ArctangentFast(s * RefinedReciprocalSqrt(1.0f - s * s), 1.0f);
}

float4 ArcsineFromSine(const float4& s)
{
    return PerLane(s, [](float x) { return ArcsineFromSine(x); });
}

// Approximates sin(2 pi u) with odd powers up to the 9th. It does no range reduction itself;
// CosineOfTurns hands it values within a quarter turn of 0.
float SineTurns(float u)
{
    static constexpr float c0 = AnimationConstants::FromBits(0x40c90fda);
    static constexpr float c1 = AnimationConstants::FromBits(0xc2255ddc);
    static constexpr float c2 = AnimationConstants::FromBits(0x42a33422);
    static constexpr float c3 = AnimationConstants::FromBits(0xc2992322);
    static constexpr float c4 = AnimationConstants::FromBits(0x421ea0cd);
    const float u2 = u * u;
    return u * (c0 + u2 * (c1 + u2 * (c2 + u2 * (c3 + u2 * c4))));
}

float4 SineTurns(const float4& u)
{
    return PerLane(u, [](float x) { return SineTurns(x); });
}

float CosineOfTurns(float x)
{
    // Subtracting the nearest whole turn leaves at most half a turn, and the quarter-turn shift
    // maps that to [-0.25, 0.25]. For x = 0.9 the remainder is -0.1, so SineTurns(0.15), about
    // 0.809, is returned.
    return SineTurns(0.25f - std::fabs(x - std::nearbyint(x)));
}

float SineOfTurns(float x)
{
    return CosineOfTurns(x - 0.25f);
}

float4 HalfAngleTangent(const float4& a)
{
    return PerLane(a,
                   [](float angle)
                   {
                       float w = std::fabs(angle) + kAnimPi;
                       // Wraps the magnitude into one turn around 0: for an angle of 4, 4 + pi is
                       // 7.142, less one turn 0.858, less pi -2.283. Half of that has the same
                       // tangent as 2, since the tangent repeats every pi.
                       w = w - std::trunc(w / kAnimTwoPi) * kAnimTwoPi - kAnimPi;
                       // The wrapped magnitude takes the angle's sign: wrap(a) = sign(a) wrap(|a|).
                       w = AnimationConstants::FromBits(BitsOf(w) ^ (BitsOf(angle) & 0x80000000u));
                       // The clamp stops just short of a quarter turn, where the cosine in the
                       // divisor would reach 0.
                       float h = std::fmin(std::fmax(w * 0.5f, -kHalfPiClamp), kHalfPiClamp);
                       const float turns = h * kAnimInvTwoPi;
                       return SineOfTurns(turns) / CosineOfTurns(turns);
                   });
}

float4 TwiceArctangent(const float4& t)
{
    // The arctangent is taken in double and rounded to float before doubling; moving the cast
    // could change the last bit.
    auto twice = [](float v) { return float(std::atan(double(v))) * 2.0f; };
    return float4{twice(t.x), twice(t.y), twice(t.z), 0.0f};
}

float LawOfCosinesAngle(float a, float b, float c)
{
    // The cosine of the angle between sides a and b, opposite c: sides 3, 4, 5 give 0 and so a
    // right angle.
    float k = (a * a + b * b - c * c) / (a * b) / 2.0f;
    // Sides that cannot close a triangle are clamped to a straight or folded one: 1, 1, 3 gives
    // -3.5, then -1, then kAnimPi. fmax also turns the NaN of 0 / 0 into -1.
    k = std::fmin(std::fmax(k, -1.0f), 1.0f);
    const float angle = ArctangentFast(std::sqrt(1.0f - k * k), std::fabs(k));
    return k < 0.0f ? kAnimPi - angle : angle;
}

float4 LawOfCosinesAngle(const float4& a, const float4& b, const float4& c)
{
    return float4{LawOfCosinesAngle(a.x, b.x, c.x), LawOfCosinesAngle(a.y, b.y, c.y), LawOfCosinesAngle(a.z, b.z, c.z),
                  LawOfCosinesAngle(a.w, b.w, c.w)};
}

// Converts three orthonormal, right-handed columns to a quaternion. The signs of the diagonal
// choose the component to build from, so that its entry is at least 1 and NormalizeFast never
// receives a vector near zero. A half turn about X has diagonal 1, -1, -1, takes the second case
// and gives (4, 0, 0, 0) before normalising.
float4 QuaternionFromBasis(const float3& x, const float3& y, const float3& z)
{
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4{m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
        else
            q = float4{1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    }
    else
    {
        if (m11 - m22 >= 0.0f)
            q = float4{m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20};
        else
            q = float4{m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01};
    }
    return NormalizeFast(q);
}

float4 ShortestArcRotation(const float3& u, const float3& v)
{
    const float3 a{u.x, u.y, u.z, 0.0f};
    const float3 b{v.x, v.y, v.z, 0.0f};
    const float3 c = Cross(a, b);
    // Adding the product of the lengths to the dot product halves the angle without trigonometry
    // and lets u and v have any non-zero length. X to Y gives (0, 0, 1, 1), a quarter turn about Z
    // once normalised. The inputs must not be opposite, as all four lanes then vanish.
    return NormalizeFast(float4{c.x, c.y, c.z, std::sqrt(Dot3(a, a) * Dot3(b, b)) + Dot3(a, b)});
}

// Computes 2 to the power n * log2(x) from the float's own fields, reading the exponent directly
// and fitting the mantissa with a cubic. The sign bit of x is ignored, so x is expected to be
// non-negative. For x = 4, n = 0.5 the logarithm is 2, y is 1 and the result is 2.
float PowFast(float x, float n)
{
    static constexpr float l1 = AnimationConstants::FromBits(0x3fb80d57);
    static constexpr float l2 = AnimationConstants::FromBits(0x3e470bd9);
    static constexpr float l3 = AnimationConstants::FromBits(0xbf21dda4);
    static constexpr float e1 = AnimationConstants::FromBits(0x3f2ea941);
    static constexpr float e2 = AnimationConstants::FromBits(0x3ea2ad7f);
    const uint32_t bits = BitsOf(x);
    const float exponent = float(int32_t((bits >> 23) & 0xffu) - 127);
    const float m = AnimationConstants::FromBits((bits & 0x007fffffu) | 0x3f800000u) - 1.0f;
    const float log2x = exponent + l1 * m + (l2 * m + l3) * (m * m);
    // The floor of -127 keeps the biased exponent below from going negative. Zero reads as log2 =
    // -127, so 0 to the power 1 gives exactly 0.
    const float y = std::fmax(n * log2x, -127.0f);
    const float whole = std::floor(y);
    const float f = y - whole;
    const float power = AnimationConstants::FromBits(uint32_t(int32_t(whole) + 127) << 23);
    return power * (1.0f + e1 * f + e2 * (f * f));
}

float4 PowFast(const float4& x, const float4& n)
{
    return PerLane(x, n, [](float a, float b) { return PowFast(a, b); });
}
