// Script records eight particles a step: each field's eight values are one
// row, and 8 x 8 blocks of rows are transposed into the records. Only this
// file is built for AVX; the buffer reaches it after asking the processor.
// The fixed loops are unrolled at every optimisation level: rolled, their
// rows and records went through the stack.
#include <immintrin.h>

#include "Runtime/Particles/Simulation/ParticleRecordReader.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx")

namespace
{
// Fields f..f+7 of eight records from the eight rows of those fields.
inline void StoreEightFields(__m256 (&r)[8], float* const (&record)[8], int f)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    const __m256 out[8] = {_mm256_permute2f128_ps(u0, u4, 0x20), _mm256_permute2f128_ps(u1, u5, 0x20),
                           _mm256_permute2f128_ps(u2, u6, 0x20), _mm256_permute2f128_ps(u3, u7, 0x20),
                           _mm256_permute2f128_ps(u0, u4, 0x31), _mm256_permute2f128_ps(u1, u5, 0x31),
                           _mm256_permute2f128_ps(u2, u6, 0x31), _mm256_permute2f128_ps(u3, u7, 0x31)};
    if (f + 8 <= kParticleRecordFields)
#pragma GCC unroll 8
        for (int p = 0; p < 8; ++p)
            _mm256_storeu_ps(record[p] + f, out[p]);
    else // the last six fields: nothing past the record is written
#pragma GCC unroll 8
        for (int p = 0; p < 8; ++p)
        {
            _mm_storeu_ps(record[p] + f, _mm256_castps256_ps128(out[p]));
            _mm_storel_pi(reinterpret_cast<__m64*>(record[p] + f + 4), _mm256_extractf128_ps(out[p], 1));
        }
}
} // namespace

size_t ReadParticleRecordsAVX(const ParticleRecordRows& rows, float* records, size_t first, size_t n)
{
    const __m256 one = _mm256_set1_ps(1.0f), percent = _mm256_set1_ps(0.01f);
    size_t k = first;
    for (; k + 8 <= n; k += 8)
    {
        const auto row = [&](int r) { return _mm256_loadu_ps(rows.sources[r] + (k & rows.masks[r])); };
        float* const record[8] = {records + (k + 0) * kParticleRecordFields, records + (k + 1) * kParticleRecordFields,
                                  records + (k + 2) * kParticleRecordFields, records + (k + 3) * kParticleRecordFields,
                                  records + (k + 4) * kParticleRecordFields, records + (k + 5) * kParticleRecordFields,
                                  records + (k + 6) * kParticleRecordFields, records + (k + 7) * kParticleRecordFields};
#pragma GCC unroll 3
        for (int f = 0; f < 24; f += 8)
        {
            __m256 r[8];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                r[i] = row(f + i);
            StoreEightFields(r, record, f);
        }
        // Age and lifetime become the remaining and the start lifetime.
        const __m256 inverse = row(27);
        __m256 r[8] = {row(24),
                       row(25),
                       _mm256_div_ps(_mm256_sub_ps(one, _mm256_mul_ps(row(26), percent)), inverse),
                       _mm256_div_ps(one, inverse),
                       row(28),
                       row(29),
                       _mm256_setzero_ps(),
                       _mm256_setzero_ps()};
        StoreEightFields(r, record, 24);
    }
    return k;
}

#pragma GCC pop_options
#else
size_t ReadParticleRecordsAVX(const ParticleRecordRows&, float*, size_t first, size_t)
{
    return first;
}
#endif
