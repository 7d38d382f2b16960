/*
 * Turns a box or capsule into clip planes by way of a point set. The shape functions produce
 * points around the shape relative to the tile centre, and BuildCarveHull flattens them to x and
 * z, takes the convex outline, simplifies it, widens it and emits one side plane per outline edge.
 * The planes that bound the height follow, taken from the same points before flattening. Nothing
 * is kept between calls; the result goes into the caller's hull, which is cleared first.
 */
#include "Runtime/Navigation/Carving/CarveHull.h"

#include <algorithm>
#include <cmath>

namespace
{
Vector2f NormalisedOrZero(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length <= 1e-5f ? Vector2f(0.0f, 0.0f) : Vector2f(v.x / length, v.y / length);
}

// Distance from q to the segment p r (to p when they coincide).
float DistanceToSegment(const Vector2f& q, const Vector2f& p, const Vector2f& r)
{
    const Vector2f d = r - p;
    const float lengthSq = d.x * d.x + d.y * d.y;
    float t = 0.0f;
    if (lengthSq > 0.0f)
        t = std::clamp(((q.x - p.x) * d.x + (q.y - p.y) * d.y) / lengthSq, 0.0f, 1.0f);
    const Vector2f e = p + d * t - q;
    return std::sqrt(e.x * e.x + e.y * e.y);
}
} // namespace

void SimplifyPolygon(DynamicArray<Vector2f>& polygon, float tolerance)
{
    for (size_t i = 0; i < polygon.Size() && polygon.Size() > 2;)
    {
        const size_t n = polygon.Size();
        const Vector2f& p = polygon[i == 0 ? n - 1 : i - 1];
        const Vector2f& r = polygon[i + 1 == n ? 0 : i + 1];
        const float d = DistanceToSegment(polygon[i], p, r);
        // Erasing leaves i on the following vertex, which is then measured against its new
        // neighbour. The strict comparison means a tolerance of 0 removes nothing.
        if (d * d < tolerance * tolerance)
            polygon.Erase(i);
        else
            ++i;
    }
}

void InflatePolygon(DynamicArray<Vector2f>& out, const DynamicArray<Vector2f>& polygon, float distance)
{
    out.Clear();
    const size_t n = polygon.Size();
    out.Reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& v = polygon[i];
        const Vector2f d0 = NormalisedOrZero(v - polygon[i == 0 ? n - 1 : i - 1]);
        const Vector2f d1 = NormalisedOrZero(polygon[i + 1 == n ? 0 : i + 1] - v);
        const float c = d0.x * d1.x + d0.y * d1.y;
        // The mean of the two outward edge normals, divided by its squared length, reaches the
        // point where both shifted edges meet. For d0 = (1, 0) and d1 = (0, -1) the mean is (0.5,
        // 0.5), its squared length 0.5 and the result (1, 1), one distance out from each edge.
        Vector2f m((-d0.y - d1.y) * 0.5f, (d0.x + d1.x) * 0.5f);
        const float lengthSq = m.x * m.x + m.y * m.y;
        if (lengthSq > 0.0f)
            m = Vector2f(m.x / lengthSq, m.y / lengthSq);
        // The limit lies just below 0, so a right angle whose cosine rounds to a tiny negative
        // value still gets a single vertex.
        if (c >= -0.001745420042425394f)
        {
            out.PushBack(v + m * distance);
            continue;
        }
        // g grows with the sharpness of the corner: 0.625 at c = -0.5 and 1 at a full reversal.
        const float g = 0.75f * std::fabs(c) + 0.25f;
        const Vector2f forward = v + d0 * (g * distance);
        out.PushBack(forward + Vector2f(-d0.y, d0.x) * distance);
        out.PushBack(forward + Vector2f(-d1.y, d1.x) * distance);
    }
}

void AppendEdgePlanes2D(CarveHull& planes, const DynamicArray<Vector2f>& polygon)
{
    const size_t n = polygon.Size();
    for (size_t i = 1; i <= n; ++i)
    {
        const Vector2f& a = polygon[i - 1];
        const Vector2f& b = polygon[i % n];
        const float dx = b.x - a.x, dz = b.y - a.y;
        const float length = std::sqrt(dx * dx + dz * dz);
        // An edge too short to have a direction still adds a plane, so plane i stays paired with
        // edge i. Its four zeros give every point distance 0, and clipping against it removes
        // nothing.
        float nx = 0.0f, nz = 0.0f;
        if (length > 1e-5f)
            nx = -dz / length, nz = dx / length;
        planes.PushBack(Vector4f(nx, 0.0f, nz, -(nx * a.x + nz * a.y)));
    }
}

