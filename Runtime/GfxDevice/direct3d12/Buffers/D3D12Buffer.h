#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12BufferResource.h"

class GfxDeviceD3D12;

// A vertex, index or general-purpose buffer of the Direct3D 12 device. The
// dynamic modes (1 and 2) are written through a mapping; a dynamic buffer
// the GPU may still read gets a fresh resource before it is mapped again
// (the old one is released after its frame). The static modes are filled by
// copies, on the copy queue when the device thread fills them.
class GfxBufferD3D12 final : public GfxBuffer
{
public:
    GfxBufferD3D12(GfxDeviceD3D12& core, const GfxBufferDesc& desc, const void* initialData);
    ~GfxBufferD3D12() override;

    // A pointer to the byte at offset, or null.
    void* Map(uint32_t offset, uint32_t size);
    void Unmap();
    void Update(const void* data, bool copyQueueAllowed);

    ID3D12Resource* GetResource() const { return m_Resource.resource; }
    uint64_t GetGpuAddress() const { return m_Resource.gpuAddress; }
    // Written by the vertex- and index-buffer binding: the frame-fence value
    // after which the GPU no longer reads this buffer.
    void SetLastUseFenceValue(uint64_t value) { m_LastUse = value; }
    const D3D12_RANGE& GetWrittenRange() const { return m_Written; }

private:
    GfxDeviceD3D12& m_Core;
    D3D12BufferResource m_Resource;
    uint64_t m_LastUse = 0;
    D3D12_RANGE m_Written = {0, 0};
};
