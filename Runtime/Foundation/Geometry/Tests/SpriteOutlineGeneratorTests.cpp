/*
 * Checks sprite outlines from pixel alpha through to triangles, using small images drawn as text.
 * Generate turns an image into contours held by the generator; the tests read them with GetContour
 * and measure their area, coverage and corner count, or pass them on through Tessellate. Other
 * tests skip the image and build contours by hand, so that reduction, collapse, clamping and
 * welding run on known corners. The direction of travel carries meaning: outer contours have a
 * positive signed area, holes a negative one.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"

namespace
{
// A sprite drawn in text: '#' opaque, anything else transparent; row 0 first.
struct TestImage
{
    int width = 0, height = 0;
    std::vector<ColorRGBA32> pixels;

    // The width comes from the first row, so there must be at least one row and all rows must be
    // equally long. A shorter row would shift the pixels of the rows after it.
    explicit TestImage(const std::vector<std::string>& rows)
    {
        height = int(rows.size());
        width = int(rows[0].size());
        for (const std::string& row : rows)
            for (char c : row)
                pixels.push_back(ColorRGBA32(255, 255, 255, c == '#' ? 255 : 0));
    }
    TestImage(int w, int h, uint8_t alpha)
        : width(w), height(h), pixels(size_t(w) * size_t(h), ColorRGBA32(0, 0, 0, alpha))
    {
    }
    // Only full alpha counts as opaque here, whatever tolerance the generator is given.
    bool Opaque(int x, int y) const { return pixels[size_t(x) + size_t(y) * size_t(width)].a == 255; }
};

// A square ring: opaque except a centred transparent square of the given side.
TestImage Ring(int side, int hole)
{
    std::vector<std::string> rows;
    // Ring(24, 14) gives lo = 5 and hi = 19, a border 5 pixels thick all round. If side - hole is
    // odd, the border is one pixel thicker on the high sides.
    const int lo = (side - hole) / 2, hi = lo + hole;
    for (int y = 0; y < side; ++y)
    {
        std::string row;
        for (int x = 0; x < side; ++x)
            row += (x >= lo && x < hi && y >= lo && y < hi) ? '.' : '#';
        rows.push_back(row);
    }
    return TestImage(rows);
}

// Forwards to the member function with no growth and a tolerance of 0 unless told otherwise, and
// fixes the last two arguments at 1. The order differs: the member takes the tolerance before
// keepHoles.
void Generate(SpriteOutlineGenerator& generator, const TestImage& image, float reduction, bool keepHoles,
              int extrude = 0, uint8_t tolerance = 0)
{
    generator.Generate(image.pixels.data(), image.width, image.height, reduction, tolerance, keepHoles, extrude, 1.0f,
                       1);
}

// Shoelace formula; the sign tells the direction of travel. The square (0, 0), (10, 0), (10, 10),
// (0, 10) sums to 0 + 100 + 100 + 0 = 200, so its area is +100, and -100 when walked backwards.
double SignedArea(const OutlineCorners& corners)
{
    double sum = 0.0;
    for (size_t i = 0; i < corners.Size(); ++i)
    {
        const OutlineVertex& a = corners[i];
        const OutlineVertex& b = corners[(i + 1) % corners.Size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum / 2.0;
}

// Inside or on the boundary, by the crossing rule.
bool Covers(const OutlineCorners& corners, float x, float y)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, which includes the closing edge. Without
    // corners the loop does not run, so the wrapped value of j is never used.
    for (size_t i = 0, j = corners.Size() - 1; i < corners.Size(); j = i++)
    {
        const OutlineVertex& a = corners[i];
        const OutlineVertex& b = corners[j];
        // An edge counts when it spans the height y and meets it to the right of x. The first
        // condition also rules out a.y == b.y, so the division that follows it cannot be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

OutlineContour ContourOf(std::initializer_list<Vector2f> points)
{
    OutlineContour contour;
    for (const Vector2f& p : points)
    {
        OutlineVertex v;
        v.x = p.x;
        v.y = p.y;
        contour.corners.PushBack(v);
    }
    // Has to follow the corners, because the bounds are taken from them and clamped to this size.
    contour.SetSize(100, 100);
    return contour;
}
} // namespace

TEST(SpriteOutlineGeneratorTest, SinglePixelIsDiscardedAndATwoByTwoBlockKept)
{
    SpriteOutlineGenerator generator;
    // One pixel covers an area of 1 and is dropped, which leaves GetBounds nothing to report; the
    // two by two block below covers 4 and stays.
    Generate(generator, TestImage({"....", ".#..", "....", "...."}), 0.0f, true);
    EXPECT_EQ(0u, generator.GetContourCount());
    Rectf bounds;
    EXPECT_FALSE(generator.GetBounds(bounds));

    Generate(generator, TestImage({"....", ".##.", ".##.", "...."}), 0.0f, true);
    ASSERT_EQ(1u, generator.GetContourCount());
    EXPECT_EQ(OutlineContour::kOuter, generator.GetContour(0).kind);
    EXPECT_EQ(4.0f, generator.GetContour(0).area);

    // Grown by one pixel, the single pixel covers enough area to stay.
    Generate(generator, TestImage({".....", ".....", "..#..", ".....", "....."}), 0.0f, true, 1);
    ASSERT_EQ(1u, generator.GetContourCount());
    EXPECT_GE(generator.GetContour(0).area, 4.0f);
}

TEST(SpriteOutlineGeneratorTest, OpaqueSpriteIsOneOuterContourAroundTheRectangle)
{
    SpriteOutlineGenerator generator;
    // The temporary image lives until the end of this statement, so its pixels are gone by the
    // time the contours are read.
    generator.Generate(TestImage(6, 4, 255).pixels.data(), 6, 4, 0.5f, 0, true, 0, 1.0f, 1);
    ASSERT_EQ(1u, generator.GetContourCount());
    const OutlineContour contour = generator.GetContour(0);
    EXPECT_EQ(OutlineContour::kOuter, contour.kind);
    EXPECT_EQ(24.0f, contour.area);
    EXPECT_EQ(4u, contour.corners.Size());
    Rectf bounds;
    ASSERT_TRUE(generator.GetBounds(bounds));
    EXPECT_EQ(Rectf(0, 0, 6, 4), bounds);

    // With a tolerance of 255 not even full alpha counts as opaque, so the same image gives no
    // contour.
    generator.Generate(TestImage(6, 4, 255).pixels.data(), 6, 4, 0.5f, 255, true, 0, 1.0f, 1);
    EXPECT_EQ(0u, generator.GetContourCount());
}

TEST(SpriteOutlineGeneratorTest, RingGivesAHoleOfOppositeOrientationWhenHolesAreKept)
{
    SpriteOutlineGenerator generator;
    const TestImage ring = Ring(24, 14);
    Generate(generator, ring, 0.0f, true);
    ASSERT_EQ(2u, generator.GetContourCount());
    // The outline comes first and its hole second; the tessellation test relies on this order too.
    const OutlineContour outer = generator.GetContour(0);
    const OutlineContour hole = generator.GetContour(1);
    EXPECT_EQ(OutlineContour::kOuter, outer.kind);
    EXPECT_EQ(OutlineContour::kHole, hole.kind);
    EXPECT_GT(SignedArea(outer.corners), 0.0);
    EXPECT_LT(SignedArea(hole.corners), 0.0);

    // The count falls from 2 to 1 on the same generator: a new Generate call replaces the earlier
    // contours and does not add to them.
    Generate(generator, ring, 0.0f, false);
    ASSERT_EQ(1u, generator.GetContourCount());
    EXPECT_EQ(OutlineContour::kOuter, generator.GetContour(0).kind);

    // With the automatic reduction a hole below a quarter of the rectangle is dropped.
    Generate(generator, Ring(24, 6), -1.0f, true);
    // A quarter of 24 x 24 is 144. Counted in corners like the larger hole below, the 6 pixel hole
    // measures 7 x 7 = 49.
    ASSERT_EQ(1u, generator.GetContourCount());
    Generate(generator, ring, -1.0f, true); // 15 x 15 corners of hole: above a quarter of 24 x 24
    EXPECT_EQ(2u, generator.GetContourCount());
}

TEST(SpriteOutlineGeneratorTest, ReducedOutlinesStayOutsideEveryOpaquePixelWithWholeCoordinates)
{
    // The gap in rows 5 and 6 is an enclosed two by two hole. Holes are not kept below, so exactly
    // one contour is expected at each reduction.
    const TestImage blob({"................", "......####......", "....########....", "...##########...",
                          "..############..", "..#####..#####..", ".######..######.", ".##############.",
                          "..############..", "...##########...", "....########....", "......####......",
                          "................"});
    SpriteOutlineGenerator generator;
    for (float reduction : {0.0f, 0.5f, 1.0f, -1.0f})
    {
        Generate(generator, blob, reduction, false);
        ASSERT_EQ(1u, generator.GetContourCount()) << reduction;
        const OutlineContour contour = generator.GetContour(0);
        for (const OutlineVertex& v : contour.corners)
        {
            EXPECT_EQ(std::floor(v.x), v.x);
            EXPECT_EQ(std::floor(v.y), v.y);
        }
        for (int y = 0; y < blob.height; ++y)
            for (int x = 0; x < blob.width; ++x)
            {
                if (blob.Opaque(x, y))
                {
                    // Corners have whole coordinates, so a pixel centre at y + 0.5 is never level
                    // with a corner or a horizontal edge, and the crossing count is unambiguous.
                    EXPECT_TRUE(Covers(contour.corners, x + 0.5f, y + 0.5f)) << reduction << " " << x << "," << y;
                }
            }
    }
}

TEST(SpriteOutlineGeneratorTest, ReductionOfZeroStillRemovesOneCornerFromFiveOrMore)
{
    // A square with two shallow notches: cutting across a notch adds area, so it may go.
    OutlineContour notched = ContourOf(
        {Vector2f(10, 10), Vector2f(15, 11), Vector2f(20, 10), Vector2f(20, 20), Vector2f(15, 19), Vector2f(10, 20)});
    // ContourOf itself fills only the corners, so savedCorners is set by hand before each Reduce.
    notched.savedCorners = notched.corners;
    // Closing either notch adds a triangle of 10 x 1 / 2 = 5. Both could go, yet a reduction of 0
    // takes a single corner, from 6 down to 5.
    notched.Reduce(0.0f, 1);
    EXPECT_EQ(5u, notched.corners.Size());

    // The corners of a hexagon can only go by moving their neighbours apart by more than a
    // right angle, which is never allowed: nothing is collapsed.
    OutlineContour hexagon = ContourOf(
        {Vector2f(20, 10), Vector2f(30, 10), Vector2f(35, 20), Vector2f(30, 30), Vector2f(20, 30), Vector2f(15, 20)});
    hexagon.savedCorners = hexagon.corners;
    hexagon.Reduce(1.0f, 1);
    EXPECT_EQ(6u, hexagon.corners.Size());

    OutlineContour square = ContourOf({Vector2f(10, 10), Vector2f(20, 10), Vector2f(20, 20), Vector2f(10, 20)});
    square.savedCorners = square.corners;
    square.Reduce(1.0f, 1);
    EXPECT_EQ(4u, square.corners.Size());
}

TEST(SpriteOutlineGeneratorTest, CollapseThatWouldCrossTheContourIsRefused)
{
    // An arch (solid on the right of the direction of travel, y down) whose left leg carries a
    // shelf reaching into the gap. Cutting across the inner corner (7, 3) would pass through it.
    auto arch = [](bool withShelf)
    {
        // The four extra corners of the shelf come after index 5, so (7, 3) is corner 4 in both
        // shapes and the fixed index below holds for either.
        OutlineContour c = withShelf ? ContourOf({Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10), Vector2f(7, 10),
                                                  Vector2f(7, 3), Vector2f(3, 3), Vector2f(3, 6), Vector2f(5.5f, 6),
                                                  Vector2f(5.5f, 8), Vector2f(3, 8), Vector2f(3, 10), Vector2f(0, 10)})
                                     : ContourOf({Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10), Vector2f(7, 10),
                                                  Vector2f(7, 3), Vector2f(3, 3), Vector2f(3, 10), Vector2f(0, 10)});
        // Queues all corners so that the update works out convexity and cost for each. This has to
        // come before the loop that overwrites the costs, or the update would undo it.
        for (size_t i = 0; i < c.corners.Size(); ++i)
            c.pending.PushBack(int(i));
        c.UpdatePendingCorners();
        // Only the inner corner (7, 3), which cuts straight across, is a candidate.
        for (size_t i = 0; i < c.corners.Size(); ++i)
            if (i != 4)
                c.corners[i].removalCost = -1.0f;
        return c;
    };

    OutlineContour blocked = arch(true);
    EXPECT_EQ(1, blocked.corners[4].convexity);
    // The legs of the corner are 7 and 4 long, so the cost of 28 is twice the area of the triangle
    // that would be filled.
    EXPECT_EQ(28.0f, blocked.corners[4].removalCost);
    // The cut would run from (7, 10) to (3, 3). At y = 6 it passes x = 3 + 4 * 3 / 7, about 4.7,
    // while the shelf reaches out to 5.5, so the two cross.
    EXPECT_FALSE(blocked.CollapseOneCorner());
    EXPECT_EQ(12u, blocked.corners.Size());
    // A refused corner ends up with the same -1 the lambda gives to corners that are no
    // candidates.
    EXPECT_EQ(-1.0f, blocked.corners[4].removalCost);

    OutlineContour open = arch(false);
    ASSERT_TRUE(open.CollapseOneCorner());
    // Corner 4 is erased, so 8 corners become 7 and (3, 3) moves from index 5 to index 4 without
    // changing its position.
    EXPECT_EQ(7u, open.corners.Size());
    EXPECT_EQ(28.0f, open.corners[3].addedArea); // p and q take the added area
    EXPECT_EQ(28.0f, open.corners[4].addedArea);
    EXPECT_EQ(Vector2f(3, 3), Vector2f(open.corners[4].x, open.corners[4].y));
}

TEST(SpriteOutlineGeneratorTest, TessellationCoversTheOutlineAndWeldsSharedPoints)
{
    SpriteOutlineGenerator generator;
    const TestImage ring = Ring(24, 14);
    Generate(generator, ring, 0.0f, true);
    DynamicArray<Vector2f> vertices(kMemTempAlloc);
    DynamicArray<uint16_t> indices(kMemTempAlloc);
    generator.Tessellate(vertices, indices, true);
    ASSERT_GT(indices.Size(), 0u);
    ASSERT_EQ(0u, indices.Size() % 3);
    double area = 0.0;
    for (size_t i = 0; i < indices.Size(); i += 3)
    {
        const Vector2f a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
        // Areas are added without sign, so the winding of a triangle does not matter, while a gap
        // or an overlap would shift the sum away from outer minus hole.
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    const double outer = SignedArea(generator.GetContour(0).corners);
    // Holes run the other way round, so the sign is flipped to get a positive area.
    const double hole = -SignedArea(generator.GetContour(1).corners);
    EXPECT_NEAR(outer - hole, area, 1e-3);
    for (size_t i = 0; i < vertices.Size(); ++i)
    {
        EXPECT_EQ(std::floor(vertices[i].x), vertices[i].x);
        // No two vertices may be equal: triangles that meet at a point have to share its index.
        for (size_t j = i + 1; j < vertices.Size(); ++j)
            EXPECT_FALSE(vertices[i] == vertices[j]);
    }

    // Two contours given as points that share the corner (10, 10): one welded vertex.
    SpriteOutlineGenerator shared;
    shared.AddContour(ContourOf({Vector2f(0, 0), Vector2f(10, 0), Vector2f(10, 10), Vector2f(0, 10)}));
    shared.AddContour(ContourOf({Vector2f(10, 10), Vector2f(20, 10), Vector2f(20, 20), Vector2f(10, 20)}));
    shared.Tessellate(vertices, indices, false);
    // Two triangles for each square give 4 x 3 indices, and 4 + 4 corners less the shared one give
    // 7 vertices. The exact counts also show that the ring's output was replaced.
    EXPECT_EQ(12u, indices.Size());
    EXPECT_EQ(7u, vertices.Size());

    SpriteOutlineGenerator empty;
    // A marker on top of the 7 welded vertices: if the call cleared or rewrote the array, the
    // count would not be 8.
    vertices.PushBack(Vector2f(1, 1));
    empty.Tessellate(vertices, indices, false);
    EXPECT_EQ(8u, vertices.Size()); // nothing happens without contours
}

TEST(SpriteOutlineGeneratorTest, ContoursFromPointsTakeTheirClampedBounds)
{
    OutlineContour contour = ContourOf({Vector2f(-3, 2), Vector2f(12, 2), Vector2f(12, 7)});
    // ContourOf has already set bounds for a size of 100 x 100. The second call has to derive them
    // again, so that 12 is cut to 10 and 7 to 5, while the minimum y of 2 stays.
    contour.SetSize(10, 5);
    EXPECT_EQ(0.0f, contour.minX);
    EXPECT_EQ(10.0f, contour.maxX);
    EXPECT_EQ(2.0f, contour.minY);
    EXPECT_EQ(5.0f, contour.maxY);

    // Corners within 0.0001 of the segment between their neighbours are left out of copies.
    SpriteOutlineGenerator generator;
    // (5, 0.00005) is nearly on the top edge and goes. (0, 5) lies exactly between (0, 10) and the
    // first corner, so the check has to wrap round the end of the list; 6 - 2 = 4 remain.
    generator.AddContour(ContourOf(
        {Vector2f(0, 0), Vector2f(5, 0.00005f), Vector2f(10, 0), Vector2f(10, 10), Vector2f(0, 10), Vector2f(0, 5)}));
    EXPECT_EQ(4u, generator.GetContour(0).corners.Size());
}
