#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"

// A compute buffer's resource: a default-heap buffer with unordered access,
// kept in the generic-read state between uses.
class ComputeBufferD3D12
{
public:
    virtual ~ComputeBufferD3D12();

    bool CreateResource(uint32_t size, uint32_t flags);
    // Remakes the resource at another size; copies data in when given.
    void SetData(uint32_t size, const void* data, uint32_t flags);
    // Hands the resource to the deferred releases.
    void Reset();

    uint32_t size = 0;
    ID3D12Resource* resource = nullptr;
};

// One compute buffer of the device: the buffer, its views and its counter.
struct ComputeBufferRecord
{
    ComputeBufferD3D12* buffer = nullptr;
    D3D12CpuDescriptor shaderView;
    D3D12CpuDescriptor unorderedView;
    ComputeBufferD3D12* counter = nullptr;
};

ComputeBufferRecord* FindComputeBuffer(ComputeBufferHandle handle);
void InsertComputeBuffer(ComputeBufferHandle handle, const ComputeBufferRecord& record);
void EraseComputeBuffer(ComputeBufferHandle handle);
// Every record goes, with its views and resources (the device's end).
void DestroyAllComputeBuffers(D3D12CpuDescriptorPool& pool);
