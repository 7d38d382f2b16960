// The depth-grid kernels, in SSE2 (the x86-64 baseline) and in a scalar form
// that gives the same answers and writes the same bits.
#include "Runtime/Rendering/VisibilityQuery/DepthGrid.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace
{
// Indexed by a rectangle edge's low two bits. Entry 0 keeps the whole block because that edge lies
// on a block boundary. For example, x0 = 5 gives kLeft[1] = 0xeeee, which drops column 0 of each
// row.
const uint16_t kLeft[4] = {0xffff, 0xeeee, 0xcccc, 0x8888};
const uint16_t kRight[4] = {0xffff, 0x1111, 0x3333, 0x7777};
const uint16_t kTop[4] = {0xffff, 0xfff0, 0xff00, 0xf000};
const uint16_t kBottom[4] = {0xffff, 0x000f, 0x00ff, 0x0fff};

// The blocks a cell rectangle touches and the cell mask of one of them.
struct BlockSpan
{
    int bx0, bx1, by0, by1; // inclusive
    int x0, y0, x1, y1;

    BlockSpan(int ax0, int ay0, int ax1, int ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1)
    {
        // The exclusive end is rounded up to a block, then stepped back to the last one touched:
        // x1 = 9 gives bx1 = 2, x1 = 8 gives bx1 = 1. An empty rectangle must be rejected before
        // this point.
        bx0 = x0 >> 2, bx1 = ((x1 + 3) >> 2) - 1, by0 = y0 >> 2, by1 = ((y1 + 3) >> 2) - 1;
    }
    // Only blocks on the border are trimmed. A block that is both first and last takes both trims:
    // x0 = 1, x1 = 3 gives 0xeeee & 0x7777 = 0x6666, columns 1 and 2.
    uint32_t Mask(int bx, int by) const
    {
        uint32_t m = 0xffff;
        if (bx == bx0)
            m &= kLeft[x0 & 3];
        if (bx == bx1)
            m &= kRight[x1 & 3];
        if (by == by0)
            m &= kTop[y0 & 3];
        if (by == by1)
            m &= kBottom[y1 & 3];
        return m;
    }
};

// Narrows the caller's values in place and returns false when nothing is left, so a BlockSpan
// built afterwards stays within the grid's 16 x 16 blocks.
bool Clamp(int& x0, int& y0, int& x1, int& y1)
{
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, 64), y1 = std::min(y1, 64);
    return x0 < x1 && y0 < y1;
}

const float* Block(const DepthGrid* grid, int bx, int by)
{
    // A block is 16 consecutive floats and a row of blocks is 16 of them, hence 256.
    return grid->cells + by * 256 + bx * 16;
}

// Bits (row * 4 + column) of a block where the comparison holds.
template <bool kAtOrBeyond> uint32_t CompareBlockScalar(const float* block, float value)
{
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        if (kAtOrBeyond ? value <= block[i] : block[i] < value)
            bits |= 1u << i;
    return bits;
}

// Both comparisons are ordered, so a NaN on either side sets no bit, as in the scalar form.
template <bool kAtOrBeyond> uint32_t CompareBlockVector(const float* block, float value)
{
    const __m128 v = _mm_set1_ps(value);
    uint32_t bits = 0;
    for (int r = 0; r < 4; ++r)
    {
        // The aligned load relies on DepthGrid's 16-byte alignment and on blocks starting at
        // multiples of 16 floats.
        const __m128 row = _mm_load_ps(block + 4 * r);
        const __m128 hit = kAtOrBeyond ? _mm_cmple_ps(v, row) : _mm_cmplt_ps(row, v);
        bits |= uint32_t(_mm_movemask_ps(hit)) << (4 * r);
    }
    return bits;
}

template <bool kAtOrBeyond, uint32_t (*Compare)(const float*, float)>
bool AnyInRect(const DepthGrid* grid, int x0, int y0, int x1, int y1, float value)
{
    if (!Clamp(x0, y0, x1, y1))
        return false;
    const BlockSpan span(x0, y0, x1, y1);
    for (int by = span.by0; by <= span.by1; ++by)
    {
        uint32_t any = 0;
        // Hits are gathered over a whole row of blocks, and the early exit is taken only between
        // rows.
        for (int bx = span.bx0; bx <= span.bx1; ++bx)
            any |= Compare(Block(grid, bx, by), value) & span.Mask(bx, by);
        if (any != 0)
            return true;
    }
    return false;
}

