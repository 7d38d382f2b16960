#pragma once

#include <cmath>
#include <cstdint>
#include <emmintrin.h>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Small geometric helpers of the navigation queries. 2D work is on the x–z
// plane; polygons are convex and clockwise seen from above.

// Squared x–z distance from p to the segment a–b; t the parameter of the
// nearest point.
inline float SegmentDistanceSqrXZ(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& t)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float wx = p.x - a.x, wz = p.z - a.z;
    const float length = dx * dx + dz * dz;
    if (length == 0.0f)
    {
        t = 0.0f;
        return wx * wx + wz * wz;
    }
    // The clamped ends need no division (and give the same parameter).
    const float along = dx * wx + dz * wz;
    t = along <= 0.0f ? 0.0f : (along >= length ? 1.0f : along / length);
    const float ex = t * dx - wx, ez = t * dz - wz;
    return ex * ex + ez * ez;
}
float SegmentDistanceSqr(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& t);

// The x and z of a convex polygon's outline of 3 to 6 vertices, laid out so
// that lane k of a vector read at entry k holds the edge from vertex k − 1
// (wrapping) to vertex k: entry 0 is the last vertex, entries 1 to count the
// vertices in order, and the rest repeat the last vertex (their lanes are
// masked off). The edges thus come in the order j = count − 1, 0, 1, ... of a
// walk with j trailing i; the second group of four is read only past four
// vertices (most polygons have three or four).
struct PolygonOutline
{
    float x[12];
    float z[12];

    template <class VertexOf> void Set(int count, VertexOf vertexOf)
    {
        for (int k = 0; k < 12; ++k)
        {
            const Vector3f& v = vertexOf(k == 0 || k > count ? count - 1 : k - 1);
            x[k] = v.x;
            z[k] = v.z;
        }
    }
};

// Where p lies against a polygon outline on the x–z plane: inside by the
// even-odd crossing test, and the nearest edge (the first of equal ones in
// the lane order) with the parameter of its nearest point from vertex `edge`
// toward the next one. Each lane rounds as SegmentDistanceSqrXZ does, and
// the crossing test is multiplied through by the edge's z span so that it
// needs no division; one pass over all edges with no branch per edge.
struct OutlineNearest
{
    int edge;
    float t;
    bool inside;
};

