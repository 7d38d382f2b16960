/*
 * Measures distances to segments, finds nearest points and heights on triangles, and clips
 * segments by convex polygons. The functions are independent and keep no state; results beyond the
 * return value go out through reference parameters. The nearest-point work is in 3D, while height
 * lookup and clipping decide containment from x and z alone.
 */
#include "Runtime/Navigation/Mesh/NavMeshGeometry.h"

#include <cmath>
#include <cstdint>

// Projects p onto the line and clamps to the ends: a = (0,0,0), b = (4,0,0), p = (1,2,0) give t =
// 4 / 16 = 0.25 and a result of 4.
float SegmentDistanceSqr(const Vector3f& p, const Vector3f& a, const Vector3f& b, float& t)
{
    const Vector3f d = b - a, w = p - a;
    const float length = Dot(d, d);
    // Coinciding ends would make the division below 0 / 0.
    if (length == 0.0f)
    {
        t = 0.0f;
        return Dot(w, w);
    }
    t = Clamp01(Dot(d, w) / length);
    const Vector3f e = d * t - w;
    return Dot(e, e);
}

Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Voronoi regions of the vertices, the edges and the face.
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    // vc, vb and va are unnormalised barycentric weights of c, b and a. One at or below zero puts
    // p's projection on or beyond the opposite edge; the dot products then confirm that it falls
    // between that edge's ends.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

bool HeightOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& height)
{
    const Vector3f v0 = c - a, v1 = b - a, v2 = p - a;
    const float dot00 = v0.x * v0.x + v0.z * v0.z;
    const float dot01 = v0.x * v1.x + v0.z * v1.z;
    const float dot02 = v0.x * v2.x + v0.z * v2.z;
    const float dot11 = v1.x * v1.x + v1.z * v1.z;
    const float dot12 = v1.x * v2.x + v1.z * v2.z;
    const float denominator = dot00 * dot11 - dot01 * dot01;
    // Zero when the triangle has no area seen from above, such as a vertical one; height is then
    // left unwritten.
    if (denominator == 0.0f)
        return false;
    const float inverse = 1.0f / denominator;
    const float u = (dot11 * dot02 - dot01 * dot12) * inverse;
    const float v = (dot00 * dot12 - dot01 * dot02) * inverse;
    constexpr float kEpsilon = 0.0001f;
    if (u >= -kEpsilon && v >= -kEpsilon && (u + v) <= 1.0f + kEpsilon)
    {
        // u weighs c and v weighs b; within the tolerance just outside an edge the plane is
        // extended slightly.
        height = a.y + v0.y * u + v1.y * v;
        return true;
    }
    return false;
}

bool IntersectSegmentPolygonXZ(const Vector3f& p0, const Vector3f& p1, const Vector3f* v, int count, float& tEntry,
                               float& tExit, int& entryEdge, int& exitEdge)
{
    constexpr float kEpsilon = 0.00000001f;
    tEntry = 0.0f;
    tExit = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    const float dirX = p1.x - p0.x, dirZ = p1.z - p0.z;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float edgeX = v[i].x - v[j].x, edgeZ = v[i].z - v[j].z;
        const float diffX = p0.x - v[j].x, diffZ = p0.z - v[j].z;
        // n is at or above zero when p0 is on the inner side of the edge, and n - t * d is the
        // same measure at parameter t, so a negative d means entering and a positive d leaving.
        const float n = edgeZ * diffX - edgeX * diffZ;
        const float d = dirZ * edgeX - dirX * edgeZ;
        if (std::fabs(d) < kEpsilon)
        {
            // Parallel to the edge: outside it misses, inside this edge cannot clip.
            if (n < 0.0f)
                return false;
            continue;
        }
        // For the square (0,0), (0,2), (2,2), (2,0) in x and z, going from (-1,1) to (3,1) enters
        // at -2 / -8 = 0.25 through edge 0 and leaves at 6 / 8 = 0.75 through edge 2.
        const float t = n / d;
        if (d < 0.0f)
        {
            // Strict, so a start exactly on an edge keeps entry edge -1.
            if (t > tEntry)
            {
                tEntry = t;
                entryEdge = j;
                if (tEntry > tExit)
                    return false;
            }
        }
        else if (t < tExit)
        {
            tExit = t;
            exitEdge = j;
            if (tExit < tEntry)
                return false;
        }
    }
    return true;
}
