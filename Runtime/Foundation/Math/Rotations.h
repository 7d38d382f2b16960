#pragma once

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Euler rotation orders: the order in which the three axis rotations are applied to a vector.
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4, // the order of the script API's Euler angles
    kOrderZYX = 5,
    kRotationOrderCount = 6
};

// Product of the three single-axis quaternions in the given order; an order
// outside 0..5 gives the identity.
Quaternionf EulerToQuaternion(const Vector3f& anglesRadians, int order);
// Inverse of EulerToQuaternion for the same order; the middle angle lies in
// -π/2..π/2. In gimbal lock the first-applied angle is 0. An order outside 0..5 gives zeros.
Vector3f QuaternionToEuler(const Quaternionf& q, int order);

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& out);

// Rotation turning the unit vector from into the unit vector to.
void FromToRotationMatrix(Matrix3x3f& out, const Vector3f& from, const Vector3f& to);
void FromToQuaternionUnit(Quaternionf& out, const Vector3f& from, const Vector3f& to);
// Normalises both first; the identity when either is shorter than 1e-5.
void FromToRotation(Quaternionf& out, const Vector3f& from, const Vector3f& to);

// Rotation whose z axis points along forward and whose y axis lies in the plane of forward and up.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
// On false the quaternion is not written.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Direction interpolated spherically, length linearly; t is not clamped.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta);

// Gram-Schmidt in place.
void OrthoNormalize(Vector3f& a, Vector3f& b);
void OrthoNormalize(Vector3f& a, Vector3f& b, Vector3f& c);
// A unit vector perpendicular to the unit vector v.
Vector3f AnyOrthogonal(const Vector3f& unitV);
// Unit vector of v computed without overflow; a zero vector gives (0, 1, 0) and reciprocalLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& reciprocalLength);

float AngleBetweenQuaternions(const Quaternionf& a, const Quaternionf& b);
