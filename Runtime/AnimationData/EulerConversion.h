#pragma once

#include "Runtime/AnimationData/AnimationMath.h"

// Rotation orders of Euler angles, named by the order the elementary
// rotations are applied: 0 X-Y-Z, 1 X-Z-Y, 2 Y-Z-X, 3 Y-X-Z, 4 Z-X-Y,
// 5 Z-Y-X. Angles are radians in the x, y and z lanes.

// Places angles computed in an order's own sequence (first, middle, last,
// last) onto the X, Y, Z lanes.
float4 SwizzleForRotationOrder(const float4& v, int order);

// Angles of a unit quaternion for a rotation order; the middle angle lies in
// [-pi/2, pi/2]. Near gimbal lock the last-applied angle is 0 and the
// first-applied one carries the remaining rotation.
float4 QuaternionToEuler(const float4& q, int order);

// qZ(z) * qY(y) * qX(x).
float4 EulerToQuaternionOrder0(const float4& angles);
