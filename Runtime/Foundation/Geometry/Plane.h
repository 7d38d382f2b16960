#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// Unit normal and distance; a point p lies in front of (inside) the plane when
// normal·p + distance is not negative.
struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    float GetDistanceToPoint(const Vector3f& p) const
    {
        return static_cast<float>(double(normal.x) * p.x + double(normal.y) * p.y + double(normal.z) * p.z + distance);
    }
};
