#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// The sample count a render texture of a format gets: the request halved
// until the device reports a quality level for it (1 always works). A change
// is logged with the texture's size.
int ChooseD3D11RenderTextureSampleCount(ID3D11Device& device, DXGI_FORMAT format, int requested, int width, int height);

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// The device's records of render surfaces. A colour surface keeps its
// texture, the view shaders read it by, the view mips are generated from, a
// random-write view, a render-target view per key and its render-texture
// format; a depth surface its texture, shader view, depth-stencil view and
// depth format (0 none, 1 16-bit, 2 24-bit).
struct RenderSurfaceD3D11 : RenderSurface
{
    ID3D11Resource* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11ShaderResourceView* mipView = nullptr;
    IUnknown* unorderedAccessView = nullptr;
    std::vector<std::pair<uint32_t, ID3D11RenderTargetView*>> targetViews;
    int32_t format = 0;
};

struct DepthSurfaceD3D11 : RenderSurface
{
    ID3D11Resource* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11DepthStencilView* depthView = nullptr;
    int32_t depthFormat = 0;
};

// The key of a render-target view: slice (0xFFFF for all) << 8, mip << 4,
// 8 for the linear variant and the cube face.
constexpr uint32_t MakeD3D11TargetViewKey(uint32_t slice, uint32_t mip, bool linear, uint32_t face)
{
    return (slice & 0xFFFF) << 8 | mip << 4 | (linear ? 8u : 0u) | face;
}
// The typeless resource format of a render-texture format; -1 for none.
int32_t GetD3D11RenderTextureResourceFormat(int32_t format);

// Random-write colour surfaces (flag 0x10) from feature level 11.0
// (D3D11RandomWriteSurfaces.cpp): the bind flag their texture needs (0
// otherwise), and their unordered-access view of mip 0 over every slice in
// the linear format, named "RenderTexture-UAV-%d-color-%dx%d". Making the
// view fails only when the surface needs one and the layer refuses it.
UINT GetD3D11RandomWriteBindFlag(const RenderSurface& surface);
bool MakeD3D11RandomWriteView(ID3D11Device& device, RenderSurfaceD3D11& surface, DXGI_FORMAT linear);
