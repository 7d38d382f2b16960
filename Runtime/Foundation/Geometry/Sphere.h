/*
 * Holds a centre and a radius; the default sphere has radius zero.
 */
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};
