#pragma once

#include <cstddef>
#include <cstdint>

// A query's scratch memory: a bump arena inside its workspace block, given
// back by resetting the cursor in strictly nested order.
struct QueryArena
{
    uint8_t* begin;
    uint8_t* end;
    uint8_t* cursor;
    size_t size;

    void Reset(uint8_t* start, uint8_t* finish)
    {
        begin = cursor = start;
        end = finish;
        size = size_t(finish - start);
    }
    // size bytes at the cursor, the cursor moved to the next 16-byte
    // boundary after them; null when that passes the end.
    static void* Allocate(QueryArena& arena, size_t size);
};

struct CoverageMask;

// A pool of 1024 blocks of 32 bytes for coverage masks, taken from the arena:
// the bottom region [0, low) is allocated through the free bitmap, the top
// region [top, 1024) like a stack from the end.
struct BlockBitmap
{
    static constexpr int kBlockCount = 1024;
    static constexpr size_t kBlockSize = 32;

    uint32_t bitmap[32];
    uint32_t reserved0;
    uint32_t low;
    uint32_t top;
    uint32_t reserved1;
    uint8_t blocks[kBlockCount][kBlockSize];
    CoverageMask* fallback; // the job's full mask, handed out when the pool runs dry

    void Init(CoverageMask* full);
    static void* Allocate(BlockBitmap& pool, uint32_t blocks, bool fromTop);
    static void Free(BlockBitmap& pool, void* pointer, uint32_t blocks);
    static int FindFreeRun(const BlockBitmap& pool, uint32_t blocks);
};
static_assert(offsetof(BlockBitmap, blocks) == 144, "the blocks start at byte 144");
// 32928 bytes in the arena, of which the pointer takes the 64-bit size.
static_assert(sizeof(BlockBitmap) <= 32928 + 8, "the pool keeps its block size");

struct SplitPart
{
    int start;
    int count;
};
// Part c of b parts of d items, each aligned to a multiple of a.
SplitPart SplitRange(int a, int b, int c, int d);
