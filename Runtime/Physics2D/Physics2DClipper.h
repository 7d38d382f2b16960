#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"

// An integer polygon point in units of 1e-7 world units.
struct IntPoint
{
    int64_t X = 0;
    int64_t Y = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(X, "X");
        transfer.Transfer(Y, "Y");
    }
    static const char* GetTypeString() { return "IntPoint"; }
    bool operator==(const IntPoint& other) const { return X == other.X && Y == other.Y; }
};
using IntPath = std::vector<IntPoint>;
using IntPaths = std::vector<IntPath>;

constexpr double kIntPointScale = 10000000.0;

// The one door to the polygon clipping library: nothing it throws leaves
// these functions.
namespace Physics2DClipper
{
enum FillRule
{
    kFillEvenOdd,
    kFillNonZero
};
// The union of the closed paths (paths of at most 2 points are passed over
// when skipShort is set). cleanDistance > 0 cleans the result. A union the
// library refuses is empty; false then.
bool UnionPaths(const IntPaths& paths, FillRule fill, bool skipShort, double cleanDistance, IntPaths& out);
} // namespace Physics2DClipper

// Every point p of every path as q = M·(p + offset), scaled to integers
// truncated toward zero. A path with a point that is not finite, or with a
// coordinate beyond 1e6 after the matrix, is dropped.
void PathsToIntPaths(const PathCollection2D& paths, const Matrix4x4f& matrix, const Vector2f& offset, IntPaths& out);
