/*
 * Checks PolygonTessellator mainly by the area its triangles cover, since one polygon can be cut
 * up in many ways. Contours go into a fresh tessellator, and one Tessellate call writes a flat
 * list of points, three to a triangle. The output vector is reused between cases, so the checks
 * also need each call to replace the old contents.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/Tessellator.h"

namespace
{
float TotalArea(const std::vector<Vector2f>& corners)
{
    double area = 0.0;
    // Written as i + 2 < size because size() - 2 would wrap round for an empty vector.
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
    {
        const Vector2f u = corners[i + 1] - corners[i];
        const Vector2f v = corners[i + 2] - corners[i];
        area += std::fabs(double(u.x) * v.y - double(u.y) * v.x) / 2.0;
    }
    return static_cast<float>(area);
}

void AddSquare(PolygonTessellator& tess, float lo, float hi, bool reversed)
{
    std::vector<Vector2f> square = {Vector2f(lo, lo), Vector2f(hi, lo), Vector2f(hi, hi), Vector2f(lo, hi)};
    if (reversed)
        std::reverse(square.begin(), square.end());
    tess.AddContour(square.data(), sizeof(Vector2f), square.size());
}
} // namespace

TEST(TessellatorTest, NonZeroWindingKeepsSameWayNestingAndCutsOppositeHoles)
{
    std::vector<Vector2f> triangles;
    {
        PolygonTessellator tess;
        AddSquare(tess, 0, 4, false);
        ASSERT_TRUE(tess.Tessellate(triangles));
        EXPECT_EQ(6u, triangles.size());
        EXPECT_FLOAT_EQ(16.0f, TotalArea(triangles));
    }
    {
        PolygonTessellator tess;
        AddSquare(tess, 0, 4, false);
        AddSquare(tess, 1, 3, true); // opposite winding: a hole
        ASSERT_TRUE(tess.Tessellate(triangles));
        // Inside the small square the windings +1 and -1 cancel to 0, which counts as outside: 16
        // - 4 = 12.
        EXPECT_FLOAT_EQ(12.0f, TotalArea(triangles));
    }
    {
        PolygonTessellator tess;
        AddSquare(tess, 0, 4, false);
        AddSquare(tess, 1, 3, false); // same winding: winding number 2 is still inside
        ASSERT_TRUE(tess.Tessellate(triangles));
        EXPECT_FLOAT_EQ(16.0f, TotalArea(triangles));
    }
}

TEST(TessellatorTest, CrossingContoursGetNewVerticesAndStrideIsHonoured)
{
    // Two overlapping squares: their union, cut at the edge crossings (2, 1) and (1, 2).
    struct Wide
    {
        // The spare floats make the stride 20 bytes instead of 8. If it were ignored, their zeros
        // would be read as corners.
        float x, y, unused[3];
    };
    const Wide a[4] = {{0, 0, {}}, {2, 0, {}}, {2, 2, {}}, {0, 2, {}}};
    const Wide b[4] = {{1, 1, {}}, {3, 1, {}}, {3, 3, {}}, {1, 3, {}}};
    PolygonTessellator tess;
    tess.AddContour(a, sizeof(Wide), 4);
    tess.AddContour(b, sizeof(Wide), 4);
    std::vector<Vector2f> triangles;
    ASSERT_TRUE(tess.Tessellate(triangles));
    // The squares overlap in a 1 x 1 area that counts once: 4 + 4 - 1 = 7.
    EXPECT_FLOAT_EQ(7.0f, TotalArea(triangles));
    bool sawCrossing = false;
    for (const Vector2f& p : triangles)
        sawCrossing |= p == Vector2f(2, 1) || p == Vector2f(1, 2);
    EXPECT_TRUE(sawCrossing);

    PolygonTessellator empty;
    // No contours is a success, and it empties the vector still filled by the union above.
    EXPECT_TRUE(empty.Tessellate(triangles));
    EXPECT_TRUE(triangles.empty());
}
