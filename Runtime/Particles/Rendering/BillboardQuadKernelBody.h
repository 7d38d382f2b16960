#pragma once

// The plain billboard lane kernel, written once over the register width.
// W describes one width: its float vector V and double vector D, how many
// groups of four particles one V holds (kGroups), and the operations below
// (each one instruction of that width, no fused operations), so every width
// gives the bytes of the scalar twin. Included only by the kernel sources,
// each instantiating its own width where its instructions are enabled: the
// whole body has internal linkage, so no width's code leaks into another
// width's source. Its short fixed loops are unrolled at every optimisation
// level, so that their vectors stay in registers.
//
// W provides:
//   Splat, Zero, Add, Sub, Mul, Div, Sqrt, Min, Max, And, AndNot, Or, Xor;
//   CmpLt, CmpGe, CmpGt (ordered), CmpNeq (unordered);
//   Shuffle<imm> and UnpackLo, UnpackHi within each 128-bit half;
//   Load(groups, field): lane values of kGroups consecutive groups;
//   DSplat, DAdd, DMul, ToDoubleLow, ToDoubleHigh, FromDoubles;
//   StoreVertex(out, offset, first, second, last): the vertex at offset of
//     each group (kBytes apart) from the four-float halves of first and
//     second and the lowest float of each half of last.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "Runtime/Particles/Rendering/BillboardQuadKernels.h"

