#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

// Copies subresource 0 of a texture of a format out through a readback
// buffer and gives the first bytes of its first row.
inline std::vector<uint8_t> ReadD3D12Texture(GfxDeviceD3D12& device, ID3D12Resource* texture, DXGI_FORMAT format,
                                             UINT width, UINT height, size_t bytes, UINT subresource = 0)
{
    // What the current context recorded runs first.
    device.Flush();
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(65536);
    D3D12GraphicsContext* context = device.AcquireContext();
    context->TrackResourceState(texture, D3D12_RESOURCE_STATE_COPY_SOURCE);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = texture;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    from.SubresourceIndex = subresource;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint.Footprint = {format, width, height, 1, 256};
    const D3D12_BOX box = {0, 0, 0, width, height, 1};
    context->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, &box);
    device.ExecuteAndWait(context);
    context->Close();
    void* mapped = nullptr;
    const D3D12_RANGE all = {0, bytes};
    readback->Map(0, &all, &mapped);
    std::vector<uint8_t> out(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + bytes);
    readback->Unmap(0, nullptr);
    readback->Release();
    return out;
}
