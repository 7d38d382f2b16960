/*
 * Hands out scratch memory for a query and divides item counts into aligned parts. The arena only
 * moves a cursor forward, while the block pool fills one array from both ends. Bottom blocks are
 * recorded in the bitmap and can be given back singly; top blocks are tracked by the top index
 * alone. Init has to run before the pool is used.
 */
#include "Runtime/Rendering/VisibilityQuery/QueryArena.h"

#include <algorithm>
#include <cstring>

void* QueryArena::Allocate(QueryArena& arena, size_t size)
{
    uint8_t* result = arena.cursor;
    // The rounded end is what must fit, and on failure the cursor stays put. Size 20 at address
    // 0x1000 moves the cursor to 0x1020.
    const uintptr_t next = (reinterpret_cast<uintptr_t>(result) + size + 15) & ~uintptr_t(15);
    if (next > reinterpret_cast<uintptr_t>(arena.end))
        return nullptr;
    arena.cursor = reinterpret_cast<uint8_t*>(next);
    return result;
}

namespace
{
bool InUse(const BlockBitmap& pool, uint32_t block)
{
    return (pool.bitmap[block >> 5] >> (block & 31)) & 1;
}

void SetRange(BlockBitmap& pool, uint32_t start, uint32_t count, bool used)
{
    for (uint32_t b = start; b < start + count;)
    {
        const uint32_t word = b >> 5, bit = b & 31;
        const uint32_t take = std::min(32 - bit, start + count - b);
        // Shifting by 32 is undefined, so a full word gets its mask directly. Start 30 with count
        // 5 touches bits 30 and 31 of word 0, then bits 0 to 2 of word 1.
        const uint32_t mask = take == 32 ? ~0u : (((1u << take) - 1) << bit);
        if (used)
            pool.bitmap[word] |= mask;
        else
            pool.bitmap[word] &= ~mask;
        b += take;
    }
}
} // namespace

void BlockBitmap::Init(CoverageMask* full)
{
    std::memset(bitmap, 0, sizeof bitmap);
    reserved0 = reserved1 = 0;
    low = 0;
    top = kBlockCount;
    fallback = full;
}

int BlockBitmap::FindFreeRun(const BlockBitmap& pool, uint32_t n)
{
    uint32_t run = 0, start = 0;
    // Stops at the last whole word below top, because blocks of the top region look free in the
    // bitmap.
    for (uint32_t word = 0; word < pool.top / 32; ++word)
    {
        const uint32_t bits = pool.bitmap[word];
        for (uint32_t bit = 0; bit < 32; ++bit)
        {
            if ((bits >> bit) & 1)
            {
                run = 0;
                start = word * 32 + bit + 1;
                continue;
            }
            if (++run >= n)
                return int(start);
        }
    }
    return -1;
}

void* BlockBitmap::Allocate(BlockBitmap& pool, uint32_t n, bool fromTop)
{
    uint32_t free = pool.top - pool.low;
    // Free only lowers low when the freed range ends there, so holes left just beneath it are
    // reclaimed here.
    while (free < n && pool.low > 0 && !InUse(pool, pool.low - 1))
    {
        --pool.low;
        ++free;
    }
    uint32_t start;
    if (fromTop && free >= n)
    {
        pool.top -= n;
        return pool.blocks[pool.top];
    }
    if (!fromTop && free >= n)
    {
        start = pool.low;
        pool.low += n;
    }
    else
    {
        const int found = FindFreeRun(pool, n);
        if (found < 0)
            return nullptr;
        start = uint32_t(found);
        pool.low = std::max(pool.low, start + n);
    }
    SetRange(pool, start, n, true);
    return pool.blocks[start];
}

void BlockBitmap::Free(BlockBitmap& pool, void* pointer, uint32_t n)
{
    const uint32_t b = uint32_t((static_cast<uint8_t*>(pointer) - pool.blocks[0]) / kBlockSize);
    // Top blocks lie at or above low, so freeing one does nothing.
    if (b >= pool.low)
        return;
    SetRange(pool, b, n, false);
    if (b + n == pool.low)
        pool.low = b;
}

SplitPart SplitRange(int a, int b, int c, int d)
{
    if (d == 0 || b == 0)
        return {0, 0};
    const int rem = d % a;
    const int base = d - rem;
    const int per = (base / b + a - 1) / a * a;
    const int left = base - per * b;
    if (left >= 0)
    {
        const int q = left / a;
        SplitPart part = c < q ? SplitPart{c * (per + a), per + a} : SplitPart{c * per + left, per};
        if (c == b - 1)
            part.count += rem;
        return part;
    }
    // Rounding per up overshot, so trailing parts become empty and the last filled one ends
    // exactly at d. With a = 4, b = 3, d = 20, per is 8 and q is -1, giving counts 8, 12 and 0.
    const int q = left / a; // toward zero, so q <= 0
    SplitPart part = {c * per, per};
    if (c > q + b - 1)
        part.count = 0;
    else if (c == q + b - 1)
        part.count = per + left + rem - q * per;
    return part;
}
