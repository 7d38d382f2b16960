#pragma once

#include <cstring>

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// What the graphics and compute halves of the context share: bindings that
// hold a reference, root signatures, descriptor heaps and their handles.
namespace D3D11Pipeline
{
template <class T> void Rebind(T*& slot, T* value)
{
    if (value != nullptr)
        value->AddRef();
    if (slot != nullptr)
        slot->Release();
    slot = value;
}

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

inline HRESULT MakeRootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc,
                                 ID3D12RootSignature** root)
{
    auto serialize = reinterpret_cast<PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY>(
        GetPlatformProcAddress(LoadPlatformLibrary("d3d12.dll"), "D3D12SerializeRootSignature"));
    if (serialize == nullptr)
        return E_FAIL;
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    HRESULT result = serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors);
    if (SUCCEEDED(result))
        result = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                             SORVI_IID(ID3D12RootSignature), reinterpret_cast<void**>(root));
    SafeRelease(blob);
    SafeRelease(errors);
    return result;
}

inline HRESULT MakeHeap(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, UINT count, bool visible,
                        ID3D12DescriptorHeap** heap)
{
    const D3D12_DESCRIPTOR_HEAP_DESC desc = {
        type, count, visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    return device->CreateDescriptorHeap(&desc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(heap));
}

inline D3D12_CPU_DESCRIPTOR_HANDLE CpuStart(ID3D12DescriptorHeap* heap, UINT index, UINT increment)
{
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
    handle.ptr += static_cast<SIZE_T>(index) * increment;
    return handle;
}

inline D3D12_GPU_DESCRIPTOR_HANDLE GpuStart(ID3D12DescriptorHeap* heap, UINT index, UINT increment)
{
    D3D12_GPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetGPUDescriptorHandleForHeapStart(&handle);
    handle.ptr += static_cast<UINT64>(index) * increment;
    return handle;
}

// A zeroed buffer of the upload heap (what unbound constant slots read).
inline HRESULT MakeZeroedUploadBuffer(ID3D12Device* device, UINT64 size, ID3D12Resource** resource)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_UPLOAD, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    HRESULT result =
        device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                        SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(resource));
    void* data = nullptr;
    if (SUCCEEDED(result))
        result = (*resource)->Map(0, nullptr, &data);
    if (SUCCEEDED(result))
    {
        memset(data, 0, size);
        (*resource)->Unmap(0, nullptr);
    }
    return result;
}
} // namespace D3D11Pipeline

namespace D3D11Pipeline
{
// A buffer of the default heap that unordered access writes, made in that
// state.
inline HRESULT MakeUnorderedBuffer(ID3D12Device* device, UINT64 size, ID3D12Resource** resource)
{
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    return device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                                           nullptr, SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(resource));
}
} // namespace D3D11Pipeline
