/*
 * Raw generator words become integers in a range, points on or in simple shapes, and barycentric
 * weights. The shape functions advance the caller's generator by a fixed number of draws in a
 * fixed order, so reordering draws changes what a given seed yields. The four-lane generator
 * repeats the scalar recurrence with SSE2.
 */
#include "Runtime/Foundation/Math/Random.h"

#include <cmath>
#include <emmintrin.h>

namespace
{
// Constant-initialised with seed 0, so it is already usable while other globals are being
// constructed.
constinit Rand gScriptRand;

constexpr float kTwoPI = 6.2831855f;
constexpr float kOneThird = 0.33333334f;
} // namespace

void Rand4::SetSeed(uint32_t seed)
{
    for (uint32_t lane = 0; lane < 4; ++lane)
    {
        const Rand r(seed + 367u * lane);
        x[lane] = r.x;
        y[lane] = r.y;
        z[lane] = r.z;
        w[lane] = r.w;
    }
}

void Rand4::Get(uint32_t out[4])
{
    const __m128i vx = _mm_load_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i vw = _mm_load_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i t = _mm_xor_si128(vx, _mm_slli_epi32(vx, 11));
    const __m128i next =
        _mm_xor_si128(_mm_xor_si128(vw, _mm_srli_epi32(vw, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    // The words shift down in place, so each must be copied before it is overwritten; the old x
    // and w are already in registers.
    _mm_store_si128(reinterpret_cast<__m128i*>(x), _mm_load_si128(reinterpret_cast<const __m128i*>(y)));
    _mm_store_si128(reinterpret_cast<__m128i*>(y), _mm_load_si128(reinterpret_cast<const __m128i*>(z)));
    _mm_store_si128(reinterpret_cast<__m128i*>(z), vw);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), next);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), next);
}

int RandomRangeInt(Rand& r, int min, int max)
{
    if (min == max)
        return min;
    const uint32_t value = r.Get();
    // Unsigned arithmetic keeps the span from overflowing for distant bounds. max is never
    // returned: 5 to 2 has span 3 and gives 5, 4 or 3.
    const uint32_t umin = static_cast<uint32_t>(min);
    const uint32_t umax = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int>(umin + value % (umax - umin));
    return static_cast<int>(umin - value % (umin - umax));
}

Vector3f RandomOnUnitSphere(Rand& r)
{
    // A uniform z gives equal areas equal probability, because a sphere's slices of equal height
    // have equal area.
    const float z = 1.0f - 2.0f * r.GetFloat();
    const float angle = kTwoPI * (1.0f - r.GetFloat());
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(angle) * radius, std::sin(angle) * radius, z);
}

Vector3f RandomInsideUnitSphere(Rand& r)
{
    const Vector3f p = RandomOnUnitSphere(r);
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding the
    // centre.
    return p * std::pow(r.GetFloat(), kOneThird);
}

Vector3f RandomInEllipsoidShell(Rand& r, const Vector3f& radii, float innerFraction)
{
    const Vector3f p = RandomOnUnitSphere(r);
    const float u = r.GetFloat();
    // The cube of g runs evenly from 1 down to innerFraction, which is therefore a volume
    // fraction: 0.125 puts the inner surface at half the radii.
    const float g = std::pow(u * innerFraction + (1.0f - u), kOneThird);
    return Vector3f(radii.x * p.x * g, radii.y * p.y * g, radii.z * p.z * g);
}

Vector3f RandomInBox(Rand& r, const Vector3f& h)
{
    // The first draw goes to z.
    const float u1 = r.GetFloat();
    const float z = h.z * (1.0f - u1) - h.z * u1;
    const float u2 = r.GetFloat();
    const float y = h.y * (1.0f - u2) - h.y * u2;
    const float u3 = r.GetFloat();
    const float x = h.x * (1.0f - u3) - h.x * u3;
    return Vector3f(x, y, z);
}

Vector3f RandomBarycentric(Rand& r)
{
    float a = r.GetFloat();
    float b = r.GetFloat();
    if (a + b > 1.0f)
    {
        // Folds the far half of the unit square back onto the triangle: (0.75, 0.5) becomes (0.25,
        // 0.5), leaving 0.25 for the third weight.
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return Vector3f(a, b, 1.0f - a - b);
}

Rand& GetScriptRand()
{
    return gScriptRand;
}
