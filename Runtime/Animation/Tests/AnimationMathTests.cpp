/*
 * Checks the animation math helpers and the Euler conversions against results reached by another
 * route: exact bit patterns, closed forms from the standard library, and quaternions composed in
 * double precision. The reference rotations are products of single-axis quaternions, narrowed to
 * float4 when they are handed to the code under test. Approximate functions get tolerances sized
 * to their error, while values that must be exact are compared for equality. The tests share no
 * state, so they can run in any order.
 */
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/EulerConversion.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Copying the bytes reads the representation without the aliasing violation a pointer cast would
// bring.
uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof(b));
    return b;
}

// Units in the last place between two finite floats of the same sign.
int64_t UlpDistance(float a, float b)
{
    // For one sign, neighbouring floats have neighbouring patterns: 0x3f7fffff and 0x3f800000
    // (1.0f) are 1 apart. Widening before the subtraction keeps a smaller first pattern from
    // wrapping around as unsigned.
    return std::llabs(int64_t(Bits(a)) - int64_t(Bits(b)));
}

// The elementary rotation about one axis, in double precision.
struct DQuat
{
    double x, y, z, w;
};
// Hamilton product. As a rotation, the result applies q first and p second, which ComposeEuler
// relies on.
DQuat Mul(const DQuat& p, const DQuat& q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}
// Takes axis 0, 1 or 2 for x, y or z. The half angle enters both parts, so an angle of pi about
// axis 1 gives (0, 1, 0, 0).
DQuat AxisRotation(int axis, double angle)
{
    DQuat q{0, 0, 0, std::cos(angle / 2)};
    (&q.x)[axis] = std::sin(angle / 2);
    return q;
}
// The quaternion of an order's angles: the first-applied rotation rightmost.
DQuat ComposeEuler(double ax, double ay, double az, int order)
{
    // One row per order, with the axes listed as they are applied: order 0 turns about x, then y,
    // then z, and order 5 about z, then y, then x.
    static const int kSequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const double angles[3] = {ax, ay, az};
    DQuat q{0, 0, 0, 1};
    // Each further rotation multiplies from the left, so order 0 ends as Qz * Qy * Qx. Multiplying
    // from the right would reverse the sequence.
    for (int axis : kSequence[order])
        q = Mul(AxisRotation(axis, angles[axis]), q);
    return q;
}
float4 ToFloat(const DQuat& q)
{
    return float4{float(q.x), float(q.y), float(q.z), float(q.w)};
}
} // namespace

TEST(AnimationMath, ConstantsHaveTheirExactBits)
{
    // Compared as bits because EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last
    // place. The first constant lies just 3 such units below 1.0f, so a changed value could slip
    // through.
    EXPECT_EQ(Bits(kNormalizeBias), 0x3f7ffffdu);
    EXPECT_EQ(Bits(kHalfPiClamp), 0x3fc90fd3u);
    EXPECT_EQ(Bits(kAnimPi), 0x40490fdbu);
    EXPECT_EQ(Bits(kScaleGuard), 0x3089705fu);
    EXPECT_FLOAT_EQ(kAnimInvTwoPi, float(1.0 / (2.0 * kPi)));
}

TEST(AnimationMath, NormalizeAndReciprocal)
{
    const float4 unit = NormalizeFast(float4{0, 0, 0, 2});
    EXPECT_EQ(unit.x, 0.0f);
    EXPECT_LE(UlpDistance(unit.w, 1.0f), 2);
    const float4 v = NormalizeFast(float4{3, 0, 4, 0});
    EXPECT_NEAR(v.x, 0.6f, 2e-7f);
    EXPECT_NEAR(v.z, 0.8f, 2e-7f);
    // A zero vector has no direction, and the function does not replace it with an identity; a
    // caller that may pass one has to handle the non-finite result.
    const float4 zero = NormalizeFast(float4{0, 0, 0, 0});
    EXPECT_FALSE(std::isfinite(zero.x));

    // The two limits must be exact, zero to infinity and infinity to zero, while ordinary lanes
    // may be 2 units off. The z result is negated below because UlpDistance needs operands of the
    // same sign.
    const float4 r = ReciprocalFast(float4{0.0f, 4.0f, -0.5f, INFINITY});
    EXPECT_EQ(r.x, INFINITY);
    EXPECT_LE(UlpDistance(r.y, 0.25f), 2);
    EXPECT_LE(UlpDistance(-r.z, 2.0f), 2);
    EXPECT_EQ(r.w, 0.0f);
}

