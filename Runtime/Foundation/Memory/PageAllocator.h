#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Hands out large pages under one label and frees them all at once. Pages may
// be taken from several threads at once; FreeAll must not run meanwhile.
class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr size_t kPageAlignment = 128;
    // What the page table allows in total (for the out-of-memory message).
    static constexpr int64_t kMaxAllowedMemory = 268435456;

    void Init(const char* name, MemoryLabel label);
    // A new page of size bytes, or null (with an error) once the page table is full.
    void* Allocate(size_t size);
    void FreeAll();

    int GetPageCount() const;

private:
    MemoryLabel m_Label = kMemDefault;
    const char* m_Name = "";
    void* m_Pages[kMaxPages] = {};
    std::atomic<int32_t> m_PageCount{0};
};

// Fills one page at a time from a PageAllocator.
struct PagedBuffer
{
    static constexpr size_t kFirstPageSize = 32768;

    char* currentPage = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    PageAllocator* pageAllocator = nullptr;

    void Clear();
    // Remembers the allocator and takes a first page of 32 KB.
    void Init(PageAllocator* allocator);
    // Takes a new page of size bytes and makes it current with nothing used.
    void* Allocate(size_t size);
};
