/*
 * Turns pixel alpha into a grid of pixel corners, walks contours out of it one at a time and thins
 * the resulting chains. BuildGrids fills two equal grids. TraceContour follows the boundary from
 * the first set cell of its working grid and then flips the enclosed area, so holes turn into set
 * cells that later calls find; the unchanged reference grid tells outer contours from holes. Calls
 * can be repeated until it returns false. SimplifyRunsAndLines splits a chain into runs of similar
 * direction and reduces each run by a straight-line test.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"

using OutlineSteps::GridPoint;

// One bit per cell, rounded up to whole words, so 33 cells take two. All words are cleared,
// including the unused bits at the end, which FindFirstSet would otherwise report as cells.
// Negative sizes become 0.
void OutlineMask::Resize(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    const size_t bits = size_t(m_Width) * size_t(m_Height);
    m_Bits.ResizeUninitialized((bits + 31) / 32);
    std::fill(m_Bits.begin(), m_Bits.end(), 0u);
}

// Finds the lowest bit in row-major order, that is the topmost row and the leftmost cell in it.
// With width 10, bit 3 of word 1 is index 35, giving x = 5 and y = 3.
bool OutlineMask::FindFirstSet(int& outX, int& outY) const
{
    for (size_t w = 0; w < m_Bits.Size(); ++w)
    {
        if (m_Bits[w] == 0)
            continue;
        const size_t i = w * 32 + size_t(std::countr_zero(m_Bits[w]));
        outX = static_cast<int>(i % size_t(m_Width));
        outY = static_cast<int>(i / size_t(m_Width));
        return true;
    }
    return false;
}

// pixels must hold width × height entries, row by row. The alpha test is strict, so a pixel equal
// to the tolerance stays unset.
void SpriteOutlineGenerator::BuildGrids(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance,
                                        int extrude)
{
    OutlineMask pixelMask;
    pixelMask.Resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[size_t(x) + size_t(y) * size_t(width)].a > alphaTolerance)
                pixelMask.Set(x, y, true);

    if (extrude != 0)
    {
        // City-block distance to the nearest set pixel in two passes, then growth by the extrude.
        DynamicArray<uint32_t> distance(size_t(width) * size_t(height), kMemTempAlloc);
        // Exceeds the longest city-block distance within the image, width + height − 2, and so
        // marks pixels that no set pixel has reached yet.
        const uint32_t far = uint32_t(width) + uint32_t(height);
        auto at = [&](int x, int y) -> uint32_t& { return distance[size_t(x) + size_t(y) * size_t(width)]; };
        // This pass carries distances down and to the right, the next one up and to the left. Each
        // reads neighbours it has already updated, so the loop directions matter.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint32_t d = pixelMask.Get(x, y) ? 0 : far;
                if (y > 0)
                    d = std::min(d, at(x, y - 1) + 1);
                if (x > 0)
                    d = std::min(d, at(x - 1, y) + 1);
                at(x, y) = d;
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                uint32_t d = at(x, y);
                if (y + 1 < height)
                    d = std::min(d, at(x, y + 1) + 1);
                if (x + 1 < width)
                    d = std::min(d, at(x + 1, y) + 1);
                at(x, y) = d;
            }
        // The sign is tested before the cast, because a negative extrude would become a huge
        // unsigned limit and set every pixel. A negative value therefore leaves the mask
        // unchanged.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (extrude > 0 && at(x, y) <= uint32_t(extrude))
                    pixelMask.Set(x, y, true);
    }

    // Every set pixel sets its four corners.
    m_Reference.Resize(width + 1, height + 1);
    // Pixel (2,3) sets the corners (2,3), (3,3), (2,4) and (3,4); adjacent pixels share corners,
    // hence the extra column and row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixelMask.Get(x, y))
            {
                m_Reference.Set(x, y, true);
                m_Reference.Set(x + 1, y, true);
                m_Reference.Set(x, y + 1, true);
                m_Reference.Set(x + 1, y + 1, true);
            }
    m_Working = m_Reference;
}

namespace
{
// Neighbour directions by index; index + 1 turns clockwise with y down.
const int kNeighbours[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

int Sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}

int DirectionIndex(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kNeighbours[i][0] == dx && kNeighbours[i][1] == dy)
            return i;
    return -1;
}

// The span is half-open: from is flipped, to is not. Parts outside the grid are ignored.
void FlipSpan(OutlineMask& grid, int row, int from, int to)
{
    if (row < 0 || row >= grid.GetHeight())
        return;
    for (int x = std::max(from, 0); x < std::min(to, grid.GetWidth()); ++x)
        grid.Flip(x, row);
}

// A parity fill against the column of the first corner: every row run of the
// contour flips the cells between its crossing point and that column.
void EraseContour(OutlineMask& grid, const std::vector<GridPoint>& points)
{
    const size_t n = points.size();
    const int x0 = points[0].x;
    // The point list is closed, so the first run is entered from the row of the last point.
    int previousRow = points[n - 1].y;
    size_t i = 0;
    while (i < n)
    {
        const int row = points[i].y;
        int crossing = points[i].x;
        size_t j = i + 1;
        for (; j < n && points[j].y == row; ++j)
        {
            const int dx = points[j].x - points[j - 1].x;
            // Entered from above, a run's crossing follows its steps to the right; entered from
            // below, its steps to the left. Otherwise the crossing stays at the first point of the
            // run.
            if ((dx > 0 && previousRow < row) || (dx < 0 && previousRow > row))
                crossing = points[j].x;
        }
        const int from = std::min(crossing, x0);
        const int to = std::max(crossing, x0);
        // In a full 3 by 3 block at the origin the run at (2,1) flips (0,1) and (1,1), so the
        // centre goes off. An unset centre would come on instead and be found later as a hole.
        FlipSpan(grid, row, from, to);
        // Leaving the run back towards the row it came from: the span is crossed twice.
        const int nextRow = points[j % n].y;
        if (nextRow == previousRow && previousRow != row)
            FlipSpan(grid, row, from, to);
        previousRow = row;
        i = j;
    }
    // The flips can leave boundary cells in either state, so they are cleared last; the next
    // search then cannot start from this same contour again.
    for (const GridPoint& p : points)
        grid.Set(p.x, p.y, false);
}
} // namespace

bool OutlineSteps::TraceContour(OutlineMask& working, const OutlineMask& reference, std::vector<GridPoint>& outPoints,
                                int& outKind, double& outArea)
{
    GridPoint start;
    if (!working.FindFirstSet(start.x, start.y))
        return false;
    outKind = reference.Get(start.x, start.y) ? OutlineContour::kOuter : OutlineContour::kHole;
    outPoints.clear();

    // Moore-neighbour tracing. The step count is bounded so that no pattern can keep the walk
    // from ending; a closed boundary visits each cell from at most eight directions.
    const size_t maxSteps = 8 * size_t(working.GetWidth()) * size_t(working.GetHeight()) + 8;
    GridPoint current = start;
    // The first set cell in row-major order has no set cell to its west, so the walk begins as if
    // it had come from there.
    GridPoint previous = {start.x - 1, start.y};
    int64_t doubledArea = 0;
    for (size_t step = 0; step < maxSteps; ++step)
    {
        outPoints.push_back(current);
        const int back = DirectionIndex(Sign(previous.x - current.x), Sign(previous.y - current.y));
        bool found = false;
        GridPoint next = current;
        // Searches clockwise from the cell just left and tries that cell last, at k = 7, so the
        // walk can turn back at the end of a line one cell wide.
        for (int k = 0; k < 8 && !found; ++k)
        {
            const int* d = kNeighbours[(back + 1 + k) % 8];
            next = {current.x + d[0], current.y + d[1]};
            found = working.IsInside(next.x, next.y) && working.Get(next.x, next.y);
        }
        if (!found)
            break;
        // Shoelace terms, with the closing step included. Clockwise with y down is positive: the
        // four corners of a single pixel sum to 2, giving area 1.
        doubledArea += int64_t(current.x) * next.y - int64_t(next.x) * current.y;
        if (next.x == start.x && next.y == start.y)
            break;
        previous = current;
        current = next;
    }
    EraseContour(working, outPoints);
    outArea = double(doubledArea) / 2.0;
    return true;
}

namespace
{
// Splits a range at its farthest corner until the corners between its ends lie close to the chord.
// Only the end of a finished range is kept, so adjoining ranges do not repeat their shared corner.
void KeepByLineTest(const OutlineCorners& corners, size_t first, size_t last, OutlineCorners& kept)
{
    const size_t n = corners.Size();
    auto at = [&](size_t i) -> const OutlineVertex& { return corners[i % n]; };
    // Pairs still to test, the one on top first; pushing (f, e) before (a, f) keeps the order.
    std::vector<std::pair<size_t, size_t>> ranges = {{first, last}};
    while (!ranges.empty())
    {
        const auto [a, e] = ranges.back();
        ranges.pop_back();
        if (e - a <= 1)
        {
            kept.PushBack(at(e));
            continue;
        }
        const double A = double(at(a).y) - at(e).y;
        const double B = double(at(e).x) - at(a).x;
        const double k = -double(at(a).x) * A - B * at(a).y;
        size_t farthest = a + 1;
        double farthestValue = -1.0;
        for (size_t f = a + 1; f < e; ++f)
        {
            const double value = std::abs(A * at(f).x + B * at(f).y + k);
            if (value > farthestValue)
            {
                farthestValue = value;
                farthest = f;
            }
        }
        // Dividing the value by the larger of |A| and |B| gives the offset along one axis, so the
        // limit is half a unit. Between (0,0) and (4,0), the corner (2,1) gives 4 > 2 and splits,
        // while (2,0.5) gives 2 and is dropped.
        if (farthestValue > std::max(std::abs(A), std::abs(B)) / 2.0)
        {
            ranges.push_back({farthest, e});
            ranges.push_back({a, farthest});
        }
        else
        {
            kept.PushBack(at(e));
        }
    }
}
} // namespace

void OutlineSteps::SimplifyRunsAndLines(OutlineCorners& corners)
{
    const size_t n = corners.Size();
    if (n < 3)
        return;
    // Break points between runs of steps that stay within two neighbouring directions.
    std::vector<size_t> breaks = {0};
    bool inRun = false;
    int reference = 0;
    uint8_t seen = 0;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const int dx = Sign(corners[i].x - corners[i + 1].x);
        const int dy = Sign(corners[i].y - corners[i + 1].y);
        if (dx == 0 && dy == 0)
            continue;
        const int d = DirectionIndex(dx, dy);
        if (!inRun)
        {
            reference = d;
            seen = uint8_t(1u << d);
            inRun = true;
            continue;
        }
        seen |= uint8_t(1u << d);
        // With reference 4 both 3 and 5 are near, but a run may use only one of them: a third
        // distinct direction ends it.
        const bool near = d == reference || d == (reference + 1) % 8 || d == (reference + 7) % 8;
        if (near && std::popcount(seen) <= 2)
            continue;
        // The break is the corner where the deviating step begins. The next step that moves sets a
        // new reference.
        breaks.push_back(i);
        seen = 0;
        inRun = false;
    }

    OutlineCorners kept(kMemSprites);
    for (size_t b = 0; b < breaks.size(); ++b)
    {
        // The last range closes the contour: with n = 12 and breaks 0 and 5 the ranges are 0–5 and
        // 5–12, and index 12 wraps to corner 0, which is therefore kept last.
        const size_t last = b + 1 < breaks.size() ? breaks[b + 1] : breaks[0] + n;
        KeepByLineTest(corners, breaks[b], last, kept);
    }
    corners = kept;
}