TEST(AnimationMath, TransformsComposeAndInvert)
{
    xform parent;
    parent.t = float3{1, 2, 3, 0};
    parent.q = NormalizeFast(float4{0.2f, -0.3f, 0.1f, 0.9f});
    parent.s = float3{2, 0.5f, 1.5f, 1};
    xform local;
    local.t = float3{-0.5f, 0.25f, 2, 0};
    local.q = NormalizeFast(float4{-0.1f, 0.4f, 0.2f, 0.8f});
    local.s = float3{1, 3, 0.5f, 1};
    // XFormRelative has to undo XFormCompose even under the uneven parent scale (2, 0.5, 1.5).
    const xform global = XFormCompose(parent, local);
    const xform back = XFormRelative(parent, global);
    EXPECT_NEAR(back.t.x, local.t.x, 1e-5f);
    EXPECT_NEAR(back.t.y, local.t.y, 1e-5f);
    EXPECT_NEAR(back.t.z, local.t.z, 1e-5f);
    EXPECT_NEAR(back.q.y, local.q.y, 1e-5f);
    EXPECT_NEAR(back.s.y, local.s.y, 1e-5f);

    // The matrix form agrees with the transform form.
    const matrix3x4 m = Matrix3x4Compose(XFormToMatrix3x4(parent), XFormToMatrix3x4(local));
    // Only translations are compared here: an uneven parent scale over a rotated child produces
    // shear, which a translation, rotation and scale cannot hold.
    EXPECT_NEAR(m.t.x, global.t.x, 1e-5f);
    EXPECT_NEAR(m.t.z, global.t.z, 1e-5f);
    // With a uniform parent scale the composed transform's matrix is the
    // matrix product.
    xform uniform = parent;
    uniform.s = float3{2, 2, 2, 1};
    const matrix3x4 product = Matrix3x4Compose(XFormToMatrix3x4(uniform), XFormToMatrix3x4(local));
    const matrix3x4 direct = XFormToMatrix3x4(XFormCompose(uniform, local));
    EXPECT_NEAR(product.c1.x, direct.c1.x, 1e-5f);
    EXPECT_NEAR(product.c2.y, direct.c2.y, 1e-5f);
    EXPECT_NEAR(product.t.y, direct.t.y, 1e-5f);

    // A zero parent scale lane passes the child's value through undivided.
    xform flat;
    // Translation and rotation stay at their defaults, so scale alone decides the result: x keeps
    // 5 because its scale is 0, and y becomes 4 / 2 = 2.
    flat.s = float3{0, 2, 1, 1};
    xform child;
    child.t = float3{5, 4, 3, 0};
    const xform relative = XFormRelative(flat, child);
    EXPECT_NEAR(relative.t.x, 5.0f, 1e-6f);
    EXPECT_NEAR(relative.t.y, 2.0f, 1e-6f);
}

