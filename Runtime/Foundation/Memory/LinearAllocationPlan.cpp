#include "Runtime/Foundation/Memory/LinearAllocationPlan.h"

#include <cstring>

int LinearAllocationPlan::AddArray(uintptr_t pointerOffset, int parent, size_t elementSize, size_t count,
                                   size_t alignment)
{
    if (m_EntryCount >= kMaxEntries || parent >= m_EntryCount || parent < kNoParent)
        return -1;
    if (alignment == 0)
        alignment = 1;
    Entry& entry = m_Entries[m_EntryCount];
    entry.parent = parent;
    entry.pointerOffset = pointerOffset;
    // Sizes that cannot be represented saturate; the allocation then refuses
    // the plan as an overflow.
    bool overflow = elementSize != 0 && count > SIZE_MAX / elementSize;
    entry.size = overflow ? SIZE_MAX : elementSize * count;
    size_t aligned =
        m_TotalSize > SIZE_MAX - (alignment - 1) ? SIZE_MAX : (m_TotalSize + alignment - 1) / alignment * alignment;
    entry.offset = aligned;
    m_TotalSize = aligned > SIZE_MAX - entry.size ? SIZE_MAX : aligned + entry.size;
    m_Alignment = ((m_Alignment - 1) | (alignment - 1)) + 1;
    return m_EntryCount++;
}

void* LinearAllocationPlan::Allocate(MemoryLabel label)
{
    char* block = static_cast<char*>(LabelAlloc(m_TotalSize, m_Alignment, label, 0, "", __LINE__));
    if (!block)
        return nullptr;
    for (int i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        uintptr_t base =
            entry.parent == kNoParent ? 0 : reinterpret_cast<uintptr_t>(block + m_Entries[entry.parent].offset);
        void* target = block + entry.offset;
        memcpy(reinterpret_cast<void*>(base + entry.pointerOffset), &target, sizeof(target));
    }
    return block;
}
