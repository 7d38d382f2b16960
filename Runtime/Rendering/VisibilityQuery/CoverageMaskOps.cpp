/*
 * Builds, combines and queries coverage masks, in which a 32-bit word is a unit of 8 by 4 screen
 * cells: the low 16 bits are the left 4 by 4 block, the high 16 bits the right one, with bit row *
 * 4 + column. A mask stores its units row by row for its own rectangle, so a lookup first
 * subtracts that rectangle's origin. Storage comes from a block pool, and a mask that gets none
 * points to the pool's shared fallback words. OrMask and RasterizePortal add bits and report
 * whether any were new.
 */
#include "Runtime/Rendering/VisibilityQuery/CoverageMaskOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"

namespace
{
int Width(const uint8_t* r)
{
    return r[2] - r[0];
}
int Height(const uint8_t* r)
{
    return r[3] - r[1];
}
// Rounds the mask's bytes up to whole 32-byte blocks: 3 by 3 units are 36 bytes and take 2 blocks.
uint32_t BlocksFor(const uint8_t* r)
{
    return uint32_t((Height(r) * Width(r) * 4 + 31) / 32);
}
uint32_t* FallbackWords(const BlockBitmap& pool)
{
    return pool.fallback != nullptr ? pool.fallback->words : nullptr;
}

// Masks for the first and last unit of a row: kLeft[n] keeps columns n to 7 and kRight[n] those
// below n. Entry 0 keeps all, as an end at a multiple of 8 lies on a unit border.
const uint32_t kLeft[8] = {0xffffffff, 0xffffeeee, 0xffffcccc, 0xffff8888,
                           0xffff0000, 0xeeee0000, 0xcccc0000, 0x88880000};
const uint32_t kRight[8] = {0xffffffff, 0x00001111, 0x00003333, 0x00007777,
                            0x0000ffff, 0x1111ffff, 0x3333ffff, 0x7777ffff};
const uint32_t kTop[4] = {0xffffffff, 0xfff0fff0, 0xff00ff00, 0xf000f000};
const uint32_t kBottom[4] = {0xffffffff, 0x000f000f, 0x00ff00ff, 0x0fff0fff};
} // namespace

bool AllocateMask(BlockBitmap& pool, CoverageMask& mask, const uint8_t* rect, bool fromTop)
{
    std::memcpy(mask.rect, rect, 4);
    mask.words = static_cast<uint32_t*>(BlockBitmap::Allocate(pool, BlocksFor(rect), fromTop));
    if (mask.words != nullptr)
        return true;
    // The mask then points to the pool's shared words, or to null if there are none, and their
    // contents are not cleared.
    mask.words = FallbackWords(pool);
    return false;
}

bool GrowMask(BlockBitmap& pool, CoverageMask& mask, const uint8_t* r, bool fromTop)
{
    if (mask.words == nullptr)
    {
        if (!AllocateMask(pool, mask, r, fromTop))
            return false;
        std::memset(mask.words, 0, size_t((Height(r) * Width(r) + 3) / 4) * 16);
        return true;
    }
    const uint8_t joined[4] = {std::min(mask.rect[0], r[0]), std::min(mask.rect[1], r[1]), std::max(mask.rect[2], r[2]),
                               std::max(mask.rect[3], r[3])};
    if (std::memcmp(joined, mask.rect, 4) == 0)
        return true;
    const CoverageMask old = mask;
    std::memcpy(mask.rect, joined, 4);
    // A mask on the shared words gets no storage of its own here: its rectangle is joined and the
    // caller is told with false.
    if (mask.words == FallbackWords(pool))
        return false;
    const uint32_t oldBlocks = BlocksFor(old.rect), newBlocks = BlocksFor(joined);
    // If the block count does not rise, the mask grows in place and MoveMask rearranges its words.
    if (oldBlocks < newBlocks)
    {
        mask.words = static_cast<uint32_t*>(BlockBitmap::Allocate(pool, newBlocks, fromTop));
        if (mask.words == nullptr)
        {
            BlockBitmap::Free(pool, old.words, oldBlocks);
            mask.words = FallbackWords(pool);
            return false;
        }
    }
    MoveMask(mask, old);
    if (mask.words != old.words)
        BlockBitmap::Free(pool, old.words, oldBlocks);
    return true;
}

