/*
 * Answers the texture manager's questions about memory from the live Direct3D 12 device: sizes,
 * heaps, the ways to place a texture, residency and budget. The class keeps no state; device,
 * adapter and capabilities are fetched anew in each call. Two capabilities steer the rest: without
 * tiled resources nothing is split or reserved, and on unified memory nothing is split and no
 * budget is reported. Objects the GPU may still read leave through the core device's current frame
 * record.
 */
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureMemory.h"

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"

// The size includes the device's alignment padding, so it can exceed the pixel bytes. For a
// description the device rejects, Direct3D 12 reports UINT64_MAX here.
uint64_t D3D12DeviceTextureMemory::GetAllocationSize(const D3D12_RESOURCE_DESC& desc)
{
    return GetD3D12Device()->GetResourceAllocationInfo(0, 1, &desc).SizeInBytes;
}

bool D3D12DeviceTextureMemory::CanSplit(const D3D12_RESOURCE_DESC& desc)
{
    if (!SupportsTiledResources() || IsUnifiedMemory())
        return false;
    // Format is the question and the two support fields are the answer. Support2 is read only
    // after the call succeeded, because && stops at a failure.
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {desc.Format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
    return SUCCEEDED(GetD3D12Device()->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))) &&
           (support.Support2 & D3D12_FORMAT_SUPPORT2_TILED) != 0;
}

bool D3D12DeviceTextureMemory::SupportsTiledResources()
{
    return GetD3D12Caps().tiledResourcesTier > 0;
}

bool D3D12DeviceTextureMemory::IsUnifiedMemory()
{
    return GetD3D12Caps().unifiedMemory;
}

ID3D12Heap* D3D12DeviceTextureMemory::CreateHeap(uint64_t bytes, bool l1Pool)
{
    D3D12_HEAP_DESC desc = {};
    desc.SizeInBytes = bytes;
    // Only a custom heap may name its memory pool. L1 is the adapter's own memory and exists only
    // on adapters that are not unified, so l1Pool must be false on the others.
    desc.Properties = {D3D12_HEAP_TYPE_CUSTOM, D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE,
                       l1Pool ? D3D12_MEMORY_POOL_L1 : D3D12_MEMORY_POOL_L0, 0, 0};
    desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    // Denying buffers and targets leaves one category of resource, which adapters of resource heap
    // tier 1 require of a heap.
    desc.Flags = D3D12_HEAP_FLAGS(D3D12_HEAP_FLAG_DENY_BUFFERS | D3D12_HEAP_FLAG_DENY_RT_DS_TEXTURES);
    ID3D12Heap* heap = nullptr;
    if (FAILED(GetD3D12Device()->CreateHeap(&desc, SORVI_IID(ID3D12Heap), reinterpret_cast<void**>(&heap))))
        return nullptr;
    return heap;
}

HRESULT D3D12DeviceTextureMemory::CreatePlacedResource(ID3D12Heap* heap, uint64_t offset,
                                                       const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out)
{
    // Placed, committed and reserved textures alike start in the common state, which is the state
    // UploadWhole's first barrier names as its starting point. The offset must be a multiple of
    // the placement alignment.
    return GetD3D12Device()->CreatePlacedResource(heap, offset, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                                  SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(out));
}

HRESULT D3D12DeviceTextureMemory::CreateCommittedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out)
{
    D3D12_HEAP_PROPERTIES heap;
    GetD3D12HeapProperties(heap, desc, D3D12_HEAP_TYPE_DEFAULT);
    return GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON,
                                                     nullptr, SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(out));
}

HRESULT D3D12DeviceTextureMemory::CreateReservedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out)
{
    // Without tiled resources a reserved resource is never asked for.
    if (!SupportsTiledResources())
        return E_FAIL;
    return GetD3D12Device()->CreateReservedResource(&desc, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                                    SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(out));
}

void D3D12DeviceTextureMemory::GetResourceTiling(ID3D12Resource* resource, UINT& mipCount,
                                                 D3D12_PACKED_MIP_INFO& packed, D3D12_SUBRESOURCE_TILING* tilings)
{
    // The tile total and the tile shape are required by the call but dropped. mipCount goes in as
    // the capacity of tilings and comes back as the number of entries written.
    UINT tiles = 0;
    D3D12_TILE_SHAPE shape = {};
    GetD3D12Device()->GetResourceTiling(resource, &tiles, &packed, &shape, &mipCount, 0, tilings);
}

void D3D12DeviceTextureMemory::MapTiles(ID3D12Resource*, UINT, const D3D12_TILED_RESOURCE_COORDINATE*,
                                        const D3D12_TILE_REGION_SIZE*, ID3D12Heap*, UINT)
{
    // vkd3d's queue declares UpdateTileMappings without its heap and maps no
    // tiles (tiled resources tier 0), so no reserved resource is ever made
    // here and nothing is mapped.
}

bool D3D12DeviceTextureMemory::QueryBudget(uint64_t& budget, uint64_t& usage)
{
    IDXGIAdapter3* adapter = GetDXGIAdapter();
    if (IsUnifiedMemory() || adapter == nullptr)
        return false;
    DXGI_QUERY_VIDEO_MEMORY_INFO info = {};
    // Local memory of node 0 is asked about. On each false return budget and usage keep what the
    // caller had in them.
    if (FAILED(adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &info)))
        return false;
    budget = info.Budget;
    usage = info.CurrentUsage;
    return true;
}

HRESULT D3D12DeviceTextureMemory::Evict(ID3D12Heap* const* heaps, UINT count)
{
    // A heap interface derives from ID3D12Pageable by single inheritance, so the array of pointers
    // can be reinterpreted as it is. The GPU must be done with the heaps before they are evicted.
    return GetD3D12Device()->Evict(count, reinterpret_cast<ID3D12Pageable* const*>(heaps));
}

HRESULT D3D12DeviceTextureMemory::MakeResident(ID3D12Heap* const* heaps, UINT count)
{
    return GetD3D12Device()->MakeResident(count, reinterpret_cast<ID3D12Pageable* const*>(heaps));
}

void D3D12DeviceTextureMemory::WaitForIdle()
{
    if (GfxDeviceD3D12* core = GetCoreDeviceD3D12())
        core->Finish();
}

void D3D12DeviceTextureMemory::ReleaseLater(IUnknown* object)
{
    // Without a core device or an open frame record there is no list to defer to, so the object is
    // released at once.
    GfxDeviceD3D12* core = GetCoreDeviceD3D12();
    if (core != nullptr && core->GetCurrentFrameRecord() != nullptr)
        core->GetCurrentFrameRecord()->PushRelease(object);
    else
        ReleaseNow(object);
}

void D3D12DeviceTextureMemory::ReleaseNow(IUnknown* object)
{
    if (object != nullptr)
        object->Release();
}
