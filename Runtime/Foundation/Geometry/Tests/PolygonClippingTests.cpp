#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/PolygonClipping.h"

namespace
{
const Plane kFrontOfX0(Vector3f(1, 0, 0), 0.0f); // keeps x ≥ 0

struct Clipped
{
    bool any;
    std::vector<Vector3f> corners;
    std::vector<Vector3f> caps;
};

Clipped Clip(std::initializer_list<Vector3f> polygon, const Plane& plane)
{
    std::vector<Vector3f> in(polygon);
    Vector3f out[16], caps[16];
    uint8_t outCount = 99, capCount = 0;
    Clipped result;
    result.any = ClipPolygonByPlane(static_cast<uint8_t>(in.size()), in.data(), plane, outCount, out, capCount, caps);
    result.corners.assign(out, out + outCount);
    result.caps.assign(caps, caps + capCount);
    return result;
}

// The near plane of a camera at the origin looking down +z, and a projection onto x/z, y/z.
const Plane kNearPlane(Vector3f(0, 0, 1), -0.1f);
Matrix4x4f SimpleProjection()
{
    Matrix4x4f m;
    m.Get(0, 0) = 1.0f;
    m.Get(1, 1) = 1.0f;
    m.Get(2, 2) = 1.0f;
    m.Get(3, 2) = 1.0f; // W = z
    return m;
}

// Six quads of the cube centre ± range, as the light code hands a point light over.
void CubeQuads(const Vector3f& center, float range, Vector3f (&corners)[24], uint8_t (&counts)[6])
{
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    Vector3f v[8];
    AABB(center, Vector3f(range, range, range)).GetVertices(v);
    for (int f = 0; f < 6; ++f)
    {
        counts[f] = 4;
        for (int k = 0; k < 4; ++k)
            corners[f * 4 + k] = v[faces[f][k]];
    }
}
} // namespace

TEST(PolygonClippingTest, TriangleWhollyInFrontComesBackRotatedByOne)
{
    const Clipped c = Clip({Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)}, kFrontOfX0);
    ASSERT_TRUE(c.any);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)}), c.corners);
    EXPECT_TRUE(c.caps.empty());
}

TEST(PolygonClippingTest, CornersOutsideAndOnThePlane)
{
    // One corner outside: a quadrilateral and two cap points.
    const Clipped one = Clip({Vector3f(-1, 0, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0)}, kFrontOfX0);
    EXPECT_EQ(
        (std::vector<Vector3f>{Vector3f(0, -0.5f, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(0, 0.5f, 0)}),
        one.corners);
    EXPECT_EQ((std::vector<Vector3f>{Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0)}), one.caps);

    const Clipped none = Clip({Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)}, kFrontOfX0);
    EXPECT_FALSE(none.any);
    EXPECT_TRUE(none.corners.empty());

    // Corner 1 lies on the plane and corner 2 is outside: the crossing equals corner 1, twice in a row.
    const Clipped onPlane = Clip({Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(-1, 0, 0)}, kFrontOfX0);
    ASSERT_GE(onPlane.corners.size(), 2u);
    EXPECT_EQ(Vector3f(0, 1, 0), onPlane.corners[0]);
    EXPECT_EQ(Vector3f(0, 1, 0), onPlane.corners[1]);

    const Clipped degenerate = Clip({Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, kFrontOfX0);
    EXPECT_FALSE(degenerate.any);
}

TEST(PolygonClippingTest, LightScissorBounds)
{
    Vector3f corners[24];
    uint8_t counts[6];
    const Matrix4x4f projection = SimpleProjection();

    CubeQuads(Vector3f(0, 0, -10), 2.0f, corners, counts); // wholly behind the camera
    MinMaxAABB behind;
    ProjectClippedPolygonsBounds(corners, counts, 6, kNearPlane, projection, behind);
    EXPECT_GT(behind.m_Min.z, behind.m_Max.z); // still empty in z, which is not clamped
    EXPECT_FALSE(behind.m_Min.x < behind.m_Max.x);

    CubeQuads(Vector3f(0, 0, 0), 2.0f, corners, counts); // around the camera
    MinMaxAABB around;
    ProjectClippedPolygonsBounds(corners, counts, 6, kNearPlane, projection, around);
    EXPECT_EQ(-1.0f, around.m_Min.x);
    EXPECT_EQ(-1.0f, around.m_Min.y);
    EXPECT_EQ(1.0f, around.m_Max.x);
    EXPECT_EQ(1.0f, around.m_Max.y);

    CubeQuads(Vector3f(0, 0, 10), 1.0f, corners, counts); // in front: the face at z = 9 is the widest
    MinMaxAABB ahead;
    ProjectClippedPolygonsBounds(corners, counts, 6, kNearPlane, projection, ahead);
    EXPECT_NEAR(-1.0f / 9.0f, ahead.m_Min.x, 1e-6f);
    EXPECT_NEAR(1.0f / 9.0f, ahead.m_Max.y, 1e-6f);
}

TEST(PolygonClippingTest, FrustumInsideTheBoxKeepsEveryQuadCornerWithItsExit)
{
    Vector3f corners[8];
    AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)).GetVertices(corners);
    // Reorder the box vertices into frustum corner order (near face, then far face).
    const Vector3f frustum[8] = {corners[0], corners[1], corners[3], corners[2],
                                 corners[4], corners[5], corners[7], corners[6]};
    const MinMaxAABB bounds(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    DynamicArray<Vector3f> out(kMemTempAlloc);
    ClipFrustumByBoxAndExtrude(frustum, Vector3f(0, -1, 0), bounds, out); // light shining down
    ASSERT_EQ(48u, out.Size());
    for (size_t i = 0; i < out.Size(); i += 2)
    {
        EXPECT_EQ(5.0f, out[i + 1].y) << i; // the exit lies on the top face, towards the light
        EXPECT_EQ(out[i].x, out[i + 1].x);
        EXPECT_EQ(out[i].z, out[i + 1].z);
    }
    // Six passes that keep everything each rotate the quads by one corner: (0, 1, 2, 3) starts at 2.
    EXPECT_EQ(frustum[2], out[0]);

    DynamicArray<Vector3f> none(kMemTempAlloc);
    ClipFrustumByBoxAndExtrude(frustum, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(7, 7, 7), Vector3f(8, 8, 8)), none);
    EXPECT_TRUE(none.Empty());
}

TEST(PolygonClippingTest, RayExitFromBoxes)
{
    const MinMaxAABB box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    Vector3f exitPoint;
    ASSERT_TRUE(IntersectRayMinMaxAABBExit(Vector3f(0, 0, 0), Vector3f(0, 2, 0), box, exitPoint));
    EXPECT_EQ(Vector3f(0, 1, 0), exitPoint);
    ASSERT_TRUE(IntersectRayMinMaxAABBExit(Vector3f(-3, 0, 0), Vector3f(1, 0, 0), box, exitPoint));
    EXPECT_EQ(Vector3f(1, 0, 0), exitPoint);
    EXPECT_FALSE(IntersectRayMinMaxAABBExit(Vector3f(3, 0, 0), Vector3f(1, 0, 0), box, exitPoint));
    EXPECT_FALSE(IntersectRayMinMaxAABBExit(Vector3f(0, 3, 0), Vector3f(1, 0, 0), box, exitPoint)); // parallel outside
    ASSERT_TRUE(IntersectRayMinMaxAABBExit(Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0), box, exitPoint));
    EXPECT_EQ(Vector3f(0.5f, 0, 0), exitPoint);
}
