/*
 * Tests the frustum that a query job works with: its planes, its bounds and its share of a 64 by
 * 64 grid, all derived from the camera. SetupQueryFrustum takes a padding value and the job's
 * index and count, and refills the same QueryFrustum on repeated calls. Box tests treat touching
 * as inside, and bounds opened to the largest float leave the decision to the planes. The last
 * test holds ProjectBox to the results of ProjectBoxScalar, bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"

namespace
{
// A camera at the origin looking along +z, 90 degrees wide, near 1, far 100.
QueryCamera ForwardCamera()
{
    QueryCamera camera;
    camera.Init();
    const float n = 1.0f, f = 100.0f;
    // The last row copies z into w, so the sides are x = z and x = -z, and likewise for y. The
    // third row takes z = 1 to 0 and z = 100 to 100, which after division by w gives depths 0 and
    // 1.
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), -n * f / (f - n), 0, 0, 1, 0};
    camera.SetMatrices(clip, {0, 0, 0}, 0, 1);
    return camera;
}
} // namespace

TEST(QueryFrustumTest, JobGridOfFiveJobsAndFullCoverForEveryCount)
{
    QueryCamera camera = ForwardCamera();
    // Rectangles are x0, y0, x1, y1, and jobs go down a column before moving to the next. The
    // columns are 32, 16 and 16 wide. Five jobs leave the sixth grid cell without an owner, so job
    // 3 ends at 64 instead of 48 to take it in.
    const int expected[5][4] = {{0, 0, 32, 32}, {0, 32, 32, 64}, {32, 0, 48, 32}, {32, 32, 64, 64}, {48, 0, 64, 32}};
    EXPECT_EQ(ChooseJobGrid(5).columns, 3);
    EXPECT_EQ(ChooseJobGrid(5).rows, 2);
    QueryFrustum f;
    for (int job = 0; job < 5; ++job)
    {
        SetupQueryFrustum(f, camera, 0.0f, job, 5, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.rect[k], expected[job][k]) << "job " << job;
    }
    for (int count = 1; count <= 16; ++count)
    {
        // Counts the jobs that own each 16 by 16 block. A 0 would be an area that no job looks at,
        // and a 2 an area handled twice. With 16 jobs there is one block for each.
        int cover[4][4] = {};
        for (int job = 0; job < count; ++job)
        {
            SetupQueryFrustum(f, camera, 0.0f, job, count, 0);
            for (int by = f.rect[1] / 16; by < f.rect[3] / 16; ++by)
                for (int bx = f.rect[0] / 16; bx < f.rect[2] / 16; ++bx)
                    ++cover[by][bx];
        }
        for (auto& row : cover)
            for (int c : row)
                EXPECT_EQ(c, 1) << count << " jobs";
    }
}

TEST(QueryFrustumTest, BoxTestsTreatTouchingAsInsideAndStraddling)
{
    QueryCamera camera = ForwardCamera();
    QueryFrustum f;
    SetupQueryFrustum(f, camera, 0.0f, 0, 1, 0);
    EXPECT_TRUE(f.finiteFar);
    EXPECT_FALSE(f.orthographic);
    EXPECT_TRUE(f.IntersectsBox({-1, -1, 5, 1}, {1, 1, 6, 1}));
    EXPECT_FALSE(f.IntersectsBox({20, -1, 5, 1}, {21, 1, 6, 1}));    // right of x = z
    EXPECT_FALSE(f.IntersectsBox({-1, -1, 150, 1}, {1, 1, 160, 1})); // past the far plane
    // Touching the side plane x = z at its farthest corner still intersects.
    EXPECT_TRUE(f.IntersectsBox({5, 0, 5, 1}, {6, 1, 5, 1}));

    PlaneList straddled;
    EXPECT_TRUE(f.ContainsBox({-1, -1, 5, 1}, {1, 1, 6, 1}, nullptr));
    // Even the corner at x = 1, z = 5 stays clear of the side x = z, so no plane is reported.
    EXPECT_FALSE(f.StraddledPlanes({-1, -1, 5, 1}, {1, 1, 6, 1}, nullptr, straddled));
    // The near plane z = 1 touched by the nearest corner: contained, yet reported as straddled.
    EXPECT_TRUE(f.ContainsBox({-0.5f, -0.5f, 1, 1}, {0.5f, 0.5f, 2, 1}, nullptr));
    // A distance of 0 counts as inside for ContainsBox and as straddled here. A caller that
    // narrows its later tests to the listed planes therefore keeps testing plane 0, the near
    // plane.
    EXPECT_TRUE(f.StraddledPlanes({-0.5f, -0.5f, 1, 1}, {0.5f, 0.5f, 2, 1}, nullptr, straddled));
    ASSERT_EQ(straddled.count, 1u);
    EXPECT_EQ(straddled.indices[0], 0u);

    Vec4 lo, hi;
    f.ClipBoxBounds({-1, -1, 5, 1}, {1, 1, 6, 1}, nullptr, lo, hi);
    EXPECT_NEAR(lo.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hi.z, 6.0f, 1e-5f);
    // A box crossing x = z from z 2 to 4, x 0 to 10: its inside part ends at x = 4.
    f.ClipBoxBounds({0, 0, 2, 1}, {10, 1, 4, 1}, nullptr, lo, hi);
    EXPECT_NEAR(hi.x, 4.0f, 1e-3f);
    f.ClipBoxBounds({50, 0, 2, 1}, {60, 1, 4, 1}, nullptr, lo, hi);
    // Emptiness shows as inverted bounds, so lo has to be compared with hi before the pair is used
    // as a box.
    EXPECT_GT(lo.x, hi.x); // entirely outside: empty

    Vec3 quad[4];
    f.NearQuad(quad);
    for (const Vec3& c : quad)
    {
        EXPECT_NEAR(c.z, 1.0f, 1e-5f);
        // At 90 degrees the half width equals the distance, so it is 1 at z = 1.
        EXPECT_NEAR(std::fabs(c.x), 1.0f, 1e-5f);
    }
}

TEST(QueryFrustumTest, PlaneOnlyVolumeIgnoresBoundsAndEmptyFrustumAcceptsAll)
{
    QueryFrustum f;
    const Vec4 planes[2] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    f.FromPlanes(planes, 2);
    // The volume is x >= 0 and y >= 0 without an end, so no finite bounds may cut off a distant
    // box.
    EXPECT_TRUE(f.IntersectsBox({1e30f, 1e30f, 1e30f, 1}, {2e30f, 2e30f, 2e30f, 1}));
    EXPECT_FALSE(f.IntersectsBox({-3, 0, 0, 1}, {-2, 1, 1, 1}));
    f.planeCount = 0;
    // With no planes left nothing can reject, so the box refused above is now accepted.
    EXPECT_TRUE(f.IntersectsBox({-3, 0, 0, 1}, {-2, 1, 1, 1}));
}

TEST(QueryFrustumTest, PaddingAndParallelFarPlaneGiveInfiniteBounds)
{
    QueryCamera camera = ForwardCamera();
    QueryFrustum f;
    SetupQueryFrustum(f, camera, -0.5f, 0, 1, 0);
    EXPECT_TRUE(f.hasPadding);
    EXPECT_EQ(f.boundsMax.x, 3.4028235e38f);
    // Using the same frustum again without padding must clear the flag and bring finite bounds
    // back; the far plane at z = 100 keeps boundsMax.z below 101.
    SetupQueryFrustum(f, camera, 0.0f, 0, 1, 0);
    EXPECT_FALSE(f.hasPadding);
    EXPECT_LT(f.boundsMax.z, 101.0f);

    QueryCamera resolved;
    resolved.Init();
    // Here the camera carries a view matrix and volume numbers, and SetMatrices is not called, so
    // the setup has to derive the frustum itself. The view subtracts 2 from x; its inverse puts
    // the eye at x = 2, and a box centred there is in sight.
    resolved.unresolved = 1;
    resolved.viewLayout = 1;
    const float volume[6] = {-1, 1, 1, -1, 1, 100};
    std::copy(volume, volume + 6, resolved.volume);
    resolved.view[3] = -2.0f; // the camera stands at x = 2
    SetupQueryFrustum(f, resolved, 0.0f, 0, 1, 0);
    EXPECT_FLOAT_EQ(f.cameraPosition.x, 2.0f);
    EXPECT_TRUE(f.IntersectsBox({1.5f, -0.1f, 5, 1}, {2.5f, 0.1f, 6, 1}));
}

// The four-corner projection gives the corner-by-corner form's rectangle and
// area to the bit: boxes in front, across the eye plane (clamped or not),
// with a corner at w = 0, on the view axis (signed zeros), with a NaN, under
// an oblique matrix, and with projected x alternating +0 and -0.
TEST(QueryFrustumTest, ProjectedBoxKeepsTheCornerByCornerBits)
{
    const float n = 1.0f, f = 100.0f;
    const float forward[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), -n * f / (f - n), 0, 0, 1, 0};
    const float oblique[16] = {0.8f, 0.3f, -0.2f, 0.5f,  -0.1f, 1.2f,   0.4f, -0.3f,
                               0.2f, 0.1f, 1.01f, -1.0f, 0.1f,  -0.05f, 0.9f, 0.2f};
    // w is 1 throughout, and the negative zeros in the first row keep the sign of a -0 input. The
    // last box, with x from +0 to -0, thus projects to both zeros, and which one a minimum or
    // maximum returns can depend on operand order.
    const float signedZeros[16] = {1, -0.0f, -0.0f, -0.0f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Box
    {
        Vec3 min, max;
    };
    const Box boxes[] = {{{-1, -1, 5}, {1, 2, 6}},
                         {{-3, -0.5f, -1}, {0.5f, 4, 3}},
                         {{0.25f, 0.5f, 0}, {2, 3, 4}},
                         {{-0.0f, -0.0f, 2}, {0.0f, 0.0f, 2}},
                         {{-0.0f, 0.0f, 1}, {-0.0f, 0.0f, 8}},
                         {{nan, -1, 2}, {1, 1, 3}},
                         {{-50, -50, -20}, {50, 50, -10}},
                         {{0.0f, 1, 1}, {-0.0f, 2, 2}}};
    for (const float* m : {forward, oblique, signedZeros})
        for (const Box& box : boxes)
            for (bool clamp : {false, true})
            {
                const ScreenRect scalar = ProjectBoxScalar(m, box.min, box.max, clamp);
                const ScreenRect vector = ProjectBox(m, box.min, box.max, clamp);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(scalar.cells[k], vector.cells[k]) << "cell " << k;
                uint32_t scalarArea, vectorArea;
                // Compared as integers, since a NaN area would differ from itself as a float and
                // +0 would equal -0.
                std::memcpy(&scalarArea, &scalar.area, 4);
                std::memcpy(&vectorArea, &vector.area, 4);
                EXPECT_EQ(scalarArea, vectorArea);
                EXPECT_EQ(scalar.behind, vector.behind);
            }
}
