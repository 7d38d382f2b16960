#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"

// Generation-checked handles. Each 32-bit entry holds, in bits 0-23, its own
// index while in use or the index of the next free entry while free, and in
// bits 24-31 its generation. A handle is index | generation << 24, so a handle
// whose entry was freed and allocated again no longer validates. Entry 0 is
// reserved: 0 is never a valid handle.
class HandlePool
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr uint32_t kGenerationShift = 24;
    // Indices run from 1 to 0xFFFFFE; 0xFFFFFF is the reserved entry's mark.
    static constexpr uint32_t kMaxEntries = kIndexMask;

    explicit HandlePool(MemoryLabel label);

    // A new handle, or 0 when no entry can be had (the pool is full or
    // destroyed, or memory ran out).
    uint32_t Allocate();
    // The index of a new handle, or 0 when none can be had.
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }

    // True when the handle's entry is in use with the handle's generation.
    bool IsValid(uint32_t handle) const;

    // Frees an index or a handle; its generation is not checked. Returns false
    // (and changes nothing) for the reserved entry, an index outside the pool
    // or an entry that is already free.
    bool Free(uint32_t indexOrHandle);
    // Frees every entry in use, in ascending order.
    void FreeAll();
    // Frees the storage; the pool hands out no more handles.
    void Destroy();

    size_t EntryCount() const { return m_Entries.Size(); }

private:
    bool InUse(uint32_t index) const { return (m_Entries[index] & kIndexMask) == index; }

    DynamicArray<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};