void MoveMask(CoverageMask& destination, const CoverageMask& source)
{
    const uint8_t* d = destination.rect;
    const uint8_t* s = source.rect;
    const int dw = Width(d), sw = Width(s);
    // Runs from the last word to the first so that it also works in place: when the destination
    // rectangle contains the source, a unit's new index is not below its old one, and words still
    // to be read are not overwritten.
    for (int i = dw * Height(d) - 1; i >= 0; --i)
    {
        const int ux = d[0] + i % dw, uy = d[1] + i / dw;
        const bool inside = ux >= s[0] && ux < s[2] && uy >= s[1] && uy < s[3];
        destination.words[i] = inside ? source.words[(uy - s[1]) * sw + (ux - s[0])] : 0u;
    }
}

bool OrMask(CoverageMask& destination, const CoverageMask& source)
{
    const uint8_t* d = destination.rect;
    const uint8_t* s = source.rect;
    uint32_t added = 0;
    // The source rectangle must lie within the destination's, since units are addressed there
    // without a test.
    for (int uy = s[1]; uy < s[3]; ++uy)
        for (int ux = s[0]; ux < s[2]; ++ux)
        {
            const uint32_t bits = source.words[(uy - s[1]) * Width(s) + (ux - s[0])];
            uint32_t& into = destination.words[(uy - d[1]) * Width(d) + (ux - d[0])];
            added |= bits & ~into;
            into |= bits;
        }
    return added != 0;
}

bool AnyCoveredInRect(const CoverageMask& mask, int x0, int y0, int x1, int y1)
{
    if (x0 >= x1 || y0 >= y1)
        return false;
    // First and last unit, both inclusive: x0 = 5 and x1 = 18 give units 0 to 2, trimmed by
    // kLeft[5] and kRight[2]. The rectangle must lie within the mask's.
    const int cx0 = x0 >> 3, cx1 = ((x1 + 7) >> 3) - 1, cy0 = y0 >> 2, cy1 = ((y1 + 3) >> 2) - 1;
    for (int uy = cy0; uy <= cy1; ++uy)
        for (int ux = cx0; ux <= cx1; ++ux)
        {
            uint32_t m = mask.words[(uy - mask.rect[1]) * Width(mask.rect) + (ux - mask.rect[0])];
            if (ux == cx0)
                m &= kLeft[x0 & 7];
            if (ux == cx1)
                m &= kRight[x1 & 7];
            if (uy == cy0)
                m &= kTop[y0 & 3];
            if (uy == cy1)
                m &= kBottom[y1 & 3];
            if (m != 0)
                return true;
        }
    return false;
}

bool CoveredBounds(const CoverageMask& mask, int* rect)
{
    int x0 = 64, y0 = 64, x1 = 0, y1 = 0;
    const int width = Width(mask.rect);
    for (int uy = mask.rect[1]; uy < mask.rect[3]; ++uy)
        for (int ux = mask.rect[0]; ux < mask.rect[2]; ++ux)
        {
            const uint32_t m = mask.words[(uy - mask.rect[1]) * width + (ux - mask.rect[0])];
            if (m == 0)
                continue;
            // Columns 0-3 from the left block's rows, 4-7 from the right one's.
            const uint32_t f = m | (m >> 4) | (m >> 8) | (m >> 12);
            const uint32_t columns = (f & 0xf) | ((f >> 12) & 0xf0);
            const uint32_t g = m | (m >> 16);
            uint32_t rows = 0;
            for (int r = 0; r < 4; ++r)
                rows |= uint32_t(((g >> (4 * r)) & 0xf) != 0) << r;
            x0 = std::min(x0, ux * 8 + __builtin_ctz(columns));
            // The highest set column plus 1, an exclusive end: columns = 0x20 in unit 1 gives 13
            // for x0 and 14 for x1.
            x1 = std::max(x1, ux * 8 + 32 - __builtin_clz(columns));
            y0 = std::min(y0, uy * 4 + __builtin_ctz(rows));
            y1 = std::max(y1, uy * 4 + 32 - __builtin_clz(rows));
        }
    if (x1 <= x0)
        return false;
    rect[0] = x0, rect[1] = y0, rect[2] = x1, rect[3] = y1;
    return true;
}

