// The render state of a recording context: state objects, the state the
// next draw binds (kept until the pipeline is made), viewport and scissor in
// the target's rows, and the frame bracket.
#include <algorithm>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPass.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

// State objects are the render-state cache's copies of their descriptions:
// equal descriptions give one object for the life of the device.
DeviceBlendState* GfxDeviceVKBase::CreateBlendState(const BlendStateDesc& desc)
{
    return m_RenderStateCache != nullptr
               ? reinterpret_cast<DeviceBlendState*>(const_cast<BlendStateDesc*>(m_RenderStateCache->GetBlend(desc)))
               : nullptr;
}

DeviceDepthState* GfxDeviceVKBase::CreateDepthState(const DepthStateDesc& desc)
{
    return m_RenderStateCache != nullptr
               ? reinterpret_cast<DeviceDepthState*>(const_cast<DepthStateDesc*>(m_RenderStateCache->GetDepth(desc)))
               : nullptr;
}

DeviceStencilState* GfxDeviceVKBase::CreateStencilState(const StencilStateDesc& desc)
{
    return m_RenderStateCache != nullptr ? reinterpret_cast<DeviceStencilState*>(
                                               const_cast<StencilStateDesc*>(m_RenderStateCache->GetStencil(desc)))
                                         : nullptr;
}

DeviceRasterState* GfxDeviceVKBase::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RenderStateCache != nullptr
               ? reinterpret_cast<DeviceRasterState*>(const_cast<RasterStateDesc*>(m_RenderStateCache->GetRaster(desc)))
               : nullptr;
}

void GfxDeviceVKBase::SetBlendState(const DeviceBlendState* state)
{
    m_PendingState.blend = state;
}

void GfxDeviceVKBase::SetRasterState(const DeviceRasterState* state)
{
    m_PendingState.raster = state;
}

void GfxDeviceVKBase::SetDepthState(const DeviceDepthState* state)
{
    m_PendingState.depth = state;
}

void GfxDeviceVKBase::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // A pass without stencil settings keeps the state and reference set
    // before it (the deferred objects' stencil marks, say).
    if (state == nullptr)
        return;
    m_PendingState.stencil = state;
    m_PendingState.stencilRef = stencilRef;
}

void GfxDeviceVKBase::SetSRGBWrite(bool enable)
{
    m_PendingState.srgbWrite = enable;
}

bool GfxDeviceVKBase::GetSRGBWrite()
{
    return m_PendingState.srgbWrite;
}

void GfxDeviceVKBase::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable ? 1 : 0;
}

void GfxDeviceVKBase::SetForceCullMode(int32_t cullMode)
{
    m_PendingState.forceCullMode = cullMode;
}

// Wireframe needs the device's fillModeNonSolid feature.
void GfxDeviceVKBase::SetWireframe(bool wire)
{
    m_PendingState.wireframe = wire && GetGraphicsCaps().vk.hasWireframe;
}

bool GfxDeviceVKBase::GetWireframe()
{
    return m_PendingState.wireframe;
}

void GfxDeviceVKBase::SetInvertedWorldWinding(bool inverted)
{
    m_PendingState.invertedWinding = inverted;
}

RectInt GfxDeviceVKBase::ToTargetRect(const RectInt& rect) const
{
    // The back buffer's rows run from the top: engine rectangles, counted from
    // the bottom, are mirrored against its height.
    const RenderSurface* first = m_RenderPassManager != nullptr && m_RenderPassManager->GetBinding().colorCount > 0
                                     ? m_RenderPassManager->GetBinding().color[0]
                                     : nullptr;
    if (first == nullptr || first->backBuffer == 0)
        return rect;
    return ClampRangeToBuffer(rect, first->height);
}

void GfxDeviceVKBase::SetViewport(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    m_PendingState.engineViewport = *rect;
    m_PendingState.viewport = ToTargetRect(*rect);
    if (!m_PendingState.scissorEnabled)
        m_PendingState.scissor = m_PendingState.viewport;
}

void GfxDeviceVKBase::SetScissorRect(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    m_PendingState.engineScissor = *rect;
    m_PendingState.scissor = ToTargetRect(*rect);
    m_PendingState.scissorEnabled = true;
}

void GfxDeviceVKBase::DisableScissor()
{
    m_PendingState.scissorEnabled = false;
    m_PendingState.scissor = m_PendingState.viewport;
}

// The rectangles as the engine set them; the pending state holds them in the
// target's own rows.
void GfxDeviceVKBase::GetViewport(RectInt* outRect)
{
    *outRect = m_PendingState.engineViewport;
}

bool GfxDeviceVKBase::IsScissorEnabled()
{
    return m_PendingState.scissorEnabled;
}

void GfxDeviceVKBase::GetScissorRect(RectInt* outRect)
{
    *outRect = m_PendingState.engineScissor;
}

RectInt ClampRangeToBuffer(const RectInt& rect, int32_t height)
{
    const int32_t bottom = height - rect.y - rect.height, top = height - rect.y;
    RectInt flipped = rect;
    flipped.y = std::max(0, std::min(bottom, top));
    flipped.height = std::max(0, std::max(bottom, top) - flipped.y);
    return flipped;
}

void GfxDeviceVKBase::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
}

void GfxDeviceVKBase::BeginFrame()
{
    m_RenderTarget.insideFrame = 1;
}

void GfxDeviceVKBase::EndFrame()
{
    m_RenderTarget.insideFrame = 0;
}

bool GfxDeviceVKBase::IsValidState()
{
    return true;
}
