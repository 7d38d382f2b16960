#include "Runtime/Persistence/Serialize/InstanceIDPages.h"

#include <new>

InstanceIDPages::~InstanceIDPages()
{
    for (Page* page : m_Pages)
        LabelFree(page, m_Label);
}

bool InstanceIDPages::Insert(int32_t instanceID, const SerializedObjectIdentifier& identifier)
{
    if (instanceID <= 0 || (instanceID & 1) != 0 || identifier.serializedFileIndex == -1)
        return false;
    const size_t index = static_cast<size_t>(instanceID) / 2;
    const size_t pageIndex = index / kPageSize;
    if (pageIndex >= m_Pages.Size() && !m_Pages.Resize(pageIndex + 1, nullptr))
        return false;
    Page*& page = m_Pages[pageIndex];
    if (page == nullptr)
    {
        void* memory = LabelAlloc(sizeof(Page), alignof(Page), m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
        if (memory == nullptr)
            return false;
        page = new (memory) Page();
        page->live = 0;
        for (SerializedObjectIdentifier& entry : page->entries)
            entry = SerializedObjectIdentifier();
    }
    SerializedObjectIdentifier& entry = page->entries[index % kPageSize];
    if (entry.serializedFileIndex == -1)
    {
        ++page->live;
        ++m_Live;
    }
    entry = identifier;
    return true;
}

bool InstanceIDPages::Erase(int32_t instanceID)
{
    if (Find(instanceID) == nullptr)
        return false;
    const size_t index = static_cast<size_t>(instanceID) / 2;
    Page*& page = m_Pages[index / kPageSize];
    page->entries[index % kPageSize] = SerializedObjectIdentifier();
    --m_Live;
    if (--page->live == 0)
    {
        LabelFree(page, m_Label);
        page = nullptr;
    }
    return true;
}
