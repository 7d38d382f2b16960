#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

class GfxDevice;
class GfxDeviceD3D9;

// A vertex or index buffer of the Direct3D 9 device. Its usage mode picks
// the pool and lock flags: 0 and 3 managed (surviving a reset by
// themselves), 1 and 2 dynamic in the default pool, locked with discard
// (mode 2: with no-overwrite past the start). The Direct3D object is null
// when creation failed or while a reset let go of it.
class D3D9Buffer final : public GfxBuffer
{
public:
    explicit D3D9Buffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    ~D3D9Buffer() override { ReleaseNative(); }

    bool IsContentsLost() const override { return m_ContentsLost; }
    void MarkContentsLost() override { m_ContentsLost = true; }
    bool NeedsRecreation() const { return m_Desc.size != 0 && d3dBuffer == nullptr; }
    void ReleaseNative();
    bool IsDefaultPool() const { return m_Desc.mode == 1 || m_Desc.mode == 2; }
    // Makes the Direct3D object of the description (printing a failure).
    bool CreateNative(IDirect3DDevice9* device);
    // The lock flags of a write at `offset`.
    DWORD LockFlags(size_t offset) const;

    // IDirect3DVertexBuffer9 (target 1) or IDirect3DIndexBuffer9 (target 2).
    IDirect3DResource9* d3dBuffer = nullptr;
    bool m_ContentsLost = false;
};

// Default-pool buffers do not outlive a Reset: their Direct3D objects are
// let go before it and made again (contents lost) after it.
void ReleaseD3D9BuffersForReset(GfxDevice& device);
// The reset let go of the layer's texture bindings too: the device forgets
// what its samplers hold.
void RecreateD3D9BuffersAfterReset(GfxDeviceD3D9& device);