bool BuildCarveHull(const CarveShape& shape, const Vector3f& centre, float agentHeight, float agentRadius,
                    const Vector3f* points, int32_t count, CarveHull& hull)
{
    hull.Clear();
    DynamicArray<Vector2f> flat(kMemTempAlloc), footprint(kMemTempAlloc), inflated(kMemTempAlloc);
    flat.Reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        flat.PushBack(Vector2f(points[i].x, points[i].z));
    ComputeConvexHull2D(footprint, flat);
    SimplifyPolygon(footprint, 0.1f * agentRadius);
    InflatePolygon(inflated, footprint, agentRadius);
    // The hull is still empty here, and clipping to no planes keeps the whole polygon, so callers
    // must heed the false.
    if (inflated.Size() < 3)
        return false;
    AppendEdgePlanes2D(hull, inflated);

    const Vector3f& e = shape.extents;
    // With orthonormal axes, equal weights would sum to the up vector itself. A long axis gets the
    // smaller weight, for extents (5, 0.1, 0.1) 0.1 against 5 and 5, so u leans towards the
    // perpendicular of a tilted rod. No term has a negative y, so the -u plane is the lower one.
    const Vector3f v = std::max(e.y, e.z) * shape.axisX.y * shape.axisX +
                       std::max(e.x, e.z) * shape.axisY.y * shape.axisY +
                       std::max(e.x, e.y) * shape.axisZ.y * shape.axisZ;
    const float length = Magnitude(v);
    const Vector3f u = length > 1e-5f ? v * (1.0f / length) : Vector3f(0.0f, 1.0f, 0.0f);
    float minP = 3.4028235e38f, maxP = -3.4028235e38f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float p = Dot(u, points[i]);
        minP = std::min(minP, p);
        maxP = std::max(maxP, p);
    }
    hull.PushBack(Vector4f(-u.x, -u.y, -u.z, minP - agentHeight));
    hull.PushBack(Vector4f(u.x, u.y, u.z, -maxP));
    // Beyond a tilt of 10 degrees the slab along u reaches too far vertically: at u.y = 0.5 an
    // agent height of 2 spans 4. Level planes from the shape's bounds, moved into tile space,
    // limit it.
    if (std::fabs(u.y) <= std::cos(0.17453294f))
    {
        hull.PushBack(Vector4f(0.0f, -1.0f, 0.0f, shape.bounds.m_Min.y - centre.y - agentHeight));
        hull.PushBack(Vector4f(0.0f, 1.0f, 0.0f, -(shape.bounds.m_Max.y - centre.y)));
    }
    return true;
}

bool BoxHullPoints(const CarveShape& shape, const Vector3f& centre, CarveHull& hull, float agentHeight,
                   float agentRadius)
{
    Vector3f corners[8];
    BoxCorners(corners, shape.centre - centre, shape.extents, shape.axisX, shape.axisY, shape.axisZ);
    return BuildCarveHull(shape, centre, agentHeight, agentRadius, corners, 8, hull);
}

bool CapsuleHullPoints(const CarveShape& shape, const Vector3f& centre, CarveHull& hull, float agentHeight,
                       float agentRadius)
{
    const float radius = std::max(shape.extents.x, shape.extents.z);
    // Half the length of the straight part; 0 leaves a sphere when the radius exceeds the half
    // height.
    const float h = std::max(shape.extents.y - radius, 0.0f);
    const Vector3f c = shape.centre - centre;
    // Scaling by 1 / cos(22.5 degrees) puts the octagon's corners outside the circle so that its
    // sides touch it. For radius 1, re is about 1.082 and w about 0.765.
    const float k = 1.0f / std::cos(0.3926991f);
    const float re = radius * k;
    const float w = radius * 0.70710677f * k;
    const Vector3f& up = shape.axisY;
    Vector3f points[34];
    int n = 0;
    for (int j = 0; j < 8; ++j)
    {
        const float a = float(j) * (0.3926991f * 2.0f);
        const Vector3f dir = std::cos(a) * shape.axisX + std::sin(a) * shape.axisZ;
        points[n++] = c + re * dir - h * up;
        points[n++] = c + re * dir + h * up;
        points[n++] = c + w * dir - (h + w) * up;
        points[n++] = c + w * dir + (h + w) * up;
    }
    points[n++] = c - (h + re) * up;
    points[n++] = c + (h + re) * up;
    return BuildCarveHull(shape, centre, agentHeight, agentRadius, points, n, hull);
}
