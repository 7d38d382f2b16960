#pragma once

#include "Runtime/GfxDevice/Core/ActiveRenderTargets.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBaseOperations.def"

// What the Direct3D 9 and 11 devices have alike: the start-up state of the
// device records (the back-buffer records of the family, one colour and one
// depth, neither bound to an API surface), the bound targets as the
// render-target setup gave them (the back buffer where none is), the user's
// backface switch, and the dynamic geometry buffer they make, with usage
// mode 2, 4 MiB of vertices and 64 KiB of indices. Immediate mode is
// GfxDevice's (vertices into that buffer, drawn at ImmediateEnd).
class D3DGfxDeviceBase : public GfxDevice
{
public:
    explicit D3DGfxDeviceBase(MemoryLabel label);
    ~D3DGfxDeviceBase() override;

#define GFX_OP(slot, base, client, Ret, Name, ...)                                                                     \
    GFX_DEVICE_OPERATION(GFX_D3D_BASE_##Name, Ret, Name __VA_OPT__(, ) __VA_ARGS__)
#include "Runtime/GfxDevice/Core/GfxDeviceOperations.def"

private:
    ActiveRenderTargets m_ActiveTargets;
};
