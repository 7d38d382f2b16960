/*
 * Manages two kinds of descriptor storage. The heap allocators plug into D3D12BlockAllocator:
 * CreatePage supplies a whole heap or a slice of a shared one, DescribeBlock copies the page's
 * start handles into an allocation, and the GetBlock functions turn these into the address of a
 * single descriptor. D3D12CpuDescriptorPool hands out single descriptors from heaps of 256 and
 * takes them back at once, without waiting for a fence. The null descriptors are views without a
 * resource, kept in slots of such a pool.
 */
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

D3D12NullDescriptors g_D3D12NullDescriptors;

namespace
{
// Indexed by the D3D12 heap type value, which is why CreateDescriptorAllocators can cast its loop
// counter to the type.
D3D12DescriptorHeapAllocator* s_Allocators[2] = {};

ID3D12DescriptorHeap* CreateHeap(D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count, D3D12_DESCRIPTOR_HEAP_FLAGS flags)
{
    D3D12_DESCRIPTOR_HEAP_DESC desc = {type, count, flags, 0};
    ID3D12DescriptorHeap* heap = nullptr;
    if (FAILED(GetD3D12Device()->CreateDescriptorHeap(&desc, SORVI_IID(ID3D12DescriptorHeap),
                                                      reinterpret_cast<void**>(&heap))))
        return nullptr;
    SetDebugNameFormat(heap, "DescriptorHeap_%d_%llx", static_cast<int>(type),
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(heap)));
    return heap;
}

D3D12_CPU_DESCRIPTOR_HANDLE CpuStart(ID3D12DescriptorHeap* heap)
{
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
    return handle;
}

D3D12_GPU_DESCRIPTOR_HANDLE GpuStart(ID3D12DescriptorHeap* heap)
{
    D3D12_GPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetGPUDescriptorHandleForHeapStart(&handle);
    return handle;
}
} // namespace

// Sizes must divide by 32, the blocks in a page: 32768 gives 1024 descriptors per block, 2048
// gives 64, 256 gives 8 and 128 gives 4. D3D12 allows no more than 2048 samplers in a
// shader-visible heap.
uint32_t D3D12DescriptorHeapAllocator::DescriptorsPerPage(D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    switch (type)
    {
    case D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV:
        return 32768;
    case D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER:
        return 2048;
    case D3D12_DESCRIPTOR_HEAP_TYPE_RTV:
        return 256;
    case D3D12_DESCRIPTOR_HEAP_TYPE_DSV:
        return 128;
    default:
        return 16384;
    }
}

D3D12DescriptorHeapAllocator::~D3D12DescriptorHeapAllocator()
{
    // Must happen here, while the DestroyPage override and m_SharedHeaps still exist; the base
    // destructor could reach neither.
    ReleaseAll();
}

bool D3D12DescriptorHeapAllocator::AddSharedHeap()
{
    const uint32_t perPage = DescriptorsPerPage(m_Type);
    // Below binding tier 3, a shader-visible heap is limited to 1000000 descriptors. Eight slices
    // of 32768 make 262144, which fits, so eight is kept.
    uint32_t slices = 8;
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    if (SUCCEEDED(GetD3D12Device()->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options))) &&
        options.ResourceBindingTier < D3D12_RESOURCE_BINDING_TIER_3 && slices * perPage > 1000000)
        slices = 1000000 / perPage;
    ID3D12DescriptorHeap* heap = CreateHeap(m_Type, perPage * slices, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
    if (heap == nullptr)
        return false;
    // The free mask has one set bit per slice: eight slices give 0xFF. The slice count has to stay
    // below 32 for this shift.
    m_SharedHeaps.push_back(
        {heap, CpuStart(heap), GpuStart(heap), (1u << slices) - 1, g_D3D12DescriptorIncrements[m_Type], slices});
    return true;
}

D3D12BlockPage* D3D12DescriptorHeapAllocator::CreatePage()
{
    D3D12DescriptorPage* page = new D3D12DescriptorPage();
    const uint32_t perPage = DescriptorsPerPage(m_Type);
    page->increment = g_D3D12DescriptorIncrements[m_Type];
    if (m_Type != D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV)
    {
        // D3D12 does not allow render-target and depth-stencil heaps to be shader visible, so
        // their pages keep a zero GPU handle.
        const bool visible = m_Type != D3D12_DESCRIPTOR_HEAP_TYPE_RTV && m_Type != D3D12_DESCRIPTOR_HEAP_TYPE_DSV;
        page->heap = CreateHeap(m_Type, perPage,
                                visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
        if (page->heap != nullptr)
        {
            page->cpuStart = CpuStart(page->heap);
            page->gpuStart = visible ? GpuStart(page->heap) : D3D12_GPU_DESCRIPTOR_HANDLE{};
        }
        return page;
    }
    // The first pass looks for a free slice in the existing heaps. If there is none, a heap is
    // added and the second pass takes its first slice.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        for (SharedHeap& shared : m_SharedHeaps)
        {
            if (shared.freeSlices == 0)
                continue;
            const int slice = __builtin_ctz(shared.freeSlices);
            shared.freeSlices &= ~(1u << slice);
            // With an increment of 32, slice 2 starts 32 * 32768 * 2 = 2097152 bytes into the
            // heap. The same offset serves the CPU and the GPU handle.
            const uint64_t offset = static_cast<uint64_t>(shared.increment) * perPage * slice;
            page->heap = shared.heap;
            page->cpuStart.ptr = shared.cpuStart.ptr + offset;
            page->gpuStart.ptr = shared.gpuStart.ptr + offset;
            return page;
        }
        if (!AddSharedHeap())
            break;
    }
    // Reached when no shared heap could be made. The page then has a null heap and zero start
    // handles, and DescribeBlock passes these on to the allocation.
    return page;
}

