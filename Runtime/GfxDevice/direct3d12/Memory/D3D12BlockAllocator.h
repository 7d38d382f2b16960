#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// Pages of 32 blocks that command contexts take and give back; a block given
// back becomes free again only once the GPU has finished the frame in which it
// was given back. Allocate, Free and RetireFrame are lock-free and may run on
// different threads; adding a page takes the lock. The page table is fixed
// (kMaxPages entries) so that it never moves under lock-free readers; a
// request beyond it is served by a dedicated page of its own, destroyed once
// the frame that freed it has completed.
constexpr int kD3D12BlocksPerPage = 32;
constexpr int kD3D12MaxBlockPages = 128;
constexpr int kD3D12DedicatedPage = -2;

// Every page record begins with its free mask (bit set = free).
struct D3D12BlockPage
{
    std::atomic<uint32_t> freeMask{0};
    virtual ~D3D12BlockPage() = default;
};

// One block as handed out: where it is, and the derived allocator's
// description of it (the descriptor or the scratch fields).
struct D3D12BlockAllocation
{
    int32_t pageIndex = -1;
    int32_t blockIndex = 0;
    D3D12BlockPage* page = nullptr;
    // Descriptor blocks.
    uint32_t heapType = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart = {};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart = {};
    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t increment = 0;
    uint32_t perBlock = 0;
    // Scratch blocks.
    uint64_t gpuAddress = 0;
    ID3D12Resource* resource = nullptr;
    uint8_t* cpuPointer = nullptr;
    // What the user has taken of the block (descriptors or bytes).
    uint32_t used = 0;

    bool HoldsBlock() const { return pageIndex != -1; }
};

class D3D12BlockAllocator
{
public:
    virtual ~D3D12BlockAllocator();

    // Adds the first page; the device's first RetireFrame opens a slot.
    void Setup();
    void Allocate(D3D12BlockAllocation& allocation);
    void Free(D3D12BlockAllocation& allocation);
    void RetireFrame(uint64_t completed, uint64_t next);
    void ReleaseAll();

    int GetPageCount() const { return m_PageCount.load(std::memory_order_acquire); }
    D3D12BlockPage* GetPage(int index) const { return m_Pages[index]; }
    int GetDedicatedPageCount();

protected:
    virtual D3D12BlockPage* CreatePage() = 0;
    virtual void DestroyPage(D3D12BlockPage* page) = 0;
    virtual void DescribeBlock(D3D12BlockPage* page, D3D12BlockAllocation& allocation) = 0;

private:
    struct Slot
    {
        std::atomic<uint64_t> fenceValue{~0ull};
        std::atomic<uint32_t> masks[kD3D12MaxBlockPages] = {};
        // Dedicated pages freed while this slot was current.
        std::vector<D3D12BlockPage*> dedicated;
    };

    void AddPage();
    void RecycleSlot(Slot& slot);
    Slot& CurrentSlot() { return m_Slots[(m_WriteIndex.load(std::memory_order_acquire) + 3) % 4]; }

    std::mutex m_Lock;
    D3D12BlockPage* m_Pages[kD3D12MaxBlockPages] = {};
    std::atomic<int> m_PageCount{0};
    std::atomic<int> m_WriteIndex{0};
    int m_ReadIndex = 0;
    Slot m_Slots[4];
    std::mutex m_DedicatedLock;
    int m_DedicatedLive = 0;
};
