/*
 * Converts between Euler angles and quaternions for each rotation order, using SSE polynomials for
 * the trigonometry. One direction turns degrees into half angles, takes their sines and cosines
 * and combines them with a sign table; the other builds a rotation matrix, picks entries through a
 * read plan and applies an arctangent. EulerToQuaternionWide takes degrees but
 * QuaternionToEulerWide returns radians, which the Transform getter converts. Both tables are
 * indexed by the same order value, so their rows must stay in step.
 */
#include "Runtime/Objects/Transform/TransformEuler.h"

#include <cfloat>

#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/Transform/Transform.h"

using TransformMath::float4;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// The float nearest 0.999996: s² at or above it is gimbal lock.
constexpr float kGimbalLockSineSquared = 0.999996f;

float4 Splat(float value)
{
    return _mm_set1_ps(value);
}

float4 Select(float4 mask, float4 whenSet, float4 otherwise)
{
    // Works bit by bit, so each mask lane must be all ones or all zeros, as SSE comparisons
    // produce.
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

float4 Abs(float4 v)
{
    return _mm_andnot_ps(Splat(-0.0f), v);
}

// Round to nearest, ties to even; values of 2^23 and beyond are integers already.
float4 RoundNearest(float4 t)
{
    const float4 twoTo23 = Splat(8388608.0f);
    // Floats from 2^23 to 2^24 have no fraction bits, so the addition itself rounds and the
    // subtraction restores the size. 2.5 becomes 8388610 and then 2. Giving the constant the sign
    // of t makes negative values work alike; the two operations must not be folded together.
    const float4 magic = _mm_or_ps(_mm_and_ps(t, Splat(-0.0f)), twoTo23);
    const float4 rounded = _mm_sub_ps(_mm_add_ps(t, magic), magic);
    return Select(_mm_cmplt_ps(Abs(t), twoTo23), rounded, t);
}

// c[0] + x·(c[1] + x·(c[2] + ...)), evaluated from the innermost term.
template <size_t N> float4 Polynomial(float4 x, const float (&c)[N])
{
    float4 p = Splat(c[N - 1]);
    for (size_t i = N - 1; i > 0; --i)
        p = _mm_add_ps(Splat(c[i - 1]), _mm_mul_ps(x, p));
    return p;
}

// sin(2π·h) for h in -0.25..0.25.
float4 SinePolynomial(float4 h)
{
    static constexpr float kCoefficients[] = {6.283185f, -41.34166f, 81.60182f, -76.56862f, 39.657032f};
    return _mm_mul_ps(h, Polynomial(_mm_mul_ps(h, h), kCoefficients));
}

// atan(t) for t in 0..1.
float4 ArctangentPolynomial(float4 t)
{
    static constexpr float kCoefficients[] = {0.99999946f,  -0.33326459f,  0.19881524f,  -0.13487266f,
                                              0.083871357f, -0.037013143f, 0.0078625083f};
    return _mm_mul_ps(t, Polynomial(_mm_mul_ps(t, t), kCoefficients));
}

float4 Arctangent2(float4 y, float4 x)
{
    const float4 ratio = Abs(_mm_div_ps(y, x));
    const float4 big = _mm_cmpgt_ps(ratio, Splat(1.0f));
    // The polynomial covers only 0..1, so larger ratios use atan(r) = π/2 - atan(1/r). A negative
    // x then mirrors the angle, and the sign of y is applied last: y = -1, x = -1 gives π/4, then
    // 3π/4, then -3π/4.
    const float4 t = Select(big, TransformMath::SafeReciprocal(ratio), ratio);
    float4 angle = ArctangentPolynomial(t);
    angle = Select(big, _mm_sub_ps(Splat(kHalfPi), angle), angle);
    angle = Select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_sub_ps(Splat(kPi), angle), angle);
    return _mm_or_ps(Abs(angle), _mm_and_ps(y, Splat(-0.0f)));
}

