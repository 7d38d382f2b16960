#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// The committed resource behind a vertex, index or general-purpose buffer.
// Target flags: bit 0 vertex buffer, bit 1 index buffer. Modes 1 and 2 live in
// the upload heap, in the generic-read state (vkd3d makes upload resources in
// no other), mode 3 allows unordered access, any other mode lives in the
// default heap, common. A buffer of size 0 is never made.
struct D3D12BufferResource
{
    uint32_t size = 0;
    uint32_t targetFlags = 0;
    int32_t mode = 0;
    ID3D12Resource* resource = nullptr;
    uint64_t gpuAddress = 0;
};

D3D12_RESOURCE_DESC GetBufferResourceDesc(uint32_t size, uint32_t targetFlags, int32_t mode);
// Makes, names ("Buffer-<target flags>-<size>") and addresses the resource;
// false (with the console line) when it cannot be made.
bool CreateBufferResource(D3D12BufferResource& buffer);
// A committed buffer of the read-back heap in the copy-destination state, for
// one read-back; null when it cannot be made.
ID3D12Resource* CreateReadbackBuffer(uint64_t bytes);
