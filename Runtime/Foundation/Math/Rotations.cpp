/*
 * Converts rotations between Euler angles, quaternions and matrices, and builds them from
 * direction pairs or a view direction. Direction pairs and view directions are turned into a 3x3
 * matrix first, and MatrixToQuaternion then extracts the quaternion. The vector functions split a
 * vector into length and direction, rotate the direction about an axis and scale it back.
 * Near-zero, parallel and opposite inputs take separate branches, because the general formulas
 * would divide by almost nothing there. Angles are in radians throughout.
 */
#include "Runtime/Foundation/Math/Rotations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/FloatConversion.h"

namespace
{
// Writes the half-angle sine through the quaternion's index operator, so axis 0, 1, 2 means x, y,
// z.
Quaternionf AxisQuaternion(int axis, float angle)
{
    const double half = double(angle) * 0.5;
    Quaternionf q(0.0f, 0.0f, 0.0f, static_cast<float>(std::cos(half)));
    q[axis] = static_cast<float>(std::sin(half));
    return q;
}

// Rounding can push a sine slightly past 1, where asin would return NaN; the clamp turns that into
// a quarter turn.
double ClampedAsin(double value)
{
    return std::asin(std::clamp(value, -1.0, 1.0));
}

// The middle-axis sine divided by ±2 stays inside this bound away from gimbal lock.
const double kGimbalBound = double(0.499999f);

// Compared with a cosine: vectors within about 0.26 degrees of parallel, or of opposite, leave the
// general path.
const double kSlerpVectorParallel = 0.9999900000002526;
} // namespace

// The rightmost factor acts first, so kOrderZXY turns about z, then x, then y. An unknown order
// gives the identity.
Quaternionf EulerToQuaternion(const Vector3f& anglesRadians, int order)
{
    const Quaternionf qx = AxisQuaternion(0, anglesRadians.x);
    const Quaternionf qy = AxisQuaternion(1, anglesRadians.y);
    const Quaternionf qz = AxisQuaternion(2, anglesRadians.z);
    switch (order)
    {
    case kOrderXYZ:
        return (qz * qy) * qx;
    case kOrderXZY:
        return (qy * qz) * qx;
    case kOrderYZX:
        return (qx * qz) * qy;
    case kOrderYXZ:
        return (qz * qx) * qy;
    case kOrderZXY:
        return (qy * qx) * qz;
    case kOrderZYX:
        return (qx * qy) * qz;
    default:
        return Quaternionf::Identity();
    }
}

