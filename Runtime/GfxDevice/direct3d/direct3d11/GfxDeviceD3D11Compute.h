#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// A compute buffer of the Direct3D 11 device, under its buffer id: the
// buffer, the views shaders read and write it by (none below feature level
// 11.0) and its type flags (0x1 raw, 0x2 append, 0x4 counter, 0x100 indirect
// arguments; none: structured). A failed creation keeps a record of nulls.
struct ComputeBufferD3D11
{
    ID3D11Buffer* buffer = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11UnorderedAccessView* unorderedView = nullptr;
    uint32_t flags = 0;
};

// The record of a buffer id, or null.
const ComputeBufferD3D11* FindD3D11ComputeBuffer(ComputeBufferHandle handle);