namespace
{
namespace BillboardLanes
{
template <class W> struct Prepared
{
    using V = typename W::V;
    typename W::D matrix[16];
    // The identity (a world-space system): its products and sums are exact
    // in single precision, which then gives the double form's bits.
    bool identity = true;
    V identityMatrix[16];
    V depthRow[4];
    V minScale, minOffset, maxScale, maxOffset;
    V B0[3], B1[3], depth[3];
    V bendCos, bend[3];

    explicit Prepared(const PlainBillboardConstants& k)
    {
        for (int i = 0; i < 16; ++i)
        {
            matrix[i] = W::DSplat(double(k.simulationToWorld[i]));
            identityMatrix[i] = W::Splat(k.simulationToWorld[i]);
            const float expected = i % 5 == 0 ? 1.0f : 0.0f;
            identity = identity && std::memcmp(&k.simulationToWorld[i], &expected, sizeof(float)) == 0;
        }
        for (int i = 0; i < 4; ++i)
            depthRow[i] = W::Splat(k.viewDepthRow[i]);
        minScale = W::Splat(k.perspectiveSizeLimits[0]), minOffset = W::Splat(k.orthographicSizeLimits[0]);
        maxScale = W::Splat(k.perspectiveSizeLimits[1]), maxOffset = W::Splat(k.orthographicSizeLimits[1]);
        for (int a = 0; a < 3; ++a)
        {
            B0[a] = W::Splat(k.C0[a]);
            B1[a] = W::Splat(k.C1[a]);
            depth[a] = W::Splat(k.C2[a] * 0.0f);
            bend[a] = W::Splat(k.normalBendVector[a]);
        }
        bendCos = W::Splat(k.normalBendCos);
    }
};

template <class W> inline typename W::V Select(typename W::V mask, typename W::V a, typename W::V b)
{
    return W::Or(W::And(mask, a), W::AndNot(mask, b));
}

template <class W> inline typename W::V Abs(typename W::V v)
{
    return W::AndNot(W::Splat(-0.0f), v);
}

template <class W> inline typename W::V Negate(typename W::V v)
{
    return W::Xor(W::Splat(-0.0f), v);
}

// ParticleRoundToNearest per lane.
template <class W> inline typename W::V RoundToNearest(typename W::V x)
{
    const typename W::V shift = W::Splat(12582912.0f);
    const typename W::V rounded = W::Sub(W::Add(x, shift), shift);
    return Select<W>(W::CmpLt(Abs<W>(x), W::Splat(4194304.0f)), rounded, x);
}

// The particle sine polynomial of ParticleSinCos per lane.
template <class W> inline typename W::V SinePolynomial(typename W::V t)
{
    const typename W::V t2 = W::Mul(t, t);
    typename W::V p = W::Add(W::Splat(-76.56862f), W::Mul(t2, W::Splat(39.657032f)));
    p = W::Add(W::Splat(81.60182f), W::Mul(t2, p));
    p = W::Add(W::Splat(-41.34166f), W::Mul(t2, p));
    p = W::Add(W::Splat(6.283185f), W::Mul(t2, p));
    return W::Mul(t, p);
}

// NormalizeEstimate per lane, of (x, y, z), in place.
template <class W> inline void NormalizeEstimateLanes(typename W::V v[3])
{
    using V = typename W::V;
    const V q = W::Add(W::Add(W::Mul(v[0], v[0]), W::Mul(v[1], v[1])), W::Mul(v[2], v[2]));
    const V estimate = W::Div(W::Splat(1.0f), W::Sqrt(W::Mul(q, W::Splat(0.9999998f))));
    const V r0 = W::Min(estimate, W::Splat(3.4028235e38f));
    const V r = W::Mul(W::Mul(W::Sub(W::Splat(3.0000002f), W::Mul(W::Mul(q, r0), r0)), r0), W::Splat(0.5f));
    const V positive = W::CmpGt(q, W::Zero());
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a)
        v[a] = W::And(positive, W::Mul(v[a], r));
}

// Within each 128-bit half: lane j of each of the four vectors as four
// consecutive floats.
template <class W> inline void Transpose(typename W::V& a, typename W::V& b, typename W::V& c, typename W::V& d)
{
    using V = typename W::V;
    const V t0 = W::UnpackLo(a, b), t1 = W::UnpackLo(c, d);
    const V t2 = W::UnpackHi(a, b), t3 = W::UnpackHi(c, d);
    a = W::template Shuffle<0x44>(t0, t1);
    b = W::template Shuffle<0xEE>(t0, t1);
    c = W::template Shuffle<0x44>(t2, t3);
    d = W::template Shuffle<0xEE>(t2, t3);
}

// One row of MultiplyPoint3 in double precision, half the lanes at a time.
template <class W>
inline typename W::V TransformRow(const Prepared<W>& k, int row, typename W::V x, typename W::V y, typename W::V z)
{
    if (k.identity)
    {
        const typename W::V* m = k.identityMatrix;
        return W::Add(W::Add(W::Add(W::Mul(m[row], x), W::Mul(m[4 + row], y)), W::Mul(m[8 + row], z)), m[12 + row]);
    }
    using D = typename W::D;
    const D m0 = k.matrix[row], m4 = k.matrix[4 + row], m8 = k.matrix[8 + row], m12 = k.matrix[12 + row];
    auto half = [&](D hx, D hy, D hz)
    { return W::DAdd(W::DAdd(W::DAdd(W::DMul(m0, hx), W::DMul(m4, hy)), W::DMul(m8, hz)), m12); };
    const D low = half(W::ToDoubleLow(x), W::ToDoubleLow(y), W::ToDoubleLow(z));
    const D high = half(W::ToDoubleHigh(x), W::ToDoubleHigh(y), W::ToDoubleHigh(z));
    return W::FromDoubles(low, high);
}

// The quads of W::kGroups consecutive groups.
template <class W> inline void WriteGroups(const Prepared<W>& k, const PlainBillboardLanes* l, uint8_t* out)
{
    using V = typename W::V;
    auto load = [l](auto field) { return W::Load(l, field); };
    const V x = load([](const PlainBillboardLanes& g) { return g.x; });
    const V y = load([](const PlainBillboardLanes& g) { return g.y; });
    const V z = load([](const PlainBillboardLanes& g) { return g.z; });
    const V centres[3] = {TransformRow<W>(k, 0, x, y, z), TransformRow<W>(k, 1, x, y, z),
                          TransformRow<W>(k, 2, x, y, z)};

    // Half extents: the size limits at the particle's depth.
    const V depth = W::Add(W::Add(W::Add(W::Mul(k.depthRow[0], x), W::Mul(k.depthRow[1], y)), W::Mul(k.depthRow[2], z)),
                           k.depthRow[3]);
    const V minSize = W::Add(W::Mul(k.minScale, depth), k.minOffset);
    const V maxSize = W::Add(W::Mul(k.maxScale, depth), k.maxOffset);
    const V zero = W::Zero(), half = W::Splat(0.5f);
    const V sX = load([](const PlainBillboardLanes& g) { return g.sizeX; });
    const V sY = load([](const PlainBillboardLanes& g) { return g.sizeY; });
    // std::max(a, b) is b > a ? b : a, and std::min(a, b) is b < a ? b : a:
    // max and min with the operands swapped, NaNs and signed zeros alike.
    const V largest = W::Max(sY, sX);
    V h = W::And(W::CmpGe(minSize, zero), W::Mul(half, W::Max(minSize, largest)));
    h = Select<W>(W::CmpGe(maxSize, zero), W::Min(W::Mul(half, maxSize), h), h);
    const V ratio = W::And(W::CmpNeq(largest, zero), W::Div(h, largest));
    const V alive = W::CmpLt(load([](const PlainBillboardLanes& g) { return g.agePercent; }), W::Splat(100.0f));
    const V hx = W::And(alive, W::Mul(ratio, sX)), hy = W::And(alive, W::Mul(ratio, sY));

    // ParticleSinCos.
    const V turns = W::Mul(load([](const PlainBillboardLanes& g) { return g.rotation; }), W::Splat(0.15915494f));
    const V quarter = W::Splat(0.25f);
    const V cr = SinePolynomial<W>(W::Sub(quarter, Abs<W>(W::Sub(turns, RoundToNearest<W>(turns)))));
    const V shifted = W::Sub(turns, quarter);
    const V sr = SinePolynomial<W>(W::Sub(quarter, Abs<W>(W::Sub(shifted, RoundToNearest<W>(shifted)))));

    // The corners: X · xl + Y · yt + C2 · 0 and so on, per component.
    const V xl = W::Add(Negate<W>(hx), zero), xr = W::Add(hx, zero);
    const V yt = W::Add(hy, zero), yb = W::Add(Negate<W>(hy), zero);
    V corner[4][3];
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a)
    {
        const V X = W::Sub(W::Mul(k.B0[a], cr), W::Mul(k.B1[a], sr));
        const V Y = W::Add(W::Mul(k.B0[a], sr), W::Mul(k.B1[a], cr));
        const V left = W::Mul(X, xl), right = W::Mul(X, xr);
        const V top = W::Mul(Y, yt), bottom = W::Mul(Y, yb);
        corner[0][a] = W::Add(W::Add(left, top), k.depth[a]);
        corner[1][a] = W::Add(W::Add(right, top), k.depth[a]);
        corner[2][a] = W::Add(W::Add(right, bottom), k.depth[a]);
        corner[3][a] = W::Add(W::Add(left, bottom), k.depth[a]);
    }
    V n[2][3] = {{corner[0][0], corner[0][1], corner[0][2]}, {corner[1][0], corner[1][1], corner[1][2]}};
    NormalizeEstimateLanes<W>(n[0]);
    NormalizeEstimateLanes<W>(n[1]);
    const V color = load([](const PlainBillboardLanes& g) { return reinterpret_cast<const float*>(g.color); });
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        V p[3], normal[3];
#pragma GCC unroll 3
        for (int a = 0; a < 3; ++a)
        {
            p[a] = W::Add(centres[a], corner[c][a]);
            const V source = c < 2 ? n[c][a] : Negate<W>(n[c - 2][a]);
            normal[a] = W::Add(W::Mul(source, k.bendCos), k.bend[a]);
        }
        // Per lane: position and normal x; normal y and z, colour and u; v.
        V a0 = p[0], a1 = p[1], a2 = p[2], a3 = normal[0];
        V b0 = normal[1], b1 = normal[2], b2 = color, b3 = load([c](const PlainBillboardLanes&g) { return g.u[c]; });
        Transpose<W>(a0, a1, a2, a3);
        Transpose<W>(b0, b1, b2, b3);
        const V v = load([c](const PlainBillboardLanes& g) { return g.v[c]; });
        const V first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
        const V last[4] = {v, W::template Shuffle<1>(v, v), W::template Shuffle<2>(v, v), W::template Shuffle<3>(v, v)};
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            W::StoreVertex(out, (size_t(j) * 4 + size_t(c)) * PlainBillboardLanes::kVertexStride, first[j], second[j],
                           last[j]);
    }
}