// Takes grid block coordinates, while coverage.rect counts units two blocks wide and one block
// high. With rect[0] = 2, block bx = 5 is in the first unit (5 >> 1 = 2) and, being odd, in its
// upper 16 bits. The block must lie inside the coverage, as no bound is checked.
uint32_t CoverageOfBlock(const CoverageMask& coverage, int bx, int by)
{
    const int width = coverage.rect[2] - coverage.rect[0];
    const uint32_t word = coverage.words[(by - coverage.rect[1]) * width + ((bx >> 1) - coverage.rect[0])];
    return (word >> (16 * (bx & 1))) & 0xffff;
}

template <uint32_t (*Compare)(const float*, float)>
bool CoverageAgainstDepth(const CoverageMask& coverage, const int* rect, const DepthTarget& target, float depth)
{
    // Only emptiness is tested here. The rectangle is not clamped, so the caller keeps it inside
    // the coverage.
    if (rect[0] >= rect[2] || rect[1] >= rect[3])
        return false;
    const BlockSpan span(rect[0], rect[1], rect[2], rect[3]);
    for (int by = span.by0; by <= span.by1; ++by)
    {
        uint32_t any = 0;
        for (int bx = span.bx0; bx <= span.bx1; ++bx)
        {
            const uint32_t covered = CoverageOfBlock(coverage, bx, by) & span.Mask(bx, by);
            if (covered != 0)
                any |= covered & Compare(Block(target.grid, bx, by), depth);
        }
        if (any != 0)
            return true;
    }
    return false;
}

// One unit's 32 cells (two blocks): covered cells take the depth (store), or
// every cell takes max(cell, covered ? depth : 0).
void WriteUnitScalar(float* cells, uint32_t mask, float depth, bool store)
{
    for (int i = 0; i < 32; ++i)
    {
        const bool covered = (mask >> i) & 1;
        float& cell = cells[i];
        if (store)
        {
            if (covered)
                cell = depth;
        }
        else
        {
            const float v = covered ? depth : 0.0f;
            // On a tie or a NaN this yields v, the same operand _mm_max_ps(cell, v) returns.
            cell = cell > v ? cell : v;
        }
    }
}

void WriteUnitVector(float* cells, uint32_t mask, float depth, bool store)
{
    const __m128 v = _mm_set1_ps(depth);
    if (mask == ~0u)
    {
        // Every cell covered: the selects below reduce to the depth or the max.
        for (int r = 0; r < 8; ++r)
            _mm_store_ps(cells + 4 * r, store ? v : _mm_max_ps(_mm_load_ps(cells + 4 * r), v));
        return;
    }
    // _mm_set_epi32 lists the highest lane first, so lane 0 tests bit 1, the row's column 0.
    // Comparing with the lane's own bit turns it into an all-ones or all-zero select.
    const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
    for (int r = 0; r < 8; ++r)
    {
        const __m128i bits = _mm_set1_epi32(int((mask >> (4 * r)) & 0xf));
        const __m128 covered = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, lanes), lanes));
        const __m128 cell = _mm_load_ps(cells + 4 * r);
        const __m128 value = _mm_and_ps(covered, v);
        const __m128 result =
            store ? _mm_or_ps(_mm_and_ps(covered, v), _mm_andnot_ps(covered, cell)) : _mm_max_ps(cell, value);
        _mm_store_ps(cells + 4 * r, result);
    }
}