inline OutlineNearest NearestOutlineEdgeXZ(const Vector3f& p, const PolygonOutline& outline, int count)
{
    const __m128 px = _mm_set1_ps(p.x), pz = _mm_set1_ps(p.z);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), infinity = _mm_set1_ps(INFINITY);
    __m128 distance[2] = {infinity, infinity}, parameter[2] = {zero, zero};
    int crossings = 0;
    for (int group = 0; group < (count > 4 ? 2 : 1); ++group)
    {
        // a: the edge's start (vertex j), b: its end (vertex i).
        const __m128 ax = _mm_loadu_ps(outline.x + 4 * group), bx = _mm_loadu_ps(outline.x + 4 * group + 1);
        const __m128 az = _mm_loadu_ps(outline.z + 4 * group), bz = _mm_loadu_ps(outline.z + 4 * group + 1);
        // Whether the ray from p toward +x crosses the edge: p.x < b.x + (a.x − b.x)
        // (p.z − b.z) / (a.z − b.z) when the edge straddles p.z.
        const __m128 straddles = _mm_xor_ps(_mm_cmpgt_ps(bz, pz), _mm_cmpgt_ps(az, pz));
        const __m128 crossDz = _mm_sub_ps(az, bz);
        const __m128 lhs = _mm_mul_ps(_mm_sub_ps(px, bx), crossDz);
        const __m128 rhs = _mm_mul_ps(_mm_sub_ps(ax, bx), _mm_sub_ps(pz, bz));
        const __m128 rising = _mm_cmpgt_ps(crossDz, zero);
        const __m128 crosses = _mm_and_ps(straddles, _mm_or_ps(_mm_and_ps(rising, _mm_cmplt_ps(lhs, rhs)),
                                                               _mm_andnot_ps(rising, _mm_cmpgt_ps(lhs, rhs))));
        crossings |= _mm_movemask_ps(crosses) << (4 * group);
        // The nearest point of the segment a–b: the ends clamp without a
        // division, and a segment of length 0 takes its start.
        const __m128 dx = _mm_sub_ps(bx, ax), dz = _mm_sub_ps(bz, az);
        const __m128 wx = _mm_sub_ps(px, ax), wz = _mm_sub_ps(pz, az);
        const __m128 length = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
        const __m128 along = _mm_add_ps(_mm_mul_ps(dx, wx), _mm_mul_ps(dz, wz));
        const __m128 past = _mm_cmpge_ps(along, length);
        __m128 t = _mm_or_ps(_mm_and_ps(past, one), _mm_andnot_ps(past, _mm_div_ps(along, length)));
        t = _mm_andnot_ps(_mm_or_ps(_mm_cmple_ps(along, zero), _mm_cmpeq_ps(length, zero)), t);
        const __m128 ex = _mm_sub_ps(_mm_mul_ps(t, dx), wx), ez = _mm_sub_ps(_mm_mul_ps(t, dz), wz);
        const __m128 d = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ez, ez));
        // A lane past the count, or not below infinity (NaN included), is never taken.
        const __m128i lane = _mm_setr_epi32(4 * group, 4 * group + 1, 4 * group + 2, 4 * group + 3);
        const __m128 taken =
            _mm_and_ps(_mm_cmplt_ps(d, infinity), _mm_castsi128_ps(_mm_cmplt_epi32(lane, _mm_set1_epi32(count))));
        distance[group] = _mm_or_ps(_mm_and_ps(taken, d), _mm_andnot_ps(taken, infinity));
        parameter[group] = t;
    }
    OutlineNearest result{0, 0.0f, (__builtin_popcount(crossings & ((1 << count) - 1)) & 1) != 0};
    __m128 m = _mm_min_ps(distance[0], distance[1]);
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    if (!(_mm_cvtss_f32(m) < INFINITY))
        return result; // no edge below infinity: the walk's first edge at its start
    // The first lane holding the minimum is the walk's first strictly smaller one.
    const int equal =
        _mm_movemask_ps(_mm_cmpeq_ps(distance[0], m)) | (_mm_movemask_ps(_mm_cmpeq_ps(distance[1], m)) << 4);
    const int k = __builtin_ctz(unsigned(equal));
    alignas(16) float t[8];
    _mm_store_ps(t, parameter[0]);
    _mm_store_ps(t + 4, parameter[1]);
    result.edge = k == 0 ? count - 1 : k - 1;
    result.t = t[k];
    return result;
}

// Closest point of the triangle to p in 3D.
Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Height of the triangle at p's x and z when p lies on it (with a 0.0001
// tolerance on the barycentric coordinates).
bool HeightOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height);

// Clips the segment p0–p1 by the convex polygon on the x–z plane: entry and
// exit parameters with the edges they cross (−1 when p0 or p1 lies inside).
// The edge index i names the edge from vertex i to vertex i + 1.
bool IntersectSegmentPolygonXZ(const Vector3f& p0, const Vector3f& p1, const Vector3f* vertices, int count,
                               float& tEntry, float& tExit, int& entryEdge, int& exitEdge);

// Lengths in single precision, as every navigation distance is taken.
inline float LengthSqr3(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float Length3(const Vector3f& v)
{
    return std::sqrt(LengthSqr3(v));
}

// u.z·v.x − u.x·v.z: the x–z cross product of the funnel.
inline float CrossXZ(const Vector3f& u, const Vector3f& v)
{
    return u.z * v.x - u.x * v.z;
}

inline Vector3f Lerp3(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Truncation of t·255 with t clamped to [0, 1] (NaN gives 0).
inline uint8_t PortionByte(float t)
{
    return t >= 0.0f ? uint8_t(Clamp01(t) * 255.0f) : 0;
}
