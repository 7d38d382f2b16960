/*
 * Hands out and takes back generation-checked handles, with the free list threaded through the
 * entries themselves. The list ends at the index equal to the array size, which tells Allocate to
 * append an entry.
 */
#include "Runtime/Foundation/Utilities/HandlePool.h"

namespace
{
constexpr uint32_t kDestroyedHead = 0xFFFFFFFFu;
}

HandlePool::HandlePool(MemoryLabel label) : m_Entries(label), m_FreeHead(1)
{
    m_Entries.PushBack(kIndexMask);
}

uint32_t HandlePool::Allocate()
{
    if (m_FreeHead == m_Entries.Size())
    {
        // The free list is empty: a new entry whose next index lies past the end.
        if (m_FreeHead >= kMaxEntries || m_Entries.PushBack(m_FreeHead + 1) == nullptr)
            return 0;
    }
    if (m_FreeHead == 0 || m_FreeHead >= m_Entries.Size())
        return 0; // destroyed, or storage lost
    const uint32_t index = m_FreeHead;
    const uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    // On a new pool entry 1 holds 2: generation 0 becomes 1, the handle is 0x01000001 and the head
    // moves to 2. After 255 the generation wraps to 0.
    const uint32_t generation = ((entry >> kGenerationShift) + 1) & 0xFF;
    const uint32_t handle = index | (generation << kGenerationShift);
    m_Entries[index] = handle;
    return handle;
}

bool HandlePool::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.Size() && m_Entries[index] == handle;
}

bool HandlePool::Free(uint32_t indexOrHandle)
{
    const uint32_t index = indexOrHandle & kIndexMask;
    if (index == 0 || index >= m_Entries.Size() || !InUse(index))
        return false;
    // The generation bits are kept so that the next Allocate counts on from them.
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
    return true;
}

void HandlePool::FreeAll()
{
    for (uint32_t i = 1; i < m_Entries.Size(); ++i)
        if (InUse(i))
            Free(i);
}

void HandlePool::Destroy()
{
    m_Entries.ClearDealloc();
    // This differs from the emptied array's size, so Allocate does not start growing it again.
    m_FreeHead = kDestroyedHead;
}
