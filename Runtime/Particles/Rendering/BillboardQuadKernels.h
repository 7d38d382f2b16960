#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

// Quads of plain camera-facing billboards (turned about z, no pivot, no 3D
// rotation) in the default 36-byte layout (position, normal, colour, UV0),
// four drawn particles at a time: the world centre, the on-screen size
// limits, the rotation, the corners and the bent normals of each. One lane
// body at three register widths (SSE2, AVX, AVX-512) and its scalar twin,
// giving the same bytes
// for every input (no fused operations, every step in the same order); a
// NaN comes out as a NaN, its bits those of whichever NaN operand the
// instruction passed on.

// v times the reciprocal square root of |v|² with one Newton step.
[[gnu::always_inline]] inline Vector3f NormalizeEstimate(const Vector3f& v)
{
    // Worked out for every input (a zero or NaN length gives the zero vector
    // whatever r is), so that loops over it have no branch.
    const float q = Dot(v, v);
    const float estimate = 1.0f / std::sqrt(q * 0.9999998f);
    const float r0 = estimate < 3.4028235e38f ? estimate : 3.4028235e38f;
    const float r = (3.0000002f - q * r0 * r0) * r0 * 0.5f;
    const Vector3f scaled = v * r;
    return q > 0.0f ? scaled : Vector3f(0, 0, 0);
}

// What every quad of one renderer's call shares.
struct PlainBillboardConstants
{
    float simulationToWorld[16]; // column-major, applied in double precision
    float viewDepthRow[4];
    float perspectiveSizeLimits[2];
    float orthographicSizeLimits[2];
    Vector3f C0, C1, C2; // the quad basis: right, up, depth
    float normalBendCos = 0.0f;
    Vector3f normalBendVector;
    // Whether the quads are streamed out past the caches: set for a
    // renderer whose vertices outgrow them (kStreamedQuadBytes), whose lines
    // would only be read in to be overwritten and pushed out again.
    bool streamOut = false;
};
constexpr size_t kStreamedQuadBytes = size_t(2) << 20;

// Four drawn particles.
struct PlainBillboardLanes
{
    static constexpr size_t kLanes = 4;
    static constexpr size_t kVertexStride = 36;
    // Bytes written: four quads of four vertices.
    static constexpr size_t kBytes = kLanes * 4 * kVertexStride;

    float x[kLanes], y[kLanes], z[kLanes]; // simulation-space positions
    float sizeX[kLanes], sizeY[kLanes];
    float agePercent[kLanes];         // 100 or more draws a collapsed quad
    float rotation[kLanes];           // about z, radians
    uint32_t color[kLanes];           // the vertex colour's bytes
    float u[4][kLanes], v[4][kLanes]; // per corner, the texture coordinates
};

// The quads of groups consecutive groups of four particles, kBytes each.
void WritePlainBillboardQuadsScalar(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                    size_t groups, uint8_t* out);
void WritePlainBillboardQuadsSSE2(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                  size_t groups, uint8_t* out);
// Eight lanes at a time: pairs of groups (2 * pairs groups). Only on a
// processor that has AVX (ParticleKernelsHaveAVX).
void WritePlainBillboardQuadPairsAVX(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                     size_t pairs, uint8_t* out);
// Sixteen lanes at a time: groups a multiple of 4. Only on a processor that
// has AVX-512 F and DQ (BillboardKernelsHaveAVX512).
void WritePlainBillboardQuadsAVX512(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes,
                                    size_t groups, uint8_t* out);
bool BillboardKernelsHaveAVX512();
// The widest form the processor runs: the same bytes as each of them.
void WritePlainBillboardQuads(const PlainBillboardConstants& constants, const PlainBillboardLanes* lanes, size_t groups,
                              uint8_t* out);
