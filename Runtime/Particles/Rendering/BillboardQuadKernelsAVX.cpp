// The plain billboard kernel eight particles at a time: two groups of four
// in the two halves of each AVX register. Every step is the four-lane form's
// own operation at twice the width (no fused operations), so the bytes are
// the four-lane form's and the scalar twin's. Only this file is built for
// AVX; callers reach it after asking the processor.
#include <immintrin.h>

#include <cstring>

#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx")

namespace
{
using V = __m256;

inline V Splat(float v)
{
    return _mm256_set1_ps(v);
}

inline V Add(V a, V b)
{
    return _mm256_add_ps(a, b);
}

inline V Sub(V a, V b)
{
    return _mm256_sub_ps(a, b);
}

inline V Mul(V a, V b)
{
    return _mm256_mul_ps(a, b);
}

inline V And(V a, V b)
{
    return _mm256_and_ps(a, b);
}

inline V Select(V mask, V a, V b)
{
    return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
}

inline V Abs(V v)
{
    return _mm256_andnot_ps(Splat(-0.0f), v);
}

inline V Negate(V v)
{
    return _mm256_xor_ps(Splat(-0.0f), v);
}

// Group 0's four values in the low half, group 1's in the high half.
inline V Load(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

inline V RoundToNearest(V x)
{
    const V shift = Splat(12582912.0f);
    const V rounded = Sub(Add(x, shift), shift);
    return Select(_mm256_cmp_ps(Abs(x), Splat(4194304.0f), _CMP_LT_OS), rounded, x);
}

inline V SinePolynomial(V t)
{
    const V t2 = Mul(t, t);
    V p = Add(Splat(-76.56862f), Mul(t2, Splat(39.657032f)));
    p = Add(Splat(81.60182f), Mul(t2, p));
    p = Add(Splat(-41.34166f), Mul(t2, p));
    p = Add(Splat(6.283185f), Mul(t2, p));
    return Mul(t, p);
}

struct Lanes3
{
    V x, y, z;
};

inline Lanes3 NormalizeEstimate8(const Lanes3& v)
{
    const V q = Add(Add(Mul(v.x, v.x), Mul(v.y, v.y)), Mul(v.z, v.z));
    const V estimate = _mm256_div_ps(Splat(1.0f), _mm256_sqrt_ps(Mul(q, Splat(0.9999998f))));
    const V r0 = _mm256_min_ps(estimate, Splat(3.4028235e38f));
    const V r = Mul(Mul(Sub(Splat(3.0000002f), Mul(Mul(q, r0), r0)), r0), Splat(0.5f));
    const V positive = _mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_GT_OS);
    return {And(positive, Mul(v.x, r)), And(positive, Mul(v.y, r)), And(positive, Mul(v.z, r))};
}

// Within each half: lane j of each of the four vectors as four consecutive floats.
inline void Transpose(V& a, V& b, V& c, V& d)
{
    const V t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
    const V t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

struct PreparedConstants
{
    __m256d matrix[16];
    bool identity = true;
    V identityMatrix[16];
    V depthRow[4];
    V minScale, minOffset, maxScale, maxOffset;
    V B0[3], B1[3], depth[3];
    V bendCos, bend[3];

    explicit PreparedConstants(const PlainBillboardConstants& k)
    {
        for (int i = 0; i < 16; ++i)
        {
            matrix[i] = _mm256_set1_pd(double(k.simulationToWorld[i]));
            identityMatrix[i] = Splat(k.simulationToWorld[i]);
            const float expected = i % 5 == 0 ? 1.0f : 0.0f;
            identity = identity && std::memcmp(&k.simulationToWorld[i], &expected, sizeof(float)) == 0;
        }
        for (int i = 0; i < 4; ++i)
            depthRow[i] = Splat(k.viewDepthRow[i]);
        minScale = Splat(k.perspectiveSizeLimits[0]), minOffset = Splat(k.orthographicSizeLimits[0]);
        maxScale = Splat(k.perspectiveSizeLimits[1]), maxOffset = Splat(k.orthographicSizeLimits[1]);
        for (int a = 0; a < 3; ++a)
        {
            B0[a] = Splat(k.C0[a]);
            B1[a] = Splat(k.C1[a]);
            depth[a] = Splat(k.C2[a] * 0.0f);
            bend[a] = Splat(k.normalBendVector[a]);
        }
        bendCos = Splat(k.normalBendCos);
    }
};

// One row of MultiplyPoint3 in double precision, four lanes at a time.
inline V TransformRow(const PreparedConstants& k, int row, V x, V y, V z)
{
    if (k.identity)
    {
        const V* m = k.identityMatrix;
        return Add(Add(Add(Mul(m[row], x), Mul(m[4 + row], y)), Mul(m[8 + row], z)), m[12 + row]);
    }
    const __m256d m0 = k.matrix[row], m4 = k.matrix[4 + row], m8 = k.matrix[8 + row], m12 = k.matrix[12 + row];
    auto half = [&](__m128 hx, __m128 hy, __m128 hz)
    {
        const __m256d dx = _mm256_cvtps_pd(hx), dy = _mm256_cvtps_pd(hy), dz = _mm256_cvtps_pd(hz);
        return _mm256_cvtpd_ps(_mm256_add_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m0, dx), _mm256_mul_pd(m4, dy)), _mm256_mul_pd(m8, dz)), m12));
    };
    const __m128 low = half(_mm256_castps256_ps128(x), _mm256_castps256_ps128(y), _mm256_castps256_ps128(z));
    const __m128 high = half(_mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1), _mm256_extractf128_ps(z, 1));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

