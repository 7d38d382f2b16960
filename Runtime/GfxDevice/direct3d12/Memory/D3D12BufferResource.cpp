/*
 * Describes and creates committed D3D12 buffers. CreateBufferResource turns the size, flags and
 * mode of its argument into a description, a heap type and a starting state, then writes the
 * resource and its GPU address back into the same struct. CreateReadbackBuffer shares the
 * description but picks its own heap and state, and returns the bare resource.
 */
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

D3D12_RESOURCE_DESC GetBufferResourceDesc(uint32_t size, uint32_t targetFlags, int32_t mode)
{
    // D3D12 accepts a buffer only as a one-row, one-mip, single-sample resource of unknown format
    // in row-major layout; the byte size goes in the width.
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    if (mode == 3)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    // Target flags 1 in mode 0 set just the deny flag, flags 4 in mode 3 set both flags, and flags
    // 4 in mode 0 set neither.
    if ((targetFlags & 3) != 0 || mode == 3)
        desc.Flags |= D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE;
    return desc;
}

bool CreateBufferResource(D3D12BufferResource& buffer)
{
    const D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(buffer.size, buffer.targetFlags, buffer.mode);
    const bool upload = buffer.mode == 1 || buffer.mode == 2;
    D3D12_HEAP_PROPERTIES heap = {};
    GetD3D12HeapProperties(heap, desc, upload ? D3D12_HEAP_TYPE_UPLOAD : D3D12_HEAP_TYPE_DEFAULT);
    // vkd3d makes upload-heap resources only in the generic-read state, so
    // both upload modes start there; the others start common.
    const D3D12_RESOURCE_STATES state = upload ? D3D12_RESOURCE_STATE_GENERIC_READ : D3D12_RESOURCE_STATE_COMMON;
    // An empty buffer is refused here: the driver beneath does not survive one.
    HRESULT result = E_INVALIDARG;
    // Overwrites the pointer without releasing it, so a resource held here from before must
    // already be released or owned elsewhere.
    buffer.resource = nullptr;
    if (buffer.size != 0)
        result = GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                           SORVI_IID(ID3D12Resource),
                                                           reinterpret_cast<void**>(&buffer.resource));
    // Size 0 also ends here, with the preset E_INVALIDARG, and is logged as 0x80070057. The fields
    // are cleared so that a failed buffer holds no stale address.
    if (FAILED(result))
    {
        PrintfConsole("d3d12: failed to create a buffer of size %d [0x%X]\n", static_cast<int>(buffer.size),
                      static_cast<unsigned>(result));
        buffer.resource = nullptr;
        buffer.gpuAddress = 0;
        return false;
    }
    SetDebugNameFormat(buffer.resource, "Buffer-%i-%i", static_cast<int>(buffer.targetFlags),
                       static_cast<int>(buffer.size));
    buffer.gpuAddress = buffer.resource->GetGPUVirtualAddress();
    return true;
}

ID3D12Resource* CreateReadbackBuffer(uint64_t bytes)
{
    const D3D12_RESOURCE_DESC desc = GetBufferResourceDesc(uint32_t(bytes), 0, 0);
    // D3D12 requires read-back resources to start in the copy-destination state and to stay in it.
    // The caller owns the returned reference.
    const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_READBACK, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                        D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    ID3D12Resource* buffer = nullptr;
    if (FAILED(GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                         D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                         SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&buffer))))
        return nullptr;
    return buffer;
}
