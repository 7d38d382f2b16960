/*
 * Claims slots of a fixed page table with an atomic counter, so concurrent callers get different
 * slots without a lock. PagedBuffer only points at its current page: moving to another page or
 * clearing the buffer releases nothing, and the pages live until FreeAll empties the table.
 */
#include "Runtime/Foundation/Memory/PageAllocator.h"

#include <cstdio>

#include "Runtime/Foundation/Memory/MemoryReporting.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

void PageAllocator::Init(const char* name, MemoryLabel label)
{
    // Only the pointer is kept, so the string must outlive the allocator.
    m_Name = name ? name : "";
    m_Label = label;
    // Forgets the pages without releasing them; FreeAll has to come first when the allocator is
    // reused.
    m_PageCount.store(0, std::memory_order_relaxed);
}

void* PageAllocator::Allocate(size_t size)
{
    int32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kMaxPages)
    {
        // Keep the count at the table size so that it never wraps.
        m_PageCount.store(kMaxPages, std::memory_order_relaxed);
        char message[256];
        snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                 FormatBytes(kMaxAllowedMemory).CStr());
        MEMORY_LOG(message, kMemoryLogCoreError);
        return nullptr;
    }
    void* page = LabelAlloc(size, kPageAlignment, m_Label, 0, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::FreeAll()
{
    int count = GetPageCount();
    for (int i = 0; i < count; ++i)
    {
        LabelFree(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}

int PageAllocator::GetPageCount() const
{
    // Between a failed claim and its reset the counter can stand above the table size, hence the
    // clamp.
    int32_t count = m_PageCount.load(std::memory_order_relaxed);
    return count < kMaxPages ? count : kMaxPages;
}

void PagedBuffer::Clear()
{
    currentPage = nullptr;
    used = 0;
    capacity = 0;
    pageAllocator = nullptr;
}

void PagedBuffer::Init(PageAllocator* allocator)
{
    pageAllocator = allocator;
    Allocate(kFirstPageSize);
}

void* PagedBuffer::Allocate(size_t size)
{
    char* page = pageAllocator ? static_cast<char*>(pageAllocator->Allocate(size)) : nullptr;
    currentPage = page;
    used = 0;
    // Without a page the capacity is 0, so the buffer shows no room.
    capacity = page ? size : 0;
    return page;
}