// Expects a unit quaternion and reverses EulerToQuaternion for the same order. The middle angle
// comes from one matrix element through asin, the outer two from atan2 of element pairs. At gimbal
// lock the outer axes coincide and only their combined turn is defined, so the axis applied first
// keeps angle 0 and the last one takes the whole turn. An unknown order returns zeros.
Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double F = x * z - w * y, R = y * z + w * x, v = w * x - y * z;
    const double ab = w * y + x * z, O = x * y - w * z, K = w * z + x * y;
    const double t = w * y - x * z, W = y * z - w * x, r = w * z - x * y;
    const double ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    double ex = 0.0, ey = 0.0, ez = 0.0;
    switch (order)
    {
    case kOrderXYZ:
        ey = ClampedAsin(-2.0 * F);
        // F is half the sine of the middle angle, so the bound lets the regular branch run up to
        // about 89.89 degrees; beyond it both atan2 arguments would shrink towards 0. The other
        // orders test their own element the same way.
        if (std::fabs(F) < kGimbalBound)
        {
            ex = std::atan2(2.0 * (y * z + w * x), ww - xx - yy + zz);
            ez = std::atan2(2.0 * (x * y + w * z), ww + xx - yy - zz);
        }
        else
            ez = std::atan2(ab * R + v * F, v * R - ab * F);
        break;
    case kOrderXZY:
        ez = ClampedAsin(2.0 * K);
        if (std::fabs(K) < kGimbalBound)
        {
            ex = std::atan2(2.0 * (w * x - y * z), ww - xx + yy - zz);
            ey = std::atan2(2.0 * (w * y - x * z), ww + xx - yy - zz);
        }
        else
            ey = std::atan2(O * v + R * K, v * R - O * K);
        break;
    case kOrderYZX:
        ez = ClampedAsin(-2.0 * O);
        if (std::fabs(O) < kGimbalBound)
        {
            ex = std::atan2(2.0 * (y * z + w * x), ww - xx + yy - zz);
            ey = std::atan2(2.0 * (w * y + x * z), ww + xx - yy - zz);
        }
        else
            ex = std::atan2(K * ab + t * O, t * ab - O * K);
        break;
    case kOrderYXZ:
        ex = ClampedAsin(2.0 * R);
        if (std::fabs(R) < kGimbalBound)
        {
            ey = std::atan2(2.0 * (w * y - x * z), ww - xx - yy + zz);
            ez = std::atan2(2.0 * (w * z - x * y), ww - xx + yy - zz);
        }
        else
            ez = std::atan2(W * t + ab * R, t * ab - W * R);
        break;
    case kOrderZXY:
        ex = ClampedAsin(-2.0 * W);
        if (std::fabs(W) < kGimbalBound)
        {
            ey = std::atan2(2.0 * (w * y + x * z), ww - xx - yy + zz);
            ez = std::atan2(2.0 * (w * z + x * y), ww - xx + yy - zz);
        }
        else
            ey = std::atan2(O * v + R * K, v * R - O * K);
        break;
    case kOrderZYX:
        ey = ClampedAsin(2.0 * ab);
        if (std::fabs(ab) < kGimbalBound)
        {
            ex = std::atan2(2.0 * (w * x - y * z), ww - xx - yy + zz);
            ez = std::atan2(2.0 * (w * z - x * y), ww + xx - yy - zz);
        }
        else
            ex = std::atan2(F * r + K * ab, K * r - ab * F);
        break;
    default:
        break;
    }
    return Vector3f(static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(ez));
}

// Expects a pure rotation; the final Normalize absorbs rounding but cannot undo scale or shear.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    Quaternionf q;
    if (trace > 0.0f)
    {
        // For a rotation, trace + 1 is 4w², so root is 2w and exceeds 1 here, which keeps the
        // division well conditioned.
        const float root = std::sqrt(trace + 1.0f);
        q.w = root * 0.5f;
        const float k = 0.5f / root;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * k;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * k;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * k;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // With w small, solve for the largest of x, y, z instead, found from the largest diagonal
        // element; its root is then at least 1. A half turn about x has diagonal (1, -1, -1): i =
        // 0, root = 2, and the result is (1, 0, 0, 0).
        int i = m.Get(0, 0) < m.Get(1, 1) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k stay in cyclic order, which fixes the sign of the difference used for w.
        const int j = kNext[i];
        const int k = kNext[j];
        const float root = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = root * 0.5f;
        const float f = 0.5f / root;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    out = Normalize(q);
}

void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    Matrix3x3f block;
    block.FromMatrix4x4(m);
    MatrixToQuaternion(block, out);
}

// Both vectors must have unit length, since their dot product is used directly as the cosine.
void FromToRotationMatrix(Matrix3x3f& out, const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    if (double(e) > 0.999999)
    {
        out.SetIdentity();
        return;
    }
    if (double(e) < -0.999999)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        const bool nearX = from.y * from.y + from.z * from.z < 1e-6f;
        // Picks an axis well away from from, so that removing its component along from leaves
        // something to normalise.
        const Vector3f axis = nearX ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
        const Vector3f u = Normalize(axis - from * Dot(from, axis));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out.Get(r, c) = 2.0f * u[r] * u[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    const Vector3f v = Cross(from, to);
    // For unit vectors this equals 1 / (1 + e); the early returns keep Dot(v, v) away from 0. From
    // x to y: e = 0, v = (0, 0, 1) and h = 1, so the first column becomes (0, 1, 0).
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x, hvz = h * v.z, hvxy = hvx * v.y, hvxz = hvx * v.z, hvyz = hvz * v.y;
    out.Get(0, 0) = e + hvx * v.x;
    out.Get(1, 0) = hvxy + v.z;
    out.Get(2, 0) = hvxz - v.y;
    out.Get(0, 1) = hvxy - v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(2, 1) = hvyz + v.x;
    out.Get(0, 2) = hvxz + v.y;
    out.Get(1, 2) = hvyz - v.x;
    out.Get(2, 2) = e + hvz * v.z;
}

void FromToQuaternionUnit(Quaternionf& out, const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotationMatrix(m, from, to);
    MatrixToQuaternion(m, out);
}

// Accepts vectors of different lengths; one shorter than 1e-5 has no usable direction and gives
// the identity.
void FromToRotation(Quaternionf& out, const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < 1e-5f || toLength < 1e-5f)
    {
        out = Quaternionf::Identity();
        return;
    }
    FromToQuaternionUnit(out, from / fromLength, to / toLength);
}

