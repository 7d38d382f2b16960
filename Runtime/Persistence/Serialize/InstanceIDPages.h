#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

// The remapper's reverse map, from the positive even instance ids it hands
// out (consecutively) to their identifiers: pages of consecutive ids, made on
// first use and freed when their last id goes, so that giving out ids in
// order writes memory in order, and a lookup is two array reads.
class InstanceIDPages
{
public:
    explicit InstanceIDPages(MemoryLabel label) : m_Pages(label), m_Label(label) {}
    ~InstanceIDPages();
    InstanceIDPages(const InstanceIDPages&) = delete;
    InstanceIDPages& operator=(const InstanceIDPages&) = delete;

    // Null for an id without an identifier.
    const SerializedObjectIdentifier* Find(int32_t instanceID) const
    {
        if (instanceID <= 0 || (instanceID & 1) != 0)
            return nullptr;
        const size_t index = static_cast<size_t>(instanceID) / 2;
        const size_t page = index / kPageSize;
        if (page >= m_Pages.Size() || m_Pages[page] == nullptr)
            return nullptr;
        const SerializedObjectIdentifier& entry = m_Pages[page]->entries[index % kPageSize];
        return entry.serializedFileIndex == -1 ? nullptr : &entry;
    }
    // Inserts or replaces; false for an id that is not positive and even, an
    // identifier of file -1, or when storage ran out (nothing changes then).
    bool Insert(int32_t instanceID, const SerializedObjectIdentifier& identifier)
    {
        if (instanceID <= 0 || (instanceID & 1) != 0 || identifier.serializedFileIndex == -1)
            return false;
        const size_t index = static_cast<size_t>(instanceID) / 2;
        const size_t pageIndex = index / kPageSize;
        Page* page = pageIndex < m_Pages.Size() ? m_Pages[pageIndex] : nullptr;
        if (page == nullptr && (page = MakePage(pageIndex)) == nullptr)
            return false;
        SerializedObjectIdentifier& entry = page->entries[index % kPageSize];
        if (entry.serializedFileIndex == -1)
        {
            ++page->live;
            ++m_Live;
        }
        entry = identifier;
        return true;
    }
    bool Erase(int32_t instanceID);
    size_t Size() const { return m_Live; }

private:
    static constexpr size_t kPageSize = 1024;
    struct Page
    {
        size_t live;
        SerializedObjectIdentifier entries[kPageSize];
    };

    // The empty page of the index, made on first use; null when storage ran out.
    Page* MakePage(size_t pageIndex);

    DynamicArray<Page*> m_Pages;
    size_t m_Live = 0;
    MemoryLabel m_Label;
};
