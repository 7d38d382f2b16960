#pragma once

#include <cstdint>
#include <cstring>

// True when a and b are at most maxDistance representable floats apart.
// Values of opposite sign are equal only when they compare equal, so +0
// equals -0 and any other pair across zero differs whatever the distance.
inline bool CompareFloatULP(float a, float b, int maxDistance)
{
    int32_t ia, ib;
    memcpy(&ia, &a, sizeof(ia));
    memcpy(&ib, &b, sizeof(ib));
    if ((ia < 0) != (ib < 0))
        return a == b;
    // Map negative patterns so that integer order follows float order.
    if (ia < 0)
        ia = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ia));
    if (ib < 0)
        ib = static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(ib));
    int64_t distance = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
    return (distance < 0 ? -distance : distance) <= maxDistance;
}

// The pair version, for any two-component vector with x and y members.
template <class Vector2> bool CompareFloatsULP(const Vector2& a, const Vector2& b, int maxDistance)
{
    return CompareFloatULP(a.x, b.x, maxDistance) && CompareFloatULP(a.y, b.y, maxDistance);
}