// The columns of out become right, up and forward, with up recomputed to be perpendicular. up need
// not have unit length, but it must not be parallel to forward. A too short forward or right
// vector returns false with the identity in out; the later length check returns false without
// writing out.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f f = forward / forwardLength;
    const Vector3f right = Cross(up, f);
    const float rightLength = Magnitude(right);
    if (rightLength < 1e-5f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f r = right / rightLength;
    const Vector3f u = Cross(f, r);
    if (std::fabs(SqrMagnitude(u) - 1.0f) > 1e-6f)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        out.Get(i, 0) = r[i];
        out.Get(i, 1) = u[i];
        out.Get(i, 2) = f[i];
    }
    return true;
}

// On failure out keeps its previous value.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf to = b;
    float d = Dot(a, to);
    // q and -q are the same rotation, so flipping the sign selects the shorter arc.
    if (d < 0.0f)
    {
        to = -to;
        d = -d;
    }
    // Below 0.95 the sine is above 0.31 and the division is well conditioned. Closer quaternions,
    // under about 18 degrees apart in four dimensions, are blended linearly and renormalised.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float sinAngle = std::sin(angle);
        const float wa = std::sin((1.0f - t) * angle);
        const float wb = std::sin(t * angle);
        return (a * wa + to * wb) / sinAngle;
    }
    if (Dot(a, to) < 0.0f)
        to = -to;
    return Normalize(a + (to - a) * t);
}

// Length is interpolated linearly and direction by angle: halfway from (2, 0, 0) to (0, 4, 0) has
// length 3 at 45 degrees, about (2.12, 2.12, 0). Very short or nearly parallel inputs fall back to
// a plain linear blend.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    const float la = Magnitude(a);
    const float lb = Magnitude(b);
    const float length = lb * t + la * (1.0f - t);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;
    const float cosine = Dot(a, b) / (la * lb);
    if (double(cosine) > kSlerpVectorParallel)
        return a * (1.0f - t) + b * t;
    const Vector3f unitA = a / la;
    Matrix3x3f rotation;
    // Opposite vectors have a vanishing cross product, so any perpendicular axis serves for the
    // half turn. Taking both extremes out first also keeps acos within its domain.
    if (double(cosine) < -kSlerpVectorParallel)
        rotation.SetAxisAngle(AnyOrthogonal(unitA), t * kPI);
    else
        rotation.SetAxisAngle(Normalize(Cross(a, b)), t * std::acos(cosine));
    return rotation.MultiplyVector3(unitA) * length;
}

// Direction and length advance under separate limits. Without a usable turning axis, for very
// short or nearly parallel vectors, only the length limit applies, as a straight-line step.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    if (currentLength <= 1e-5f || targetLength <= 1e-5f)
        return MoveTowards(current, target, maxMagnitudeDelta);
    const float cosine = Dot(current, target) / (currentLength * targetLength);
    if (double(cosine) > kSlerpVectorParallel)
        return MoveTowards(current, target, maxMagnitudeDelta);

    const float difference = targetLength - currentLength;
    // The min stops the length at the target: from 2 towards 5 with a limit of 1 gives 3, with a
    // limit of 10 gives 5.
    const float newLength = difference > 0.0f ? currentLength + std::min(difference, maxMagnitudeDelta)
                                              : currentLength - std::min(-difference, maxMagnitudeDelta);
    const Vector3f direction = current / currentLength;
    Matrix3x3f rotation;
    if (double(cosine) < -kSlerpVectorParallel)
        rotation.SetAxisAngle(AnyOrthogonal(direction), maxRadiansDelta);
    else
        rotation.SetAxisAngle(Normalize(Cross(current, target)), std::min(std::acos(cosine), maxRadiansDelta));
    return rotation.MultiplyVector3(direction) * newLength;
}

