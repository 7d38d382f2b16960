#pragma once

#include <cstddef>
#include <cstdint>

// Two-level segregated fit pools: constant-time allocation and free with
// immediate merging of neighbouring free blocks. The control structure sits
// at the start of the pool's own memory; the pool follows it.
//
// Block sizes are multiples of the pointer size; the smallest block holds the
// two free-list links, the largest block (and pool) is 2^30 bytes.

using TlsfControl = void*;
using TlsfPool = void*;

constexpr size_t kTlsfAlignSize = sizeof(void*);
constexpr int kTlsfSecondLevelLog2 = 5;
constexpr int kTlsfFirstLevelMax = 30;
constexpr size_t kTlsfMaxBlockSize = size_t(1) << kTlsfFirstLevelMax;

// Bytes the control structure takes at the start of the memory.
size_t TlsfControlSize();
// Bytes of a pool that no block can use (the first block's and the closing
// sentinel's size words).
size_t TlsfPoolOverhead();
// Smallest usable block.
size_t TlsfMinBlockSize();
// Smallest and largest memory TlsfCreateWithPool accepts.
size_t TlsfMinPoolBytes();
size_t TlsfMaxPoolBytes();

// Places the control structure and one pool in the memory; null (with a
// console message) when the size is outside the accepted range.
TlsfControl TlsfCreateWithPool(void* memory, size_t bytes);
TlsfPool TlsfGetPool(TlsfControl control);

void* TlsfMemalign(TlsfControl control, size_t alignment, size_t size);
void TlsfFree(TlsfControl control, void* block);
// Resizes in place when it can, else moves; a failure returns null and keeps
// the old block as it was.
void* TlsfRealloc(TlsfControl control, void* block, size_t alignment, size_t size);
// Usable size of a block; 0 for null.
size_t TlsfBlockSize(const void* block);
// The same for a block that is not null, read inline from the size word just
// before it (its low three bits are flags; bit 2 marks tail padding).
inline size_t TlsfUsedBlockSize(const void* block)
{
    size_t word = static_cast<const size_t*>(block)[-1];
    return (word & ~size_t(7)) - ((word & 4) ? sizeof(size_t) : 0);
}

// Integrity check of the lists, the bitmaps and the pool's blocks: 0 when
// sound, else minus the number of failed checks.
int TlsfCheck(TlsfControl control);

using TlsfWalker = void (*)(void* address, size_t size, int used, void* userData);
// Calls the walker for every block of the pool; without a walker each block
// is printed to the console.
void TlsfWalkPool(TlsfPool pool, TlsfWalker walker, void* userData);