// √v from the reciprocal square root estimate, limited to the largest float
// and refined by one Newton step; √0 is 0.
float4 SquareRoot(float4 v)
{
    float4 r = _mm_mul_ps(_mm_rsqrt_ps(v), Splat(0.9999998f));
    // The estimate for 0 is infinity, and 0 times infinity would be NaN; the limit turns that
    // product into 0. Inputs must not be negative.
    r = _mm_min_ps(r, Splat(FLT_MAX));
    const float4 estimate = _mm_mul_ps(v, r);
    return _mm_mul_ps(_mm_mul_ps(estimate, Splat(0.5f)), _mm_sub_ps(Splat(3.0000002f), _mm_mul_ps(estimate, r)));
}

float Lane(float4 v, int lane)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[lane];
}

// Sign vectors of q = cy·(A ⊙ T) + sy·(B ⊙ T'), one pair per rotation order.
struct EulerSigns
{
    float a[4];
    float b[4];
};
// Row 0 gives x = cy·sx·cz - sy·cx·sz and w = cy·cx·cz + sy·sx·sz, which applies X first, then Y,
// then Z.
constexpr EulerSigns kEulerSigns[kRotationOrderCount] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}}, {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}}, {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// The rotation matrix entries a rotation order reads, and its axes.
struct RotationMatrix
{
    float m[3][3];
};

RotationMatrix RotationMatrixOf(const Quaternionf& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    RotationMatrix r;
    // These formulas assume a unit quaternion; nothing here normalises it.
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y - w * z);
    r.m[0][2] = 2.0f * (x * z + w * y);
    r.m[1][0] = 2.0f * (x * y + w * z);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z - w * x);
    r.m[2][0] = 2.0f * (x * z - w * y);
    r.m[2][1] = 2.0f * (y * z + w * x);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

// Per order: the sine of the middle angle (sign, row, column), the arguments
// of the first-applied and last-applied angles (each a signed entry), and the
// axes first, middle, last.
struct MatrixEntry
{
    float sign;
    int row, column;
    float Of(const RotationMatrix& r) const { return sign * r.m[row][column]; }
};
struct EulerReadPlan
{
    MatrixEntry sine;
    MatrixEntry firstY, firstX, lastY, lastX;
    int firstAxis, middleAxis, lastAxis;
};
// Row 0 reads the middle angle's sine from -m[2][0], the X angle from m[2][1] over m[2][2], and
// the Z angle from m[1][0] over m[0][0].
constexpr EulerReadPlan kEulerReadPlans[kRotationOrderCount] = {
    {{-1, 2, 0}, {1, 2, 1}, {1, 2, 2}, {1, 1, 0}, {1, 0, 0}, 0, 1, 2},
    {{1, 1, 0}, {-1, 1, 2}, {1, 1, 1}, {-1, 2, 0}, {1, 0, 0}, 0, 2, 1},
    {{-1, 0, 1}, {1, 0, 2}, {1, 0, 0}, {1, 2, 1}, {1, 1, 1}, 1, 2, 0},
    {{1, 2, 1}, {-1, 2, 0}, {1, 2, 2}, {-1, 0, 1}, {1, 1, 1}, 1, 0, 2},
    {{-1, 1, 2}, {1, 1, 0}, {1, 1, 1}, {1, 0, 2}, {1, 2, 2}, 2, 0, 1},
    {{1, 0, 2}, {-1, 0, 1}, {1, 0, 0}, {-1, 1, 2}, {1, 2, 2}, 2, 1, 0},
};
} // namespace

void TransformMath::PolynomialSinCosTurns(float4 turns, float4& sine, float4& cosine)
{
    const float4 quarter = Splat(0.25f);
    // Removing whole turns leaves -0.5..0.5, and a quarter minus its absolute value fits the
    // polynomial's range. For 0.5 turns this gives -0.25, hence a cosine of -1. The sine is the
    // cosine of the angle a quarter turn earlier.
    cosine = SinePolynomial(_mm_sub_ps(quarter, Abs(_mm_sub_ps(turns, RoundNearest(turns)))));
    const float4 shifted = _mm_sub_ps(turns, quarter);
    sine = SinePolynomial(_mm_sub_ps(quarter, Abs(_mm_sub_ps(shifted, RoundNearest(shifted)))));
}

