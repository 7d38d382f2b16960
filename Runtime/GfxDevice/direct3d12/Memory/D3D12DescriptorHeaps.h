#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BlockAllocator.h"

// Shader-visible descriptor heaps carved into blocks (a block allocator per
// heap type), and the CPU-only descriptor pools from which texture, buffer,
// sampler and null views are taken before they are copied into the blocks.

struct D3D12DescriptorPage : D3D12BlockPage
{
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart = {};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart = {};
    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t increment = 0;
};

class D3D12DescriptorHeapAllocator final : public D3D12BlockAllocator
{
public:
    explicit D3D12DescriptorHeapAllocator(D3D12_DESCRIPTOR_HEAP_TYPE type) : m_Type(type) {}
    ~D3D12DescriptorHeapAllocator() override;

    static uint32_t DescriptorsPerPage(D3D12_DESCRIPTOR_HEAP_TYPE type);
    static uint32_t DescriptorsPerBlock(D3D12_DESCRIPTOR_HEAP_TYPE type) { return DescriptorsPerPage(type) / 32; }
    int GetSharedHeapCount() const { return static_cast<int>(m_SharedHeaps.size()); }

protected:
    D3D12BlockPage* CreatePage() override;
    void DestroyPage(D3D12BlockPage* page) override;
    void DescribeBlock(D3D12BlockPage* page, D3D12BlockAllocation& allocation) override;

private:
    // A CBV/SRV/UAV heap whose slices of one page each are handed out.
    struct SharedHeap
    {
        ID3D12DescriptorHeap* heap;
        D3D12_CPU_DESCRIPTOR_HANDLE cpuStart;
        D3D12_GPU_DESCRIPTOR_HANDLE gpuStart;
        uint32_t freeSlices;
        uint32_t increment;
        uint32_t slices;
    };
    bool AddSharedHeap();

    D3D12_DESCRIPTOR_HEAP_TYPE m_Type;
    std::vector<SharedHeap> m_SharedHeaps;
};

// The CPU and GPU handles of descriptor k of a block.
D3D12_CPU_DESCRIPTOR_HANDLE GetBlockCpuHandle(const D3D12BlockAllocation& block, uint32_t k);
D3D12_GPU_DESCRIPTOR_HANDLE GetBlockGpuHandle(const D3D12BlockAllocation& block, uint32_t k);

// The device-wide CBV/SRV/UAV (type 0) and sampler (type 1) allocators.
void CreateDescriptorAllocators();
void DestroyDescriptorAllocators();
void AdvanceDescriptorAllocators(uint64_t completed, uint64_t next);
D3D12DescriptorHeapAllocator* GetDescriptorAllocator(int type);

struct D3D12CpuDescriptorHeap
{
    ID3D12DescriptorHeap* heap = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart = {};
    std::vector<uint8_t> freeSlots;
};

struct D3D12CpuDescriptor
{
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    D3D12CpuDescriptorHeap* heap = nullptr;
};

constexpr uint32_t kD3D12CpuHeapSize = 256;

// Not locked: its users call it from the device's thread.
class D3D12CpuDescriptorPool
{
public:
    D3D12CpuDescriptorPool(D3D12_DESCRIPTOR_HEAP_TYPE type, D3D12_DESCRIPTOR_HEAP_FLAGS flags)
        : m_Type(type), m_Flags(flags)
    {
    }
    ~D3D12CpuDescriptorPool();
    D3D12CpuDescriptorPool(const D3D12CpuDescriptorPool&) = delete;
    D3D12CpuDescriptorPool& operator=(const D3D12CpuDescriptorPool&) = delete;

    D3D12CpuDescriptor Allocate();
    void Free(D3D12CpuDescriptor& descriptor);
    int GetHeapCount() const { return static_cast<int>(m_Heaps.size()); }

private:
    D3D12_DESCRIPTOR_HEAP_TYPE m_Type;
    D3D12_DESCRIPTOR_HEAP_FLAGS m_Flags;
    std::vector<D3D12CpuDescriptorHeap*> m_Heaps;
    D3D12CpuDescriptorHeap* m_Current = nullptr;
};

// The views that stand in for unbound slots, taken from the type-0 pool.
struct D3D12NullDescriptors
{
    D3D12CpuDescriptor constantBuffer;
    D3D12CpuDescriptor texture;
    D3D12CpuDescriptor buffer;
    D3D12CpuDescriptor unorderedAccess;
};
extern D3D12NullDescriptors g_D3D12NullDescriptors;
void CreateNullDescriptors(D3D12CpuDescriptorPool& pool);
// Gives the four back to the pool they came from; they read as empty after.
void FreeNullDescriptors(D3D12CpuDescriptorPool& pool);
