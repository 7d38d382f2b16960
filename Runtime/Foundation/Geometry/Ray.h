#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// Origin and direction; the direction need not be normalised, and distances
// along the ray are in units of its length.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& inOrigin, const Vector3f& inDirection) : origin(inOrigin), direction(inDirection) {}

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
