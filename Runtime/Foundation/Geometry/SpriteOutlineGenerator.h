#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

// A grid of bits, bit i = x + y·width held in bit i mod 32 of word i / 32.
class OutlineMask
{
public:
    OutlineMask() : m_Bits(kMemSprites) {}

    // Every bit cleared.
    void Resize(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool IsInside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    bool Get(int x, int y) const
    {
        const size_t i = Index(x, y);
        return (m_Bits[i >> 5] >> (i & 31)) & 1u;
    }
    void Set(int x, int y, bool value)
    {
        const size_t i = Index(x, y);
        if (value)
            m_Bits[i >> 5] |= 1u << (i & 31);
        else
            m_Bits[i >> 5] &= ~(1u << (i & 31));
    }
    void Flip(int x, int y)
    {
        const size_t i = Index(x, y);
        m_Bits[i >> 5] ^= 1u << (i & 31);
    }
    // The first set bit in row-major order.
    bool FindFirstSet(int& outX, int& outY) const;

private:
    size_t Index(int x, int y) const { return size_t(x) + size_t(y) * size_t(m_Width); }

    int m_Width = 0;
    int m_Height = 0;
    DynamicArray<uint32_t> m_Bits;
};

// One corner of an outline contour.
struct OutlineVertex
{
    float x = 0.0f, y = 0.0f;
    // Unit outward normal (zero when undefined).
    float normalX = 0.0f, normalY = 0.0f;
    // +1 when removing the corner cuts straight across from its neighbours, −1
    // when its neighbours have to move outwards instead.
    int convexity = 0;
    // Area already added around this corner by earlier removals.
    float addedArea = 0.0f;
    // Area removing this corner would add; −1 marks a corner that may not go.
    float removalCost = 0.0f;
    // How far the neighbours move along their normals when this corner goes.
    float moveDistance = 0.0f;
};

using OutlineCorners = DynamicArray<OutlineVertex>;

// A closed contour of a sprite outline, in pixels of the sprite rectangle.
struct OutlineContour
{
    static constexpr int kOuter = '+';
    static constexpr int kHole = '-';

    OutlineCorners corners{kMemSprites};
    int width = 0;
    int height = 0;
    int kind = kOuter;
    // Area enclosed by the traced boundary, in square pixels.
    float area = 0.0f;
    // Bounds of the corners, clamped to [0, width] × [0, height].
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    // The contour after simplification and offset; every reduction starts from it.
    OutlineCorners savedCorners{kMemSprites};
    // Corners whose normal, convexity and removal cost are out of date.
    DynamicArray<int> pending{kMemSprites};

    // Stores the rectangle size and recomputes the clamped bounds.
    void SetSize(int inWidth, int inHeight);
    // Restores the saved corners and removes the fraction reduction of them
    // (mode 1: only where that adds area). Contours of fewer than 5 corners stay.
    void Reduce(float reduction, int mode);

    // Steps of the reduction, exposed for the generator.
    void UpdatePendingCorners();
    bool CollapseOneCorner();
    void ClipToBounds();
};

// Turns the alpha of a sprite's pixels into closed polygons around its visible
// pixels, simplified to a level of detail while staying outside those pixels,
// and triangulates them. Used by one thread at a time.
class SpriteOutlineGenerator
{
public:
    // pixels: width·height texels row by row. A negative reduction asks for the
    // automatic value; otherwise it is the fraction of corners to remove.
    void Generate(const ColorRGBA32* pixels, int width, int height, float reduction, uint8_t alphaTolerance,
                  bool keepHoles, int extrude, float offset, int mode);
    // Triangles of all contours, welded vertices and 16-bit indices; snap rounds
    // every vertex to whole pixels. Nothing happens without contours.
    void Tessellate(DynamicArray<Vector2f>& outVertices, DynamicArray<uint16_t>& outIndices, bool snap);

    size_t GetContourCount() const { return m_Contours.size(); }
    // The contours as generated (simplified and snapped).
    const std::vector<OutlineContour>& GetContours() const { return m_Contours; }
    // A copy without its near-collinear corners.
    OutlineContour GetContour(size_t index) const;
    // The union of the contours' bounds; false without contours.
    bool GetBounds(Rectf& outBounds) const;
    // A contour made from given points instead of pixels (see OutlineContour::SetSize).
    void AddContour(const OutlineContour& contour) { m_Contours.push_back(contour); }
    void Clear() { m_Contours.clear(); }

private:
    void BuildGrids(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, int extrude);

    std::vector<OutlineContour> m_Contours;
    OutlineMask m_Reference;
    OutlineMask m_Working;
};

// Outline steps shared by the generator's parts.
namespace OutlineSteps
{
struct GridPoint
{
    int x, y;
};

// Traces the next contour of the working grid and erases it from the grid;
// false when no set bit is left. The area is signed (shoelace, y down).
bool TraceContour(OutlineMask& working, const OutlineMask& reference, std::vector<GridPoint>& outPoints, int& outKind,
                  double& outArea);
// Simplifies a traced contour by runs of nearly straight steps and a line test.
void SimplifyRunsAndLines(OutlineCorners& corners);
// The normalised sum of the two edge normals at corner c.
void ComputeNormal(const OutlineVertex& p, const OutlineVertex& c, const OutlineVertex& q, float& outX, float& outY);
// Copy of the corners without those within 0.0001 of the segment between their neighbours.
void RemoveCollinearCorners(OutlineCorners& corners);
} // namespace OutlineSteps
