#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleRecordReader.h"

namespace
{
// The world centre, the quad's half extents, and the sine and cosine of one lane.
struct LaneQuad
{
    Vector3f centre;
    float hx, hy, sin, cos;
};

LaneQuad PlainLaneQuad(const PlainBillboardConstants& k, const PlainBillboardLanes& l, size_t j)
{
    LaneQuad out;
    // The simulation-to-world transform as Matrix4x4f::MultiplyPoint3 does it.
    const float* m = k.simulationToWorld;
    const double x = l.x[j], y = l.y[j], z = l.z[j];
    out.centre = Vector3f(float(m[0] * x + m[4] * y + m[8] * z + m[12]), float(m[1] * x + m[5] * y + m[9] * z + m[13]),
                          float(m[2] * x + m[6] * y + m[10] * z + m[14]));
    // The on-screen size limits at the particle's depth.
    const float depth =
        k.viewDepthRow[0] * l.x[j] + k.viewDepthRow[1] * l.y[j] + k.viewDepthRow[2] * l.z[j] + k.viewDepthRow[3];
    const float minSize = k.perspectiveSizeLimits[0] * depth + k.orthographicSizeLimits[0];
    const float maxSize = k.perspectiveSizeLimits[1] * depth + k.orthographicSizeLimits[1];
    const float sX = l.sizeX[j], sY = l.sizeY[j];
    const float largest = std::max(sX, sY);
    float h = minSize >= 0.0f ? 0.5f * std::max(largest, minSize) : 0.0f;
    h = maxSize >= 0.0f ? std::min(h, 0.5f * maxSize) : h;
    const float ratio = largest != 0.0f ? h / largest : 0.0f;
    const bool alive = l.agePercent[j] < 100.0f;
    out.hx = alive ? ratio * sX : 0.0f;
    out.hy = alive ? ratio * sY : 0.0f;
    ParticleSinCos(l.rotation[j], out.sin, out.cos);
    return out;
}

void PutFloats(uint8_t*& at, const float* v, size_t n)
{
    std::memcpy(at, v, n * 4);
    at += n * 4;
}

// ---- SSE2 ----

struct Lanes3
{
    __m128 x, y, z;
};

inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 Abs(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

inline __m128 Negate(__m128 v)
{
    return _mm_xor_ps(_mm_set1_ps(-0.0f), v);
}

// ParticleRoundToNearest per lane.
inline __m128 RoundToNearest(__m128 x)
{
    const __m128 shift = _mm_set1_ps(12582912.0f);
    const __m128 rounded = _mm_sub_ps(_mm_add_ps(x, shift), shift);
    return Select(_mm_cmplt_ps(Abs(x), _mm_set1_ps(4194304.0f)), rounded, x);
}

// The particle sine polynomial of ParticleSinCos per lane.
inline __m128 SinePolynomial(__m128 t)
{
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 p = _mm_add_ps(_mm_set1_ps(-76.56862f), _mm_mul_ps(t2, _mm_set1_ps(39.657032f)));
    p = _mm_add_ps(_mm_set1_ps(81.60182f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(-41.34166f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(6.283185f), _mm_mul_ps(t2, p));
    return _mm_mul_ps(t, p);
}

// NormalizeEstimate per lane.
inline Lanes3 NormalizeEstimate4(const Lanes3& v)
{
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
    const __m128 estimate = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_mul_ps(q, _mm_set1_ps(0.9999998f))));
    const __m128 r0 = _mm_min_ps(estimate, _mm_set1_ps(3.4028235e38f));
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0000002f), _mm_mul_ps(_mm_mul_ps(q, r0), r0)), r0),
                                _mm_set1_ps(0.5f));
    const __m128 positive = _mm_cmpgt_ps(q, _mm_setzero_ps());
    return {_mm_and_ps(positive, _mm_mul_ps(v.x, r)), _mm_and_ps(positive, _mm_mul_ps(v.y, r)),
            _mm_and_ps(positive, _mm_mul_ps(v.z, r))};
}

