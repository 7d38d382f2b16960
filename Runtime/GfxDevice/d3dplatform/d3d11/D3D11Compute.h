/*
 * Declares only constants, descriptions and interfaces; the compute context supplies the behaviour
 * behind them. A view description pairs a dimension tag with a union, and the tag tells which
 * union member holds meaningful values.
 */
#pragma once

// The compute side of our Direct3D 11 layer: compute shaders, unordered-access
// views of buffers and textures, and the values the compute calls take.
// Included by D3D11Layer.h.

constexpr UINT D3D11_CS_UAV_REGISTER_COUNT = 8;
constexpr UINT D3D11_PS_CS_UAV_REGISTER_COUNT = 8;
constexpr UINT D3D11_KEEP_UNORDERED_ACCESS_VIEWS = 0xFFFFFFFF;

constexpr UINT D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS = 0x10;
constexpr UINT D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS = 0x20;
constexpr UINT D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40;

constexpr UINT D3D11_BUFFER_UAV_FLAG_RAW = 0x1;
constexpr UINT D3D11_BUFFER_UAV_FLAG_APPEND = 0x2;
constexpr UINT D3D11_BUFFER_UAV_FLAG_COUNTER = 0x4;

// The values are not consecutive: 5 is followed by 8, so they cannot index a packed table.
enum D3D11_UAV_DIMENSION
{
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
    D3D11_UAV_DIMENSION_TEXTURE1D = 2,
    D3D11_UAV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_UAV_DIMENSION_TEXTURE2D = 4,
    D3D11_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_UAV_DIMENSION_TEXTURE3D = 8,
};

// Start and length are counted in elements, not bytes.
struct D3D11_BUFFER_UAV
{
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX2D_UAV
{
    UINT MipSlice;
};
struct D3D11_TEX2D_ARRAY_UAV
{
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_UAV
{
    UINT MipSlice;
    UINT FirstWSlice;
    UINT WSize;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    union
    {
        D3D11_BUFFER_UAV Buffer;
        D3D11_TEX2D_UAV Texture2D;
        D3D11_TEX2D_ARRAY_UAV Texture2DArray;
        D3D11_TEX3D_UAV Texture3D;
    };
};

struct ID3D11ComputeShader : public ID3D11DeviceChild
{
};

struct ID3D11UnorderedAccessView : public ID3D11View
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) = 0;
};

// The two identifiers differ only in their last byte, so an interface added here needs a last byte
// of its own, or lookups by identifier would confuse it with another.
__CRT_UUID_DECL(ID3D11ComputeShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x32, 0x01)
__CRT_UUID_DECL(ID3D11UnorderedAccessView, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x32, 0x02)
