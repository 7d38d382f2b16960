/*
 * Builds frustum corners, slices and enclosing spheres, and culls boxes and spheres against planes
 * stored four to a block. Cube corners are projected through a matrix into frustum corners, which
 * can then be interpolated into a slice and wrapped in a sphere. For culling, PackPlanesSoA must
 * run first: it fills the blocks, and the slot count it returns is what the two plane tests take.
 * The corner order is shared by these steps, since they pair near corner i with far corner i + 4.
 */
#include "Runtime/Foundation/Geometry/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/PreciseSums.h"

namespace
{
// Index order of the unit-cube corners: near face then far face.
const float kCubeCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// One row of the matrix times (x, y, z, 1), summed in double and rounded to float once.
float Row(const Matrix4x4f& m, int row, double x, double y, double z)
{
    return static_cast<float>(m.Get(row, 0) * x + m.Get(row, 1) * y + m.Get(row, 2) * z + m.Get(row, 3));
}
} // namespace

Vector3f ProjectPointOrOrigin(const Matrix4x4f& matrix, const Vector3f& point)
{
    const double x = point.x, y = point.y, z = point.z;
    const float w = Row(matrix, 3, x, y, z);
    // The negated comparison also sends a NaN W to the origin. A negative W of sufficient size is
    // still divided by.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0, 0, 0);
    const float inv = 1.0f / w;
    return Vector3f(Row(matrix, 0, x, y, z) * inv, Row(matrix, 1, x, y, z) * inv, Row(matrix, 2, x, y, z) * inv);
}

void GetFrustumCornersFromMatrix(const Matrix4x4f& matrix, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
        outCorners[i] =
            ProjectPointOrOrigin(matrix, Vector3f(kCubeCorners[i][0], kCubeCorners[i][1], kCubeCorners[i][2]));
}

void GetFrustumSliceCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8])
{
    // Read all inputs first: the output may be the input array.
    Vector3f nearFace[4], farFace[4];
    for (int i = 0; i < 4; ++i)
    {
        // The weighted form returns the finite end corners exactly at fractions 0 and 1. With
        // depths 10 and 110, a fraction of 0.25 gives 7.5 + 27.5 = 35.
        nearFace[i] = corners[i] * (1.0f - nearFraction) + corners[i + 4] * nearFraction;
        farFace[i] = corners[i] * (1.0f - farFraction) + corners[i + 4] * farFraction;
    }
    for (int i = 0; i < 4; ++i)
    {
        outCorners[i] = nearFace[i];
        outCorners[i + 4] = farFace[i];
    }
}

namespace
{
// Determinant of the 4x4 matrix whose columns are the given per-point values.
float ColumnDeterminant(const float (&c0)[4], const float (&c1)[4], const float (&c2)[4], const float (&c3)[4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
    {
        m.Get(r, 0) = c0[r];
        m.Get(r, 1) = c1[r];
        m.Get(r, 2) = c2[r];
        m.Get(r, 3) = c3[r];
    }
    return m.GetDeterminant();
}

// The radius is half the box's diagonal, so the sphere holds all the points but is not always the
// smallest that does.
void BoundingBoxSphere(const Vector3f* points, int count, Vector3f& outCenter, float& outRadius)
{
    MinMaxAABB box;
    for (int i = 0; i < count; ++i)
        box.Encapsulate(points[i]);
    outCenter = box.GetCenter();
    outRadius = Magnitude(box.GetExtent());
}
} // namespace

void CalculateCircumsphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                           Vector3f& outCenter, float& outRadius)
{
    const Vector3f points[4] = {p0, p1, p2, p3};
    float x[4], y[4], z[4], q[4];
    const float one[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
        q[i] = SqrMagnitude(points[i]);
    }
    // A sphere with centre C and radius R satisfies 2C·p + (R² - |C|²) = |p|² at each point, which
    // is four linear equations. Cramer's rule solves them: q replaces the x, y or z column in
    // turn, and each quotient by a is twice a centre coordinate.
    const float a = ColumnDeterminant(x, y, z, one);
    const float dx = ColumnDeterminant(q, y, z, one);
    const float dy = ColumnDeterminant(x, q, z, one);
    const float dz = ColumnDeterminant(x, y, q, one);
    // With q moved to the front the sign flips, so dq / a is |C|² - R² and is subtracted below.
    // For (1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, 0, 1): a = 2, dq = -2, the centre is the origin
    // and the radius 1.
    const float dq = ColumnDeterminant(q, x, y, z);

    // Dividing before a is checked is harmless in floating point: a zero a gives infinities or
    // NaN, and the test below discards them. The same test catches nearly coplanar points whose
    // centre overflows or whose squared radius comes out negative.
    const Vector3f center = Vector3f(dx, dy, dz) * 0.5f / a;
    const float radius = std::sqrt(SqrMagnitude(center) - dq / a);
    // Four coplanar points have no circumscribed sphere (a = 0): take the one around their box.
    if (a == 0.0f || !IsFinite(center.x) || !IsFinite(center.y) || !IsFinite(center.z) || !IsFinite(radius))
    {
        BoundingBoxSphere(points, 4, outCenter, outRadius);
        return;
    }
    outCenter = center;
    outRadius = radius;
}

