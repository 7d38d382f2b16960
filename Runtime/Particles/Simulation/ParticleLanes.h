#pragma once

#include <xmmintrin.h>

#include <cstddef>

// Four-lane passes over particle channels. Channels are 16-byte aligned and
// ranges start on a four-particle boundary and run to one (the padding
// lanes are processed like real particles); each lane computes what the
// scalar form computes.
namespace ParticleLanes
{
// dst[i] += value.
inline void Add(float* dst, float value, size_t first, size_t end)
{
    const __m128 v = _mm_set1_ps(value);
    for (size_t i = first; i < end; i += 4)
        _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), v));
}
// dst[i] = value.
inline void Fill(float* dst, float value, size_t first, size_t end)
{
    const __m128 v = _mm_set1_ps(value);
    for (size_t i = first; i < end; i += 4)
        _mm_store_ps(dst + i, v);
}
// age[i] = min(age[i] + inv[i] × scale, limit).
inline void Age(float* age, const float* inv, float scale, float limit, size_t first, size_t end)
{
    const __m128 s = _mm_set1_ps(scale), l = _mm_set1_ps(limit);
    for (size_t i = first; i < end; i += 4)
        _mm_store_ps(age + i, _mm_min_ps(_mm_add_ps(_mm_load_ps(age + i), _mm_mul_ps(_mm_load_ps(inv + i), s)), l));
}
// p[i] += (v[i] + a[i]) × dt.
inline void Move(float* p, const float* v, const float* a, float dt, size_t first, size_t end)
{
    const __m128 d = _mm_set1_ps(dt);
    for (size_t i = first; i < end; i += 4)
        _mm_store_ps(p + i,
                     _mm_add_ps(_mm_load_ps(p + i), _mm_mul_ps(_mm_add_ps(_mm_load_ps(v + i), _mm_load_ps(a + i)), d)));
}
// Whether any lane of [first, end) holds a value above the limit.
inline bool AnyAbove(const float* values, float limit, size_t first, size_t end)
{
    const __m128 l = _mm_set1_ps(limit);
    __m128 any = _mm_setzero_ps();
    for (size_t i = first; i < end; i += 4)
        any = _mm_or_ps(any, _mm_cmpgt_ps(_mm_load_ps(values + i), l));
    return _mm_movemask_ps(any) != 0;
}
// The smallest and largest of [0, end) (end a multiple of four, at least 4).
inline void MinMax(const float* values, size_t end, float& low, float& high)
{
    __m128 lo = _mm_load_ps(values), hi = lo;
    for (size_t i = 4; i < end; i += 4)
    {
        const __m128 v = _mm_load_ps(values + i);
        lo = _mm_min_ps(lo, v);
        hi = _mm_max_ps(hi, v);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    low = l[0], high = h[0];
    for (int k = 1; k < 4; ++k)
    {
        low = l[k] < low ? l[k] : low;
        high = h[k] > high ? h[k] : high;
    }
}
} // namespace ParticleLanes