template <void (*WriteUnit)(float*, uint32_t, float, bool)>
void WriteDepth(const CoverageMask& coverage, DepthTarget& target, float depth)
{
    // While largest bounds every cell from above, a depth at or over it wins each max, so covered
    // cells can be overwritten without a comparison. With largest 0.5, depth 0.7 stores and 0.3
    // takes the max. This must be decided before the next line raises largest, or it would hold
    // for every ordinary depth.
    const bool store = depth >= target.largest;
    target.largest = std::max(target.largest, depth);
    const int x0 = coverage.rect[0], y0 = coverage.rect[1], x1 = coverage.rect[2], y1 = coverage.rect[3];
    const int width = x1 - x0, n = width * (y1 - y0);
    if (n <= 0)
        return;
    // The units in row-major order, the next one's cells at each call.
    int ux = x0, uy = y0;
    // Each call also advances to the next unit, so it must run exactly once per mask word, in
    // order.
    auto nextCells = [&]
    {
        float* cells = target.grid->cells + uy * 256 + ux * 32;
        if (++ux == x1)
            ux = x0, ++uy;
        return cells;
    };
    int unit = 0;
    for (; unit + 4 <= n; unit += 4)
    {
        const uint32_t* m = coverage.words + unit;
        if ((m[0] | m[1] | m[2] | m[3]) == 0)
        {
            // Skipped units still have to move the cursor, or later masks would land on the wrong
            // cells.
            for (int k = 0; k < 4; ++k)
                nextCells();
            continue;
        }
        const bool full = (m[0] & m[1] & m[2] & m[3]) == ~0u;
        for (int k = 0; k < 4; ++k)
            WriteUnit(nextCells(), full ? ~0u : m[k], depth, store);
    }
    // The one to three units left over when n is not a multiple of four.
    for (; unit < n; ++unit)
        WriteUnit(nextCells(), coverage.words[unit], depth, store);
}
} // namespace

bool DepthGrid::AnyAtOrBeyond(const DepthGrid* grid, int x0, int y0, int x1, int y1, float depth)
{
    return AnyInRect<true, CompareBlockVector<true>>(grid, x0, y0, x1, y1, depth);
}

bool DepthGrid::AnyBelow(const DepthGrid* grid, int x0, int y0, int x1, int y1, float value)
{
    return AnyInRect<false, CompareBlockVector<false>>(grid, x0, y0, x1, y1, value);
}

bool TestCoverageAgainstDepth(const CoverageMask& coverage, const int* rect, const DepthTarget& target, float depth)
{
    return CoverageAgainstDepth<CompareBlockVector<true>>(coverage, rect, target, depth);
}

void WriteCoverageDepth(const CoverageMask& coverage, DepthTarget& target, float depth)
{
    WriteDepth<WriteUnitVector>(coverage, target, depth);
}

namespace ScalarKernels
{
bool AnyAtOrBeyond(const DepthGrid* grid, int x0, int y0, int x1, int y1, float depth)
{
    return AnyInRect<true, CompareBlockScalar<true>>(grid, x0, y0, x1, y1, depth);
}

bool AnyBelow(const DepthGrid* grid, int x0, int y0, int x1, int y1, float value)
{
    return AnyInRect<false, CompareBlockScalar<false>>(grid, x0, y0, x1, y1, value);
}

bool TestCoverageAgainstDepth(const CoverageMask& coverage, const int* rect, const DepthTarget& target, float depth)
{
    return CoverageAgainstDepth<CompareBlockScalar<true>>(coverage, rect, target, depth);
}

// Shares WriteDepth with the vector form, so the store-or-max choice and the update of largest are
// the same and only the per-unit write differs.
void WriteCoverageDepth(const CoverageMask& coverage, DepthTarget& target, float depth)
{
    WriteDepth<WriteUnitScalar>(coverage, target, depth);
}
} // namespace ScalarKernels

void DepthGrid::ClearUnits(const uint8_t* unitRect)
{
    // A unit is two blocks side by side; a row of units is one row of blocks.
    const int x0 = std::min<int>(unitRect[0], 8), x1 = std::min<int>(unitRect[2], 8);
    const int y1 = std::min<int>(unitRect[3], 16);
    // A reversed range would otherwise become a huge size_t length in the memset.
    if (x1 <= x0)
        return;
    // Units next to each other in a row are contiguous, so one memset clears the row's span: x0 =
    // 2, x1 = 5 zeroes 96 floats from offset 64. The target's largest is not lowered, and it
    // remains a valid upper bound.
    for (int y = unitRect[1]; y < y1; ++y)
        std::memset(&cells[y * 256 + x0 * 32], 0, size_t(x1 - x0) * 32 * sizeof(float));
}