// Lane j of each of the four vectors, as four consecutive floats.
inline void Transpose(__m128& a, __m128& b, __m128& c, __m128& d)
{
    const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpacklo_ps(c, d);
    const __m128 t2 = _mm_unpackhi_ps(a, b), t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t1);
    b = _mm_movehl_ps(t1, t0);
    c = _mm_movelh_ps(t2, t3);
    d = _mm_movehl_ps(t3, t2);
}
} // namespace

void WritePlainBillboardQuadsScalar(const PlainBillboardConstants& k, const PlainBillboardLanes* lanes, size_t groups,
                                    uint8_t* out)
{
    for (size_t i = 0; i < groups * PlainBillboardLanes::kLanes; ++i)
    {
        const PlainBillboardLanes& l = lanes[i / PlainBillboardLanes::kLanes];
        const size_t j = i % PlainBillboardLanes::kLanes;
        const LaneQuad lane = PlainLaneQuad(k, l, j);
        const Vector3f X = k.C0 * lane.cos - k.C1 * lane.sin, Y = k.C0 * lane.sin + k.C1 * lane.cos;
        const float xl = -lane.hx + 0.0f, xr = lane.hx + 0.0f, yt = lane.hy + 0.0f, yb = -lane.hy + 0.0f;
        const Vector3f depth = k.C2 * 0.0f;
        const Vector3f corner[4] = {X * xl + Y * yt + depth, X * xr + Y * yt + depth, X * xr + Y * yb + depth,
                                    X * xl + Y * yb + depth};
        const Vector3f n0 = NormalizeEstimate(corner[0]), n1 = NormalizeEstimate(corner[1]);
        const Vector3f normals[4] = {
            n0 * k.normalBendCos + k.normalBendVector, n1 * k.normalBendCos + k.normalBendVector,
            -n0 * k.normalBendCos + k.normalBendVector, -n1 * k.normalBendCos + k.normalBendVector};
        for (int c = 0; c < 4; ++c)
        {
            uint8_t* at = out;
            const Vector3f position = lane.centre + corner[c];
            PutFloats(at, &position.x, 3);
            PutFloats(at, &normals[c].x, 3);
            std::memcpy(at, &l.color[j], 4);
            at += 4;
            const float uv[2] = {l.u[c][j], l.v[c][j]};
            PutFloats(at, uv, 2);
            out += PlainBillboardLanes::kVertexStride;
        }
    }
}

namespace
{
// The constants of WritePlainBillboardQuadsSSE2 in lanes, made once per call.
struct PreparedConstants
{
    __m128d matrix[16];
    // The identity (a world-space system): its products and sums are exact
    // in single precision, which then gives the double form's bits.
    bool identity = true;
    __m128 identityMatrix[16];
    __m128 depthRow[4];
    __m128 minScale, minOffset, maxScale, maxOffset;
    __m128 B0[3], B1[3], depth[3];
    __m128 bendCos, bend[3];

