/*
 * Keeps the render targets that were last set and answers queries for them, putting the back
 * buffer's surface where the setup gave none. Construction starts the device from two file-wide
 * back-buffer records, and destruction drops the dynamic geometry buffer.
 */
#include "Runtime/GfxDevice/direct3d/D3DGfxDeviceBase.h"

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

namespace
{
constexpr int32_t kDynamicGeometryMode = 2;
constexpr int32_t kDynamicVertexBytes = 4 * 1024 * 1024;
constexpr int32_t kDynamicIndexBytes = 64 * 1024;

// One pair per process, not per device: each device built on this class starts from the same two
// records.
RenderSurface s_BackBufferColor;
RenderSurface s_BackBufferDepth;
} // namespace

D3DGfxDeviceBase::D3DGfxDeviceBase(MemoryLabel label) : GfxDevice(label)
{
    StartFromRecords(s_BackBufferColor, s_BackBufferDepth);
}

D3DGfxDeviceBase::~D3DGfxDeviceBase()
{
    DestroyDynamicGeometryBuffer();
}

void D3DGfxDeviceBase::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable ? 1 : 0;
}

void D3DGfxDeviceBase::SetRenderTargets(const RenderTargetSetup* setup)
{
    // The setup is dereferenced unchecked, so callers must pass one.
    m_ActiveTargets.Set(*setup);
}

RenderSurfaceHandle D3DGfxDeviceBase::GetActiveRenderColorSurface(int32_t index)
{
    return m_ActiveTargets.Color(index, m_BackBufferColor);
}

RenderSurfaceHandle D3DGfxDeviceBase::GetActiveRenderDepthSurface()
{
    return m_ActiveTargets.Depth(m_BackBufferDepth);
}

int32_t D3DGfxDeviceBase::GetActiveRenderTargetCount()
{
    return m_ActiveTargets.Count();
}

DynamicGeometryBuffer* D3DGfxDeviceBase::CreateDynamicGeometryBuffer()
{
    return CreateGenericDynamicGeometryBuffer(this, kDynamicGeometryMode, kDynamicVertexBytes, kDynamicIndexBytes);
}
