#include <algorithm>

#include "Runtime/GfxDevice/direct3d/d3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/d3d11/GfxDeviceD3D11.h"

namespace
{
// The height rectangles are mirrored against: the back buffer's while it is
// the active colour surface, none (0) for a render texture.
int32_t MirrorHeight(GfxDevice& device)
{
    const RenderSurface* active = device.GetActiveRenderColorSurface(0).object;
    return active != nullptr && active->backBuffer != 0 ? active->height : 0;
}
} // namespace

RectInt MirrorD3D11Rect(const RectInt& rect, int32_t height)
{
    const int32_t a = height - rect.y - rect.height;
    const int32_t b = height - rect.y;
    RectInt mirrored = rect;
    mirrored.y = std::max(0, std::min(a, b));
    mirrored.height = std::max(0, std::max(a, b) - mirrored.y);
    return mirrored;
}

void GfxDeviceD3D11::SetViewport(const RectInt* rect)
{
    m_Viewport = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedViewport = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    const D3D11_VIEWPORT viewport = {float(m_AppliedViewport.x),
                                     float(m_AppliedViewport.y),
                                     float(m_AppliedViewport.width),
                                     float(m_AppliedViewport.height),
                                     0.0f,
                                     1.0f};
    context->RSSetViewports(1, &viewport);
}

void GfxDeviceD3D11::GetViewport(RectInt* outRect)
{
    *outRect = m_Viewport;
}

void GfxDeviceD3D11::SetScissorRect(const RectInt* rect)
{
    m_ScissorEnabled = true;
    m_ScissorRect = *rect;
    const int32_t height = MirrorHeight(*this);
    m_AppliedScissor = height != 0 ? MirrorD3D11Rect(*rect, height) : *rect;
    ID3D11DeviceContext* context = GetD3D11Context();
    if (context == nullptr)
        return;
    const D3D11_RECT scissor = {m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.x + m_AppliedScissor.width,
                                m_AppliedScissor.y + m_AppliedScissor.height};
    context->RSSetScissorRects(1, &scissor);
}

void GfxDeviceD3D11::GetScissorRect(RectInt* outRect)
{
    *outRect = m_ScissorRect;
}

void GfxDeviceD3D11::DisableScissor()
{
    m_ScissorEnabled = false;
}