    explicit PreparedConstants(const PlainBillboardConstants& k)
    {
        for (int i = 0; i < 16; ++i)
        {
            matrix[i] = _mm_set1_pd(double(k.simulationToWorld[i]));
            identityMatrix[i] = _mm_set1_ps(k.simulationToWorld[i]);
            const float expected = i % 5 == 0 ? 1.0f : 0.0f;
            identity = identity && std::memcmp(&k.simulationToWorld[i], &expected, sizeof(float)) == 0;
        }
        for (int i = 0; i < 4; ++i)
            depthRow[i] = _mm_set1_ps(k.viewDepthRow[i]);
        minScale = _mm_set1_ps(k.perspectiveSizeLimits[0]), minOffset = _mm_set1_ps(k.orthographicSizeLimits[0]);
        maxScale = _mm_set1_ps(k.perspectiveSizeLimits[1]), maxOffset = _mm_set1_ps(k.orthographicSizeLimits[1]);
        for (int a = 0; a < 3; ++a)
        {
            B0[a] = _mm_set1_ps(k.C0[a]);
            B1[a] = _mm_set1_ps(k.C1[a]);
            depth[a] = _mm_set1_ps(k.C2[a] * 0.0f);
            bend[a] = _mm_set1_ps(k.normalBendVector[a]);
        }
        bendCos = _mm_set1_ps(k.normalBendCos);
    }
};

// One row of MultiplyPoint3 in double precision, two lanes at a time.
inline __m128 TransformRow(const PreparedConstants& k, int row, __m128 x, __m128 y, __m128 z)
{
    if (k.identity)
    {
        const __m128* m = k.identityMatrix;
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[row], x), _mm_mul_ps(m[4 + row], y)), _mm_mul_ps(m[8 + row], z)),
            m[12 + row]);
    }
    const __m128d m0 = k.matrix[row], m4 = k.matrix[4 + row], m8 = k.matrix[8 + row], m12 = k.matrix[12 + row];
    auto half = [&](__m128d hx, __m128d hy, __m128d hz)
    { return _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(m0, hx), _mm_mul_pd(m4, hy)), _mm_mul_pd(m8, hz)), m12); };
    const __m128d low = half(_mm_cvtps_pd(x), _mm_cvtps_pd(y), _mm_cvtps_pd(z));
    const __m128d high =
        half(_mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_cvtps_pd(_mm_movehl_ps(y, y)), _mm_cvtps_pd(_mm_movehl_ps(z, z)));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

