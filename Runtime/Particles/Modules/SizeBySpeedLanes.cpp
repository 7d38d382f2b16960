// The size-by-speed module's vector path: four particles a step in SSE2
// lanes (speed, curve time, the module's random value and the curve's fast
// form), with the same arithmetic as the single-particle path so both give
// the same sizes.
#include <emmintrin.h>

#include <algorithm>

#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/ModuleLanes.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"

namespace
{
// 32-bit products of four lanes (SSE2 has only the even-lane 64-bit product).
inline __m128i MultiplyLow(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// The first float draw of four generators seeded with seed + offset, as
// ParticleRandom01 draws one.
// The generator's fourth word is three steps of w * 1812433253 + 1 from x,
// which modulo 2^32 is x * 1812433253^3 + (1812433253^2 + 1812433253 + 1):
// one lane product instead of three.
constexpr uint32_t kSeedFactor = 1812433253u;
constexpr uint32_t kThirdWordFactor = kSeedFactor * kSeedFactor * kSeedFactor;
constexpr uint32_t kThirdWordAddend = kSeedFactor * kSeedFactor + kSeedFactor + 1u;

inline __m128 FirstDraw(const uint32_t* seeds, uint32_t offset)
{
    const __m128i x =
        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), _mm_set1_epi32(int32_t(offset)));
    const __m128i w = _mm_add_epi32(MultiplyLow(x, _mm_set1_epi32(int32_t(kThirdWordFactor))),
                                    _mm_set1_epi32(int32_t(kThirdWordAddend)));
    const __m128i t = _mm_xor_si128(x, _mm_slli_epi32(x, 11));
    const __m128i next = _mm_xor_si128(_mm_xor_si128(w, _mm_srli_epi32(w, 19)), _mm_xor_si128(t, _mm_srli_epi32(t, 8)));
    const __m128i bits = _mm_and_si128(next, _mm_set1_epi32(0x7FFFFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(1.0f / 8388607.0f));
}

// A two-segment form with its coefficients and split in all four lanes.
struct LaneSegments
{
    __m128 first[4], second[4], split;

    explicit LaneSegments(const TwoSegmentCurve& form) : split(_mm_set1_ps(form.split))
    {
        for (int c = 0; c < 4; ++c)
        {
            first[c] = _mm_set1_ps(form.segment0[c]);
            second[c] = _mm_set1_ps(form.segment1[c]);
        }
    }
    static __m128 Cubic(const __m128 (&c)[4], __m128 t)
    {
        const __m128 v = _mm_add_ps(_mm_mul_ps(c[0], t), c[1]);
        return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(v, t), c[2]), t), c[3]);
    }
    // Segment 0 up to and including the split, segment 1 after it.
    __m128 At(__m128 t) const
    {
        const __m128 after = _mm_cmplt_ps(split, t);
        return _mm_or_ps(_mm_and_ps(after, Cubic(second, _mm_sub_ps(t, split))), _mm_andnot_ps(after, Cubic(first, t)));
    }
};

inline __m128 Lerp(__m128 lo, __m128 hi, __m128 r)
{
    return _mm_add_ps(lo, _mm_mul_ps(_mm_sub_ps(hi, lo), r));
}

// One axis's curve prepared for the lanes: the constants replicated, the
// fast forms broadcast; curves without a fast form go through their keys.
struct LaneCurve
{
    const MinMaxCurve& curve;
    LaneSegments low, high;

    explicit LaneCurve(const MinMaxCurve& c) : curve(c), low(c.minForm), high(c.maxForm) {}

    __m128 At(__m128 t, __m128 r) const
    {
        switch (curve.minMaxState)
        {
        case MinMaxCurve::kCurveModeConstant:
            return _mm_load_ps(curve.maxForm.segment0);
        case MinMaxCurve::kCurveModeTwoConstants:
            return Lerp(_mm_load_ps(curve.minForm.segment0), _mm_load_ps(curve.maxForm.segment0), r);
        default:
            break;
        }
        if (curve.fastFormValid)
            return Lerp(low.At(t), high.At(t), r);
        alignas(16) float times[4], randoms[4], out[4];
        _mm_store_ps(times, t);
        _mm_store_ps(randoms, r);
        curve.EvaluateSlow4(times, randoms, out);
        return _mm_load_ps(out);
    }
};
} // namespace

void SizeBySpeedModule::UpdateSizes(const ParticleBuffer& buffer, float* const sizes[3]) const
{
    const ModuleLanes::SpeedToTime map(range);
    const __m128 scale = _mm_set1_ps(map.scale), offset = _mm_set1_ps(map.offset);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const LaneCurve curves[3] = {LaneCurve(curve), LaneCurve(separateAxes ? y : curve),
                                 LaneCurve(separateAxes ? z : curve)};
    const int axes = buffer.usesSize3D ? 3 : 1;
    const float* velocity[3];
    const float* animated[3];
    for (int a = 0; a < 3; ++a)
    {
        velocity[a] = buffer.velocity[a].Data();
        animated[a] = buffer.animatedVelocity[a].Data();
    }
    const uint32_t* seeds = buffer.randomSeed.Data();
    for (size_t group = 0; group < ModuleLanes::GroupEnd(buffer.Count()); group += 4)
    {
        __m128 v[3];
        for (int a = 0; a < 3; ++a)
            v[a] = _mm_add_ps(_mm_loadu_ps(velocity[a] + group), _mm_loadu_ps(animated[a] + group));
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2]));
        const __m128 mapped = _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(squared), scale), offset);
        const __m128 t = _mm_min_ps(_mm_max_ps(mapped, zero), one);
        const __m128 r = FirstDraw(seeds + group, kRandomOffset);
        for (int a = 0; a < axes; ++a)
        {
            const __m128 factor = _mm_max_ps(curves[a].At(t, r), zero);
            _mm_storeu_ps(sizes[a] + group, _mm_mul_ps(_mm_loadu_ps(sizes[a] + group), factor));
        }
    }
}
