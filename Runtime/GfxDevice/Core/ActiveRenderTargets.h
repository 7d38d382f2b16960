#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// The targets bound as the last render-target setup gave them, for the
// devices that answer from their records rather than from an API binding:
// the back buffer stands in for a target that is not bound.
class ActiveRenderTargets
{
public:
    void Set(const RenderTargetSetup& setup);
    RenderSurfaceHandle Color(int32_t index, RenderSurface* backBuffer) const;
    RenderSurfaceHandle Depth(RenderSurface* backBuffer) const;
    int32_t Count() const { return m_ColorCount; }

private:
    RenderSurface* m_Color[8] = {};
    RenderSurface* m_Depth = nullptr;
    int32_t m_ColorCount = 1;
};

// A back-buffer record of no API surface: one sample, two dimensions.
void InitBackBufferRecord(RenderSurface& surface, bool color);
