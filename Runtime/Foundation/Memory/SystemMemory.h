#pragma once

#include <cstddef>

// System heap primitives behind the allocators' pools and bookkeeping. Every
// block is at least 16-byte aligned. Large blocks are mapped pages; the rest
// comes from the C heap. The caller passes the block's size back on release.
void* MallocTracked(size_t size);
void* ReallocTracked(void* p, size_t newSize, size_t oldSize);
void FreeTracked(void* p, size_t size);

// Bytes currently taken from the system through these primitives.
size_t GetTrackedSystemMemory();
