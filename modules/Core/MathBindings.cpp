// SorviEngine.Vector3, Quaternion, Matrix4x4, Bounds, Mathf and
// GeometryUtility: values in and out by pointer, no engine objects.
#include <algorithm>
#include <cmath>

#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Math/PerlinNoise.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "modules/Core/CoreBindingFunctions.h"

namespace
{
// Limits t to 0 to 1 for the clamped interpolations: 1.5 becomes 1 and -0.2 becomes 0. A NaN
// passes through, because both comparisons are false for it.
float ClampUnit(float t)
{
    return std::min(std::max(t, 0.0f), 1.0f);
}

// Blends the components linearly and normalises the result. This follows the same path as a slerp,
// but not at constant angular speed.
Quaternionf LerpQuaternion(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf r;
    // q and -q are the same rotation, so with a negative dot product b is negated to take the
    // shorter way. From w = 1 to w = -1 at t = 0.5, w stays 1 + 0.5 * (1 - 1) = 1; without the
    // negation it would be 0 and leave nothing to normalise.
    if (Dot(a, b) < 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            r[i] = a[i] + t * (-b[i] - a[i]);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            r[i] = a[i] + t * (b[i] - a[i]);
    }
    // For unit inputs the squared length is at least 0.5 at any t, since the dot product of the
    // blended pair is not negative. The division therefore relies on the inputs being unit
    // quaternions.
    const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return Quaternionf(r.x / n, r.y / n, r.z / n, r.w / n);
}

// The axis need not have unit length, because its length is divided out with the sine. Axis (0, 2,
// 0) with an angle of pi gives s = 1 / 2, so y = 1 and w is about 0.
Quaternionf AxisAngleQuaternion(const Vector3f& axis, float radians)
{
    const float length = Magnitude(axis);
    // An axis this short has no usable direction, and the division below would blow up, so the
    // result is no rotation.
    if (length <= 0.000001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float s = std::sin(radians * 0.5f) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// Normalised, or the identity below a length of 1e-5.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / n, q.y / n, q.z / n, q.w / n);
}

// Rounds up to a power of two by copying the highest set bit into all lower ones and adding 1. For
// 5: 4 is 100 in binary, the shifts fill it to 111, and 7 + 1 gives 8.
uint32_t NextPowerOfTwo(uint32_t v)
{
    // Subtracting first keeps exact powers as they are: 8 becomes 7 and comes back as 8. For 0 it
    // wraps to all ones, and the final addition wraps back to 0.
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}
} // namespace

void Vector3_INTERNAL_CALL_Slerp(const Vector3f* a, const Vector3f* b, float t, Vector3f* result)
{
    *result = SlerpVector3(*a, *b, ClampUnit(t));
}

void Vector3_INTERNAL_CALL_SlerpUnclamped(const Vector3f* a, const Vector3f* b, float t, Vector3f* result)
{
    *result = SlerpVector3(*a, *b, t);
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    // Works in place: the caller's vectors are both input and output.
    OrthoNormalize(*a, *b);
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    OrthoNormalize(*a, *b, *c);
}

void Vector3_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target, float maxRadiansDelta,
                                         float maxMagnitudeDelta, Vector3f* result)
{
    *result = RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

void Quaternion_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to, Quaternionf* result)
{
    FromToRotation(*result, *from, *to);
}

void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, ClampUnit(t));
}

void Quaternion_INTERNAL_CALL_SlerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = Slerp(*a, *b, t);
}

void Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = LerpQuaternion(*a, *b, ClampUnit(t));
}

void Quaternion_INTERNAL_CALL_LerpUnclamped(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = LerpQuaternion(*a, *b, t);
}

// The conjugate, without dividing by the squared length.
void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* result)
{
    *result = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Quaternion_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* result)
{
    *result = AxisAngleQuaternion(*axis, degrees / 360.0f * 2.0f * 3.1415927f);
}

void Quaternion_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float radians, Quaternionf* result)
{
    *result = AxisAngleQuaternion(*axis, radians);
}

void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* result)
{
    // Starts as the identity, and the branch for a zero forward vector below only logs and assigns
    // nothing to q.
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    if (!LookRotationToQuaternion(*forward, *up, q))
    {
        // Reached when forward and up give no rotation. If forward has a length, the z axis is
        // turned onto it and up is ignored; the test also guards the division by length.
        const float length = Magnitude(*forward);
        if (length > 0.00001f)
            FromToRotation(q, Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
        else
            LogStringWithLocation(String("Look rotation viewing vector is zero"), 0, "", 0, kLogModeLogEntry);
    }
    *result = q;
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, kOrderZXY);
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* result)
{
    *result = QuaternionToEuler(NormalizeOrIdentity(*q), kOrderZXY);
}

void Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* q, Vector3f* axis, float* angle)
{
    // Normalising first keeps w within the cosine's range apart from rounding, and makes the
    // vector part's length match the square root below.
    const Quaternionf n = NormalizeOrIdentity(*q);
    *angle = 2.0f * std::acos(n.w);
    // Near a zero angle the divisor below goes to 0 and the axis is arbitrary, so x is chosen.
    // Otherwise (0, 0.7071, 0, 0.7071) gives an angle of about 1.5708, a divisor of 0.7071 and the
    // axis (0, 1, 0).
    if (std::fabs(*angle) <= 0.000001f)
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* result)
{
    // Inverting into a local lets m and result be the same matrix. The success flag is dropped
    // here; Matrix4x4_INTERNAL_CALL_Invert is the variant that returns it.
    Matrix4x4f copy = *m;
    InvertMatrix4x4Full(*m, copy);
    *result = copy;
}

