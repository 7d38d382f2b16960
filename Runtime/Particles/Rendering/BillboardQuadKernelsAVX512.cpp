// The plain billboard kernel sixteen particles at a time: four groups of
// four, one in each 128-bit quarter of an AVX-512 register, the four-lane
// form's body at four times the width. Only this file is built for
// AVX-512; callers reach it after asking the processor.
#include <immintrin.h>

#include <cstring>

#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
// GCC 12's AVX-512 conversions and extracts pass an undefined vector as
// their unused merge source, which its own flow analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "Runtime/Particles/Rendering/BillboardQuadKernelBody.h"

namespace
{
// Sixteen lanes: group g in quarter g of each register. Comparisons give
// all-ones lanes like the narrower forms, so the body's masking is theirs.
struct AVX512Lanes
{
    using V = __m512;
    using D = __m512d;
    static constexpr size_t kGroups = 4;

    static V Splat(float v) { return _mm512_set1_ps(v); }
    static V Zero() { return _mm512_setzero_ps(); }
    static V Add(V a, V b) { return _mm512_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V Div(V a, V b) { return _mm512_div_ps(a, b); }
    static V Sqrt(V a) { return _mm512_sqrt_ps(a); }
    static V Min(V a, V b) { return _mm512_min_ps(a, b); }
    static V Max(V a, V b) { return _mm512_max_ps(a, b); }
    static V And(V a, V b) { return _mm512_and_ps(a, b); }
    static V AndNot(V a, V b) { return _mm512_andnot_ps(a, b); }
    static V Or(V a, V b) { return _mm512_or_ps(a, b); }
    static V Xor(V a, V b) { return _mm512_xor_ps(a, b); }
    static V FromMask(__mmask16 m) { return _mm512_castsi512_ps(_mm512_movm_epi32(m)); }
    static V CmpLt(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OS)); }
    static V CmpGe(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS)); }
    static V CmpGt(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OS)); }
    static V CmpNeq(V a, V b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ)); }
    template <int Imm> static V Shuffle(V a, V b) { return _mm512_shuffle_ps(a, b, Imm); }
    static V UnpackLo(V a, V b) { return _mm512_unpacklo_ps(a, b); }
    static V UnpackHi(V a, V b) { return _mm512_unpackhi_ps(a, b); }
    template <class Field> static V Load(const PlainBillboardLanes* groups, Field field)
    {
        V v = _mm512_castps128_ps512(_mm_loadu_ps(field(groups[0])));
        v = _mm512_insertf32x4(v, _mm_loadu_ps(field(groups[1])), 1);
        v = _mm512_insertf32x4(v, _mm_loadu_ps(field(groups[2])), 2);
        return _mm512_insertf32x4(v, _mm_loadu_ps(field(groups[3])), 3);
    }

    static D DSplat(double v) { return _mm512_set1_pd(v); }
    static D DAdd(D a, D b) { return _mm512_add_pd(a, b); }
    static D DMul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D ToDoubleLow(V v) { return _mm512_cvtps_pd(_mm512_castps512_ps256(v)); }
    static D ToDoubleHigh(V v) { return _mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1)); }
    static V FromDoubles(D low, D high)
    {
        return _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)), _mm512_cvtpd_ps(high), 1);
    }

    // Per group two 16-byte stores of the vertex's first eight floats and one of its v.
    template <int G> static void StoreGroup(uint8_t* out, size_t offset, V first, V second, V last)
    {
        float* vertex = reinterpret_cast<float*>(out + G * PlainBillboardLanes::kBytes + offset);
        _mm_storeu_ps(vertex, _mm512_extractf32x4_ps(first, G));
        _mm_storeu_ps(vertex + 4, _mm512_extractf32x4_ps(second, G));
        _mm_store_ss(vertex + 8, _mm512_extractf32x4_ps(last, G));
    }
    static void StoreVertex(uint8_t* out, size_t offset, V first, V second, V last)
    {
        StoreGroup<0>(out, offset, first, second, last);
        StoreGroup<1>(out, offset, first, second, last);
        StoreGroup<2>(out, offset, first, second, last);
        StoreGroup<3>(out, offset, first, second, last);
    }
};
} // namespace

void WritePlainBillboardQuadsAVX512(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                    size_t groups, uint8_t* out)
{
    BillboardLanes::WriteAllGroups<AVX512Lanes>(constants, lanes, groups, out);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
