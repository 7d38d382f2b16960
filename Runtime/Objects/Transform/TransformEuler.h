#pragma once

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Transform/TransformMath.h"

// The transform's own Euler conversions, four lanes at a time. They agree
// with EulerToQuaternion and QuaternionToEuler in every regular case; at
// gimbal lock the reading conversion gives the whole outer rotation to the
// first-applied axis and zeroes the last-applied one.

// Degrees (x, y, z about the x, y and z axes) in one of the six rotation
// orders; an order outside 0..5 gives the identity.
Quaternionf EulerToQuaternionWide(const Vector3f& degrees, int order);
// Radians (x, y, z about the x, y and z axes) of a unit rotation; the middle
// angle lies in -π/2..π/2, the outer ones in -π..π. An order outside 0..5
// gives zeros.
Vector3f QuaternionToEulerWide(const Quaternionf& q, int order);

namespace TransformMath
{
// Sine and cosine of 2π·t per lane (t in turns) through the transform's
// polynomial; callers pass half angles to build quaternions.
void PolynomialSinCosTurns(float4 turns, float4& sine, float4& cosine);
} // namespace TransformMath