namespace
{
// The sphere on the diameter a–b, when it also holds c and d.
bool DiameterSphereHolds(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                         Vector3f& outCenter, float& outRadius)
{
    const Vector3f center = (a + b) * 0.5f;
    const float radiusSqr = SqrMagnitude(a - center);
    // Squared distances are compared so that the root is taken only on success. The outputs are
    // left untouched on failure.
    if (radiusSqr >= SqrMagnitude(c - center) && radiusSqr >= SqrMagnitude(d - center))
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSqr);
        return true;
    }
    return false;
}
} // namespace

void CalculateFrustumSliceSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    // Two near corners on one side and two diagonal far corners. They are not coplanar, and in a
    // frustum symmetric about its axis a sphere centred on that axis treats them like the other
    // four.
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[3];
    const Vector3f& p2 = corners[5];
    const Vector3f& p3 = corners[7];
    // The far diagonal comes first, as it settles short, wide slices. With half-sizes 1 and 10 and
    // a depth of 5, the squared radius is 200 and the near corners are at 25 + 2 = 27; at a depth
    // of 20 they are at 402 and the test fails.
    if (DiameterSphereHolds(p2, p3, p0, p1, outCenter, outRadius))
        return;
    if (DiameterSphereHolds(p0, p1, p2, p3, outCenter, outRadius))
        return;
    CalculateCircumsphere(p0, p1, p2, p3, outCenter, outRadius);
}

void GetPyramidCorners(float depth, float factor, const Matrix4x4f& matrix, Vector3f outPoints[5])
{
    // A depth of 10 and a factor of 2 put the base corners at ±5. The factor must not be zero.
    const float s = depth / factor;
    outPoints[0] = matrix.GetPosition();
    outPoints[1] = matrix.MultiplyPoint3(Vector3f(-s, -s, depth));
    outPoints[2] = matrix.MultiplyPoint3(Vector3f(s, -s, depth));
    outPoints[3] = matrix.MultiplyPoint3(Vector3f(s, s, depth));
    outPoints[4] = matrix.MultiplyPoint3(Vector3f(-s, s, depth));
}

int PackPlanesSoA(const Plane* planes, int count, PlaneBlockSoA* out)
{
    if (count < 1)
        return 0;
    const int blocks = (count + 3) / 4;
    for (int b = 0; b < blocks; ++b)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // Clamping the index repeats the last plane, whose verdict is then merely repeated.
            // Five planes fill two blocks, slots 5 to 7 copy plane 4, and 8 is returned; out needs
            // room for that many slots.
            const Plane& p = planes[std::min(b * 4 + lane, count - 1)];
            out[b].nx[lane] = p.normal.x;
            out[b].ny[lane] = p.normal.y;
            out[b].nz[lane] = p.normal.z;
            out[b].d[lane] = p.distance;
        }
    }
    return blocks * 4;
}

bool IntersectAABBPlanesSoA(const AABB& box, const PlaneBlockSoA* planes, int slotCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int b = 0; b < slotCount / 4; ++b)
    {
        const PlaneBlockSoA& p = planes[b];
        bool behind = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float distance = p.nx[lane] * c.x + p.ny[lane] * c.y + p.nz[lane] * c.z + p.d[lane];
            const float radius =
                std::fabs(p.nx[lane]) * e.x + std::fabs(p.ny[lane]) * e.y + std::fabs(p.nz[lane]) * e.z;
            // Lanes are combined without branching and the early exit is taken once per block. The
            // sums are in float, whereas IsAABBBehindPlane uses double, so the two can disagree on
            // a box that barely touches a plane.
            behind |= distance + radius < 0.0f;
        }
        if (behind)
            return false;
    }
    return true;
}

bool IntersectSpherePlanesSoA(const Vector4f& sphere, const PlaneBlockSoA* planes, int slotCount)
{
    for (int b = 0; b < slotCount / 4; ++b)
    {
        const PlaneBlockSoA& p = planes[b];
        bool behind = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float distance = p.nx[lane] * sphere.x + p.ny[lane] * sphere.y + p.nz[lane] * sphere.z + p.d[lane];
            // The distance is compared directly with a radius, so the plane normals must have unit
            // length.
            behind |= distance < -sphere.w;
        }
        if (behind)
            return false;
    }
    return true;
}

bool IntersectAABBArrayBoxesSoA(const BoxVectorsSoA& centers, const BoxVectorsSoA& extents, const AABB* boxes,
                                int count)
{
    for (int i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        bool any = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Written as "≤" so that a NaN on any axis makes the pair fail.
            const bool x = std::fabs(centers.x[lane] - box.m_Center.x) <= extents.x[lane] + box.m_Extent.x;
            const bool y = std::fabs(centers.y[lane] - box.m_Center.y) <= extents.y[lane] + box.m_Extent.y;
            const bool z = std::fabs(centers.z[lane] - box.m_Center.z) <= extents.z[lane] + box.m_Extent.z;
            // A lane counts only when all three axes overlap in that same lane; overlaps on
            // different axes from different boxes must not add up to a hit.
            any |= x && y && z;
        }
        if (any)
            return true;
    }
    return false;
}
