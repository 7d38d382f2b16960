/*
 * Tests boxes, spheres, planes, rays, triangles and 2D segments against each other. The functions
 * keep no state, and the box-against-planes tests all come down to IsAABBBehindPlane, applied to a
 * counted or a masked list. Whether mere contact counts differs between functions, so the strict
 * and inclusive comparisons are not interchangeable. Ray results are multiples of the direction
 * vector and equal distances only when it has unit length.
 */
#include "Runtime/Foundation/Geometry/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/PreciseSums.h"

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // Strict, so touching boxes do not intersect: with extents of 1 and centres 2 apart on x
        // this fails, while the inclusive version passes. NaN fails in both.
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        // Shared faces are allowed, so a box contains itself.
        if (!(innerMax[i] <= outerMax[i] && outerMin[i] <= innerMin[i]))
            return false;
    }
    return true;
}

bool IntersectSphereAABB(const AABB& box, const Sphere& sphere)
{
    const float radiusSqr = static_cast<float>(double(sphere.radius) * sphere.radius);
    // The strict comparison means a sphere that only touches the box misses, and so does one of
    // radius 0 even inside it.
    return SqrDistancePointAABB(sphere.center, box) < radiusSqr;
}

namespace
{
Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

float SqrPrecise(float v)
{
    return static_cast<float>(double(v) * v);
}

// Carries the sphere into the box's local frame, where a uniform scale leaves it a sphere, and
// tests it there.
bool IntersectSphereUniformlyScaledAABB(const AABB& box, const Matrix4x4f& m, int scaleClass, const Sphere& sphere)
{
    const float s = scaleClass == 0 ? 1.0f : 1.0f / Magnitude(Column(m, 0));
    const Vector3f w = sphere.center - m.GetPosition();
    Vector3f local;
    // The columns carry the scale, so one factor s makes the column unit length and the other
    // converts the distance to local units. With scale 2 and a centre 6 away along x, 12 · 0.5 ·
    // 0.5 = 3; the radius needs s just once.
    for (int i = 0; i < 3; ++i)
        local[i] = DotPrecise(Column(m, i), w) * s * s;
    const float radius = sphere.radius * s;
    return SqrDistancePointAABB(local, box) < SqrPrecise(radius);
}
} // namespace

bool IntersectSphereTransformedAABB(const AABB& localBox, const Matrix4x4f& m, int scaleClass, const Sphere& sphere)
{
    // Without this bit the axes are taken to be perpendicular and equally long, which the short
    // path relies on.
    if ((scaleClass & 2) == 0)
        return IntersectSphereUniformlyScaledAABB(localBox, m, scaleClass, sphere);

    const float radiusSqr = SqrPrecise(sphere.radius);
    const Vector3f w = sphere.center - m.MultiplyPoint3(localBox.m_Center);
    // A box centre inside the sphere is already a hit, which spares the axis work below.
    if (SqrMagnitude(w) < radiusSqr)
        return true;

    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = Column(m, i);
        lengths[i] = Magnitude(axes[i]);
        // A collapsed axis stays the zero vector, as dividing by its length would give NaN.
        if (lengths[i] > 0.0f)
            axes[i] = axes[i] / lengths[i];
    }
    // The largest cosine between two axes, 0 when all are perpendicular; the threshold below
    // absorbs rounding.
    const float skew =
        std::max(std::fabs(DotPrecise(axes[0], axes[1])),
                 std::max(std::fabs(DotPrecise(axes[1], axes[2])), std::fabs(DotPrecise(axes[0], axes[2]))));
    const bool skewed = skew > 0.0001f;
    if (skewed)
    {
        // The face normals of a skewed box are the columns of the inverse transpose of its axes.
        Matrix4x4f basis;
        basis.SetIdentity();
        basis.SetColumns(axes[0], axes[1], axes[2]);
        Matrix4x4f inverse;
        InvertMatrix4x4General3D(basis, inverse);
        inverse.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f n = Column(inverse, i);
            const float length = Magnitude(n);
            axes[i] = length <= 0.00001f ? Vector3f() : n / length;
        }
    }

    float gaps[3];
    for (int i = 0; i < 3; ++i)
    {
        // Each face normal is perpendicular to the other two edges, so only edge i contributes to
        // the width along it.
        const float halfWidth =
            skewed ? localBox.m_Extent[i] * DotPrecise(axes[i], Column(m, i)) : localBox.m_Extent[i] * lengths[i];
        // How far the sphere's centre lies outside the pair of faces, 0 when it is between them.
        gaps[i] = std::max(std::fabs(DotPrecise(axes[i], w)) - std::fabs(halfWidth), 0.0f);
    }
    // Skewed normals are not perpendicular, so their gaps cannot be combined by Pythagoras. The
    // largest gap never exceeds the true distance, so a sphere just off an edge may be accepted,
    // but an overlapping one is not rejected for it.
    if (skewed)
        return std::max(gaps[0], std::max(gaps[1], gaps[2])) < sphere.radius;
    const float sum =
        static_cast<float>(double(gaps[0]) * gaps[0] + double(gaps[1]) * gaps[1] + double(gaps[2]) * gaps[2]);
    return sum < radiusSqr;
}