Quaternionf EulerToQuaternionWide(const Vector3f& degrees, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Quaternionf::Identity();
    float4 halfTurns = _mm_setr_ps(degrees.x, degrees.y, degrees.z, 0.0f);
    // Quaternions use half angles, and the polynomials take turns: 90 degrees becomes 0.125.
    halfTurns =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(halfTurns, Splat(kDegreesToRadians)), Splat(0.5f)), Splat(kInverseTwoPi));
    float4 sine, cosine;
    TransformMath::PolynomialSinCosTurns(halfTurns, sine, cosine);
    const float sx = Lane(sine, 0), sy = Lane(sine, 1), sz = Lane(sine, 2);
    const float cx = Lane(cosine, 0), cy = Lane(cosine, 1), cz = Lane(cosine, 2);

    const float4 t = _mm_setr_ps(sx * cz, sx * sz, cx * sz, cx * cz);
    const float4 tPrime = _mm_setr_ps(cx * sz, cx * cz, sx * cz, sx * sz);
    const EulerSigns& signs = kEulerSigns[order];
    const float4 a = _mm_mul_ps(_mm_loadu_ps(signs.a), t);
    const float4 b = _mm_mul_ps(_mm_loadu_ps(signs.b), tPrime);
    return TransformMath::ToQuaternion(_mm_add_ps(_mm_mul_ps(Splat(cy), a), _mm_mul_ps(Splat(sy), b)));
}

Vector3f QuaternionToEulerWide(const Quaternionf& q, int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const EulerReadPlan& plan = kEulerReadPlans[order];
    const RotationMatrix r = RotationMatrixOf(q);
    float s = plan.sine.Of(r);

    // Lanes: first-applied angle, middle angle, last-applied angle.
    float4 y, x;
    // The entries for the outer angles carry the middle cosine as a factor, so they fade out near
    // ±90 degrees. The limit corresponds to a cosine of about 0.002, or roughly 0.11 degrees from
    // the pole.
    if (s * s < kGimbalLockSineSquared)
    {
        const float middleCosine = Lane(SquareRoot(Splat(1.0f - s * s)), 0);
        y = _mm_setr_ps(plan.firstY.Of(r), s, plan.lastY.Of(r), 0.0f);
        // The spare lane divides 0 by 1, avoiding the NaN of 0/0.
        x = _mm_setr_ps(plan.firstX.Of(r), middleCosine, plan.lastX.Of(r), 1.0f);
    }
    else
    {
        // The first-applied axis takes twice the angle of (w, its component).
        s = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        const float middleCosine = Lane(SquareRoot(Splat(1.0f - s * s)), 0);
        const float qa = q[plan.firstAxis];
        // Only a combination of the outer angles is defined here, so the first axis takes it all
        // and the last gets 0. In order 0, (30, 90, 10) reads back as about (20, 90, 0). These are
        // the sine and cosine of the doubled angle, up to a common scale.
        y = _mm_setr_ps(2.0f * qa * q.w, s, 0.0f, 0.0f);
        x = _mm_setr_ps(q.w * q.w - qa * qa, middleCosine, 1.0f, 1.0f);
    }
    const float4 angles = Arctangent2(y, x);
    Vector3f result;
    result[plan.firstAxis] = Lane(angles, 0);
    result[plan.middleAxis] = Lane(angles, 1);
    result[plan.lastAxis] = Lane(angles, 2);
    return result;
}

// ---------------------------------------------------------------------------
// Transform's Euler accessors

Vector3f Transform::GetLocalEulerAngles(int order) const
{
    // The middle angle comes back within -90..90, so angles may differ from those set while the
    // rotation is the same: (0, 120, 0) in order 0 reads as ±180, 60, ±180.
    const Vector3f radians = QuaternionToEulerWide(GetLocalRotation(), order);
    return Vector3f(radians.x * kRadiansToDegrees, radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, int order)
{
    // An order out of range sets the identity rotation.
    SetLocalRotation(EulerToQuaternionWide(degrees, order));
}