namespace
{
// A mask's 16 bits of block (bx, by), or 0 outside its rectangle.
uint32_t* BlockWord(const CoverageMask& mask, int bx, int by, int& shift)
{
    const int ux = bx >> 1;
    if (ux < mask.rect[0] || ux >= mask.rect[2] || by < mask.rect[1] || by >= mask.rect[3])
        return nullptr;
    shift = 16 * (bx & 1);
    return mask.words + (by - mask.rect[1]) * Width(mask.rect) + (ux - mask.rect[0]);
}

struct Edge
{
    float a, b, c;
};

// Bit row * 4 + column of block (bx, by) for the cells (i, j) where every
// edge's a i + b j + c has its sign bit set: a block row four cells at a
// time, each lane in that order of operations.
uint32_t CoveredCells(const Edge* edges, int bx, int by)
{
    const __m128 i = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(4 * bx), _mm_setr_epi32(0, 1, 2, 3)));
    __m128 ai[4];
    for (int k = 0; k < 4; ++k)
        ai[k] = _mm_mul_ps(_mm_set1_ps(edges[k].a), i);
    uint32_t covered = 0;
    for (int row = 0; row < 4; ++row)
    {
        const float j = float(4 * by + row);
        // The sign bits alone matter: and-ing the raw floats keeps a lane's sign set while all
        // edges so far are negative there.
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int k = 0; k < 4; ++k)
            inside =
                _mm_and_ps(inside, _mm_add_ps(_mm_add_ps(ai[k], _mm_set1_ps(edges[k].b * j)), _mm_set1_ps(edges[k].c)));
        covered |= uint32_t(_mm_movemask_ps(inside)) << (4 * row);
    }
    return covered;
}
} // namespace

bool RasterizePortal(CoverageMask& destination, const int* r, const PortalCorners& p, const FaceCoefficients& face,
                     const CoverageMask& source)
{
    Edge edges[4];
    for (int k = 0; k < 4; ++k)
    {
        const int n = (k + 1) & 3;
        float xk = p.x[k], yk = p.y[k], wk = p.w[k], xn = p.x[n], yn = p.y[n], wn = p.w[n];
        if (face.x[k] * xk + face.y[k] * yk + face.w[k] * wk > 0.0f)
        {
            xk += p.offset[0], yk += p.offset[1], wk += p.offset[2];
            xn += p.offset[0], yn += p.offset[1], wn += p.offset[2];
        }
        // The edge through two homogeneous corners is their cross product. Cell i has its centre
        // at (i - 31.5) / 32, hence the division by 32 and the 31.5 below. Two equal corners give
        // a = b = c = 0; the lower limit then keeps the constant just under zero, so that edge
        // excludes nothing.
        const float a = (yk * wn - yn * wk) / 32.0f, b = (xn * wk - xk * wn) / 32.0f, c = xk * yn - xn * yk;
        // The smallest value over a cell's square, so touching cells count.
        edges[k] = {a, b, c - 31.5f * a - 31.5f * b - 0.5f * std::max(std::fabs(a) + std::fabs(b), 1.1920929e-07f)};
    }
    uint32_t added = 0;
    for (int by = r[1] >> 2; by <= ((r[3] + 3) >> 2) - 1; ++by)
        for (int bx = r[0] >> 2; bx <= ((r[2] + 3) >> 2) - 1; ++bx)
        {
            int sourceShift = 0, destinationShift = 0;
            const uint32_t* from = BlockWord(source, bx, by, sourceShift);
            uint32_t* into = BlockWord(destination, bx, by, destinationShift);
            if (from == nullptr || into == nullptr)
                continue;
            const uint32_t covered = CoveredCells(edges, bx, by);
            // A portal passes on just the cells that the source covers. New bits have to be found
            // before the destination is changed.
            const uint32_t bits = covered & ((*from >> sourceShift) & 0xffff);
            added |= bits & ~(*into >> destinationShift);
            *into |= bits << destinationShift;
        }
    return (added & 0xffff) != 0;
}