// Lands exactly on the target once it is within reach: with a limit of 3, x goes from 0 to 3
// towards 10, and from 9 straight to 10. Comparing squares avoids a square root in that last case.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f delta = target - current;
    const float squaredLength = SqrMagnitude(delta);
    if (squaredLength > maxDistanceDelta * maxDistanceDelta)
    {
        const float length = std::sqrt(squaredLength);
        if (length > 1e-5f)
            return current + delta / length * maxDistanceDelta;
        return current;
    }
    return target;
}

// Works in place and gives a priority: a keeps its direction and b loses its component along a.
// Inputs that vanish are replaced by x for a and by a perpendicular for b.
void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    const float la = Magnitude(a);
    a = la > 1e-5f ? a / la : Vector3f(1.0f, 0.0f, 0.0f);
    b -= a * Dot(a, b);
    const float lb = Magnitude(b);
    b = lb >= 1e-5f ? b / lb : AnyOrthogonal(a);
}

void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c)
{
    const float la = Magnitude(a);
    a = la > 1e-5f ? a / la : Vector3f(1.0f, 0.0f, 0.0f);
    b -= a * Dot(a, b);
    const float lb = Magnitude(b);
    b = lb > 1e-5f ? b / lb : AnyOrthogonal(a);
    // a and b must already be unit length for these subtractions to remove exactly their share of
    // c. A c lying in their plane vanishes and is replaced by their cross product.
    c -= a * Dot(a, c);
    c -= b * Dot(b, c);
    const float lc = Magnitude(c);
    c = lc > 1e-5f ? c / lc : Cross(a, b);
}

// Expects a unit v. The branch uses the pair of components whose squares sum to at least about
// 0.5, so the root never nears 0: (0, 0, 1) gives (0, -1, 0).
Vector3f AnyOrthogonal(const Vector3f& v)
{
    if (std::fabs(v.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(v.y * v.y + v.z * v.z);
        return Vector3f(0.0f, -v.z * k, v.y * k);
    }
    const float k = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
    return Vector3f(-v.y * k, v.x * k, 0.0f);
}

// Dividing by the largest component before squaring keeps large vectors from overflowing.
// Components up to 1e-5 in magnitude count as 0; if all do, the result is (0, 1, 0) with
// reciprocal length 0.
Vector3f NormalizeRobust(const Vector3f& v, float& reciprocalLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= 1e-5f)
            c[i] = 0.0f;
    const float ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    const int largest = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const float magnitude = std::fabs(c[largest]);
    if (magnitude == 0.0f)
    {
        reciprocalLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    // For (3, 0, -4) the largest is z: magnitude = 4, p = 0.75, q = 0 and inv = 0.8, giving (0.6,
    // 0, -0.8) and reciprocal length 0.2.
    const int other1 = (largest + 1) % 3;
    const int other2 = (largest + 2) % 3;
    const float p = c[other1] / magnitude;
    const float q = c[other2] / magnitude;
    const float inv = 1.0f / std::sqrt(p * p + q * q + 1.0f);
    Vector3f result;
    result[other1] = inv * p;
    result[other2] = inv * q;
    result[largest] = c[largest] < 0.0f ? -inv : inv;
    reciprocalLength = inv / magnitude;
    return result;
}

// Expects unit quaternions. The absolute value treats q and -q as one rotation, so the result lies
// in 0..π, and the min keeps a dot product rounded above 1 from making acos return NaN.
float AngleBetweenQuaternions(const Quaternionf& a, const Quaternionf& b)
{
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}
