#pragma once

#include "Runtime/GfxDevice/Core/NullGfxDevice.h"

// What the Direct3D 9 and 11 devices have alike over the null device's
// answers: immediate mode as every drawing device has it (vertices into the
// dynamic geometry buffer, drawn at ImmediateEnd; the null device's draws
// nothing), and the dynamic geometry buffer they make, with usage mode 2,
// 4 MiB of vertices and 64 KiB of indices.
class D3DGfxDeviceBase : public NullGfxDevice
{
public:
    using NullGfxDevice::NullGfxDevice;

    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;

    void ImmediateVertex(float x, float y, float z) override { GfxDevice::ImmediateVertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { GfxDevice::ImmediateNormal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { GfxDevice::ImmediateColor(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { GfxDevice::ImmediateTexCoordAll(x, y, z); }
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override
    {
        GfxDevice::ImmediateTexCoord(unit, x, y, z);
    }
    void ImmediateBegin(int32_t primitiveType, int32_t channelMask) override
    {
        GfxDevice::ImmediateBegin(primitiveType, channelMask);
    }
    void ImmediateEnd() override { GfxDevice::ImmediateEnd(); }
};
