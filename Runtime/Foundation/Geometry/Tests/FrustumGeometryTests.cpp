/*
 * Covers frustum corners, depth slices and their bounding spheres, then the plane and box tests on
 * data packed four lanes at a time. The sphere tests get their corners by inverting a projection
 * and cutting a slice; the packed plane tests go through PackPlanesSoA, whose returned slot count
 * has to accompany the blocks. Corners 0 to 3 form the near ring and 4 to 7 the far ring in the
 * same order, which the slice and sphere checks rely on.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/FrustumGeometry.h"
#include "Runtime/Foundation/Geometry/Intersection.h"

namespace
{
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// World corners of a perspective camera at the origin looking down −z.
void PerspectiveCorners(float fov, float nearPlane, float farPlane, Vector3f out[8])
{
    // The inverse projection takes the corners of the clip cube back to space, so no corner is
    // computed by hand.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(fov, 1.0f, nearPlane, farPlane);
    InvertMatrix4x4Full(projection, inverse);
    GetFrustumCornersFromMatrix(inverse, out);
}
} // namespace

TEST(FrustumGeometryTest, CornersFromMatrices)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f corners[8];
    // The identity returns the clip cube itself and so exposes the corner order: each ring runs
    // (−,−), (+,−), (+,+), (−,+) in x and y.
    GetFrustumCornersFromMatrix(identity, corners);
    const Vector3f expected[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;

    // W = x + 1 vanishes on the corners with x = −1.
    Matrix4x4f m = identity;
    m.Get(3, 0) = 1.0f;
    GetFrustumCornersFromMatrix(m, corners);
    // A corner with w = 0 becomes the zero vector instead of being divided. Corner 1 has w = 2,
    // which halves (1, −1, −1).
    EXPECT_EQ(Vector3f(0, 0, 0), corners[0]);
    EXPECT_EQ(Vector3f(0.5f, -0.5f, -0.5f), corners[1]);

    Vector3f slice[8];
    // Fractions 0 and 1 have to give back the whole frustum without rounding.
    GetFrustumSliceCorners(expected, 0.0f, 1.0f, slice);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], slice[i]) << i;
    // The edges run from z = −1 to 1, so 0.25 lands at −1 + 0.25·2 = −0.5 and 0.5 at 0; the first
    // fraction places the near ring, the second the far ring.
    GetFrustumSliceCorners(expected, 0.25f, 0.5f, slice);
    EXPECT_EQ(Vector3f(-1, -1, -0.5f), slice[0]);
    EXPECT_EQ(Vector3f(-1, 1, 0.0f), slice[7]);
}

TEST(FrustumGeometryTest, CircumsphereAndItsCoplanarFallback)
{
    Vector3f center;
    float radius = 0.0f;
    const Vector3f c(1, 2, 3);
    // All four points are 2 away from c and not in one plane, so c and 2 are the only solution.
    CalculateCircumsphere(c + Vector3f(2, 0, 0), c + Vector3f(0, 2, 0), c + Vector3f(0, 0, 2), c + Vector3f(-2, 0, 0),
                          center, radius);
    ExpectNear(c, center, 1e-5f);
    EXPECT_NEAR(2.0f, radius, 1e-5f);

    // Four points in the plane z = 0: no sphere passes through them; the box sphere is used.
    CalculateCircumsphere(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(4, 2, 0), Vector3f(0, 2, 0), center, radius);
    // The points span a 4 by 2 rectangle: its middle is (2, 1, 0) and half its diagonal is √(2² +
    // 1²) = √5.
    EXPECT_EQ(Vector3f(2, 1, 0), center);
    EXPECT_NEAR(std::sqrt(5.0f), radius, 1e-6f);
}

TEST(FrustumGeometryTest, SliceSpheres)
{
    Vector3f corners[8], slice[8];
    // A wide frustum: the slice from 10 to 11 is far wider than deep, so the far diagonal bounds it.
    PerspectiveCorners(120.0f, 1.0f, 100.0f, corners);
    GetFrustumSliceCorners(corners, 0.1f, 0.11f, slice);
    Vector3f center;
    float radius;
    CalculateFrustumSliceSphere(slice, center, radius);
    // Corners 5 and 7 are opposite on the far ring, so their midpoint is the centre of the far
    // face.
    ExpectNear((slice[5] + slice[7]) * 0.5f, center, 1e-4f);

    // A narrow, cube-like slice falls through to the circumsphere of corners 0, 3, 5 and 7, which
    // for a symmetric frustum passes through all eight corners.
    PerspectiveCorners(10.0f, 1.0f, 100.0f, corners);
    GetFrustumSliceCorners(corners, 0.5f, 0.52f, slice);
    CalculateFrustumSliceSphere(slice, center, radius);
    // Shows that the other branch was taken: the sphere's centre no longer lies in the far face.
    EXPECT_GT(std::fabs(center.z - (slice[5].z + slice[7].z) * 0.5f), 0.01f);
    // The tolerance scales with the radius, as the rounding error grows with the size of the
    // slice.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(radius, Magnitude(slice[i] - center), radius * 1e-4f) << i;
}

TEST(FrustumGeometryTest, PyramidCorners)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f points[5];
    // The expected points show what the numbers mean: the base lies 4 along z from the apex and
    // reaches 2 to each side, so the first corner is (1 − 2, 2 − 2, 3 + 4).
    GetPyramidCorners(4.0f, 2.0f, m, points);
    EXPECT_EQ(Vector3f(1, 2, 3), points[0]);
    EXPECT_EQ(Vector3f(-1, 0, 7), points[1]);
    EXPECT_EQ(Vector3f(3, 0, 7), points[2]);
    EXPECT_EQ(Vector3f(3, 4, 7), points[3]);
    EXPECT_EQ(Vector3f(-1, 4, 7), points[4]);
}

TEST(FrustumGeometryTest, PackingSixPlanesRepeatsTheLastOne)
{
    Plane planes[6];
    // Normal and distance both encode the index, so each packed lane tells which plane it came
    // from.
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(Vector3f(float(i), 0, 0), 10.0f + i);
    PlaneBlockSoA packed[2];
    // The count is rounded up to whole blocks of four, so six planes take 8 slots.
    ASSERT_EQ(8, PackPlanesSoA(planes, 6, packed));
    EXPECT_EQ(1.0f, packed[0].nx[1]);
    EXPECT_EQ(13.0f, packed[0].d[3]);
    for (int lane = 0; lane < 4; ++lane)
    {
        // The second block holds planes 4, 5, 5, 5. Repeating a real plane fills the lanes without
        // changing any result, which zeroed lanes could not promise for every test.
        const int plane = lane < 2 ? 4 + lane : 5;
        EXPECT_EQ(float(plane), packed[1].nx[lane]) << lane;
        EXPECT_EQ(10.0f + plane, packed[1].d[lane]) << lane;
    }
    EXPECT_EQ(4, PackPlanesSoA(planes, 4, packed));

    PlaneBlockSoA untouched;
    // A marker to prove that packing zero planes writes nothing.
    untouched.d[0] = 42.0f;
    EXPECT_EQ(0, PackPlanesSoA(planes, 0, &untouched));
    EXPECT_EQ(42.0f, untouched.d[0]);
}

TEST(FrustumGeometryTest, PackedTestsMatchTheirPlainForms)
{
    // The six faces of the box [−1, 1]³, facing inwards.
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 1),  Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
                             Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1),  Plane(Vector3f(0, 0, -1), 1)};
    PlaneBlockSoA packed[2];
    const int slots = PackPlanesSoA(planes, 6, packed);
    const AABB boxes[] = {AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)),
                          AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)),    // touches the x face from outside
                          AABB(Vector3f(3.1f, 0, 0), Vector3f(1, 1, 1)), // wholly behind it
                          AABB(Vector3f(0, -5, 0), Vector3f(1, 3, 1))};
    for (const AABB& box : boxes)
        EXPECT_EQ(IntersectAABBPlanes(box, planes, 6), IntersectAABBPlanesSoA(box, packed, slots));
    // Fixes one result outright, since the comparison above would also hold if both forms accepted
    // everything.
    EXPECT_FALSE(IntersectAABBPlanesSoA(boxes[2], packed, slots));

    // The sphere is packed as centre and radius. Its distance to the face x = 1 is −3 + 1 = −2,
    // which a radius of 2 just makes up for; 1.99 does not.
    EXPECT_TRUE(IntersectSpherePlanesSoA(Vector4f(3, 0, 0, 2), packed, slots)); // at exactly −radius
    EXPECT_FALSE(IntersectSpherePlanesSoA(Vector4f(3, 0, 0, 1.99f), packed, slots));
    EXPECT_TRUE(IntersectSpherePlanesSoA(Vector4f(0, 0, 0, 0), packed, slots));
}

TEST(FrustumGeometryTest, ArrayBoxesAgainstFourPackedBoxes)
{
    BoxVectorsSoA centers, extents;
    for (int lane = 0; lane < 4; ++lane)
    {
        // Four boxes of half size 1 at x = 0, 10, 20 and 30.
        centers.x[lane] = 10.0f * lane;
        centers.y[lane] = centers.z[lane] = 0.0f;
        extents.x[lane] = extents.y[lane] = extents.z[lane] = 1.0f;
    }
    const AABB touching(Vector3f(22, 0, 0), Vector3f(1, 1, 1)); // face to face with packed box 2
    // 5 away from the boxes at 0 and 10, where the extents reach only 1 + 1 = 2.
    const AABB apart(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so this box must miss in spite of its huge extents.
    const AABB notANumber(Vector3f(nan, 0, 0), Vector3f(100, 100, 100));
    EXPECT_TRUE(IntersectAABBArrayBoxesSoA(centers, extents, &touching, 1));
    EXPECT_FALSE(IntersectAABBArrayBoxesSoA(centers, extents, &apart, 1));
    EXPECT_FALSE(IntersectAABBArrayBoxesSoA(centers, extents, &notANumber, 1));
    // The only hit comes last, so a count of 3 finds it and 2 does not; the NaN box before it must
    // not disturb the search.
    const AABB several[3] = {apart, notANumber, touching};
    EXPECT_TRUE(IntersectAABBArrayBoxesSoA(centers, extents, several, 3));
    EXPECT_FALSE(IntersectAABBArrayBoxesSoA(centers, extents, several, 2));
    EXPECT_FALSE(IntersectAABBArrayBoxesSoA(centers, extents, nullptr, 0));
}
