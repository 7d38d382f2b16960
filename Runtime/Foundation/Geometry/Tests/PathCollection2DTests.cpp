/*
 * Checks how a PathCollection2D changes when its paths are set, resized, copied, generated and
 * cleaned up. Each test builds its own collection and reads it back through GetPath, mostly as a
 * plain vector of points so that one expectation covers a whole path. Refused indices are observed
 * through captured log entries. Memory labels are compared as well as points, because the calls
 * that create a path differ in the label they leave on it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"

namespace
{
const char kOutOfBounds[] = "Failed setting path. Index is out of bounds.";

PathCollection2D::Path MakePath(std::initializer_list<Vector2f> points)
{
    PathCollection2D::Path path(kMemTempAlloc);
    for (const Vector2f& p : points)
        path.PushBack(p);
    return path;
}

std::vector<Vector2f> Points(const PathCollection2D& paths, size_t index)
{
    // The copy into a std::vector lets gtest compare length and points at once, whatever label the
    // path's own storage carries.
    const PathCollection2D::Path& path = paths.GetPath(index);
    return std::vector<Vector2f>(path.begin(), path.end());
}
} // namespace

TEST(PathCollection2DTest, NewCollectionHoldsTheDefaultSquare)
{
    PathCollection2D paths;
    ASSERT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)}),
              Points(paths, 0));
}

TEST(PathCollection2DTest, SetPathCreatesPathZeroAndRefusesOtherIndices)
{
    // Declared before the failing calls so that their messages are counted. The count runs through
    // the whole test: 1 after index 1, 2 after index -1, and still 2 at the end, which shows that
    // the later calls logged nothing.
    LogEntryCapture log;
    PathCollection2D paths;
    const PathCollection2D::Path triangle = MakePath({Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)});

    paths.SetPath(1, triangle);
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ(kOutOfBounds, log.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    EXPECT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ(4u, paths.GetPath(0).Size());
    paths.SetPath(-1, triangle);
    EXPECT_EQ(2u, log.Count());

    paths.SetPathCount(0);
    EXPECT_EQ(0u, paths.GetPathCount());
    // With no paths left, index 0 equals the count and is accepted, creating the path. Index 1
    // equalled the count above and was refused, so being one past the end is not enough by itself.
    paths.SetPath(0, triangle);
    ASSERT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ(Points(paths, 0), std::vector<Vector2f>(triangle.begin(), triangle.end()));
    EXPECT_EQ(kMemDynamicArray, paths.GetPath(0).GetLabel()); // made by the resize

    paths.SetPath(0, paths.GetPath(0)); // the path itself: nothing to copy
    EXPECT_EQ(3u, paths.GetPath(0).Size());
    EXPECT_EQ(2u, log.Count());
}

TEST(PathCollection2DTest, PathCountAndPointsKeepTheirLabelsThroughCopies)
{
    PathCollection2D paths;
    paths.SetPathCount(0);
    const Vector2f points[2] = {Vector2f(1, 2), Vector2f(3, 4)};
    // On an empty collection SetPoints creates path 0 labelled kMemPhysics, unlike the path
    // SetPath made in the test above.
    paths.SetPoints(points, 2);
    ASSERT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ(kMemPhysics, paths.GetPath(0).GetLabel());

    // Growing from 1 to 3 keeps path 0 and appends empty paths, so the total stays 2 + 0 + 0 = 2.
    paths.SetPathCount(3);
    EXPECT_EQ(kMemDynamicArray, paths.GetPath(2).GetLabel());
    EXPECT_EQ(0u, paths.GetPath(2).Size());
    EXPECT_EQ(2u, paths.GetTotalPointCount());

    PathCollection2D copy;
    // The target already holds its default path, while the copy constructor below starts from
    // nothing; both ways have to carry over the label of path 0.
    copy = paths;
    ASSERT_EQ(3u, copy.GetPathCount());
    EXPECT_EQ(kMemPhysics, copy.GetPath(0).GetLabel());
    EXPECT_EQ(Points(paths, 0), Points(copy, 0));
    const PathCollection2D constructed(paths);
    EXPECT_EQ(kMemPhysics, constructed.GetPath(0).GetLabel());

    paths.SetPoints(points, 1); // on a non-empty collection: path 0 is reused
    EXPECT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(1, 2)}), Points(paths, 0));
}

TEST(PathCollection2DTest, EllipseStartsAtTheTopAndRunsClockwise)
{
    PathCollection2D paths;
    paths.MakeEllipse(4, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1u, paths.GetPathCount());
    const std::vector<Vector2f> expected = {Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0)};
    const std::vector<Vector2f> actual = Points(paths, 0);
    ASSERT_EQ(expected.size(), actual.size());
    // Compared with a tolerance because rounding may leave a coordinate such as the 0 of (1, 0)
    // slightly off.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i].x, actual[i].x, 1e-6f) << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, 1e-6f) << i;
    }

    paths.MakeEllipse(3, Vector2f(2, 0.5f), Vector2f(10, 20));
    // The first point is the centre plus the vertical radius: 20 + 0.5 at x = 10.
    EXPECT_EQ(Vector2f(10, 20.5f), Points(paths, 0)[0]);

    paths.MakeEllipse(0, Vector2f(1, 1), Vector2f(0, 0));
    ASSERT_EQ(1u, paths.GetPathCount());
    EXPECT_EQ(0u, paths.GetPath(0).Size());
}

TEST(PathCollection2DTest, NonFinitePointsBecomeTheOrigin)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad coordinate replaces the whole point: (nan, 3) becomes (0, 0), not (0, 3). 1e38 is
    // still below the largest float, about 3.4e38, and has to survive.
    const Vector2f points[4] = {Vector2f(nan, 3), Vector2f(3, 1e38f), Vector2f(1, -inf), Vector2f(5, 6)};
    PathCollection2D paths;
    paths.SetPoints(points, 4);
    paths.ReplaceNonFinitePoints();
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(0, 0), Vector2f(3, 1e38f), Vector2f(0, 0), Vector2f(5, 6)}),
              Points(paths, 0));

    paths.Offset(Vector2f(0, 1));
    EXPECT_EQ(Vector2f(5, 7), Points(paths, 0)[3]);
}