void WriteGroup(const PreparedConstants& k, const PlainBillboardLanes& l, uint8_t* out)
{
    const __m128 x = _mm_loadu_ps(l.x), y = _mm_loadu_ps(l.y), z = _mm_loadu_ps(l.z);
    const __m128 centres[3] = {TransformRow(k, 0, x, y, z), TransformRow(k, 1, x, y, z), TransformRow(k, 2, x, y, z)};

    // Half extents: the size limits at the particle's depth.
    const __m128 depth = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(k.depthRow[0], x), _mm_mul_ps(k.depthRow[1], y)),
                                               _mm_mul_ps(k.depthRow[2], z)),
                                    k.depthRow[3]);
    const __m128 minSize = _mm_add_ps(_mm_mul_ps(k.minScale, depth), k.minOffset);
    const __m128 maxSize = _mm_add_ps(_mm_mul_ps(k.maxScale, depth), k.maxOffset);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const __m128 sX = _mm_loadu_ps(l.sizeX), sY = _mm_loadu_ps(l.sizeY);
    // std::max(a, b) is b > a ? b : a, and std::min(a, b) is b < a ? b : a:
    // maxps and minps with the operands swapped, NaNs and signed zeros alike.
    const __m128 largest = _mm_max_ps(sY, sX);
    __m128 h = _mm_and_ps(_mm_cmpge_ps(minSize, zero), _mm_mul_ps(half, _mm_max_ps(minSize, largest)));
    h = Select(_mm_cmpge_ps(maxSize, zero), _mm_min_ps(_mm_mul_ps(half, maxSize), h), h);
    const __m128 ratio = _mm_and_ps(_mm_cmpneq_ps(largest, zero), _mm_div_ps(h, largest));
    const __m128 alive = _mm_cmplt_ps(_mm_loadu_ps(l.agePercent), _mm_set1_ps(100.0f));
    const __m128 hx = _mm_and_ps(alive, _mm_mul_ps(ratio, sX)), hy = _mm_and_ps(alive, _mm_mul_ps(ratio, sY));

    // ParticleSinCos.
    const __m128 turns = _mm_mul_ps(_mm_loadu_ps(l.rotation), _mm_set1_ps(0.15915494f));
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128 cr = SinePolynomial(_mm_sub_ps(quarter, Abs(_mm_sub_ps(turns, RoundToNearest(turns)))));
    const __m128 shifted = _mm_sub_ps(turns, quarter);
    const __m128 sr = SinePolynomial(_mm_sub_ps(quarter, Abs(_mm_sub_ps(shifted, RoundToNearest(shifted)))));

    // The corners: X · xl + Y · yt + C2 · 0 and so on, per component.
    const __m128 xl = _mm_add_ps(Negate(hx), zero), xr = _mm_add_ps(hx, zero);
    const __m128 yt = _mm_add_ps(hy, zero), yb = _mm_add_ps(Negate(hy), zero);
    __m128 corner[4][3];
    for (int a = 0; a < 3; ++a)
    {
        const __m128 X = _mm_sub_ps(_mm_mul_ps(k.B0[a], cr), _mm_mul_ps(k.B1[a], sr));
        const __m128 Y = _mm_add_ps(_mm_mul_ps(k.B0[a], sr), _mm_mul_ps(k.B1[a], cr));
        const __m128 left = _mm_mul_ps(X, xl), right = _mm_mul_ps(X, xr);
        const __m128 top = _mm_mul_ps(Y, yt), bottom = _mm_mul_ps(Y, yb);
        corner[0][a] = _mm_add_ps(_mm_add_ps(left, top), k.depth[a]);
        corner[1][a] = _mm_add_ps(_mm_add_ps(right, top), k.depth[a]);
        corner[2][a] = _mm_add_ps(_mm_add_ps(right, bottom), k.depth[a]);
        corner[3][a] = _mm_add_ps(_mm_add_ps(left, bottom), k.depth[a]);
    }
    const Lanes3 n0 = NormalizeEstimate4({corner[0][0], corner[0][1], corner[0][2]});
    const Lanes3 n1 = NormalizeEstimate4({corner[1][0], corner[1][1], corner[1][2]});
    const __m128 n[2][3] = {{n0.x, n0.y, n0.z}, {n1.x, n1.y, n1.z}};
    const __m128 color = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l.color)));
    for (int c = 0; c < 4; ++c)
    {
        __m128 p[3], normal[3];
        for (int a = 0; a < 3; ++a)
        {
            p[a] = _mm_add_ps(centres[a], corner[c][a]);
            const __m128 source = c < 2 ? n[c][a] : Negate(n[c - 2][a]);
            normal[a] = _mm_add_ps(_mm_mul_ps(source, k.bendCos), k.bend[a]);
        }
        // Per lane: position and normal x; normal y and z, colour and u; v.
        __m128 a0 = p[0], a1 = p[1], a2 = p[2], a3 = normal[0];
        __m128 b0 = normal[1], b1 = normal[2], b2 = color, b3 = _mm_loadu_ps(l.u[c]);
        Transpose(a0, a1, a2, a3);
        Transpose(b0, b1, b2, b3);
        const __m128 v = _mm_loadu_ps(l.v[c]);
        const __m128 first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
        const __m128 last[4] = {v, _mm_shuffle_ps(v, v, 1), _mm_shuffle_ps(v, v, 2), _mm_shuffle_ps(v, v, 3)};
        for (int j = 0; j < 4; ++j)
        {
            float* vertex =
                reinterpret_cast<float*>(out + (size_t(j) * 4 + size_t(c)) * PlainBillboardLanes::kVertexStride);
            _mm_storeu_ps(vertex, first[j]);
            _mm_storeu_ps(vertex + 4, second[j]);
            _mm_store_ss(vertex + 8, last[j]);
        }
    }
}
} // namespace

void WritePlainBillboardQuadsSSE2(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                  size_t groups, uint8_t* out)
{
    const PreparedConstants k(constants);
    for (size_t g = 0; g < groups; ++g, out += PlainBillboardLanes::kBytes)
        WriteGroup(k, lanes[g], out);
}

void WritePlainBillboardQuads(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes, size_t groups,
                              uint8_t* out)
{
    size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (ParticleKernelsHaveAVX())
    {
        const size_t pairs = groups / 2;
        WritePlainBillboardQuadPairsAVX(constants, lanes, pairs, out);
        done = 2 * pairs;
    }
#endif
#if defined(__SSE2__)
    WritePlainBillboardQuadsSSE2(constants, lanes + done, groups - done, out + done * PlainBillboardLanes::kBytes);
#else
    WritePlainBillboardQuadsScalar(constants, lanes + done, groups - done, out + done * PlainBillboardLanes::kBytes);
#endif
}