void D3D12DescriptorHeapAllocator::DestroyPage(D3D12BlockPage* base)
{
    D3D12DescriptorPage* page = static_cast<D3D12DescriptorPage*>(base);
    // Outside the CBV/SRV/UAV type a page owns its heap and releases it. Pages of that type borrow
    // a slice, so the heap outlives them until its last slice is back.
    if (m_Type != D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV)
    {
        if (page->heap != nullptr)
            page->heap->Release();
        delete page;
        return;
    }
    const uint32_t perPage = DescriptorsPerPage(m_Type);
    for (size_t i = 0; i < m_SharedHeaps.size(); ++i)
    {
        SharedHeap& shared = m_SharedHeaps[i];
        if (shared.heap != page->heap)
            continue;
        // Reverses the offset made in CreatePage: 2097152 / (32 * 32768) gives slice 2 again.
        const uint64_t slice =
            (page->cpuStart.ptr - shared.cpuStart.ptr) / (static_cast<uint64_t>(shared.increment) * perPage);
        shared.freeSlices |= 1u << slice;
        // The last slice is back, so the heap goes too. The erase invalidates shared, which is why
        // the loop is left right afterwards.
        if (shared.freeSlices == (1u << shared.slices) - 1)
        {
            shared.heap->Release();
            m_SharedHeaps.erase(m_SharedHeaps.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    delete page;
}

// Stores the start of the page, not of the block: Allocate sets blockIndex after this call, and
// the GetBlock functions add the block's offset later.
void D3D12DescriptorHeapAllocator::DescribeBlock(D3D12BlockPage* base, D3D12BlockAllocation& allocation)
{
    const D3D12DescriptorPage* page = static_cast<const D3D12DescriptorPage*>(base);
    allocation.heapType = static_cast<uint32_t>(m_Type);
    allocation.cpuStart = page->cpuStart;
    allocation.gpuStart = page->gpuStart;
    allocation.heap = page->heap;
    allocation.used = 0;
    allocation.increment = page->increment;
    allocation.perBlock = DescriptorsPerBlock(m_Type);
}

// Block 3 of a sampler page, k = 5 and an increment of 32 give (3 * 64 + 5) * 32 = 6304 bytes past
// the page start. Nothing checks k; a value of perBlock or more lands in the next block.
D3D12_CPU_DESCRIPTOR_HANDLE GetBlockCpuHandle(const D3D12BlockAllocation& block, uint32_t k)
{
    return {block.cpuStart.ptr +
            (static_cast<SIZE_T>(block.blockIndex) * block.perBlock + k) * static_cast<SIZE_T>(block.increment)};
}

D3D12_GPU_DESCRIPTOR_HANDLE GetBlockGpuHandle(const D3D12BlockAllocation& block, uint32_t k)
{
    return {block.gpuStart.ptr +
            (static_cast<uint64_t>(block.blockIndex) * block.perBlock + k) * static_cast<uint64_t>(block.increment)};
}

// Needs the device and g_D3D12DescriptorIncrements to be ready, since Setup creates the first page
// right away. An allocator that already exists is kept, so a repeated call changes nothing.
void CreateDescriptorAllocators()
{
    for (int type = 0; type < 2; ++type)
    {
        if (s_Allocators[type] != nullptr)
            continue;
        s_Allocators[type] = new D3D12DescriptorHeapAllocator(static_cast<D3D12_DESCRIPTOR_HEAP_TYPE>(type));
        s_Allocators[type]->Setup();
    }
}

// Waits for no fence, so the GPU must have finished with the descriptors before this is called.
void DestroyDescriptorAllocators()
{
    for (D3D12DescriptorHeapAllocator*& allocator : s_Allocators)
    {
        delete allocator; // releases everything first
        allocator = nullptr;
    }
}

void AdvanceDescriptorAllocators(uint64_t completed, uint64_t next)
{
    for (D3D12DescriptorHeapAllocator* allocator : s_Allocators)
        if (allocator != nullptr)
            allocator->RetireFrame(completed, next);
}

D3D12DescriptorHeapAllocator* GetDescriptorAllocator(int type)
{
    return type >= 0 && type < 2 ? s_Allocators[type] : nullptr;
}

// Deletes the heap records even if descriptors are still out. Their heap pointers would then
// dangle, so they must be given back before the pool goes.
D3D12CpuDescriptorPool::~D3D12CpuDescriptorPool()
{
    for (D3D12CpuDescriptorHeap* heap : m_Heaps)
    {
        if (heap->heap != nullptr)
            heap->heap->Release();
        delete heap;
    }
}

D3D12CpuDescriptor D3D12CpuDescriptorPool::Allocate()
{
    // m_Current is either null or a heap with a free slot. The scan is needed only after the last
    // heap ran full, and it finds slots freed in older heaps before a new heap is made.
    if (m_Current == nullptr)
    {
        for (D3D12CpuDescriptorHeap* heap : m_Heaps)
            if (!heap->freeSlots.empty())
            {
                m_Current = heap;
                break;
            }
    }
    if (m_Current == nullptr)
    {
        D3D12_DESCRIPTOR_HEAP_DESC desc = {m_Type, kD3D12CpuHeapSize, m_Flags, 0};
        D3D12CpuDescriptorHeap* made = new D3D12CpuDescriptorHeap();
        if (FAILED(GetD3D12Device()->CreateDescriptorHeap(&desc, SORVI_IID(ID3D12DescriptorHeap),
                                                          reinterpret_cast<void**>(&made->heap))))
        {
            delete made;
            // The empty descriptor has a null heap, which callers can test and which Free ignores.
            return {};
        }
        made->cpuStart = CpuStart(made->heap);
        made->freeSlots.resize(kD3D12CpuHeapSize);
        // Filled in descending order because slots are taken from the back: the first allocation
        // gets slot 0, the next slot 1. Numbers 0 to 255 just fit a uint8_t.
        for (uint32_t k = 0; k < kD3D12CpuHeapSize; ++k)
            made->freeSlots[k] = static_cast<uint8_t>(255 - k);
        m_Heaps.push_back(made);
        m_Current = made;
    }
    D3D12CpuDescriptorHeap* heap = m_Current;
    const uint8_t slot = heap->freeSlots.back();
    heap->freeSlots.pop_back();
    // Drops a heap that has just run empty, so back() is never called on an empty list next time.
    m_Current = heap->freeSlots.empty() ? nullptr : heap;
    return {{heap->cpuStart.ptr + slot * static_cast<SIZE_T>(g_D3D12DescriptorIncrements[m_Type])}, heap};
}

void D3D12CpuDescriptorPool::Free(D3D12CpuDescriptor& descriptor)
{
    if (descriptor.heap == nullptr)
        return;
    // The slot is worked out from the handle: 96 bytes past the start with an increment of 32 is
    // slot 3. The descriptor must come from a pool of the same type, and freeing a second copy of
    // it would list the slot twice.
    const SIZE_T slot = (descriptor.handle.ptr - descriptor.heap->cpuStart.ptr) / g_D3D12DescriptorIncrements[m_Type];
    descriptor.heap->freeSlots.push_back(static_cast<uint8_t>(slot));
    descriptor = {};
}

void CreateNullDescriptors(D3D12CpuDescriptorPool& pool)
{
    ID3D12Device* device = GetD3D12Device();
    g_D3D12NullDescriptors.constantBuffer = pool.Allocate();
    D3D12_CONSTANT_BUFFER_VIEW_DESC constants = {};
    device->CreateConstantBufferView(&constants, g_D3D12NullDescriptors.constantBuffer.handle);

    // Without a resource D3D12 cannot infer the format or dimension, so a null view has to state
    // both. Reads through such a view return zero.
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UINT;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    g_D3D12NullDescriptors.texture = pool.Allocate();
    device->CreateShaderResourceView(nullptr, &view, g_D3D12NullDescriptors.texture.handle);
    // The dimension has to match what the shader declares, so buffers get a null view of their
    // own; the format and component mapping carry over.
    view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    g_D3D12NullDescriptors.buffer = pool.Allocate();
    device->CreateShaderResourceView(nullptr, &view, g_D3D12NullDescriptors.buffer.handle);

    D3D12_UNORDERED_ACCESS_VIEW_DESC access = {};
    access.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    access.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    g_D3D12NullDescriptors.unorderedAccess = pool.Allocate();
    device->CreateUnorderedAccessView(nullptr, nullptr, &access, g_D3D12NullDescriptors.unorderedAccess.handle);
}

void FreeNullDescriptors(D3D12CpuDescriptorPool& pool)
{
    // Goes through pointers so that Free resets the globals themselves. A second call then finds
    // null heaps and returns no slot twice.
    for (D3D12CpuDescriptor* descriptor : {&g_D3D12NullDescriptors.constantBuffer, &g_D3D12NullDescriptors.texture,
                                           &g_D3D12NullDescriptors.buffer, &g_D3D12NullDescriptors.unorderedAccess})
        pool.Free(*descriptor);
}
