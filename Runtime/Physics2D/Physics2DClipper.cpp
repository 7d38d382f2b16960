/*
 * Converts 2D paths to integer polygons and merges them with the Clipper library. PathsToIntPaths
 * transforms and scales float points into IntPaths, which UnionPaths can then take as input.
 * UnionPaths copies them into Clipper's own types, runs the union and copies the outlines back,
 * turning library exceptions and failed allocations into a false result.
 */
#include "Runtime/Physics2D/Physics2DClipper.h"

#include <clipper.hpp>

#include <cmath>
#include <new>

namespace
{
// Scaled by kIntPointScale, this limit becomes 1e6 * 1e7 = 1e13, far below the int64_t maximum of
// about 9.2e18, so the casts in PathsToIntPaths cannot overflow.
constexpr float kFarthestCoordinate = 1000000.0f;

ClipperLib::Path ToClipper(const IntPath& path)
{
    ClipperLib::Path out;
    out.reserve(path.size());
    for (const IntPoint& p : path)
        out.emplace_back(static_cast<ClipperLib::cInt>(p.X), static_cast<ClipperLib::cInt>(p.Y));
    return out;
}
} // namespace

namespace Physics2DClipper
{
bool UnionPaths(const IntPaths& paths, FillRule fill, bool skipShort, double cleanDistance, IntPaths& out)
{
    // Cleared before the input is read, so out must not be the same object as paths.
    out.clear();
    try
    {
        ClipperLib::Clipper clipper;
        for (const IntPath& path : paths)
        {
            if (skipShort && path.size() <= 2)
                continue;
            // The result of AddPath is not looked at: a path the library turns down is left out
            // and the union goes on with the rest.
            clipper.AddPath(ToClipper(path), ClipperLib::ptSubject, true);
        }
        // For two nested squares wound the same way, even-odd leaves the inner one as a hole,
        // while non-zero fills it.
        const ClipperLib::PolyFillType rule = fill == kFillEvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        ClipperLib::Paths result;
        if (!clipper.Execute(ClipperLib::ctUnion, result, rule, rule))
            return false;
        // The distance is in integer units, so 10000 means 0.001 world units. Zero or less skips
        // the cleaning.
        if (cleanDistance > 0.0)
            ClipperLib::CleanPolygons(result, cleanDistance);
        out.reserve(result.size());
        for (const ClipperLib::Path& path : result)
        {
            // Cleaning can reduce a tiny or degenerate outline to no points at all; such outlines
            // are not passed on.
            if (path.empty())
                continue;
            IntPath converted;
            converted.reserve(path.size());
            for (const ClipperLib::IntPoint& p : path)
                converted.push_back(IntPoint{static_cast<int64_t>(p.X), static_cast<int64_t>(p.Y)});
            out.push_back(std::move(converted));
        }
        return true;
    }
    catch (const ClipperLib::clipperException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    // Reached only after an exception, which may have come halfway through the copy; clearing
    // drops the outlines already added.
    out.clear();
    return false;
}
} // namespace Physics2DClipper

void PathsToIntPaths(const PathCollection2D& paths, const Matrix4x4f& matrix, const Vector2f& offset, IntPaths& out)
{
    // Dropped paths leave no gap, so an index in out need not match the path index in the input.
    out.clear();
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = paths.GetPath(p);
        IntPath converted;
        converted.reserve(path.Size());
        bool usable = true;
        for (size_t i = 0; i < path.Size() && usable; ++i)
        {
            const float x = path[i].x + offset.x, y = path[i].y + offset.y;
            // The point is taken at z = 0, so column 2 of the matrix plays no part.
            const float qx = matrix.Get(0, 0) * x + matrix.Get(0, 1) * y + matrix.Get(0, 3);
            const float qy = matrix.Get(1, 0) * x + matrix.Get(1, 1) * y + matrix.Get(1, 3);
            if (!std::isfinite(qx) || !std::isfinite(qy) || std::fabs(qx) > kFarthestCoordinate ||
                std::fabs(qy) > kFarthestCoordinate)
            {
                // One bad point gives up the whole path, since leaving out a single corner would
                // give a different polygon.
                usable = false;
                break;
            }
            // The product is formed in double because float keeps only 24 significant bits. A
            // coordinate of 1.5 becomes 15000000.
            converted.push_back(IntPoint{static_cast<int64_t>(static_cast<double>(qx) * kIntPointScale),
                                         static_cast<int64_t>(static_cast<double>(qy) * kIntPointScale)});
        }
        if (usable)
            out.push_back(std::move(converted));
    }
}
