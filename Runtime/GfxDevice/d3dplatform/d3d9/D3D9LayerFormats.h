#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// The formats the Direct3D 9 layer answers for, with the DXGI format each
// becomes in the Direct3D 11 layer beneath. "RESZ" is not among them: the
// layer beneath cannot resolve depth.
constexpr D3DFORMAT kD3D9FourCCINTZ = static_cast<D3DFORMAT>(MakeD3D9FourCC('I', 'N', 'T', 'Z'));
constexpr D3DFORMAT kD3D9FourCCDF16 = static_cast<D3DFORMAT>(MakeD3D9FourCC('D', 'F', '1', '6'));
constexpr D3DFORMAT kD3D9FourCCNULL = static_cast<D3DFORMAT>(MakeD3D9FourCC('N', 'U', 'L', 'L'));
constexpr D3DFORMAT kD3D9FourCCATOC = static_cast<D3DFORMAT>(MakeD3D9FourCC('A', 'T', 'O', 'C'));
constexpr D3DFORMAT kD3D9FourCCATI1 = static_cast<D3DFORMAT>(MakeD3D9FourCC('A', 'T', 'I', '1'));
constexpr D3DFORMAT kD3D9FourCCATI2 = static_cast<D3DFORMAT>(MakeD3D9FourCC('A', 'T', 'I', '2'));
constexpr D3DFORMAT kD3D9FourCCRESZ = static_cast<D3DFORMAT>(MakeD3D9FourCC('R', 'E', 'S', 'Z'));

constexpr UINT kD3D9FormatColor = 0x1;
constexpr UINT kD3D9FormatDepth = 0x2;
constexpr UINT kD3D9FormatTexture = 0x4;
constexpr UINT kD3D9FormatBackBuffer = 0x8;

// A format with an sRGB form (srgb not UNKNOWN) is made typeless beneath
// (typeless), so that views of it read and write it linear (dxgi) or
// through sRGB conversion (srgb), as the sRGB sampler and render states
// choose at view time.
struct D3D9LayerFormat
{
    D3DFORMAT format;
    DXGI_FORMAT dxgi;
    UINT flags;
    DXGI_FORMAT srgb = DXGI_FORMAT_UNKNOWN;
    DXGI_FORMAT typeless = DXGI_FORMAT_UNKNOWN;

    // The format the resource beneath is made in.
    DXGI_FORMAT Storage() const { return srgb != DXGI_FORMAT_UNKNOWN ? typeless : dxgi; }
    // The format a view of a resource made in `storage` takes: the sRGB form
    // when asked and the resource is typeless, else the linear one.
    DXGI_FORMAT View(DXGI_FORMAT storage, bool sRGB) const
    {
        return sRGB && srgb != DXGI_FORMAT_UNKNOWN && storage == typeless ? srgb : dxgi;
    }
};

// Null for a format the layer cannot make.
const D3D9LayerFormat* FindD3D9LayerFormat(D3DFORMAT format);
bool D3D9LayerFormatHas(D3DFORMAT format, UINT flags);
// The entry whose storage beneath is `storage` and linear view `dxgi` is
// (null: none); what a view of a texture beneath is chosen by.
const D3D9LayerFormat* FindD3D9LayerFormatBeneath(DXGI_FORMAT storage);
// The format of a swap chain beneath whose back buffer has the format: the
// sRGB one (its buffer made typeless) where the format writes sRGB.
DXGI_FORMAT D3D9LayerSwapChainFormat(D3DFORMAT backBufferFormat);
// The bytes of a texel of a colour format render targets are read back in
// (32-bit colour, four halves, four floats); 0 for the others.
UINT D3D9LayerReadbackTexelBytes(D3DFORMAT format);