void WriteGroupPair(const PreparedConstants& k, const PlainBillboardLanes& l0, const PlainBillboardLanes& l1,
                    uint8_t* out)
{
    const V x = Load(l0.x, l1.x), y = Load(l0.y, l1.y), z = Load(l0.z, l1.z);
    const V centres[3] = {TransformRow(k, 0, x, y, z), TransformRow(k, 1, x, y, z), TransformRow(k, 2, x, y, z)};

    const V depth = Add(Add(Add(Mul(k.depthRow[0], x), Mul(k.depthRow[1], y)), Mul(k.depthRow[2], z)), k.depthRow[3]);
    const V minSize = Add(Mul(k.minScale, depth), k.minOffset);
    const V maxSize = Add(Mul(k.maxScale, depth), k.maxOffset);
    const V zero = _mm256_setzero_ps(), half = Splat(0.5f);
    const V sX = Load(l0.sizeX, l1.sizeX), sY = Load(l0.sizeY, l1.sizeY);
    const V largest = _mm256_max_ps(sY, sX);
    V h = And(_mm256_cmp_ps(minSize, zero, _CMP_GE_OS), Mul(half, _mm256_max_ps(minSize, largest)));
    h = Select(_mm256_cmp_ps(maxSize, zero, _CMP_GE_OS), _mm256_min_ps(Mul(half, maxSize), h), h);
    const V ratio = And(_mm256_cmp_ps(largest, zero, _CMP_NEQ_UQ), _mm256_div_ps(h, largest));
    const V alive = _mm256_cmp_ps(Load(l0.agePercent, l1.agePercent), Splat(100.0f), _CMP_LT_OS);
    const V hx = And(alive, Mul(ratio, sX)), hy = And(alive, Mul(ratio, sY));

    const V turns = Mul(Load(l0.rotation, l1.rotation), Splat(0.15915494f));
    const V quarter = Splat(0.25f);
    const V cr = SinePolynomial(Sub(quarter, Abs(Sub(turns, RoundToNearest(turns)))));
    const V shifted = Sub(turns, quarter);
    const V sr = SinePolynomial(Sub(quarter, Abs(Sub(shifted, RoundToNearest(shifted)))));

    const V xl = Add(Negate(hx), zero), xr = Add(hx, zero);
    const V yt = Add(hy, zero), yb = Add(Negate(hy), zero);
    V corner[4][3];
    for (int a = 0; a < 3; ++a)
    {
        const V X = Sub(Mul(k.B0[a], cr), Mul(k.B1[a], sr));
        const V Y = Add(Mul(k.B0[a], sr), Mul(k.B1[a], cr));
        const V left = Mul(X, xl), right = Mul(X, xr);
        const V top = Mul(Y, yt), bottom = Mul(Y, yb);
        corner[0][a] = Add(Add(left, top), k.depth[a]);
        corner[1][a] = Add(Add(right, top), k.depth[a]);
        corner[2][a] = Add(Add(right, bottom), k.depth[a]);
        corner[3][a] = Add(Add(left, bottom), k.depth[a]);
    }
    const Lanes3 n0 = NormalizeEstimate8({corner[0][0], corner[0][1], corner[0][2]});
    const Lanes3 n1 = NormalizeEstimate8({corner[1][0], corner[1][1], corner[1][2]});
    const V n[2][3] = {{n0.x, n0.y, n0.z}, {n1.x, n1.y, n1.z}};
    const V color = Load(reinterpret_cast<const float*>(l0.color), reinterpret_cast<const float*>(l1.color));
    for (int c = 0; c < 4; ++c)
    {
        V p[3], normal[3];
        for (int a = 0; a < 3; ++a)
        {
            p[a] = Add(centres[a], corner[c][a]);
            const V source = c < 2 ? n[c][a] : Negate(n[c - 2][a]);
            normal[a] = Add(Mul(source, k.bendCos), k.bend[a]);
        }
        V a0 = p[0], a1 = p[1], a2 = p[2], a3 = normal[0];
        V b0 = normal[1], b1 = normal[2], b2 = color, b3 = Load(l0.u[c], l1.u[c]);
        Transpose(a0, a1, a2, a3);
        Transpose(b0, b1, b2, b3);
        const V v = Load(l0.v[c], l1.v[c]);
        const V first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
        const V last[4] = {v, _mm256_shuffle_ps(v, v, 1), _mm256_shuffle_ps(v, v, 2), _mm256_shuffle_ps(v, v, 3)};
        // Per vertex one 32-byte store of its first eight floats and one of its v.
        for (int j = 0; j < 4; ++j)
        {
            const size_t at = (size_t(j) * 4 + size_t(c)) * PlainBillboardLanes::kVertexStride;
            float* low = reinterpret_cast<float*>(out + at);
            float* high = reinterpret_cast<float*>(out + PlainBillboardLanes::kBytes + at);
            _mm256_storeu_ps(low, _mm256_permute2f128_ps(first[j], second[j], 0x20));
            _mm256_storeu_ps(high, _mm256_permute2f128_ps(first[j], second[j], 0x31));
            _mm_store_ss(low + 8, _mm256_castps256_ps128(last[j]));
            _mm_store_ss(high + 8, _mm256_extractf128_ps(last[j], 1));
        }
    }
}
} // namespace

void WritePlainBillboardQuadPairsAVX(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                     size_t pairs, uint8_t* out)
{
    const PreparedConstants k(constants);
    for (size_t i = 0; i < pairs; ++i, out += 2 * PlainBillboardLanes::kBytes)
        WriteGroupPair(k, lanes[2 * i], lanes[2 * i + 1], out);
}

#pragma GCC pop_options
#endif
