#pragma once

#include <cmath>
#include <cstdint>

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

// Whether the ray from p towards +x crosses the edge from vi to vj on the x–z
// plane: p.x < vi.x + (vj.x - vi.x) (p.z - vi.z) / (vj.z - vi.z), multiplied
// through by the edge's z span so no division is needed.
inline bool CrossesEdgeXZ(const Vector3f& p, const Vector3f& vi, const Vector3f& vj)
{
    if ((vi.z > p.z) == (vj.z > p.z))
        return false;
    const float dz = vj.z - vi.z;
    const float lhs = (p.x - vi.x) * dz, rhs = (vj.x - vi.x) * (p.z - vi.z);
    return dz > 0.0f ? lhs < rhs : lhs > rhs;
}

// Even-odd crossing test on the x–z plane.
bool PointInPolygonXZ(const Vector3f& p, const Vector3f* vertices, int count);

// The polygon's edge nearest p on the x–z plane (first of equal ones),
// its end points interpolated in 3D.
Vector3f ClosestPointOnPolygonEdges(const Vector3f& p, const Vector3f* vertices, int count);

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