// groups consecutive groups, a multiple of W::kGroups. With streamOut the
// quads go to the vertex memory in whole 16-byte pieces that bypass the
// caches (the buffer is written once and read by the device, never by this
// thread): each register's groups are assembled in a block on the stack,
// then streamed out, so no line of the destination is read first. Without
// it, or for a destination off a 16-byte boundary, the stores go directly.
template <class W>
void WriteAllGroups(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes, size_t groups,
                    uint8_t* out)
{
    const Prepared<W> k(constants);
    constexpr size_t kBlock = W::kGroups * PlainBillboardLanes::kBytes;
    static_assert(kBlock % 16 == 0, "a block streams out in whole 16-byte pieces");
    if (!constants.streamOut || (reinterpret_cast<uintptr_t>(out) & 15) != 0)
    {
        for (size_t g = 0; g < groups; g += W::kGroups)
            WriteGroups<W>(k, lanes + g, out + g * PlainBillboardLanes::kBytes);
        return;
    }
    alignas(64) uint8_t block[kBlock];
    for (size_t g = 0; g < groups; g += W::kGroups)
    {
        WriteGroups<W>(k, lanes + g, block);
        __m128i* to = reinterpret_cast<__m128i*>(out + g * PlainBillboardLanes::kBytes);
        const __m128i* from = reinterpret_cast<const __m128i*>(block);
#pragma GCC unroll 8
        for (size_t i = 0; i < kBlock / 16; ++i)
            _mm_stream_si128(to + i, _mm_load_si128(from + i));
    }
    // The streamed stores are ordered before whatever the caller publishes next.
    _mm_sfence();
}
} // namespace BillboardLanes
} // namespace