TEST(AnimationMath, TrigonometricApproximations)
{
    // The angle lies opposite the third side. Sides 1, 1, 2.5 cannot close: the cosine would be (1
    // + 1 - 6.25) / 2 = -2.125, so it has to be clamped to -1, which gives pi.
    EXPECT_NEAR(LawOfCosinesAngle(3.0f, 4.0f, 5.0f), float(kPi / 2), 1e-6f);
    EXPECT_EQ(LawOfCosinesAngle(1.0f, 1.0f, 2.5f), kAnimPi);
    EXPECT_EQ(LawOfCosinesAngle(1.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(LawOfCosinesAngle(2.0f, 3.0f, 4.0f), std::acos(-3.0 / 12.0), 2e-6);

    EXPECT_NEAR(ArctangentFast(1.0f, -1.0f), float(3 * kPi / 4), 2e-6f);
    EXPECT_NEAR(ArctangentFast(-1.0f, -1.0f), float(-3 * kPi / 4), 2e-6f);
    // The grid covers all four quadrants and ratios |y / x| on both sides of 1.
    for (float y : {-3.0f, -0.4f, 0.1f, 0.9f, 7.0f})
        for (float x : {-2.0f, -0.3f, 0.5f, 4.0f})
            EXPECT_NEAR(ArctangentFast(y, x), std::atan2(y, x), 2e-6f) << y << " " << x;
    EXPECT_EQ(ArcsineFromSine(1.0f), kAnimHalfPi);
    EXPECT_EQ(ArcsineFromSine(-1.0f), -kAnimHalfPi);
    EXPECT_NEAR(ArcsineFromSine(0.6f), std::asin(0.6), 2e-6);

    // The argument counts full turns, so 1.7 must wrap to the same result as -0.3.
    for (float x : {-0.9f, -0.3f, 0.0f, 0.2f, 0.45f, 1.7f})
    {
        EXPECT_NEAR(SineOfTurns(x), std::sin(2 * kPi * x), 1e-5) << x;
        EXPECT_NEAR(CosineOfTurns(x), std::cos(2 * kPi * x), 1e-5) << x;
    }
    // Angles beyond pi wrap first: 3.2 becomes about -3.083, whose half lies so near the tangent's
    // pole that the result is about -34. Small input errors grow there, hence the wide 0.05.
    const float4 tangents = HalfAngleTangent(float4{3.2f, -7.0f, 0.5f, 0.0f});
    EXPECT_NEAR(tangents.x, std::tan((3.2 - 2 * kPi) / 2), 0.05);
    EXPECT_NEAR(tangents.y, std::tan((-7 + 2 * kPi) / 2), 1e-5);
    EXPECT_NEAR(tangents.z, std::tan(0.25), 1e-6);
    // The w lane is cleared whatever it held, here 9.
    const float4 twice = TwiceArctangent(float4{0.2f, -1.0f, 3.0f, 9.0f});
    EXPECT_FLOAT_EQ(twice.x, float(std::atan(0.2f)) * 2);
    EXPECT_FLOAT_EQ(twice.y, float(-kPi / 2));
    EXPECT_EQ(twice.w, 0.0f);

    EXPECT_EQ(PowFast(0.0f, 4.0f), 0.0f);
    EXPECT_NEAR(PowFast(0.5f, 4.0f), 0.0625f, 0.000625f);
    EXPECT_NEAR(PowFast(0.3f, 4.0f), 0.0081f, 0.0081f * 0.01f);
}

TEST(AnimationMath, RotationsFromBasisAndArc)
{
    const float4 identity = QuaternionFromBasis(float3{1, 0, 0, 0}, float3{0, 1, 0, 0}, float3{0, 0, 1, 0});
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_NEAR(identity.w, 1.0f, 1e-7f);
    // 90 degrees about Z: X -> Y, Y -> -X.
    const float4 z90 = QuaternionFromBasis(float3{0, 1, 0, 0}, float3{-1, 0, 0, 0}, float3{0, 0, 1, 0});
    EXPECT_NEAR(z90.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(z90.w, std::sqrt(0.5f), 1e-6f);
    // 180 degrees about Y takes the branch without w.
    const float4 y180 = QuaternionFromBasis(float3{-1, 0, 0, 0}, float3{0, 1, 0, 0}, float3{0, 0, -1, 0});
    // The sign is left open because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(y180.y), 1.0f, 1e-6f);

    // The differing lengths and the stray w lanes, 7 and -3, must not influence the arc.
    const float3 u{1, 0, 0, 7}, v{0, 2, 0, -3};
    const float4 arc = ShortestArcRotation(u, v);
    const float3 turned = RotateVector(arc, float3{1, 0, 0, 0});
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
}

TEST(EulerConversion, GimbalCasesOfOrdersZeroAndFive)
{
    struct Case
    {
        int order;
        float in[3];
        float out[3];
        float tolerance;
    };
    const float halfPi = float(kPi / 2);
    // At a middle angle of 90 degrees the outer axes coincide, so only a combination of their
    // angles survives. In order 0 x receives 0.3 - 0.5 = -0.2 at the positive pole and 0.3 + 0.5 =
    // 0.8 at the negative one. The third case stops 0.003 short of the pole and must keep its
    // angles apart.
    const Case cases[] = {
        {0, {0.3f, halfPi, 0.5f}, {-0.2f, halfPi, 0.0f}, 1e-4f},
        {0, {0.3f, -halfPi, 0.5f}, {0.8f, -1.5703f, 0.0f}, 1e-3f},
        {0, {0.7f, halfPi - 0.003f, -0.2f}, {0.7f, halfPi - 0.003f, -0.2f}, 1e-3f},
        {5, {0.5f, halfPi, 0.3f}, {0.0f, halfPi, 0.8f}, 1e-4f},
    };
    for (const Case& c : cases)
    {
        const float4 q = ToFloat(ComposeEuler(c.in[0], c.in[1], c.in[2], c.order));
        const float4 e = QuaternionToEuler(q, c.order);
        EXPECT_NEAR(e.x, c.out[0], c.tolerance) << "order " << c.order;
        EXPECT_NEAR(e.y, c.out[1], c.tolerance) << "order " << c.order;
        EXPECT_NEAR(e.z, c.out[2], c.tolerance) << "order " << c.order;
    }
    // The locked last-applied angle is exactly 0.
    const float4 locked = QuaternionToEuler(ToFloat(ComposeEuler(0.3, kPi / 2, 0.5, 0)), 0);
    EXPECT_EQ(locked.z, 0.0f);
    const float4 locked5 = QuaternionToEuler(ToFloat(ComposeEuler(0.5, kPi / 2, 0.3, 5)), 5);
    EXPECT_EQ(locked5.x, 0.0f);
}

TEST(EulerConversion, RandomRotationsRoundTripInEveryOrder)
{
    std::mt19937 random(72);
    std::normal_distribution<double> normal;
    for (int order = 0; order < 6; ++order)
        for (int i = 0; i < 200; ++i)
        {
            // Four independent normal values, once normalised, spread evenly over all rotations;
            // the fixed seed makes a failure repeatable.
            DQuat q{normal(random), normal(random), normal(random), normal(random)};
            const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q = {q.x / n, q.y / n, q.z / n, q.w / n};
            const float4 e = QuaternionToEuler(ToFloat(q), order);
            const DQuat back = ComposeEuler(e.x, e.y, e.z, order);
            // Quaternions are compared instead of angles, and aligned by sign first, since the
            // conversion may return the opposite one for the same rotation.
            const double dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
            const double sign = dot < 0 ? -1.0 : 1.0;
            EXPECT_NEAR(back.x * sign, q.x, 1e-4) << "order " << order;
            EXPECT_NEAR(back.y * sign, q.y, 1e-4) << "order " << order;
            EXPECT_NEAR(back.z * sign, q.z, 1e-4) << "order " << order;
            EXPECT_NEAR(back.w * sign, q.w, 1e-4) << "order " << order;
        }
}

TEST(EulerConversion, OrderZeroAnglesToQuaternion)
{
    const float4 q = EulerToQuaternionOrder0(float4{0.3f, -0.5f, 0.7f, 0.0f});
    const DQuat expected = ComposeEuler(0.3, -0.5, 0.7, 0);
    // No sign alignment here: the function must return the very quaternion the half-angle product
    // gives.
    EXPECT_NEAR(q.x, expected.x, 1e-5);
    EXPECT_NEAR(q.y, expected.y, 1e-5);
    EXPECT_NEAR(q.z, expected.z, 1e-5);
    EXPECT_NEAR(q.w, expected.w, 1e-5);
    const float4 e = QuaternionToEuler(q, 0);
    EXPECT_NEAR(e.x, 0.3f, 1e-5f);
    EXPECT_NEAR(e.y, -0.5f, 1e-5f);
    EXPECT_NEAR(e.z, 0.7f, 1e-5f);
}
