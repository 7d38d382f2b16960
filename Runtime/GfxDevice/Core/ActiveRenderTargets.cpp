/*
 * Set copies the surface pointers without owning them, and Color and Depth answer from that copy
 * until the next Set.
 */
#include "Runtime/GfxDevice/Core/ActiveRenderTargets.h"

void ActiveRenderTargets::Set(const RenderTargetSetup& setup)
{
    int32_t count = setup.colorCount;
    // A count of -1 becomes 0 and 12 becomes 8, the size of the array.
    count = count < 0 ? 0 : (count > 8 ? 8 : count);
    m_ColorCount = count;
    // Slots past the count are cleared, so no target of an earlier, larger setup stays behind.
    for (int i = 0; i < 8; ++i)
        m_Color[i] = i < count ? setup.color[i] : nullptr;
    m_Depth = setup.depth;
}

RenderSurfaceHandle ActiveRenderTargets::Color(int32_t index, RenderSurface* backBuffer) const
{
    // An index out of range gets the back buffer too.
    RenderSurface* active = index >= 0 && index < 8 ? m_Color[index] : nullptr;
    return RenderSurfaceHandle{active != nullptr ? active : backBuffer};
}

RenderSurfaceHandle ActiveRenderTargets::Depth(RenderSurface* backBuffer) const
{
    return RenderSurfaceHandle{m_Depth != nullptr ? m_Depth : backBuffer};
}

void InitBackBufferRecord(RenderSurface& surface, bool color)
{
    surface = RenderSurface{};
    surface.samples = 1;
    surface.dim = 2;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = 1;
}
