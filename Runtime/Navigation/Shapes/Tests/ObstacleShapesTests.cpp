// Obstacle shapes cut at height ranges, with worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

namespace
{
const Vector3f kX(1.0f, 0.0f, 0.0f);
const Vector3f kY(0.0f, 1.0f, 0.0f);
const Vector3f kZ(0.0f, 0.0f, 1.0f);

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(ObstacleShapesTest, BoundsFollowTheAxesAndTheCapsuleCore)
{
    ExpectVector(BoxBoundsExtents(Vector3f(1, 2, 3), kX, kY, kZ), Vector3f(1, 2, 3));
    // Turned 90 degrees about y: x and z swap.
    ExpectVector(BoxBoundsExtents(Vector3f(1, 2, 3), kZ, kY, -kX), Vector3f(3, 2, 1));
    // A radius above the half height leaves no core.
    ExpectVector(CapsuleBoundsExtents(Vector3f(0.5f, 0.4f, 0.5f), kX, kY, kZ), Vector3f(0.5f, 0.5f, 0.5f));
    // Lying along x: core 1.5 each way plus the radius.
    ExpectVector(CapsuleBoundsExtents(Vector3f(0.5f, 2.0f, 0.5f), kY, kX, kZ), Vector3f(2.0f, 0.5f, 0.5f));
}

TEST(ObstacleShapesTest, CornersFollowTheBitsOfTheirIndex)
{
    Vector3f corners[8];
    const Vector3f centre(10, 20, 30);
    BoxCorners(corners, centre, Vector3f(1, 2, 3), kX, kY, kZ);
    ExpectVector(corners[0], Vector3f(9, 18, 27));
    // Corner 5 = centre + ex·X − ey·Y + ez·Z.
    ExpectVector(corners[5], Vector3f(11, 18, 33));
    ExpectVector(corners[6], Vector3f(9, 22, 33));
    ExpectVector(corners[7], Vector3f(11, 22, 33));
}

TEST(ObstacleShapesTest, SlabsCutBoxesIntoCornersAndEdgeCrossings)
{
    Vector3f corners[8];
    BoxCorners(corners, Vector3f(0, 0, 0), Vector3f(1, 1, 1), kX, kY, kZ);
    DynamicArray<Vector2f> points(kMemTempAlloc);
    SliceBoxPoints(points, corners, -5.0f, 5.0f);
    EXPECT_EQ(points.Size(), 8u); // every corner, no crossings
    SliceBoxPoints(points, corners, -0.5f, 0.5f);
    ASSERT_EQ(points.Size(), 8u); // the 4 upright edges, each at yMax then yMin
    // The first upright edge in edge order runs from corner 3 to corner 1.
    EXPECT_EQ(points[0], Vector2f(1, -1));
    EXPECT_EQ(points[1], Vector2f(1, -1));
    SliceBoxPoints(points, corners, 2.0f, 3.0f);
    EXPECT_TRUE(points.Empty());

    DynamicArray<Vector2f> hull(kMemTempAlloc);
    SliceBoxPoints(points, corners, -0.5f, 0.5f);
    ComputeConvexHull2D(hull, points);
    ASSERT_EQ(hull.Size(), 4u);

    WallSegment2D walls[13];
    Vector2f vertices[13];
    ASSERT_EQ(BoxWallSegments(walls, vertices, corners, -0.5f, 0.5f, 0.25f), 4);
    // Each wall is pushed out by the distance.
    for (int k = 0; k < 4; ++k)
    {
        const float midX = (walls[k].startX + walls[k].endX) * 0.5f;
        const float midZ = (walls[k].startZ + walls[k].endZ) * 0.5f;
        EXPECT_NEAR(std::fabs(midX) + std::fabs(midZ), 1.25f, 1e-5f) << k;
    }
    EXPECT_EQ(BoxWallSegments(walls, vertices, corners, 2.0f, 3.0f, 0.25f), 0);

    float depth = -1.0f;
    EXPECT_TRUE(BoxOverlap(depth, corners, Vector3f(0.5f, 0, 0), 0.25f, -0.5f, 0.5f));
    EXPECT_NEAR(depth, 0.75f, 1e-5f); // inside: 0.5 to the nearest wall plus the radius
    EXPECT_FALSE(BoxOverlap(depth, corners, Vector3f(3, 0, 0), 0.25f, -0.5f, 0.5f));
    EXPECT_EQ(depth, 0.0f);
}

// Upright capsule of radius 0.5 and core from y 1.5 to 2.5 (centre 2, tips
// 1 and 3); a lying one and one wholly missed.
TEST(ObstacleShapesTest, CapsulesSliceIntoDiscsStadiumsOrNothing)
{
    Vector2f segment[2];
    float radius = 0.0f;
    const Vector3f centre(0, 2, 0);
    const Vector3f extents(0.5f, 1.0f, 0.5f);
    // Only the lower cap reaches into the slab 0..1.3: dy = 0.2.
    EXPECT_EQ(SliceCapsule(segment, radius, centre, extents, kY, 0.0f, 1.3f), 1);
    EXPECT_NEAR(radius, std::sqrt(0.25f - 0.04f), 1e-6f);
    EXPECT_EQ(segment[0], Vector2f(0, 0));
    EXPECT_EQ(SliceCapsule(segment, radius, centre, extents, kY, 0.0f, 0.9f), 0);
    EXPECT_EQ(SliceCapsule(segment, radius, centre, extents, kY, 3.1f, 4.0f), 0);
    // The core crosses the slab.
    EXPECT_EQ(SliceCapsule(segment, radius, centre, extents, kY, 1.8f, 2.2f), 2);
    EXPECT_EQ(radius, 0.5f);
    // Lying along x inside the slab: the whole core.
    EXPECT_EQ(SliceCapsule(segment, radius, Vector3f(0, 0.5f, 0), extents, kX, 0.0f, 2.0f), 2);
    EXPECT_NEAR(segment[0].x, -0.5f, 1e-6f);
    EXPECT_NEAR(segment[1].x, 0.5f, 1e-6f);
    EXPECT_EQ(radius, 0.5f);

    // Touching at exactly rc + radius counts, with depth 0.
    float depth = -1.0f;
    EXPECT_TRUE(CapsuleOverlap(depth, centre, extents, kY, Vector3f(0.75f, 2, 0), 0.25f, 1.8f, 2.2f));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_TRUE(CapsuleOverlap(depth, centre, extents, kY, Vector3f(0.5f, 2, 0), 0.25f, 1.8f, 2.2f));
    EXPECT_NEAR(depth, 0.25f, 1e-6f);
    EXPECT_FALSE(CapsuleOverlap(depth, centre, extents, kY, Vector3f(2, 2, 0), 0.25f, 1.8f, 2.2f));
}

TEST(ObstacleShapesTest, CirclesAgainstPolygonsAndSegments)
{
    // Clockwise seen from above (x right, z up).
    const Vector2f square[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    float depth = -1.0f;
    // Touching from outside at exactly the radius: no overlap.
    EXPECT_FALSE(CirclePolygonPenetration(depth, square, 4, Vector2f(1.5f, 0), 0.5f));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_TRUE(CirclePolygonPenetration(depth, square, 4, Vector2f(1.25f, 0), 0.5f));
    EXPECT_NEAR(depth, 0.25f, 1e-6f);
    // Inside: distance to the edge of its wedge plus the radius.
    EXPECT_TRUE(CirclePolygonPenetration(depth, square, 4, Vector2f(0.5f, 0), 0.5f));
    EXPECT_NEAR(depth, 1.0f, 1e-6f);

    EXPECT_NEAR(DistanceToSegment2D(Vector2f(0, 1), Vector2f(-1, 0), Vector2f(1, 0)), 1.0f, 1e-6f);
    EXPECT_NEAR(DistanceToSegment2D(Vector2f(3, 0), Vector2f(-1, 0), Vector2f(1, 0)), 2.0f, 1e-6f);
    EXPECT_NEAR(DistanceToSegment2D(Vector2f(0, 2), Vector2f(0, 0), Vector2f(0, 0)), 2.0f, 1e-6f);
    EXPECT_EQ(PolygonCentroid2D(square, 4), Vector2f(0, 0));
}

TEST(ObstacleShapesTest, TheHullRunsClockwiseAndDropsInnerCollinearAndRepeatedPoints)
{
    DynamicArray<Vector2f> points(kMemTempAlloc);
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2), Vector2f(0, 2), Vector2f(1, 1),
                              Vector2f(1, 0), Vector2f(2, 2), Vector2f(0, 1)})
        points.PushBack(p);
    DynamicArray<Vector2f> hull(kMemTempAlloc);
    ComputeConvexHull2D(hull, points);
    ASSERT_EQ(hull.Size(), 4u);
    EXPECT_EQ(hull[0], Vector2f(0, 0));
    EXPECT_EQ(hull[1], Vector2f(0, 2));
    EXPECT_EQ(hull[2], Vector2f(2, 2));
    EXPECT_EQ(hull[3], Vector2f(2, 0));
    // Clockwise: negative signed area.
    float area = 0.0f;
    for (size_t i = 0; i < hull.Size(); ++i)
    {
        const Vector2f& a = hull[i];
        const Vector2f& b = hull[(i + 1) % hull.Size()];
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_LT(area, 0.0f);
    points.Clear();
    ComputeConvexHull2D(hull, points);
    EXPECT_TRUE(hull.Empty());
}
} // namespace
