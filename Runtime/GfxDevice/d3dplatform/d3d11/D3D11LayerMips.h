#pragma once

// GenerateMips of our Direct3D 11 layer: every level below a view's first
// is drawn from the one above it (linear filtering, one draw a level and
// slice; a volume's level one draw a depth slice) by a small program pair
// of our own.

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerMipDraws.h"

namespace D3D11Layer
{
class ContextImpl;
class ResourceCore;

class MipGenerator
{
public:
    MipGenerator() = default;
    MipGenerator(const MipGenerator&) = delete;
    MipGenerator& operator=(const MipGenerator&) = delete;
    ~MipGenerator() { Release(); }

    // Levels first + 1 .. first + count - 1 of slices firstSlice ..
    // firstSlice + sliceCount - 1, each drawn from the level above in the
    // view format. False when the resource cannot be drawn into or the
    // programs could not be made.
    bool Generate(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip, UINT mipCount,
                  UINT firstSlice, UINT sliceCount);
    // The same for a volume: levels first + 1 .. first + count - 1, each
    // depth slice drawn from the level above sampled at the slice's depth
    // (D3D11LayerVolumeMips.cpp).
    bool GenerateVolume(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip, UINT mipCount);
    void Release()
    {
        m_Planes.Release();
        m_Volumes.Release();
    }
    // How many levels or slices the generator has drawn (for tests).
    uint64_t GetDrawCount() const { return m_Planes.GetDrawCount() + m_Volumes.GetDrawCount(); }

private:
    MipDrawer m_Planes;
    MipDrawer m_Volumes;
};
} // namespace D3D11Layer
