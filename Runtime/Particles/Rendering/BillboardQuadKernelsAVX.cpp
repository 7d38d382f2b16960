// The plain billboard kernel eight particles at a time: two groups of four
// in the two halves of each AVX register, the four-lane form's body at
// twice the width. Only this file is built for AVX; callers reach it after
// asking the processor.
#include <immintrin.h>

#include <cstring>

#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx")

#include "Runtime/Particles/Rendering/BillboardQuadKernelBody.h"

namespace
{
// Eight lanes: group 0 in the low half of each register, group 1 in the high half.
struct AVXLanes
{
    using V = __m256;
    using D = __m256d;
    static constexpr size_t kGroups = 2;

    static V Splat(float v) { return _mm256_set1_ps(v); }
    static V Zero() { return _mm256_setzero_ps(); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V Div(V a, V b) { return _mm256_div_ps(a, b); }
    static V Sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V Min(V a, V b) { return _mm256_min_ps(a, b); }
    static V Max(V a, V b) { return _mm256_max_ps(a, b); }
    static V And(V a, V b) { return _mm256_and_ps(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_ps(a, b); }
    static V Or(V a, V b) { return _mm256_or_ps(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
    static V CmpLt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static V CmpGe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    static V CmpGt(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static V CmpNeq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    template <int Imm> static V Shuffle(V a, V b) { return _mm256_shuffle_ps(a, b, Imm); }
    static V UnpackLo(V a, V b) { return _mm256_unpacklo_ps(a, b); }
    static V UnpackHi(V a, V b) { return _mm256_unpackhi_ps(a, b); }
    template <class Field> static V Load(const PlainBillboardLanes* groups, Field field)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(field(groups[0]))),
                                    _mm_loadu_ps(field(groups[1])), 1);
    }

    static D DSplat(double v) { return _mm256_set1_pd(v); }
    static D DAdd(D a, D b) { return _mm256_add_pd(a, b); }
    static D DMul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D ToDoubleLow(V v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
    static D ToDoubleHigh(V v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
    static V FromDoubles(D low, D high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
    }

    // Per group one 32-byte store of the vertex's first eight floats and one of its v.
    static void StoreVertex(uint8_t* out, size_t offset, V first, V second, V last)
    {
        float* low = reinterpret_cast<float*>(out + offset);
        float* high = reinterpret_cast<float*>(out + PlainBillboardLanes::kBytes + offset);
        _mm256_storeu_ps(low, _mm256_permute2f128_ps(first, second, 0x20));
        _mm256_storeu_ps(high, _mm256_permute2f128_ps(first, second, 0x31));
        _mm_store_ss(low + 8, _mm256_castps256_ps128(last));
        _mm_store_ss(high + 8, _mm256_extractf128_ps(last, 1));
    }
};
} // namespace

void WritePlainBillboardQuadPairsAVX(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                     size_t pairs, uint8_t* out)
{
    BillboardLanes::WriteAllGroups<AVXLanes>(constants, lanes, 2 * pairs, out);
}

#pragma GCC pop_options
#endif
