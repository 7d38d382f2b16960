#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
// What each format the layer can make becomes beneath, and what it may be.
// The "NULL" colour format (a target that holds nothing) is not among them:
// a depth-only pass binds a plain colour target here.
// Colour surfaces of both 32-bit layouts are RGBA beneath (as the swap chain
// is); surfaces locked on the CPU show them in Direct3D 9's BGRA order. The
// 32-bit colours and the DXT formats read (and the colours write) sRGB.
constexpr DXGI_FORMAT kRGBA8SRGB = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
constexpr DXGI_FORMAT kRGBA8Typeless = DXGI_FORMAT_R8G8B8A8_TYPELESS;
constexpr D3D9LayerFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, DXGI_FORMAT_R8G8B8A8_UNORM, kD3D9FormatColor | kD3D9FormatBackBuffer | kD3D9FormatTexture,
     kRGBA8SRGB, kRGBA8Typeless},
    {D3DFMT_X8R8G8B8, DXGI_FORMAT_R8G8B8A8_UNORM, kD3D9FormatColor | kD3D9FormatBackBuffer | kD3D9FormatTexture,
     kRGBA8SRGB, kRGBA8Typeless},
    {D3DFMT_A8B8G8R8, DXGI_FORMAT_R8G8B8A8_UNORM, kD3D9FormatColor | kD3D9FormatTexture, kRGBA8SRGB, kRGBA8Typeless},
    {D3DFMT_A2R10G10B10, DXGI_FORMAT_R10G10B10A2_UNORM, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_A16B16G16R16, DXGI_FORMAT_R16G16B16A16_UNORM, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_R16F, DXGI_FORMAT_R16_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_G16R16F, DXGI_FORMAT_R16G16_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_A16B16G16R16F, DXGI_FORMAT_R16G16B16A16_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_R32F, DXGI_FORMAT_R32_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_G32R32F, DXGI_FORMAT_R32G32_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_A32B32G32R32F, DXGI_FORMAT_R32G32B32A32_FLOAT, kD3D9FormatColor | kD3D9FormatTexture},
    {D3DFMT_A8, DXGI_FORMAT_A8_UNORM, kD3D9FormatTexture},
    {D3DFMT_L8, DXGI_FORMAT_R8_UNORM, kD3D9FormatTexture},
    {D3DFMT_A8L8, DXGI_FORMAT_R8G8_UNORM, kD3D9FormatTexture},
    {D3DFMT_DXT1, DXGI_FORMAT_BC1_UNORM, kD3D9FormatTexture, DXGI_FORMAT_BC1_UNORM_SRGB, DXGI_FORMAT_BC1_TYPELESS},
    {D3DFMT_DXT3, DXGI_FORMAT_BC2_UNORM, kD3D9FormatTexture, DXGI_FORMAT_BC2_UNORM_SRGB, DXGI_FORMAT_BC2_TYPELESS},
    {D3DFMT_DXT5, DXGI_FORMAT_BC3_UNORM, kD3D9FormatTexture, DXGI_FORMAT_BC3_UNORM_SRGB, DXGI_FORMAT_BC3_TYPELESS},
    {kD3D9FourCCATI1, DXGI_FORMAT_BC4_UNORM, kD3D9FormatTexture},
    {kD3D9FourCCATI2, DXGI_FORMAT_BC5_UNORM, kD3D9FormatTexture},
    {D3DFMT_D24S8, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, kD3D9FormatDepth},
    {D3DFMT_D24X8, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, kD3D9FormatDepth},
    // A D16 texture is the hardware shadow map: sampled, it reads its depth,
    // which the programs compare themselves.
    {D3DFMT_D16, DXGI_FORMAT_D16_UNORM, kD3D9FormatDepth | kD3D9FormatTexture},
    {kD3D9FourCCINTZ, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, kD3D9FormatDepth | kD3D9FormatTexture},
    {kD3D9FourCCDF16, DXGI_FORMAT_D16_UNORM, kD3D9FormatDepth | kD3D9FormatTexture},
    // Alpha to coverage is a render state here, asked as a surface format.
    {kD3D9FourCCATOC, DXGI_FORMAT_UNKNOWN, kD3D9FormatColor | kD3D9FormatTexture},
};
} // namespace

const D3D9LayerFormat* FindD3D9LayerFormat(D3DFORMAT format)
{
    for (const D3D9LayerFormat& entry : kFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

const D3D9LayerFormat* FindD3D9LayerFormatBeneath(DXGI_FORMAT storage)
{
    for (const D3D9LayerFormat& entry : kFormats)
        if (entry.Storage() == storage && entry.dxgi != DXGI_FORMAT_UNKNOWN)
            return &entry;
    return nullptr;
}

bool D3D9LayerFormatHas(D3DFORMAT format, UINT flags)
{
    const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
    return entry != nullptr && (entry->flags & flags) == flags;
}

DXGI_FORMAT D3D9LayerSwapChainFormat(D3DFORMAT backBufferFormat)
{
    const D3D9LayerFormat* entry = FindD3D9LayerFormat(backBufferFormat);
    return entry != nullptr && entry->srgb != DXGI_FORMAT_UNKNOWN ? entry->srgb : DXGI_FORMAT_R8G8B8A8_UNORM;
}

UINT D3D9LayerReadbackTexelBytes(D3DFORMAT format)
{
    const D3D9LayerFormat* entry = FindD3D9LayerFormat(format);
    if (entry == nullptr || (entry->flags & kD3D9FormatColor) == 0)
        return 0;
    switch (entry->dxgi)
    {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        return 4;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return 8;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        return 16;
    default:
        return 0;
    }
}
