/*
 * Checks the conversions between Euler angles, quaternions and matrices, and the vector helpers
 * for turning, interpolating and orthonormalizing. Angles are in radians. Euler expectations come
 * from single-axis matrices applied in the sequence given by kOrderAxes, so they do not lean on
 * the quaternion code under test. Quaternions are mostly compared as rotations, since q and -q
 * turn vectors the same way. Degenerate input, such as zero, parallel or opposite vectors and
 * angles at gimbal lock, has a fixed expected outcome in many of the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/Rotations.h"

namespace
{
// Rotation matrix of one axis by Rodrigues' formula, independent of the quaternion code.
Matrix3x3f AxisMatrix(int axis, float angle)
{
    // Axis 0, 1 or 2 selects x, y or z; the one component set below makes it a unit vector.
    Vector3f unit(0.0f, 0.0f, 0.0f);
    unit[axis] = 1.0f;
    Matrix3x3f m;
    m.SetAxisAngle(unit, angle);
    return m;
}

// The three axes of each order, first applied first.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// Both quaternions should have unit length. The dot product is then the cosine of half the angle
// between the rotations, and its absolute value ignores the sign. The measure is forgiving near 1:
// a tolerance of 1e-6 still accepts rotations about 0.0028 radians apart.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

// One check per component, so that a failure tells which one is off.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Needs a unit axis. For a half turn the cosine is about 0 and the vector part is the axis itself.
Quaternionf AxisRotation(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}
} // namespace

TEST(RotationsTest, EulerOrdersApplyTheirAxesInSequence)
{
    // Three different angles, so a swapped axis or a wrong sequence leads to a different vector.
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    const Vector3f v(0.2f, -1.5f, 0.9f);
    for (int order = 0; order < 6; ++order)
    {
        // Apply the single-axis rotations one after the other.
        Vector3f expected = v;
        for (int step = 0; step < 3; ++step)
        {
            // The angle is looked up by axis, not by step. Order 2 turns about y by -0.7, then
            // about z by 1.1, then about x by 0.3.
            const int axis = kOrderAxes[order][step];
            expected = AxisMatrix(axis, angles[axis]).MultiplyVector3(expected);
        }
        ExpectVectorNear(RotateVectorByQuat(EulerToQuaternion(angles, order), v), expected, 1e-5f);
    }
    // Orders 0 and 4 give different rotations of the same angles.
    const Quaternionf q0 = EulerToQuaternion(angles, kOrderXYZ);
    const Quaternionf q4 = EulerToQuaternion(angles, kOrderZXY);
    // Guards against an order argument that has no effect: identical rotations would give a value
    // of 1.
    EXPECT_LT(std::fabs(Dot(q0, q4)), 0.99f);
}

TEST(RotationsTest, SingleAxisEulerAndInvalidOrder)
{
    for (int order = 0; order < 6; ++order)
    {
        // With two angles at zero the order cannot matter, so the six orders share one result:
        // sine and cosine of 45 degrees in x and w.
        const Quaternionf q = EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f), order);
        EXPECT_NEAR(q.x, 0.70710677f, 1e-7f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_NEAR(q.w, 0.70710677f, 1e-7f);
    }
    // 6 and -1 lie just outside the valid orders 0 to 5. An invalid order yields the identity, and
    // zero angles in the other direction.
    EXPECT_EQ(EulerToQuaternion(Vector3f(1.0f, 2.0f, 3.0f), 6), Quaternionf::Identity());
    EXPECT_EQ(EulerToQuaternion(Vector3f(1.0f, 2.0f, 3.0f), -1), Quaternionf::Identity());
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), 7), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST(RotationsTest, EulerRoundTripsForAllSixOrders)
{
    const float outer[] = {-3.1f, -2.0f, -0.4f, 0.0f, 0.25f, 1.7f, 3.0f};
    // The middle angle stays within a quarter turn either way, about 1.5708. Beyond that the same
    // rotation has another set of angles, and the round trip would return that one. The outer two
    // angles may cover nearly the full circle.
    const float middle[] = {-1.5f, -0.9f, -0.1f, 0.0f, 0.6f, 1.2f, 1.55f};
    for (int order = 0; order < 6; ++order)
    {
        const int middleAxis = kOrderAxes[order][1];
        const int firstAxis = kOrderAxes[order][0];
        const int lastAxis = kOrderAxes[order][2];
        for (float a : outer)
            for (float b : outer)
                for (float m : middle)
                {
                    Vector3f angles;
                    angles[firstAxis] = a;
                    angles[lastAxis] = b;
                    angles[middleAxis] = m;
                    // The same order must be used both ways, or the angles would describe another
                    // rotation.
                    const Vector3f result = QuaternionToEuler(EulerToQuaternion(angles, order), order);
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(result[i], angles[i], 2e-4f)
                            << "order " << order << " angles " << angles.x << " " << angles.y << " " << angles.z;
                }
    }
}

TEST(RotationsTest, GimbalLockZeroesTheFirstAppliedAxis)
{
    for (int order = 0; order < 6; ++order)
    {
        const int firstAxis = kOrderAxes[order][0];
        const int middleAxis = kOrderAxes[order][1];
        const int lastAxis = kOrderAxes[order][2];
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f angles;
            angles[firstAxis] = 0.7f;
            // With the middle angle at a quarter turn, the first and last axes fall on one line,
            // so the rotation fixes just one combined angle for them. The first is reported as 0
            // and the last takes up the whole turn, here 0.3 or -1.1 depending on the sign.
            angles[middleAxis] = sign * 1.5707964f;
            angles[lastAxis] = -0.4f;
            const Quaternionf q = EulerToQuaternion(angles, order);
            const Vector3f result = QuaternionToEuler(q, order);
            EXPECT_EQ(result[firstAxis], 0.0f) << "order " << order;
            // Near a quarter turn a tiny error in the quaternion becomes a much larger one in the
            // angle, hence the loose tolerance.
            EXPECT_NEAR(std::fabs(result[middleAxis]), 1.5707964f, 2e-3f) << "order " << order;
            // The angles differ from the input, so the rotations they describe are compared
            // instead.
            ExpectSameRotation(EulerToQuaternion(result, order), q, 1e-5f);
        }
    }
}

TEST(RotationsTest, MatrixToQuaternionCoversEveryBranch)
{
    // The trace is 1 + 2·cos(angle): 3 for the identity, -1 for the half turns, about -0.94 for
    // the turn by 2.9 and about 2.84 for the turn by 0.4. Both signs of the trace are therefore
    // covered, and the negative ones with each component as the largest.
    const Quaternionf rotations[] = {
        Quaternionf::Identity(),
        AxisRotation(Vector3f(1.0f, 0.0f, 0.0f), 3.1415927f), // trace -1, largest x
        AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 3.1415927f), // largest y
        AxisRotation(Vector3f(0.0f, 0.0f, 1.0f), 3.1415927f), // largest z
        AxisRotation(Normalize(Vector3f(1.0f, -2.0f, 0.5f)), 2.9f),
        AxisRotation(Normalize(Vector3f(0.3f, 0.3f, -1.0f)), 0.4f),
    };
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(back, q, 1e-6f);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);

        Matrix4x4f m4;
        // The translation must have no influence. The scale is one, so the upper block is a pure
        // rotation.
        m4.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), q, Vector3f(1.0f, 1.0f, 1.0f));
        Matrix4x4ToQuaternion(m4, back);
        ExpectSameRotation(back, q, 1e-6f);
    }
}

TEST(RotationsTest, FromToRotation)
{
    struct Case
    {
        Vector3f from, to, halfTurnAxis;
    };
    // Opposite directions turn half way round about a perpendicular axis.
    const Case opposite[] = {
        {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}},
    };
    for (const Case& c : opposite)
    {
        Quaternionf q;
        FromToRotation(q, c.from, c.to);
        // A half turn has w = 0 and the axis as its vector part. Either sign of the axis passes,
        // as both give the same rotation.
        ExpectSameRotation(q, Quaternionf(c.halfTurnAxis.x, c.halfTurnAxis.y, c.halfTurnAxis.z, 0.0f), 1e-6f);
        ExpectVectorNear(RotateVectorByQuat(q, c.from), c.to, 1e-6f);
    }

    const Vector3f from = Normalize(Vector3f(1.0f, 2.0f, -0.5f));
    const Vector3f to = Normalize(Vector3f(-0.3f, 0.1f, 1.0f));
    Quaternionf q;
    // Takes unit vectors, which is why both inputs are normalized above.
    FromToQuaternionUnit(q, from, to);
    ExpectVectorNear(RotateVectorByQuat(q, from), to, 1e-6f);
    // The axis of the turn is perpendicular to both, so it stays fixed.
    const Vector3f axis = Normalize(Cross(from, to));
    ExpectVectorNear(RotateVectorByQuat(q, axis), axis, 1e-6f);

    // Lengths 5 and 3 must not matter: the result turns the direction z onto y.
    FromToRotation(q, Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.0f, 3.0f, 0.0f));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);
    // A vector of length 1e-6 is too short to give a direction, so the result is exactly the
    // identity.
    FromToRotation(q, Vector3f(0.0f, 0.0f, 1e-6f), Vector3f(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(q, Quaternionf::Identity());

    Matrix3x3f same;
    // Equal directions leave no turn axis to compute, and the matrix must come out as the
    // identity.
    FromToRotationMatrix(same, from, from);
    EXPECT_EQ(same.Get(0, 0), 1.0f);
    EXPECT_EQ(same.Get(1, 0), 0.0f);
}

TEST(RotationsTest, LookRotation)
{
    Quaternionf q;
    // The rotation takes z to the forward direction and y to the up direction. ASSERT is used
    // because q has no result to check if the call fails.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), q));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(1.0f, 0.0f, 0.0f), 1e-6f);
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);

    // Up tilted towards forward still gives a y axis in their plane.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 1.0f, 1.0f), q));
    ExpectVectorNear(RotateVectorByQuat(q, Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(0.0f, 1.0f, 0.0f), 1e-6f);

    // On failure the output must stay as it was. Both failing cases leave the side direction
    // undefined: forward parallel to up, and a forward of zero length.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    q = untouched;
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), q));
    EXPECT_EQ(q, untouched);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), q));
    EXPECT_EQ(q, untouched);

    Matrix3x3f m;
    // A planted value, to show that the matrix version does write its output on failure, unlike
    // the quaternion version above.
    m.Get(0, 0) = 9.0f;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), m));
    EXPECT_EQ(m.Get(0, 0), 1.0f); // identity written
}

TEST(RotationsTest, Slerp)
{
    // Both turns are about y, so interpolation is linear in the angle: halfway is 0.2 + 0.5 * 1.4
    // = 0.9, and t = 1.5 gives 2.3.
    const Quaternionf a = AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 0.2f);
    const Quaternionf b = AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 1.6f);
    ExpectSameRotation(Slerp(a, b, 0.5f), AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 0.9f), 1e-6f);
    ExpectSameRotation(Slerp(a, b, 0.0f), a, 1e-6f);
    ExpectSameRotation(Slerp(a, b, 1.0f), b, 1e-6f);
    // Beyond 1: not clamped.
    ExpectSameRotation(Slerp(a, b, 1.5f), AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 2.3f), 1e-5f);
    // The shorter arc: b given negated gives the same path.
    ExpectSameRotation(Slerp(a, -b, 0.5f), AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 0.9f), 1e-6f);

    const Quaternionf q = AxisRotation(Normalize(Vector3f(1.0f, 1.0f, 1.0f)), 1.0f);
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f})
    {
        // q and -q are the same rotation, so there is no arc to follow and each t must return q.
        // The components are compared directly, which also fixes the sign to that of the first
        // argument.
        const Quaternionf r = Slerp(q, -q, t);
        EXPECT_NEAR(r.x, q.x, 1e-6f);
        EXPECT_NEAR(r.w, q.w, 1e-6f);
    }
    // Close rotations take the normalised linear path.
    const Quaternionf near = AxisRotation(Vector3f(0.0f, 1.0f, 0.0f), 0.25f);
    // These two are just 0.05 radians apart. Blending alone would shorten the quaternion slightly,
    // so the length is checked.
    EXPECT_NEAR(Magnitude(Slerp(a, near, 0.5f)), 1.0f, 1e-6f);

    EXPECT_NEAR(AngleBetweenQuaternions(a, b), 1.4f, 1e-5f);
    // The looser tolerance is needed because the arc cosine is steep near 1: an error of 6e-8 in
    // the dot product already shifts the angle by about 7e-4.
    EXPECT_NEAR(AngleBetweenQuaternions(a, -a), 0.0f, 1e-3f);
}

TEST(RotationsTest, VectorSlerpAndRotateTowards)
{
    Vector3f r = SlerpVector3(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), 0.5f);
    // Direction and length are interpolated separately: 45 degrees between the two, and halfway
    // from 1 to 2 in length.
    ExpectVectorNear(r, Vector3f(0.70710677f, 0.70710677f, 0.0f) * 1.5f, 1e-6f);
    // Opposite vectors turn about some perpendicular axis.
    r = SlerpVector3(Vector3f(3.0f, 0.0f, 0.0f), Vector3f(-3.0f, 0.0f, 0.0f), 0.5f);
    EXPECT_NEAR(Magnitude(r), 3.0f, 1e-5f);
    // Halfway through the half turn the vector is perpendicular to its start, so x vanishes while
    // the length stays 3. The other components are left open, as the axis is not prescribed.
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    // Parallel and tiny vectors interpolate linearly.
    ExpectVectorNear(SlerpVector3(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f), 0.5f),
                     Vector3f(2.0f, 0.0f, 0.0f), 0.0f);
    ExpectVectorNear(SlerpVector3(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 4.0f, 0.0f), 0.25f),
                     Vector3f(0.0f, 1.0f, 0.0f), 0.0f);

    // Limited to 0.5 radians and 1 unit of length.
    r = RotateTowards(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 5.0f), 0.5f, 1.0f);
    // The length may grow from 2 towards 5 by at most 1, giving 3. The angle is measured from x
    // towards z.
    EXPECT_NEAR(Magnitude(r), 3.0f, 1e-5f);
    EXPECT_NEAR(std::atan2(r.z, r.x), 0.5f, 1e-5f);
    // The limits exceed what is needed, a quarter turn and a length change of 0.2, so the result
    // stops at the target without overshooting.
    r = RotateTowards(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.8f, 0.0f), 4.0f, 1.0f);
    ExpectVectorNear(r, Vector3f(0.0f, 1.8f, 0.0f), 1e-5f);
    // Parallel: moves along the line.
    ExpectVectorNear(RotateTowards(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(5.0f, 0.0f, 0.0f), 1.0f, 1.5f),
                     Vector3f(2.5f, 0.0f, 0.0f), 1e-6f);
}

TEST(RotationsTest, MoveTowards)
{
    // The target is 3 away from the origin. Steps of 3.5 and 3 must land on it exactly, while 1.5
    // goes half the way.
    const Vector3f target(1.0f, 2.0f, 2.0f);
    EXPECT_EQ(MoveTowards(Vector3f(0.0f, 0.0f, 0.0f), target, 3.5f), target);
    EXPECT_EQ(MoveTowards(Vector3f(0.0f, 0.0f, 0.0f), target, 3.0f), target);
    ExpectVectorNear(MoveTowards(Vector3f(0.0f, 0.0f, 0.0f), target, 1.5f), Vector3f(0.5f, 1.0f, 1.0f), 1e-6f);
    // A negative distance moves away.
    ExpectVectorNear(MoveTowards(Vector3f(0.0f, 0.0f, 0.0f), target, -1.5f), Vector3f(-0.5f, -1.0f, -1.0f), 1e-6f);
}

TEST(RotationsTest, OrthoNormalizeAndAnyOrthogonal)
{
    // Each vector loses its parts along the earlier ones before it is normalized. So a keeps its
    // direction, b drops its z part to become x, and c drops z and x to become y. The argument
    // order therefore matters.
    Vector3f a(0.0f, 0.0f, 3.0f), b(1.0f, 0.0f, 1.0f), c(1.0f, 1.0f, 1.0f);
    OrthoNormalize(a, b, c);
    ExpectVectorNear(a, Vector3f(0.0f, 0.0f, 1.0f), 0.0f);
    ExpectVectorNear(b, Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    ExpectVectorNear(c, Vector3f(0.0f, 1.0f, 0.0f), 0.0f);

    // Degenerate inputs fall back to x, an orthogonal vector and the cross product.
    a = Vector3f(0.0f, 0.0f, 0.0f);
    // Parallel to the x axis that replaces the zero a, so b is degenerate as well once a has been
    // settled.
    b = Vector3f(2.0f, 0.0f, 0.0f);
    c = Vector3f(0.0f, 0.0f, 0.0f);
    OrthoNormalize(a, b, c);
    EXPECT_EQ(a, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-7f);
    EXPECT_NEAR(Magnitude(b), 1.0f, 1e-6f);
    ExpectVectorNear(c, Cross(a, b), 0.0f);

    a = Vector3f(0.0f, 5.0f, 0.0f);
    // Opposite to a, so nothing is left after removing the shared part and a perpendicular vector
    // has to be chosen.
    b = Vector3f(0.0f, -1.0f, 0.0f);
    OrthoNormalize(a, b);
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-7f);
    EXPECT_NEAR(Magnitude(b), 1.0f, 1e-6f);

    // Unit inputs along axes and in general directions; the result must be perpendicular and of
    // unit length for each.
    for (const Vector3f& v : {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.0f),
                              Normalize(Vector3f(0.3f, -0.2f, 0.8f)), Normalize(Vector3f(-1.0f, 1.0f, 0.5f))})
    {
        const Vector3f o = AnyOrthogonal(v);
        EXPECT_NEAR(Dot(o, v), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(RotationsTest, NormalizeRobust)
{
    // Starts at a value no reciprocal length can have, so a missing write would show.
    float reciprocal = -1.0f;
    // The square of 1e30 is beyond the float range, so the vector has to be scaled down before its
    // length is taken. The reciprocal still refers to the original length, about 1.414e30.
    Vector3f n = NormalizeRobust(Vector3f(1e30f, 1e30f, 0.0f), reciprocal);
    EXPECT_FLOAT_EQ(n.x, 0.70710677f);
    EXPECT_FLOAT_EQ(n.y, 0.70710677f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_FLOAT_EQ(reciprocal, 0.70710677f / 1e30f);

    // A zero vector gives y as its direction, and a reciprocal of 0 instead of a division by zero.
    n = NormalizeRobust(Vector3f(0.0f, 0.0f, 0.0f), reciprocal);
    EXPECT_EQ(n, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(reciprocal, 0.0f);

    // Components not above 1e-5 count as zero.
    n = NormalizeRobust(Vector3f(1e-5f, -4.0f, 3.0f), reciprocal);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, -0.8f);
    EXPECT_FLOAT_EQ(n.z, 0.6f);
    EXPECT_FLOAT_EQ(reciprocal, 0.2f);
}
