#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Sums of products formed in double precision and rounded to float once, the
// reference precision of the geometry functions.

inline float DotPrecise(const Vector3f& a, const Vector3f& b)
{
    return static_cast<float>(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

inline Vector3f CrossPrecise(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
                    static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
                    static_cast<float>(double(a.x) * b.y - double(a.y) * b.x));
}

// a.x·b.y − a.y·b.x.
inline float CrossPrecise(const Vector2f& a, const Vector2f& b)
{
    return static_cast<float>(double(a.x) * b.y - double(a.y) * b.x);
}
