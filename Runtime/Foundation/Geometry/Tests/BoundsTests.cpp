/*
 * Pins down the boundary behaviour of the box, sphere, plane, ray and segment functions: touching
 * faces, parallel directions, empty sets and zero counts. Most inputs are chosen so that the
 * results are exact in floating point and can be compared with EXPECT_EQ; tolerances appear where
 * rotations or divisions round. The last two tests hold the vector kernels of the box transform to
 * the scalar result, bit for bit and in the order of summation. The tests share only a constant
 * box and two small helpers, so they can run in any order.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/AABBKernels.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Math/SimdSupport.h"

namespace
{
// Built from centre and extent, where the extent is half the size: the box runs from −1 to 1 on
// each axis.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Compares axis by axis, so a failure tells which component is off.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(BoundsTest, TouchingBoxesOverlapOnlyUnderTheInclusiveTests)
{
    const AABB right(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1)); // shares the face x = 1
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, right));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnitBox, right));

    const MinMaxAABB a(kUnitBox), b(right);
    EXPECT_TRUE(a.Overlaps(b));
    MinMaxAABB intersection;
    ASSERT_TRUE(a.Intersects(b, intersection));
    // The minimum is the larger of both minima and the maximum the smaller of both maxima. In x
    // both are 1, so a flat box without volume still counts as an intersection.
    EXPECT_EQ(Vector3f(1, -0.5f, -1), intersection.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1), intersection.m_Max);

    // MinMaxAABB takes the two corners here, not centre and extent: this box begins at x = 1.5,
    // half a unit beyond the face.
    const MinMaxAABB apart(Vector3f(1.5f, 0, 0), Vector3f(2, 1, 1));
    EXPECT_FALSE(a.Overlaps(apart));
    EXPECT_FALSE(a.Intersects(apart, intersection));
}

TEST(BoundsTest, ContainmentCountsFacesAsInside)
{
    EXPECT_TRUE(kUnitBox.Contains(Vector3f(1, 0, -1)));
    EXPECT_FALSE(kUnitBox.Contains(Vector3f(1.0001f, 0, 0)));
    // The inner box spans x from 0 to 1 and shares the outer face; with its centre at 0.6 it
    // reaches 1.1 and sticks out.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.6f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));

    Vector3f closest;
    // Starts at −1, which no squared distance can be, so the zero expected below proves that the
    // function wrote it.
    float sqrDistance = -1.0f;
    const Vector3f onFace(1, 0.25f, 0.5f);
    ClosestPointOnAABB(onFace, kUnitBox, closest, sqrDistance);
    EXPECT_EQ(onFace, closest);
    EXPECT_EQ(0.0f, sqrDistance);

    // Each coordinate is clamped to the box by itself: 3 becomes 1, −4 becomes −1, 0.5 stays. The
    // offsets 2, −3 and 0 give 4 + 9 = 13.
    ClosestPointOnAABB(Vector3f(3, -4, 0.5f), kUnitBox, closest, sqrDistance);
    EXPECT_EQ(Vector3f(1, -1, 0.5f), closest);
    EXPECT_EQ(13.0f, sqrDistance);
    EXPECT_EQ(13.0f, SqrDistancePointAABB(Vector3f(3, -4, 0.5f), kUnitBox));
    // A point inside has distance zero, not a negative depth.
    EXPECT_EQ(0.0f, SqrDistancePointAABB(Vector3f(0.5f, 0.5f, 0.5f), kUnitBox));
}

TEST(BoundsTest, VerticesRunWithXFastest)
{
    Vector3f v[8];
    // Equal centre and extent put the minimum corner at the origin and the maximum at (2, 4, 6).
    // In the corners checked, index bit 0 picks the maximum in x, bit 1 in y and bit 2 in z.
    AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)).GetVertices(v);
    EXPECT_EQ(Vector3f(0, 0, 0), v[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), v[1]);
    EXPECT_EQ(Vector3f(0, 4, 0), v[2]);
    EXPECT_EQ(Vector3f(2, 4, 0), v[3]);
    EXPECT_EQ(Vector3f(0, 0, 6), v[4]);
    EXPECT_EQ(Vector3f(2, 4, 6), v[7]);
}

TEST(BoundsTest, TransformsAgreeOnARotatedScaledBox)
{
    // The components are x, y, z, w with the half angle 0.3, so this turns by 0.6 radians about y.
    const Quaternionf rotation(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f));
    const Vector3f position(4, -2, 1);
    Matrix4x4f m;
    m.SetTRS(position, rotation, Vector3f(1, 1, 1));
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));

    // Three routes to the same box: from the extents, from the eight corners, and from a
    // quaternion with a position. The scale in the matrix is 1 because the quaternion form takes
    // none.
    AABB byExtents, byCorners, byQuaternion;
    TransformAABB(box, m, byExtents);
    TransformAABBCorners(box, m, byCorners);
    TransformAABBRotationTranslation(box, position, rotation, byQuaternion);
    ExpectVectorNear(byCorners.m_Center, byExtents.m_Center);
    ExpectVectorNear(byCorners.m_Extent, byExtents.m_Extent);
    ExpectVectorNear(byExtents.m_Center, byQuaternion.m_Center);
    ExpectVectorNear(byExtents.m_Extent, byQuaternion.m_Extent);

    AABB back;
    InverseTransformAABBRotationTranslation(byQuaternion, position, rotation, back);
    // Only the centre survives the round trip. Each way fits an upright box around a turned one,
    // so the x extent of 0.5 is already about 1.54 on the way out.
    ExpectVectorNear(box.m_Center, back.m_Center);

    MinMaxAABB corners;
    TransformMinMaxAABB(MinMaxAABB(box), m, corners);
    ExpectVectorNear(byCorners.GetMin(), corners.m_Min);
    ExpectVectorNear(byCorners.GetMax(), corners.m_Max);
}

TEST(BoundsTest, BoundsOfPointSets)
{
    // No points give an infinite box around the origin, not a box of size zero; the null pointer
    // is allowed with a count of 0.
    const AABB none = CalculateBounds(nullptr, 0, Identity());
    EXPECT_EQ(Vector3f(0, 0, 0), none.m_Center);
    EXPECT_TRUE(std::isinf(none.m_Extent.x) && std::isinf(none.m_Extent.y) && std::isinf(none.m_Extent.z));

    const Vector3f one(3, -1, 2);
    EXPECT_EQ(AABB(one, Vector3f(0, 0, 0)), CalculateBounds(&one, 1, Identity()));

    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(2, 4, -2), Vector3f(1, -4, 0)};
    // The points span (0, −4, −2) to (2, 4, 0), hence the centre (1, 0, −1) and the extent (1, 4,
    // 1). The translation below moves only the centre.
    EXPECT_EQ(AABB(Vector3f(1, 0, -1), Vector3f(1, 4, 1)), CalculateBounds(points, 3, Identity()));
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10, 0, 0));
    EXPECT_EQ(AABB(Vector3f(11, 0, -1), Vector3f(1, 4, 1)), CalculateBounds(points, 3, moved));

    EXPECT_FLOAT_EQ(2.0f, TriangleArea3D(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)));
}

TEST(BoundsTest, SphereTouchingAFaceDoesNotIntersect)
{
    // The centre lies 2 units from the face x = 1, exactly the radius. Contact alone is no hit
    // here, unlike in the inclusive box tests.
    EXPECT_FALSE(IntersectSphereAABB(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.0f)));
    EXPECT_TRUE(IntersectSphereAABB(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.001f)));
}

TEST(BoundsTest, SphereAgainstTransformedBoxes)
{
    // One row of the table; the name is printed on failure, as the loop would otherwise not tell
    // which row broke.
    struct Case
    {
        const char* name;
        Matrix4x4f matrix;
        Vector3f center;
        float radius;
        bool hit;
    };
    Matrix4x4f uniform;
    // Doubled and moved to x = 5, the box spans 3 to 7. A centre at x = 8 is 1 away, between the
    // radii 0.9 and 1.1.
    uniform.SetTRS(Vector3f(5, 0, 0), Quaternionf::Identity(), Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    // The stretched box ends at x = 3, so a centre at 3.5 is 0.5 away, between the radii 0.4 and
    // 0.6.
    stretched.SetScale(Vector3f(3, 1, 1));
    // A box sheared along x by its y axis: its faces are no longer perpendicular to its edges.
    Matrix4x4f sheared;
    sheared.SetIdentity();
    // Row 0, column 1: x becomes x + y, and the face x = 1 becomes the plane x − y = 1. From (4,
    // 0, 0) that plane is 3/√2 ≈ 2.12 away, beyond radius 1; from (3, 0, 0) it is 2/√2 ≈ 1.41,
    // within 1.5.
    sheared.Get(0, 1) = 1.0f;
    const Case cases[] = {
        {"unit scale, outside", Identity(), Vector3f(2.5f, 0, 0), 1.4f, false},
        {"unit scale, inside", Identity(), Vector3f(2.5f, 0, 0), 1.6f, true},
        {"uniform scale, outside", uniform, Vector3f(8, 0, 0), 0.9f, false},
        {"uniform scale, inside", uniform, Vector3f(8, 0, 0), 1.1f, true},
        {"non-uniform, holds the centre", stretched, Vector3f(0.5f, 0, 0), 1.0f, true},
        {"non-uniform, near the stretched face", stretched, Vector3f(3.5f, 0, 0), 0.6f, true},
        {"non-uniform, beyond the stretched face", stretched, Vector3f(3.5f, 0, 0), 0.4f, false},
        {"skewed, beyond the slanted face", sheared, Vector3f(4, 0, 0), 1.0f, false},
        {"skewed, reaching the slanted face", sheared, Vector3f(3, 0, 0), 1.5f, true},
    };
    for (const Case& c : cases)
    {
        // The caller passes the scale class separately, so it has to come from the same matrix as
        // the one tested.
        const int scaleClass = c.matrix.ClassifyScale(0.00001f);
        EXPECT_EQ(c.hit, IntersectSphereTransformedAABB(kUnitBox, c.matrix, scaleClass, Sphere(c.center, c.radius)))
            << c.name;
    }
}

TEST(BoundsTest, PlaneSetsTestOnlyTheirCountOrMask)
{
    Plane planes[6];
    for (Plane& p : planes)
        p = Plane(Vector3f(0, 1, 0), 10.0f);     // far below the box: passes
    planes[4] = Plane(Vector3f(1, 0, 0), -5.0f); // x ≥ 5: the unit box lies behind it
    // Only plane 4 rejects the box: its largest x is 1, and 1 − 5 = −4 is behind. A count of 3
    // never reaches that plane, while 5 and 6 do.
    EXPECT_TRUE(TestPlanesAABB(planes, 3, kUnitBox));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, kUnitBox));
    EXPECT_FALSE(IntersectAABBPlanes(kUnitBox, planes, 5));
    // With no planes there is nothing to be behind, so the box passes.
    EXPECT_TRUE(IntersectAABBPlanes(kUnitBox, planes, 0));
    EXPECT_FALSE(IntersectAABBFrustumFull(kUnitBox, planes));
    // Bit i of the mask enables plane i. 0x2F is 101111 in binary and leaves out plane 4; 0x10
    // selects it alone.
    EXPECT_TRUE(IntersectAABBPlanesMasked(kUnitBox, planes, 0x2F));
    EXPECT_FALSE(IntersectAABBPlanesMasked(kUnitBox, planes, 0x10));

    // A box just touching the plane from behind still counts as in front.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(4, 0, 0), Vector3f(1, 1, 1)), &planes[4], 1));

    const Plane depthPlanes[5] = {Plane(Vector3f(1, 0, 0), -3.0f), Plane(Vector3f(0, 1, 0), -1.5f),
                                  Plane(Vector3f(0, 0, 1), 2.0f), Plane(Vector3f(-1, 0, 0), -4.0f),
                                  Plane(Vector3f(0, -1, 0), 9.0f)};
    // At the origin the signed distances are the plane constants −3, −1.5, 2, −4 and 9. The result
    // is the smallest depth among the planes the point is behind, and 0 when it is behind none.
    EXPECT_EQ(1.5f, GetPointDepthBehindPlanes(Vector3f(0, 0, 0), depthPlanes, 5));
    EXPECT_EQ(0.0f, GetPointDepthBehindPlanes(Vector3f(0, 0, 0), &depthPlanes[2], 1));
}

TEST(BoundsTest, RayAgainstBoxes)
{
    float entry = 0.0f, exitT = 0.0f;
    // The ray starts inside, so the interval reaches behind its origin and entry is negative, yet
    // the call still succeeds.
    ASSERT_TRUE(IntersectRayAABBInterval(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), kUnitBox, entry, exitT));
    EXPECT_EQ(-1.0f, entry);
    EXPECT_EQ(1.0f, exitT);

    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0, 0), Vector3f(2, 0, 0)), kUnitBox, entry));
    EXPECT_EQ(2.0f, entry); // in units of the direction's length
    // The whole box lies behind the origin of the ray, which counts as a miss.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), kUnitBox, entry));
    // Parallel to the x slab: outside it misses, on its faces it runs inside.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), kUnitBox, entry));
    // Direction and distance to the slab are both zero in y, where a plain division would be 0/0;
    // a ray running in the face has to hit all the same.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), kUnitBox, entry));
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, -1, 0), Vector3f(1, 0, 0)), kUnitBox, entry));
    // Grazing an edge: entry equals exit.
    ASSERT_TRUE(IntersectRayAABBInterval(Ray(Vector3f(0, 2, 0), Vector3f(1, -1, 0)), kUnitBox, entry, exitT));
    // The ray is within the x slab for t from −1 to 1 and within the y slab from 1 to 3; the two
    // meet only at t = 1, the point (1, 1, 0).
    EXPECT_EQ(entry, exitT);
}

TEST(BoundsTest, RayAgainstTrianglesAndPlanes)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    float t = 0.0f;
    // Vertices, edges and a start on the triangle itself (t = 0) all count as hits, and so does
    // the back face.
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0, -2), Vector3f(0, 0, 1)), a, b, c, t)); // through vertex a
    EXPECT_EQ(2.0f, t);
    EXPECT_TRUE(IntersectRayTriangleTest(Ray(Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, -1)), a, b, c)); // edge, back face
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1)), a, b, c, t)); // t = 0
    EXPECT_EQ(0.0f, t);
    EXPECT_FALSE(IntersectRayTriangleTest(Ray(Vector3f(-1, 0.5f, 0), Vector3f(1, 0, 0)), a, b, c)); // in its plane
    // The point fails because 0.6 + 0.6 exceeds 1, which puts it past the slanted edge.
    EXPECT_FALSE(IntersectRayTriangleTest(Ray(Vector3f(0.6f, 0.6f, -1), Vector3f(0, 0, 1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangleTest(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1)), a, b, c)); // behind

    const Plane floor(Vector3f(0, 1, 0), 0.0f);
    // A marker value that tells an untouched output from a written one.
    t = 123.0f;
    EXPECT_FALSE(IntersectRayPlaneDistance(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), floor, t));
    EXPECT_EQ(123.0f, t); // parallel: t untouched
    // The false result does not mean t is unchanged: only the parallel case leaves it alone.
    EXPECT_FALSE(IntersectRayPlaneDistance(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_EQ(-1.0f, t); // behind: written, negative
    // The distance of 4 is covered at 2 units per t, so t = 2; the direction is not normalised.
    EXPECT_TRUE(IntersectRayPlaneDistance(Ray(Vector3f(0, 4, 0), Vector3f(0, -2, 0)), floor, t));
    EXPECT_EQ(2.0f, t);
}

TEST(BoundsTest, SegmentAgainstLineAcceptsATinyOvershoot)
{
    const Vector2f c(0, -1), d(0, 1); // the line x = 0
    struct Case
    {
        float startX;
        bool hit;
    };
    // Segment from (startX, 0) to (startX + 1, 0); the crossing lies at t = −startX.
    const Case cases[] = {{-0.5f, true}, {0.000005f, true}, {-1.000005f, true}, {0.0001f, false}, {-1.0001f, false}};
    // The segment has length 1, so the overshoot in t is also a distance: 0.000005 past either end
    // is accepted, 0.0001 is not.
    for (const Case& k : cases)
    {
        // Starts away from the line, so a hit that left the point unwritten would fail the check
        // below.
        Vector2f point(9, 9);
        EXPECT_EQ(k.hit, IntersectSegmentLine2D(Vector2f(k.startX, 0), Vector2f(k.startX + 1, 0), c, d, point))
            << k.startX;
        if (k.hit)
        {
            // The tolerance is tighter than the accepted overshoot of 0.000005: the point must lie
            // on the line and not be clamped to the end of the segment.
            EXPECT_NEAR(0.0f, point.x, 1e-6f);
        }
    }
    Vector2f point;
    EXPECT_FALSE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(0, 1), c, d, point)); // parallel
}

// Every kernel (two or four double lanes) sums the scalar's products in the
// scalar's order: every value, awkward ones included, comes out with the same
// bits, and the output may be the input box.
TEST(BoundsTest, VectorAndScalarBoxTransformsGiveTheSameBits)
{
    Matrix4x4f rotated;
    rotated.SetTRS(Vector3f(4, -2, 1), Quaternionf(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)), Vector3f(3, 0.5f, 7));
    Matrix4x4f awkward = rotated;
    awkward[0] = -1e30f;    // a product beyond float range, rounded to infinity once
    awkward[5] = 1e-38f;    // a subnormal product
    awkward[9] = -0.0f;     // its magnitude counts as zero
    awkward[14] = 3.0e7f;   // a translation that swallows the centre's low bits
    awkward[3] = kInfinity; // the bottom row never reaches the result
    const AABB boxes[] = {AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2)),
                          AABB(Vector3f(-0.1f, 1e-7f, 12345.678f), Vector3f(0.3f, 0, 1e20f)),
                          AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))};
    using Kernel = void (*)(const AABB&, const Matrix4x4f&, AABB&);
    std::vector<Kernel> kernels = {&TransformAABB, &TransformAABBSSE2};
    // The AVX2 kernel may be called only where the processor has both features; elsewhere its
    // instructions would fault.
    if (CpuHasAVX2() && CpuHasFMA())
        kernels.push_back(&TransformAABBAVX2);
    for (const Matrix4x4f& m : {Identity(), rotated, awkward})
    {
        for (const AABB& box : boxes)
        {
            AABB scalar;
            TransformAABBScalar(box, m, scalar);
            for (size_t k = 0; k < kernels.size(); ++k)
            {
                AABB vector;
                kernels[k](box, m, vector);
                for (int i = 0; i < 3; ++i)
                {
                    // Compares bit patterns because float equality would take −0 for 0 and would
                    // reject two identical NaNs.
                    EXPECT_EQ(FloatAsBits(scalar.m_Center[i]), FloatAsBits(vector.m_Center[i]))
                        << "kernel " << k << " centre " << i;
                    EXPECT_EQ(FloatAsBits(scalar.m_Extent[i]), FloatAsBits(vector.m_Extent[i]))
                        << "kernel " << k << " extent " << i;
                }
                AABB inPlace = box;
                // Input and output are one object here, so a kernel that stored part of the result
                // before reading all of the box would fail.
                kernels[k](inPlace, m, inPlace);
                EXPECT_EQ(vector, inPlace) << "kernel " << k;
            }
        }
    }
}

// Products that cancel: 1 next to ±2^60 survives only where it is added after
// the two large terms have cancelled, so each row's sum shows its order,
// ((m0·x + m1·y) + m2·z) + m3, translation last.
TEST(BoundsTest, BoxTransformKernelsCancelInTheScalarOrder)
{
    // At 2^60 neighbouring doubles are 256 apart, so adding 1 is lost even in double precision.
    const float big = std::ldexp(1.0f, 60);
    const float rows[3][4] = {{1, big, -big, 0}, {big, -big, 1, 0}, {big, 1, 0, -big}};
    Matrix4x4f m = Identity();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    }
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    // With the centre (1, 1, 1) the rows sum to (1 + big) − big = 0, (big − big) + 1 = 1 and (big
    // + 1) − big = 0. Extents add magnitudes and leave out the translation, so row 2 gives big and
    // not 2·big.
    const AABB expected(Vector3f(0, 1, 0), Vector3f(2 * big, 2 * big, big));
    using Kernel = void (*)(const AABB&, const Matrix4x4f&, AABB&);
    // The scalar version is in the list too, since the expected box is worked out by hand and not
    // taken from it.
    std::vector<Kernel> kernels = {&TransformAABBScalar, &TransformAABB, &TransformAABBSSE2};
    if (CpuHasAVX2() && CpuHasFMA())
        kernels.push_back(&TransformAABBAVX2);
    for (size_t k = 0; k < kernels.size(); ++k)
    {
        AABB out;
        kernels[k](box, m, out);
        EXPECT_EQ(expected, out) << "kernel " << k;
    }
}
