#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Lays several arrays out in one allocation and points each at its place.
// An entry's pointer lies inside its parent entry's array (at the pointer
// offset from the array's start) or, without a parent, at the absolute
// address given as the pointer offset.
class LinearAllocationPlan
{
public:
    static constexpr int kMaxEntries = 32;
    static constexpr int kNoParent = -1;

    struct Entry
    {
        int parent;
        size_t offset;
        size_t size;
        uintptr_t pointerOffset;
    };

    LinearAllocationPlan() = default;

    // Returns the entry's index, or -1 when the plan is full.
    int AddArray(uintptr_t pointerOffset, int parent, size_t elementSize, size_t count, size_t alignment);
    // One allocation of the total size with the plan's alignment; then every
    // entry's pointer is set. The caller frees it under the same label.
    void* Allocate(MemoryLabel label);

    size_t GetTotalSize() const { return m_TotalSize; }
    int GetEntryCount() const { return m_EntryCount; }
    size_t GetAlignment() const { return m_Alignment; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    size_t m_TotalSize = 0;
    int m_EntryCount = 0;
    size_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries] = {};
};
