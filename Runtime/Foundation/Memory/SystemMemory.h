#pragma once

#include <cstddef>

// System heap primitives behind the allocators' pools and bookkeeping. Every
// block is at least 16-byte aligned. Large blocks are mapped pages; the rest
// comes from the C heap. The caller passes the block's size back on release.
void* MallocTracked(size_t size);
void* ReallocTracked(void* p, size_t newSize, size_t oldSize);
void FreeTracked(void* p, size_t size);

// A block of size bytes starting at a multiple of alignment (a power of two
// of at least the page size), for the heaps' address-aligned segments;
// released with FreeTracked.
void* MallocTrackedAligned(size_t size, size_t alignment);

// Bytes currently taken from the system through these primitives.
size_t GetTrackedSystemMemory();

// Released mapped blocks are kept for a while, for reuse by a block of the
// same length: a heap that empties a pool and soon needs one again (a scene
// unloaded, then the next loaded) gets pages already mapped and touched
// instead of faulting fresh ones in. Each call of TrimKeptMappings (once per
// frame, from the memory system's frame maintenance) ages them; those kept
// through more than kKeptMappingFrames calls, or all with releaseAll, go
// back to the system.
constexpr unsigned kKeptMappingFrames = 60;
void TrimKeptMappings(bool releaseAll);
// Address space held by kept mappings (not counted as tracked memory).
size_t GetKeptMappingBytes();

// Maps in, writable, the whole pages inside the range in one system call
// instead of one fault per page at the first write: for a large block that
// is about to be written from start to end (a fresh managed array that some
// other allocator took from the system). Only a hint: where the system
// cannot, the writes fault the pages in as usual. Ranges shorter than
// kPrefaultMinimumBytes are left alone (the call would cost more).
constexpr size_t kPrefaultMinimumBytes = size_t(64) * 1024;
void PrefaultPagesForWriting(void* begin, size_t size);

// Address space for a block that grows in place up to a fixed limit: the
// whole range is reserved at once without backing, each page is backed at
// its first write and all of them go back with the block. The block never
// moves, so readers may keep its address while it grows, and growing never
// copies it. Null when the system refuses the range. Pages written are not
// counted as tracked memory.
void* ReserveGrowableRange(size_t limit);
void ReleaseGrowableRange(void* p, size_t limit);
