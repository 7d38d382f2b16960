/*
 * Turns the pixels of an image into simplified outlines and, on request, into an indexed triangle
 * mesh. Generate must run first: it traces, filters, offsets and reduces the contours and stores
 * them in m_Contours, which the other methods read. Tessellation and contour access remove
 * collinear corners from copies, so the stored contours stay as Generate left them.
 */
#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Tessellator.h"

using OutlineSteps::GridPoint;

namespace
{
// Automatic reduction: a budget of 1000 corners per 2457600 square pixels of covered area.
float AutomaticReduction(const std::vector<OutlineContour>& contours, double netArea)
{
    double budgetBase = 0.0;
    for (const OutlineContour& c : contours)
        budgetBase += c.kind == OutlineContour::kOuter ? double(c.corners.Size()) - 2.0 : 2.0;
    // Also covers an empty contour list, and keeps the division below from dividing by zero.
    if (!(budgetBase > 0.0))
        return 0.0f;
    // A net area of 245760 allows 100 corners; with a base of 400 the reduction is 1 − 100 / 400 =
    // 0.75. A base below the allowance would go negative and is clamped to 0.
    const double reduction = 1.0 - (1000.0 / 2457600.0) * netArea / budgetBase;
    return static_cast<float>(std::min(std::max(reduction, 0.0), 1.0));
}

float Snap(float v)
{
    // Halves go up, for negative values too: 2.5 becomes 3 and −2.5 becomes −2.
    return std::floor(v + 0.5f);
}
} // namespace

void SpriteOutlineGenerator::Generate(const ColorRGBA32* pixels, int width, int height, float reduction,
                                      uint8_t alphaTolerance, bool keepHoles, int extrude, float offset, int mode)
{
    // Old contours go first, so unusable input leaves an empty result rather than the previous
    // one.
    m_Contours.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    BuildGrids(pixels, width, height, alphaTolerance, extrude);

    const bool automatic = reduction < 0.0f;
    const double quarterArea = double(width) * double(height) / 4.0;
    double netArea = 0.0;
    std::vector<GridPoint> points;
    int kind = OutlineContour::kOuter;
    double area = 0.0;
    while (OutlineSteps::TraceContour(m_Working, m_Reference, points, kind, area))
    {
        // Contours below 4 square pixels are skipped before they can count towards the net area.
        const double absArea = std::fabs(area);
        if (absArea < 4.0)
            continue;
        // With automatic reduction a hole must cover at least a quarter of the image to be kept:
        // 1024 square pixels in a 64 × 64 image.
        if (kind == OutlineContour::kHole && (!keepHoles || (automatic && absArea < quarterArea)))
            continue;
        // Outer contours run one way, holes the other.
        if ((kind == OutlineContour::kOuter && area < 0.0) || (kind == OutlineContour::kHole && area > 0.0))
            std::reverse(points.begin(), points.end());
        netArea += kind == OutlineContour::kOuter ? absArea : -absArea;

        OutlineContour contour;
        contour.corners.Reserve(points.size());
        for (const GridPoint& p : points)
        {
            OutlineVertex v;
            v.x = float(p.x);
            v.y = float(p.y);
            contour.corners.PushBack(v);
        }
        // Must come before the normals, which are computed from the neighbouring corners that
        // remain.
        OutlineSteps::SimplifyRunsAndLines(contour.corners);
        const size_t n = contour.corners.Size();
        for (size_t i = 0; i < n; ++i)
        {
            OutlineVertex& c = contour.corners[i];
            OutlineSteps::ComputeNormal(contour.corners[(i + n - 1) % n], c, contour.corners[(i + 1) % n], c.normalX,
                                        c.normalY);
        }
        // Corners move in a separate loop, because moving one earlier would change the neighbour
        // positions used for the next normal.
        for (OutlineVertex& c : contour.corners)
        {
            c.x += offset * c.normalX;
            c.y += offset * c.normalY;
        }
        contour.kind = kind;
        contour.area = static_cast<float>(absArea);
        contour.SetSize(width, height);
        // This copy holds the corners after the offset but before reduction and snapping.
        contour.savedCorners = contour.corners;
        m_Contours.push_back(contour);
    }

    // The automatic amount depends on all kept contours and their net area, so reduction needs a
    // second pass.
    if (automatic)
        reduction = AutomaticReduction(m_Contours, netArea);
    for (OutlineContour& contour : m_Contours)
    {
        contour.Reduce(reduction, mode);
        for (OutlineVertex& v : contour.corners)
        {
            v.x = Snap(v.x);
            v.y = Snap(v.y);
        }
    }
}

void SpriteOutlineGenerator::Tessellate(DynamicArray<Vector2f>& outVertices, DynamicArray<uint16_t>& outIndices,
                                        bool snap)
{
    // Returns with the output arrays untouched, whereas a failed tessellation below leaves them
    // empty.
    if (m_Contours.empty())
        return;
    outVertices.Clear();
    outIndices.Clear();
    PolygonTessellator tessellator;
    for (const OutlineContour& contour : m_Contours)
    {
        OutlineCorners corners = contour.corners;
        OutlineSteps::RemoveCollinearCorners(corners);
        // The stride steps over the other vertex fields from one x to the next. An empty contour
        // has no first corner to point at.
        if (!corners.Empty())
            tessellator.AddContour(&corners[0].x, sizeof(OutlineVertex), corners.Size());
    }
    std::vector<Vector2f> triangles;
    if (!tessellator.Tessellate(triangles))
        return;
    for (const Vector2f& corner : triangles)
    {
        // Corners within 0.00001 on both axes share a vertex. The search is linear, so the cost
        // grows with triangle corners times distinct vertices.
        size_t index = 0;
        while (index < outVertices.Size() && !(std::fabs(outVertices[index].x - corner.x) <= 0.00001f &&
                                               std::fabs(outVertices[index].y - corner.y) <= 0.00001f))
            ++index;
        if (index == outVertices.Size())
        {
            // Indices are 16-bit: a mesh that needs more vertices is not produced at all.
            if (index > 0xFFFF)
            {
                outVertices.Clear();
                outIndices.Clear();
                return;
            }
            outVertices.PushBack(corner);
        }
        outIndices.PushBack(static_cast<uint16_t>(index));
    }
    // Snapping comes after the merging, so vertices that round to the same point stay separate and
    // the indices remain valid.
    if (snap)
    {
        for (Vector2f& v : outVertices)
            v = Vector2f(Snap(v.x), Snap(v.y));
    }
}

// The index is not checked and must be below the number of contours.
OutlineContour SpriteOutlineGenerator::GetContour(size_t index) const
{
    OutlineContour copy = m_Contours[index];
    OutlineSteps::RemoveCollinearCorners(copy.corners);
    return copy;
}

bool SpriteOutlineGenerator::GetBounds(Rectf& outBounds) const
{
    if (m_Contours.empty())
        return false;
    // Starts from the first contour rather than zero, so the origin is not drawn into the bounds.
    float minX = m_Contours[0].minX, minY = m_Contours[0].minY;
    float maxX = m_Contours[0].maxX, maxY = m_Contours[0].maxY;
    for (const OutlineContour& c : m_Contours)
    {
        minX = std::min(minX, c.minX);
        minY = std::min(minY, c.minY);
        maxX = std::max(maxX, c.maxX);
        maxY = std::max(maxY, c.maxY);
    }
    // The rectangle takes a size, not a far corner: x from 2 to 10 gives width 8.
    outBounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}
