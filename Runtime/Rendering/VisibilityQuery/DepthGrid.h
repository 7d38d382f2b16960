#pragma once

#include <cstdint>

// The 64 x 64 query raster's depth: one float per cell, the farthest
// normalised depth up to which space seen through the cell is visible (0:
// nothing). Stored in 4 x 4-cell blocks of 64 bytes: cell (x, y) is float
// (y >> 2) * 256 + (x >> 2) * 16 + (y & 3) * 4 + (x & 3).
struct alignas(16) DepthGrid
{
    float cells[64 * 64];

    static int Index(int x, int y) { return (y >> 2) * 256 + (x >> 2) * 16 + (y & 3) * 4 + (x & 3); }
    float& At(int x, int y) { return cells[Index(x, y)]; }
    float At(int x, int y) const { return cells[Index(x, y)]; }

    // Zeroes every cell of the 8 x 4-cell units [x0, x1) x [y0, y1) (unitRect, half-open).
    void ClearUnits(const uint8_t* unitRect);
    // Some cell of [x0, x1) x [y0, y1) (clamped to the raster) holds a value >= depth.
    static bool AnyAtOrBeyond(const DepthGrid* grid, int x0, int y0, int x1, int y1, float depth);
    // Some cell of the clamped rectangle holds a value < value.
    static bool AnyBelow(const DepthGrid* grid, int x0, int y0, int x1, int y1, float value);
};
static_assert(sizeof(DepthGrid) == 16384, "the depth grid keeps its size");

// The screen part a cell or portal covers: a rectangle in units of 8 x 4
// cells (x0, y0, x1, y1, half-open) and one 32-bit mask per unit, row-major;
// bits 0..15 the unit's left 4 x 4 block, 16..31 its right one, bit
// row * 4 + column within a block.
struct CoverageMask
{
    uint8_t rect[4];
    uint32_t* words;
};

// A grid being written and the largest depth written into it.
struct DepthTarget
{
    DepthGrid* grid;
    float largest;
};

// Some cell of rect (cells, inside the coverage) is covered and has
// depth <= its grid value.
bool TestCoverageAgainstDepth(const CoverageMask& coverage, const int* rect, const DepthTarget& target, float depth);
// Every covered cell takes max(cell, depth).
void WriteCoverageDepth(const CoverageMask& coverage, DepthTarget& target, float depth);

// The scalar forms of the kernels, which the vector forms match bit for bit.
namespace ScalarKernels
{
bool AnyAtOrBeyond(const DepthGrid* grid, int x0, int y0, int x1, int y1, float depth);
bool AnyBelow(const DepthGrid* grid, int x0, int y0, int x1, int y1, float value);
bool TestCoverageAgainstDepth(const CoverageMask& coverage, const int* rect, const DepthTarget& target, float depth);
void WriteCoverageDepth(const CoverageMask& coverage, DepthTarget& target, float depth);
} // namespace ScalarKernels
