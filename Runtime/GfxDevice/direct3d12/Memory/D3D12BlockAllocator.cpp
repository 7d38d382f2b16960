/*
 * Hands out blocks from pages that each carry an atomic 32-bit free mask, and takes them back
 * through a ring of four slots. Allocate clears a bit in a page's mask; Free does not set it again
 * but notes it in the current slot. RetireFrame stamps that slot with a fence value, recycles the
 * older slots whose fence has passed, which returns their bits to the pages, and opens the next
 * slot. Derived classes supply the pages and describe their blocks.
 */
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BlockAllocator.h"

// Releases nothing, because the derived DestroyPage can no longer be called here; a derived
// destructor has to call ReleaseAll itself.
D3D12BlockAllocator::~D3D12BlockAllocator() = default;

void D3D12BlockAllocator::Setup()
{
    AddPage();
}

void D3D12BlockAllocator::AddPage()
{
    const int count = m_PageCount.load(std::memory_order_acquire);
    if (count >= kD3D12MaxBlockPages)
        return;
    for (Slot& slot : m_Slots)
        slot.masks[count].store(0, std::memory_order_relaxed);
    D3D12BlockPage* page = CreatePage();
    page->freeMask.store(~0u, std::memory_order_relaxed);
    m_Pages[count] = page;
    // Stored last, with release order, so a thread that sees the new count also sees the page
    // pointer and the cleared slot masks.
    m_PageCount.store(count + 1, std::memory_order_release);
}

void D3D12BlockAllocator::Allocate(D3D12BlockAllocation& allocation)
{
    // Kept across retries, so pages already found full are not scanned again within this call.
    int index = 0;
    for (;;)
    {
        const int count = m_PageCount.load(std::memory_order_acquire);
        for (; index < count; ++index)
        {
            D3D12BlockPage* page = m_Pages[index];
            uint32_t mask = page->freeMask.load(std::memory_order_acquire);
            while (mask != 0)
            {
                const int block = __builtin_ctz(mask);
                // A failed exchange reloads mask, so the lowest free bit is picked afresh. A mask
                // of 0b1100 gives block 2 and leaves 0b1000.
                if (page->freeMask.compare_exchange_weak(mask, mask & ~(1u << block), std::memory_order_acq_rel))
                {
                    allocation.page = page;
                    DescribeBlock(page, allocation);
                    allocation.blockIndex = block;
                    allocation.pageIndex = index;
                    return;
                }
            }
        }
        if (count >= kD3D12MaxBlockPages)
            break;
        if (m_Lock.try_lock())
        {
            // Another thread may have added a page meanwhile; the scan goes on
            // from where it stopped either way.
            if (m_PageCount.load(std::memory_order_acquire) == count)
                AddPage();
            m_Lock.unlock();
        }
        else
        {
            // Taking and dropping the lock just waits for the thread that is adding a page; the
            // loop then looks at the new count.
            m_Lock.lock();
            m_Lock.unlock();
        }
    }
    // The table is full: a page of its own for this one request.
    D3D12BlockPage* page = CreatePage();
    // Block 0 is taken at once. The page never enters m_Pages, so no scan reaches its other bits.
    page->freeMask.store(~1u, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_DedicatedLock);
        ++m_DedicatedLive;
    }
    allocation.page = page;
    DescribeBlock(page, allocation);
    allocation.blockIndex = 0;
    allocation.pageIndex = kD3D12DedicatedPage;
}

void D3D12BlockAllocator::Free(D3D12BlockAllocation& allocation)
{
    if (allocation.pageIndex == -1)
        return;
    Slot& slot = CurrentSlot();
    if (allocation.pageIndex == kD3D12DedicatedPage)
    {
        std::lock_guard<std::mutex> lock(m_DedicatedLock);
        slot.dedicated.push_back(allocation.page);
    }
    else
        slot.masks[allocation.pageIndex].fetch_or(1u << allocation.blockIndex, std::memory_order_acq_rel);
    // The handles and addresses keep their old values; pageIndex is what tells that nothing is
    // held, and it makes a second Free do nothing.
    allocation.pageIndex = -1;
    allocation.page = nullptr;
}

void D3D12BlockAllocator::RecycleSlot(Slot& slot)
{
    const int count = m_PageCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        // Works on a snapshot: if 0b0101 is read and bit 3 arrives before the xor, 0b1101 becomes
        // 0b1000 and block 3 waits for the next pass.
        const uint32_t mask = slot.masks[i].load(std::memory_order_acquire);
        if (mask == 0)
            continue;
        m_Pages[i]->freeMask.fetch_or(mask, std::memory_order_acq_rel);
        // Bits freed meanwhile into this slot survive.
        slot.masks[i].fetch_xor(mask, std::memory_order_acq_rel);
    }
    std::vector<D3D12BlockPage*> dedicated;
    {
        std::lock_guard<std::mutex> lock(m_DedicatedLock);
        dedicated.swap(slot.dedicated);
        m_DedicatedLive -= static_cast<int>(dedicated.size());
    }
    for (D3D12BlockPage* page : dedicated)
        DestroyPage(page);
}

void D3D12BlockAllocator::RetireFrame(uint64_t completed, uint64_t next)
{
    const int write = m_WriteIndex.load(std::memory_order_acquire);
    if (write != m_ReadIndex)
        m_Slots[(write + 3) % 4].fenceValue.store(next, std::memory_order_release);
    while (m_ReadIndex != write)
    {
        Slot& slot = m_Slots[m_ReadIndex];
        // Slots are in fence order, so the first unfinished one ends the walk. With completed at 5
        // and slots stamped 4, 5 and 6, two are recycled and the third stays.
        if (slot.fenceValue.load(std::memory_order_acquire) > completed)
            break;
        RecycleSlot(slot);
        m_ReadIndex = (m_ReadIndex + 1) % 4;
    }
    m_Slots[write].fenceValue.store(~0ull, std::memory_order_release);
    m_WriteIndex.store((write + 1) % 4, std::memory_order_release);
}

void D3D12BlockAllocator::ReleaseAll()
{
    // Fences are ignored here, so the GPU must be done with the blocks. This runs before the count
    // is reset because RecycleSlot walks the pages up to that count.
    for (Slot& slot : m_Slots)
        RecycleSlot(slot);
    const int count = m_PageCount.exchange(0, std::memory_order_acq_rel);
    for (int i = 0; i < count; ++i)
    {
        DestroyPage(m_Pages[i]);
        m_Pages[i] = nullptr;
    }
    m_ReadIndex = 0;
    m_WriteIndex.store(0, std::memory_order_release);
}

int D3D12BlockAllocator::GetDedicatedPageCount()
{
    std::lock_guard<std::mutex> lock(m_DedicatedLock);
    return m_DedicatedLive;
}