bool IsAABBBehindPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const double centerDistance =
        double(n.x) * box.m_Center.x + double(n.y) * box.m_Center.y + double(n.z) * box.m_Center.z + plane.distance;
    const double radius = std::fabs(double(n.x)) * box.m_Extent.x + std::fabs(double(n.y)) * box.m_Extent.y +
                          std::fabs(double(n.z)) * box.m_Extent.z;
    // Adding the projected half-size gives the corner farthest along the normal; the box is behind
    // only if that corner is. For normal (0, 1, 0), distance -5 and centre y = 3, extent 1 gives
    // -1 and is behind, extent 2 gives 0 and is not.
    return static_cast<float>(centerDistance + radius) < 0.0f;
}

// Planes are judged one at a time, so a box outside the volume near an edge can still pass. No
// planes give true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsAABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bit i enables planes[i], and the loop stops after the highest set bit: mask 5 tests planes 0
    // and 2, and mask 0 reads none.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) != 0 && IsAABBBehindPlane(box, planes[i]))
            return false;
    }
    return true;
}

// The mask has 32 bits, so at most the first 32 planes take part. Counts from 32 up get their own
// branch because shifting a 32-bit value by 32 is undefined; a count of 5 gives 31.
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    uint32_t mask;
    if (count == 6)
        mask = 63;
    else if (count >= 32)
        mask = 0xFFFFFFFFu;
    else if (count <= 0)
        mask = 0;
    else
        mask = (1u << count) - 1u;
    return IntersectAABBPlanesMasked(box, planes, mask);
}

float GetPointDepthBehindPlanes(const Vector3f& point, const Plane* planes, int count)
{
    // Behind planes have negative distances; the one closest to zero is the largest of them.
    bool behind = false;
    // No negative distance is larger than this starting 0, so the flag lets the first one in.
    // Distances -5, -2 and 3 return 2; a point behind no plane returns 0.
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && (!behind || d > nearest))
        {
            nearest = d;
            behind = true;
        }
    }
    return std::fabs(nearest);
}

bool IntersectRayPlaneDistance(const Ray& ray, const Plane& plane, float& outT)
{
    const float d = DotPrecise(plane.normal, ray.direction);
    if (std::fabs(d) <= 0.000001f)
        return false;
    // Solves n·(o + t·d) + distance = 0 for t. outT is written even when the plane lies behind the
    // ray and the result is false, but not for a parallel ray.
    outT = (-DotPrecise(plane.normal, ray.origin) - plane.distance) / d;
    return outT > 0.0f;
}

bool IntersectRayAABBInterval(const Ray& ray, const AABB& box, float& outEntry, float& outExit)
{
    float tmin = -kInfinity;
    float tmax = kInfinity;
    const Vector3f d = box.m_Center - ray.origin;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component gives an infinite reciprocal.
        const double inv = 1.0 / double(ray.direction[i]);
        const float t1 = static_cast<float>(double(d[i] - box.m_Extent[i]) * inv);
        const float t2 = static_cast<float>(double(d[i] + box.m_Extent[i]) * inv);
        // A ray parallel to the slab and starting on one of its faces gives 0·∞ = NaN:
        // the slab then limits nothing.
        if (!std::isnan(t1) && !std::isnan(t2))
        {
            const float nearT = std::min(t1, t2);
            const float farT = std::max(t1, t2);
            if (nearT > tmin)
                tmin = nearT;
            if (farT < tmax)
                tmax = farT;
        }
        // An empty interval misses the box, and a negative exit puts the box behind the origin.
        // The outputs are written only on a hit, and the entry is negative when the ray starts
        // inside.
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    outEntry = tmin;
    outExit = tmax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outEntry)
{
    float exitT;
    return IntersectRayAABBInterval(ray, box, outEntry, exitT);
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = CrossPrecise(ray.direction, e2);
    const float det = DotPrecise(p, e1);
    // A near-zero determinant means the ray runs parallel to the triangle or the triangle is
    // degenerate. The absolute value accepts hits from both sides.
    if (std::fabs(det) < 0.000001f)
        return false;
    const float invDet = 1.0f / det;
    const Vector3f t = ray.origin - a;
    const float u = DotPrecise(t, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = CrossPrecise(t, e1);
    const float v = DotPrecise(ray.direction, q) * invDet;
    // u and v are the weights of b and c, and 1 - u - v is that of a; a negative weight lies
    // outside the triangle.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float distance = DotPrecise(e2, q) * invDet;
    if (distance < 0.0f)
        return false;
    outT = distance;
    return true;
}

bool IntersectRayTriangleTest(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& outPoint)
{
    const Vector2f ab = b - a;
    const Vector2f cd = d - c;
    const Vector2f ac = c - a;
    const float den = static_cast<float>(double(cd.y) * ab.x - double(cd.x) * ab.y);
    if (std::fabs(den) <= 0.000001f)
        return false;
    const float t = static_cast<float>(double(ac.x) * cd.y - double(ac.y) * cd.x) / den;
    // Only ab is bounded; c and d define an endless line. For a = (0, 0), b = (4, 0), c = (1, 1),
    // d = (1, 2), den is 4, t is 0.25 and the point is (1, 0). The margin keeps hits at the ends
    // of ab that rounding pushes slightly outside.
    if (!(t >= -0.00001f && t <= 1.00001f))
        return false;
    outPoint = a + ab * t;
    return true;
}
