/*
 * Checks the matrix, plane and intersection helpers against results small enough to work out by
 * hand. Matrices are flat arrays of floats in row order, with the translation in elements 3, 7 and
 * 11. The plane tests form a chain: a matrix gives six planes and the planes give eight corners,
 * so a change to the plane order also shows in the corners. Matrix results are compared within a
 * tolerance, while shared corners must match bit for bit.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Rendering/VisibilityQuery/OcclusionGeometry.h"

namespace
{
void ExpectMatrixNear(const float* a, const float* b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

TEST(OcclusionGeometryTest, InverseTimesMatrixIsIdentityOnBothPaths)
{
    // Determinant by hand: the upper 3x3 gives 2 * (1 * 0.5) = 1, and the last row (0, 0, 0, 1)
    // leaves it unchanged.
    const float affine[16] = {0, -2, 0, 3, 1, 0, 0, -4, 0, 0, 0.5f, 7, 0, 0, 0, 1};
    // Row 3 off (0, 0, 0, 1) by rounding: the general path.
    const float general[16] = {2, 0, 1, 0, 0, 1, 0, 5, 1, 0, 3, 0, 0, 0, 1e-7f, 1};
    // The last row makes w the incoming z, so an inverse that assumed an affine last row would
    // fail here. The determinant is 1.5 * 2 * (1.01 * 0 + 0.1 * 1) = 0.3.
    const float projective[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.01f, -0.1f, 0, 0, 1, 0};
    for (const float* m : {affine, general, projective})
    {
        float inverse[16], product[16];
        Inverse4(m, inverse);
        Multiply4(product, inverse, m);
        ExpectMatrixNear(product, kIdentity, 1e-5f);
    }
    EXPECT_FLOAT_EQ(Determinant4(affine), 1.0f);
    EXPECT_FLOAT_EQ(Determinant4(projective), 0.3f);
    float inPlace[16];
    std::copy(affine, affine + 16, inPlace);
    // Source and destination are the same array, so Inverse4 has to read what it needs before
    // overwriting it. Inverting once more brings back the original only if the in-place result was
    // right.
    Inverse4(inPlace, inPlace);
    float twice[16];
    Inverse4(inPlace, twice);
    ExpectMatrixNear(twice, affine, 1e-6f);
}

TEST(OcclusionGeometryTest, MultiplyAppliesTheFirstMatrixFirst)
{
    const float translate[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    float out[16];
    Multiply4(out, translate, scale); // scale * translate: the translation is scaled
    // 2 * 5 = 10; the opposite order would leave the translation at 5.
    EXPECT_FLOAT_EQ(out[3], 10.0f);
}

TEST(OcclusionGeometryTest, PlanesOfAnOrthographicBoxAndTheirCorners)
{
    float m[16];
    OrthoFromBox({-1, -2, 1}, {3, 2, 5}, m);
    Vec4 planes[6];
    bool finiteFar = false;
    // Planes come back with unit normals pointing inward, in the order near, far, the two x sides,
    // the two y sides. Plane 2 is (-1, 0, 0, 3), so its distance 3 - x is 0 on the side x = 3 and
    // 4 at x = -1.
    FrustumPlanesFromMatrix(m, planes, &finiteFar);
    EXPECT_TRUE(finiteFar);
    // Near at z = 1 facing +z, far at z = 5 facing -z, sides at x = -1 and 3.
    EXPECT_FLOAT_EQ(planes[0].z, 1.0f);
    EXPECT_FLOAT_EQ(planes[0].w, -1.0f);
    EXPECT_FLOAT_EQ(planes[1].z, -1.0f);
    EXPECT_FLOAT_EQ(planes[1].w, 5.0f);
    EXPECT_FLOAT_EQ(planes[2].x, -1.0f);
    EXPECT_FLOAT_EQ(planes[2].w, 3.0f);
    Vec3 corners[8];
    CornersFromPlanes(planes, corners);
    // Corner 0 took corner 1's place: near, plane 2 (x = 3), plane 5 (y = -2).
    EXPECT_NEAR(corners[0].x, 3.0f, 1e-5f);
    EXPECT_NEAR(corners[0].y, -2.0f, 1e-5f);
    EXPECT_NEAR(corners[0].z, 1.0f, 1e-5f);
    EXPECT_NEAR(corners[7].z, 5.0f, 1e-5f);
}

// The corners share their planes' cross products; each must keep the bits
// of its own three-plane intersection (the frustum bounds are compared exactly).
TEST(OcclusionGeometryTest, CornersKeepTheBitsOfEachThreePlaneIntersection)
{
    // No element is zero, so every term takes part in the cross products and a changed order of
    // operations can show in the last bits.
    const float perspective[16] = {0.9f,  0.1f,   0.3f,  -1.7f,  -0.2f, 1.3f,   0.05f, 0.4f,
                                   0.11f, -0.07f, 1.02f, -0.31f, 0.1f,  -0.06f, 0.99f, 0.2f};
    Vec4 planes[6];
    bool finiteFar = false;
    FrustumPlanesFromMatrix(perspective, planes, &finiteFar);
    Vec3 corners[8];
    CornersFromPlanes(planes, corners);
    // The loop index picks near or far by bit 2, plane 2 or 3 by bit 1 and plane 4 or 5 by bit 0.
    // The first two corners of each face are swapped, which makes the four run round its edge:
    // index 1 (near, planes 2 and 5) is corner 0.
    const int swapped[8] = {1, 0, 2, 3, 5, 4, 6, 7};
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 one = IntersectThreePlanes(planes[i >> 2], planes[2 + ((i >> 1) & 1)], planes[4 + (i & 1)]);
        const Vec3& shared = corners[swapped[i]];
        const float a[3] = {one.x, one.y, one.z}, b[3] = {shared.x, shared.y, shared.z};
        // Comparing bytes tells +0 from -0, which a float comparison would not.
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "corner " << i;
    }
}

TEST(OcclusionGeometryTest, BasisOfTheZAxisTakesTheFirstCase)
{
    float m[16];
    // The direction has length 2, yet column 2 must come out with length 1.
    BasisFromDirection({0, 0, 2}, m);
    // Column 0 = (1, 0, 0), column 1 = (0, -1, 0), column 2 = (0, 0, 1).
    const float expected[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(m, expected, 1e-6f);
}

TEST(OcclusionGeometryTest, TransformBoxTakesTheExtremesPerAxis)
{
    // Maps (x, y, z) to (10 - y, x, z), so the smallest x comes from the largest input y: 10 - 4 =
    // 6. Transforming min and max without sorting each axis would swap the two.
    const float rotate[12] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
    const Box3 box = TransformBox(rotate, {1, 2, 3}, {2, 4, 6});
    EXPECT_FLOAT_EQ(box.min.x, 6.0f);
    EXPECT_FLOAT_EQ(box.max.x, 8.0f);
    EXPECT_FLOAT_EQ(box.min.y, 1.0f);
    EXPECT_FLOAT_EQ(box.max.z, 6.0f);
}

TEST(OcclusionGeometryTest, SegmentsQuadsAndBoxesOverlapInclusively)
{
    const Box3 box{{0, 0, 0}, {1, 1, 1}};
    // The last two segments have bounds that overlap the box on all three axes. They lie on x + y
    // = 0.5 and x + y = 2.2 while the box reaches x + y = 2, so only a test across the segment's
    // direction tells them apart.
    struct SegmentCase
    {
        Vec3 p0, p1;
        bool overlaps;
    } segments[] = {
        {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {{0, 0, 1}, {1, 1, 1}, true}, // on a face
        {{-1, 2, 0.5f}, {2, 2, 0.5f}, false},
        {{-1, 0.5f, 3}, {3, 3.5f, 3}, false},
        {{1.5f, -1, 0.5f}, {-1, 1.5f, 0.5f}, true},
        {{3.2f, -1, 0.5f}, {-1, 3.2f, 0.5f}, false}, // past the corner (1, 1)
    };
    for (const SegmentCase& c : segments)
        EXPECT_EQ(SegmentIntersectsBox(box, c.p0, c.p1), c.overlaps) << c.p0.x << " " << c.p0.y;

    const Vec3 big[4] = {{-5, -5, 0.5f}, {5, -5, 0.5f}, {5, 5, 0.5f}, {-5, 5, 0.5f}};
    const Vec3 touching[4] = {{1, 1, 1}, {3, 1, 1}, {3, 3, 1}, {1, 3, 1}};
    const Vec3 apart[4] = {{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}};
    const Vec3 tilted[4] = {{-1, 3, -1}, {3, -1, -1}, {3, -1, 2}, {-1, 3, 2}};
    EXPECT_TRUE(BoxIntersectsQuad(box, big)); // no corner inside, the diagonal crosses it
    EXPECT_TRUE(BoxIntersectsQuad(box, touching));
    EXPECT_FALSE(BoxIntersectsQuad(box, apart));
    EXPECT_TRUE(BoxIntersectsQuad(box, tilted)); // x + y = 2 cuts the box's corner at (1, 1)
    EXPECT_TRUE(SegmentCrossesQuad({0, 0, -1}, {0, 0, 1}, big));
    // Running from z = 1 to 2, the segment misses the plane z = 0.5. The next one does cross that
    // plane, but at x = 9, outside the quad's -5 to 5.
    EXPECT_FALSE(SegmentCrossesQuad({0, 0, 1}, {0, 0, 2}, big));
    EXPECT_FALSE(SegmentCrossesQuad({9, 0, -1}, {9, 0, 1}, big));
}

TEST(OcclusionGeometryTest, PointTriangleDistanceByRegion)
{
    const Vec3 t0{0, 0, 0}, t1{2, 0, 0}, t2{0, 2, 0};
    struct Case
    {
        Vec3 point;
        float distanceSquared;
    } cases[] = {
        {{0.5f, 0.5f, 3}, 9}, // above the inside
        {{1, -1, 0}, 1},      // beside edge t0 t1
        {{-1, 1, 0}, 1},      // beside edge t0 t2
        {{2, 2, 0}, 2},       // beyond edge t1 t2
        {{-1, -1, 0}, 2},     // by vertex t0
        {{3, -1, 0}, 2},      // by vertex t1
        {{-1, 3, 0}, 2},      // by vertex t2
    };
    // The point is the third argument and t0 the last. For (2, 2, 0) the nearest point is (1, 1,
    // 0), giving 1 + 1 = 2.
    for (const Case& c : cases)
        EXPECT_NEAR(PointTriangleDistanceSquared(t1, t2, c.point, t0), c.distanceSquared, 1e-5f)
            << c.point.x << " " << c.point.y;
    // These vertices lie on one line, so the triangle has no area. The result is then the largest
    // float, which cannot win a search for the nearest triangle.
    EXPECT_EQ(PointTriangleDistanceSquared({1, 1, 1}, {2, 2, 2}, {5, 0, 0}, {0, 0, 0}), 3.4028235e38f);
}
