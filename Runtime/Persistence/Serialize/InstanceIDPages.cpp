/*
 * Makes and frees the pages behind the inline lookup and insertion. A page's live count tells when
 * its last identifier goes, and its array entry then returns to null, so a later Insert can make
 * it anew.
 */
#include "Runtime/Persistence/Serialize/InstanceIDPages.h"

#include <new>

InstanceIDPages::~InstanceIDPages()
{
    for (Page* page : m_Pages)
        LabelFree(page, m_Label);
}

// Call only while the page's entry is null, since an existing page would be overwritten and lost.
InstanceIDPages::Page* InstanceIDPages::MakePage(size_t pageIndex)
{
    if (pageIndex >= m_Pages.Size() && !m_Pages.Resize(pageIndex + 1, nullptr))
        return nullptr;
    void* memory =
        LabelAlloc(sizeof(Page), alignof(Page), m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Every entry starts without an identifier (file -1).
    Page* page = new (memory) Page();
    page->live = 0;
    m_Pages[pageIndex] = page;
    return page;
}

bool InstanceIDPages::Erase(int32_t instanceID)
{
    if (Find(instanceID) == nullptr)
        return false;
    // Id 2050 has index 1025: page 1, entry 1.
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
