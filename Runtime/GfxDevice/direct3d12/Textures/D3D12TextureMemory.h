#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// What the texture manager asks of Direct3D 12 to place texture memory:
// allocation sizes, heaps, placed, reserved and committed resources, tile
// mappings, residency and the adapter's budget. The device's own answers
// come from D3D12DeviceTextureMemory; tests put a recording fake in its
// place to play an adapter that lavapipe is not (tiled resources, a budget).
class D3D12TextureMemory
{
public:
    virtual ~D3D12TextureMemory() = default;

    virtual uint64_t GetAllocationSize(const D3D12_RESOURCE_DESC& desc) = 0;
    // Tiled resources on an adapter with memory of its own, and the format
    // can be tiled.
    virtual bool CanSplit(const D3D12_RESOURCE_DESC& desc) = 0;
    virtual bool SupportsTiledResources() = 0;
    virtual bool IsUnifiedMemory() = 0;
    // A heap for non-target textures only; null when it cannot be made.
    virtual ID3D12Heap* CreateHeap(uint64_t bytes, bool l1Pool) = 0;
    virtual HRESULT CreatePlacedResource(ID3D12Heap* heap, uint64_t offset, const D3D12_RESOURCE_DESC& desc,
                                         ID3D12Resource** out) = 0;
    virtual HRESULT CreateCommittedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) = 0;
    virtual HRESULT CreateReservedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) = 0;
    // The standard mips' tile extents (up to 16) and the packed mips.
    virtual void GetResourceTiling(ID3D12Resource* resource, UINT& mipCount, D3D12_PACKED_MIP_INFO& packed,
                                   D3D12_SUBRESOURCE_TILING* tilings) = 0;
    // Maps regions to consecutive tiles of the heap from heapStart on (null
    // heap: unmaps them).
    virtual void MapTiles(ID3D12Resource* resource, UINT regionCount, const D3D12_TILED_RESOURCE_COORDINATE* starts,
                          const D3D12_TILE_REGION_SIZE* sizes, ID3D12Heap* heap, UINT heapStart) = 0;
    // False on a unified-memory adapter or without an adapter.
    virtual bool QueryBudget(uint64_t& budget, uint64_t& usage) = 0;
    virtual HRESULT Evict(ID3D12Heap* const* heaps, UINT count) = 0;
    virtual HRESULT MakeResident(ID3D12Heap* const* heaps, UINT count) = 0;
    virtual void WaitForIdle() = 0;
    // Released once the GPU no longer reads it.
    virtual void ReleaseLater(IUnknown* object) = 0;
    virtual void ReleaseNow(IUnknown* object) = 0;
};

class D3D12DeviceTextureMemory final : public D3D12TextureMemory
{
public:
    uint64_t GetAllocationSize(const D3D12_RESOURCE_DESC& desc) override;
    bool CanSplit(const D3D12_RESOURCE_DESC& desc) override;
    bool SupportsTiledResources() override;
    bool IsUnifiedMemory() override;
    ID3D12Heap* CreateHeap(uint64_t bytes, bool l1Pool) override;
    HRESULT CreatePlacedResource(ID3D12Heap* heap, uint64_t offset, const D3D12_RESOURCE_DESC& desc,
                                 ID3D12Resource** out) override;
    HRESULT CreateCommittedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) override;
    HRESULT CreateReservedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) override;
    void GetResourceTiling(ID3D12Resource* resource, UINT& mipCount, D3D12_PACKED_MIP_INFO& packed,
                           D3D12_SUBRESOURCE_TILING* tilings) override;
    void MapTiles(ID3D12Resource* resource, UINT regionCount, const D3D12_TILED_RESOURCE_COORDINATE* starts,
                  const D3D12_TILE_REGION_SIZE* sizes, ID3D12Heap* heap, UINT heapStart) override;
    bool QueryBudget(uint64_t& budget, uint64_t& usage) override;
    HRESULT Evict(ID3D12Heap* const* heaps, UINT count) override;
    HRESULT MakeResident(ID3D12Heap* const* heaps, UINT count) override;
    void WaitForIdle() override;
    void ReleaseLater(IUnknown* object) override;
    void ReleaseNow(IUnknown* object) override;
};
