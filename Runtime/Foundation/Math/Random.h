#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// xorshift128 generator; each user keeps its own instance.
class Rand
{
public:
    constexpr explicit Rand(uint32_t seed = 0) : x(0), y(0), z(0), w(0) { SetSeed(seed); }

    constexpr void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Get()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // A value in 0..1, both ends included.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * (1.0f / 8388607.0f); }

    uint32_t x, y, z, w;
};

// Four generators side by side, advanced four lanes at a time: the four x
// words, then the four y words, the four z words and the four w words.
class Rand4
{
public:
    explicit Rand4(uint32_t seed = 0) { SetSeed(seed); }

    // Lane i is seeded as Rand::SetSeed(seed + 367·i).
    void SetSeed(uint32_t seed);
    // Advances all four lanes; out[i] is lane i's next value.
    void Get(uint32_t out[4]);

    alignas(16) uint32_t x[4];
    alignas(16) uint32_t y[4];
    alignas(16) uint32_t z[4];
    alignas(16) uint32_t w[4];
};

// min < max: min + r mod (max − min); min > max: min − r mod (min − max); equal: min without drawing.
int RandomRangeInt(Rand& r, int min, int max);
Vector3f RandomOnUnitSphere(Rand& r);
Vector3f RandomInsideUnitSphere(Rand& r);
Vector3f RandomInEllipsoidShell(Rand& r, const Vector3f& radii, float innerFraction);
Vector3f RandomInBox(Rand& r, const Vector3f& halfExtents);
Vector3f RandomBarycentric(Rand& r);

// The global generator behind the script API's random functions (main thread only).
Rand& GetScriptRand();
