// Script records sixteen particles a step: each field's sixteen values are
// one row, and two 16 x 16 blocks of rows are transposed into the records
// (fields 0-15 and 16-29, the second stored under a mask, so nothing past a
// record is written). Only this file is built for AVX-512; the buffer
// reaches it after asking the processor.
#include <immintrin.h>

#include "Runtime/Particles/Simulation/ParticleRecordReader.h"

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's AVX-512 loads and shuffles pass an undefined vector as their
// unused merge source, which its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace
{
// Fields f..f+15 (the first count of them) of sixteen records from the rows of those fields.
inline void StoreSixteenFields(const __m512 (&r)[16], float* records, int f, __mmask16 fields)
{
    // Within each 128-bit lane L: u[4g + j] holds fields 4g..4g+3 of record 4L + j.
    __m512 u[16];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g)
    {
        const __m512 t0 = _mm512_unpacklo_ps(r[4 * g], r[4 * g + 1]), t1 = _mm512_unpackhi_ps(r[4 * g], r[4 * g + 1]);
        const __m512 t2 = _mm512_unpacklo_ps(r[4 * g + 2], r[4 * g + 3]);
        const __m512 t3 = _mm512_unpackhi_ps(r[4 * g + 2], r[4 * g + 3]);
        u[4 * g] = _mm512_shuffle_ps(t0, t2, 0x44);
        u[4 * g + 1] = _mm512_shuffle_ps(t0, t2, 0xEE);
        u[4 * g + 2] = _mm512_shuffle_ps(t1, t3, 0x44);
        u[4 * g + 3] = _mm512_shuffle_ps(t1, t3, 0xEE);
    }
    // Then the 128-bit lanes of u[j], u[4 + j], u[8 + j], u[12 + j] transposed:
    // records j, 4 + j, 8 + j and 12 + j.
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
    {
        const __m512 abLow = _mm512_shuffle_f32x4(u[j], u[4 + j], _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 abHigh = _mm512_shuffle_f32x4(u[j], u[4 + j], _MM_SHUFFLE(3, 2, 3, 2));
        const __m512 cdLow = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 cdHigh = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], _MM_SHUFFLE(3, 2, 3, 2));
        const __m512 out[4] = {_mm512_shuffle_f32x4(abLow, cdLow, _MM_SHUFFLE(2, 0, 2, 0)),
                               _mm512_shuffle_f32x4(abLow, cdLow, _MM_SHUFFLE(3, 1, 3, 1)),
                               _mm512_shuffle_f32x4(abHigh, cdHigh, _MM_SHUFFLE(2, 0, 2, 0)),
                               _mm512_shuffle_f32x4(abHigh, cdHigh, _MM_SHUFFLE(3, 1, 3, 1))};
#pragma GCC unroll 4
        for (int L = 0; L < 4; ++L)
            _mm512_mask_storeu_ps(records + size_t(4 * L + j) * kParticleRecordFields + f, fields, out[L]);
    }
}
} // namespace

size_t ReadParticleRecordsAVX512(const ParticleRecordRows& rows, float* records, size_t first, size_t n)
{
    const __m512 one = _mm512_set1_ps(1.0f), percent = _mm512_set1_ps(0.01f);
    size_t k = first;
    for (; k + 16 <= n; k += 16)
    {
        const auto row = [&](int r) { return _mm512_loadu_ps(rows.sources[r] + (k & rows.masks[r])); };
        float* const at = records + k * kParticleRecordFields;
        __m512 r[16];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            r[i] = row(i);
        StoreSixteenFields(r, at, 0, 0xFFFF);
#pragma GCC unroll 10
        for (int i = 0; i < 10; ++i)
            r[i] = row(16 + i);
        // Age and lifetime become the remaining and the start lifetime.
        const __m512 inverse = row(27);
        r[10] = _mm512_div_ps(_mm512_sub_ps(one, _mm512_mul_ps(row(26), percent)), inverse);
        r[11] = _mm512_div_ps(one, inverse);
        r[12] = row(28);
        r[13] = row(29);
        r[14] = r[15] = _mm512_setzero_ps();
        StoreSixteenFields(r, at, 16, 0x3FFF);
    }
    return k;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
#else
size_t ReadParticleRecordsAVX512(const ParticleRecordRows&, float*, size_t first, size_t)
{
    return first;
}
#endif