bool Matrix4x4_INTERNAL_CALL_Invert(const Matrix4x4f* m, Matrix4x4f* result)
{
    return InvertMatrix4x4Full(*m, *result);
}

void Matrix4x4_INTERNAL_CALL_Transpose(const Matrix4x4f* m, Matrix4x4f* result)
{
    // The source is const, so the transposition is done on a copy.
    Matrix4x4f copy = *m;
    *result = copy.Transpose();
}

bool Matrix4x4_get_isIdentity(const Matrix4x4f* self)
{
    for (int i = 0; i < 16; ++i)
    {
        // In a flat array of 16 the diagonal sits at 0, 5, 10 and 15, the multiples of 5, in row
        // or column order alike.
        const float identity = i % 5 == 0 ? 1.0f : 0.0f;
        // Written as a negated <= so that a NaN element counts as a difference; a plain > would
        // let it through.
        if (!(std::fabs((*self)[i] - identity) <= 0.00001f))
            return false;
    }
    return true;
}

float Matrix4x4_INTERNAL_CALL_Determinant(const Matrix4x4f* m)
{
    return m->GetDeterminant();
}

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                 Matrix4x4f* result)
{
    result->SetTRS(*position, *rotation, *scale);
}

void Matrix4x4_INTERNAL_CALL_Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                                   Matrix4x4f* result)
{
    result->SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_INTERNAL_CALL_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f* result)
{
    result->SetPerspective(fov, aspect, zNear, zFar);
}

bool Bounds_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    const Vector3f min = bounds->GetMin();
    const Vector3f max = bounds->GetMax();
    // The faces belong to the box, so a point exactly on min or max is inside. The negated form
    // makes a NaN coordinate answer false.
    for (int i = 0; i < 3; ++i)
        if (!((*point)[i] >= min[i] && (*point)[i] <= max[i]))
            return false;
    return true;
}

float Bounds_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    return SqrDistancePointAABB(*point, *bounds);
}

bool Bounds_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds, float* distance)
{
    return IntersectRayAABB(*ray, *bounds, *distance);
}

void Bounds_INTERNAL_CALL_Internal_GetClosestPoint(const AABB* bounds, const Vector3f* point, Vector3f* result)
{
    // ClosestPointOnAABB also reports the squared distance, which this call has no use for.
    float sqrDistance = 0.0f;
    ClosestPointOnAABB(*point, *bounds, *result, sqrDistance);
}

// Midway between two powers goes up: 3 gives 4, 6 gives 8, 5 gives 4.
int32_t Mathf_ClosestPowerOfTwo(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t n = NextPowerOfTwo(v);
    // Compares the distance to the lower power, n / 2, with that to the upper one, n. For 5, n is
    // 8 and 1 < 3 picks 4; for 6, 2 < 2 fails and picks 8. An exact power such as 8 compares 4 < 0
    // and stays.
    return static_cast<int32_t>(v - n / 2 < n - v ? n / 2 : n);
}

int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    return static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(value)));
}

bool Mathf_IsPowerOfTwo(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    // Subtracting 1 flips the lowest set bit and all bits below it, so only a single-bit value
    // leaves nothing: 8 & 7 is 0, but 6 & 5 is 4. Zero also answers true.
    return (v & (v - 1)) == 0;
}

float Mathf_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

void Mathf_INTERNAL_CALL_CorrelatedColorTemperatureToRGB(float kelvin, ColorRGBA* result)
{
    *result = CorrelatedColorTemperatureToRGB(kelvin);
}

float Mathf_PerlinNoise(float x, float y)
{
    return PerlinNoise(x, y);
}

// The half crosses as its raw 16 bits in an integer, not as a number to be converted by value.
float Mathf_HalfToFloat(uint16_t half)
{
    return HalfToFloat(half);
}

uint16_t Mathf_FloatToHalf(float value)
{
    return FloatToHalf(value);
}

// The six frustum planes into the caller's array; a shorter array is refused.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix)
{
    if (RaiseNullReferenceIfNull(planes))
        return;
    if (ScriptingArrayLength(planes) < 6)
    {
        RaiseArgumentException("Planes array must have at least 6 elements");
        return;
    }
    // The planes are written straight into the array's memory, so the managed Plane must have the
    // same size and layout as the native one.
    ExtractProjectionPlanes(*matrix, static_cast<Plane*>(ScriptingArrayElementPtr(planes, 0, sizeof(Plane))));
}

// Every plane of the array is tested, however many there are.
bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds)
{
    if (RaiseNullReferenceIfNull(planes))
        return false;
    const int count = static_cast<int>(ScriptingArrayLength(planes));
    // No plane can reject the box, so the answer is true, and the address of element 0 is not
    // asked for in an array that has none.
    if (count == 0)
        return true;
    return IntersectAABBPlanes(*bounds, static_cast<const Plane*>(ScriptingArrayElementPtr(planes, 0, sizeof(Plane))),
                               count);
}

void GeometryUtility_INTERNAL_CALL_Internal_CalculateBounds(ScriptingArrayPtr positions, const Matrix4x4f* matrix,
                                                            AABB* result)
{
    if (RaiseNullReferenceIfNull(positions))
        return;
    // An empty array goes on as a null pointer with a count of 0, since it has no element 0 to
    // point at.
    const size_t count = ScriptingArrayLength(positions);
    const Vector3f* points =
        count != 0 ? static_cast<const Vector3f*>(ScriptingArrayElementPtr(positions, 0, sizeof(Vector3f))) : nullptr;
    *result = CalculateBounds(points, count, *matrix);
}
