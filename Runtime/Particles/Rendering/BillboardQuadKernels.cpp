/*
 * Expands particle groups into billboard vertices, four per particle, for whichever register
 * widths the processor supports. The dispatcher at the end hands the input first to the widest
 * kernel, then to narrower ones, each starting at the group and output byte where the last
 * stopped. The scalar writer spells out the arithmetic one particle at a time, while the SSE2
 * writer supplies its register operations to the shared kernel body. Both must keep the same order
 * of operations and rounding, since the output bytes are meant to match across widths.
 */
#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Particles/Rendering/BillboardQuadKernelBody.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleRecordReader.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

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
    // Double operands make the sums below run in double and round to float once at the end, as
    // TransformRow does. Summing in float could change the last bits.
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
    // A negative or NaN minSize gives a zero extent, while a negative or NaN maxSize skips the
    // upper limit. With sizes 2 and 1, minSize 0.5 and maxSize 1, h goes from 1 to 0.5 and ratio
    // is 0.25, so hx is 0.5 and hy 0.25: the aspect is kept.
    float h = minSize >= 0.0f ? 0.5f * std::max(largest, minSize) : 0.0f;
    h = maxSize >= 0.0f ? std::min(h, 0.5f * maxSize) : h;
    // Without the zero test, a positive minSize would give infinity here and then NaN when
    // multiplied by a zero size.
    const float ratio = largest != 0.0f ? h / largest : 0.0f;
    // An age of 100 or more, or NaN, collapses the quad but still writes its vertices, so later
    // particles keep their place in the output.
    const bool alive = l.agePercent[j] < 100.0f;
    out.hx = alive ? ratio * sX : 0.0f;
    out.hy = alive ? ratio * sY : 0.0f;
    ParticleSinCos(l.rotation[j], out.sin, out.cos);
    return out;
}

// Advances the caller's cursor past the floats; copying bytes means the destination needs no
// alignment.
void PutFloats(uint8_t*& at, const float* v, size_t n)
{
    std::memcpy(at, v, n * 4);
    at += n * 4;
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
        // Adding 0.0f turns a negative zero into positive zero, so a collapsed quad has the same
        // bits as in the vector kernel.
        const float xl = -lane.hx + 0.0f, xr = lane.hx + 0.0f, yt = lane.hy + 0.0f, yb = -lane.hy + 0.0f;
        const Vector3f depth = k.C2 * 0.0f;
        const Vector3f corner[4] = {X * xl + Y * yt + depth, X * xr + Y * yt + depth, X * xr + Y * yb + depth,
                                    X * xl + Y * yb + depth};
        // Corners 2 and 3 lie opposite 0 and 1, so two normalisations serve all four normals, the
        // other two by negation.
        const Vector3f n0 = NormalizeEstimate(corner[0]), n1 = NormalizeEstimate(corner[1]);
        const Vector3f normals[4] = {
            n0 * k.normalBendCos + k.normalBendVector, n1 * k.normalBendCos + k.normalBendVector,
            -n0 * k.normalBendCos + k.normalBendVector, -n1 * k.normalBendCos + k.normalBendVector};
        for (int c = 0; c < 4; ++c)
        {
            // Each vertex gets 36 bytes: position 12, normal 12, colour 4, then u and v 8.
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
// Four lanes: one group in an SSE2 register.
struct SSE2Lanes
{
    using V = __m128;
    using D = __m128d;
    static constexpr size_t kGroups = 1;

    static V Splat(float v) { return _mm_set1_ps(v); }
    static V Zero() { return _mm_setzero_ps(); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Div(V a, V b) { return _mm_div_ps(a, b); }
    static V Sqrt(V a) { return _mm_sqrt_ps(a); }
    // Min and Max return the second operand when either is NaN or both are zero, so swapping
    // arguments changes results.
    static V Min(V a, V b) { return _mm_min_ps(a, b); }
    static V Max(V a, V b) { return _mm_max_ps(a, b); }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    // The first operand is the one inverted, so masks must be passed first.
    static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
    static V Or(V a, V b) { return _mm_or_ps(a, b); }
    static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
    static V CmpLt(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V CmpGe(V a, V b) { return _mm_cmpge_ps(a, b); }
    static V CmpGt(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V CmpNeq(V a, V b) { return _mm_cmpneq_ps(a, b); }
    // The two low lanes come from a and the two high ones from b: 0x44 gives a0, a1, b0, b1, and
    // 0xEE gives a2, a3, b2, b3.
    template <int Imm> static V Shuffle(V a, V b) { return _mm_shuffle_ps(a, b, Imm); }
    static V UnpackLo(V a, V b) { return _mm_unpacklo_ps(a, b); }
    static V UnpackHi(V a, V b) { return _mm_unpackhi_ps(a, b); }
    template <class Field> static V Load(const PlainBillboardLanes* groups, Field field)
    {
        return _mm_loadu_ps(field(groups[0]));
    }

    static D DSplat(double v) { return _mm_set1_pd(v); }
    static D DAdd(D a, D b) { return _mm_add_pd(a, b); }
    static D DMul(D a, D b) { return _mm_mul_pd(a, b); }
    static D ToDoubleLow(V v) { return _mm_cvtps_pd(v); }
    // The conversion reads only the two low lanes, so the high pair is moved down first.
    static D ToDoubleHigh(V v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
    static V FromDoubles(D low, D high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }

    static void StoreVertex(uint8_t* out, size_t offset, V first, V second, V last)
    {
        float* vertex = reinterpret_cast<float*>(out + offset);
        _mm_storeu_ps(vertex, first);
        _mm_storeu_ps(vertex + 4, second);
        // Stores v alone, ending the vertex at 36 bytes; a full register store would run 12 bytes
        // further.
        _mm_store_ss(vertex + 8, last);
    }
};
} // namespace

// One group fills a register, so any count works, including the odd group left by wider kernels.
void WritePlainBillboardQuadsSSE2(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                  size_t groups, uint8_t* out)
{
    BillboardLanes::WriteAllGroups<SSE2Lanes>(constants, lanes, groups, out);
}

// Must be true before the AVX-512 kernel is called, as its instructions fault on processors
// lacking them.
bool BillboardKernelsHaveAVX512()
{
#if defined(__x86_64__)
    return DetectedProcessorFeatures().avx512dq;
#else
    return false;
#endif
}

void WritePlainBillboardQuads(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes, size_t groups,
                              uint8_t* out)
{
    // Counts groups already written. With both wider kernels available, 7 groups split into 4,
    // then one pair, then 1.
    size_t done = 0;
#if defined(__x86_64__)
    if (BillboardKernelsHaveAVX512())
    {
        done = groups & ~size_t(3);
        WritePlainBillboardQuadsAVX512(constants, lanes, done, out);
    }
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (ParticleKernelsHaveAVX())
    {
        // This kernel takes a count of pairs, not groups, hence the doubling when done advances.
        const size_t pairs = (groups - done) / 2;
        WritePlainBillboardQuadPairsAVX(constants, lanes + done, pairs, out + done * PlainBillboardLanes::kBytes);
        done += 2 * pairs;
    }
#endif
#if defined(__SSE2__)
    WritePlainBillboardQuadsSSE2(constants, lanes + done, groups - done, out + done * PlainBillboardLanes::kBytes);
#else
    WritePlainBillboardQuadsScalar(constants, lanes + done, groups - done, out + done * PlainBillboardLanes::kBytes);
#endif
}
