#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// Tiled resources (Direct3D 11.2): textures whose memory is committed tile by
// tile from tile pools. The two interfaces are asked of the device and of its
// immediate context with QueryInterface; only the calls the Direct3D 11
// device makes for sparse textures are declared.
//
// Our layer answers E_NOINTERFACE for both and reports tiled resources
// tier 0: vkd3d's Direct3D 12 device beneath has no reserved resources that
// can be mapped (its tier is 0 and its queue maps no tiles), and lavapipe
// offers no sparse binding.

constexpr UINT D3D11_RESOURCE_MISC_TILE_POOL = 0x20000;
constexpr UINT D3D11_RESOURCE_MISC_TILED = 0x40000;

enum D3D11_TILE_RANGE_FLAG
{
    D3D11_TILE_RANGE_NULL = 0x1,
    D3D11_TILE_RANGE_SKIP = 0x2,
    D3D11_TILE_RANGE_REUSE_SINGLE_TILE = 0x4,
};

constexpr UINT D3D11_TILE_MAPPING_NO_OVERWRITE = 0x1;

struct D3D11_TILED_RESOURCE_COORDINATE
{
    UINT X;
    UINT Y;
    UINT Z;
    UINT Subresource;
};

struct D3D11_TILE_REGION_SIZE
{
    UINT NumTiles;
    BOOL bUseBox;
    UINT Width;
    UINT16 Height;
    UINT16 Depth;
};

struct D3D11_TILE_SHAPE
{
    UINT WidthInTexels;
    UINT HeightInTexels;
    UINT DepthInTexels;
};

struct D3D11_PACKED_MIP_DESC
{
    UINT8 NumStandardMips;
    UINT8 NumPackedMips;
    UINT NumTilesForPackedMips;
    UINT StartTileIndexInOverallResource;
};

struct D3D11_SUBRESOURCE_TILING
{
    UINT WidthInTiles;
    UINT16 HeightInTiles;
    UINT16 DepthInTiles;
    UINT StartTileIndexInOverallResource;
};

struct ID3D11Device2 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                                   ID3D11Buffer** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* data,
                                                      ID3D11Texture2D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                               ID3D11ShaderResourceView** view) = 0;
    // The tile count of the whole resource, its packed mips, the tile shape
    // and `*tilingCount` subresource tilings from `firstTiling` on.
    virtual void STDMETHODCALLTYPE GetResourceTiling(ID3D11Resource* resource, UINT* tileCount,
                                                     D3D11_PACKED_MIP_DESC* packedMips, D3D11_TILE_SHAPE* shape,
                                                     UINT* tilingCount, UINT firstTiling,
                                                     D3D11_SUBRESOURCE_TILING* tilings) = 0;
};

struct ID3D11DeviceContext2 : public IUnknown
{
    virtual void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* destination, UINT subresource,
                                                     const D3D11_BOX* box, const void* data, UINT rowPitch,
                                                     UINT depthPitch) = 0;
    // Points regions of a tiled resource at ranges of a tile pool (null: the
    // pool already mapped, or none for D3D11_TILE_RANGE_NULL ranges).
    virtual HRESULT STDMETHODCALLTYPE UpdateTileMappings(ID3D11Resource* tiled, UINT regionCount,
                                                         const D3D11_TILED_RESOURCE_COORDINATE* regionStarts,
                                                         const D3D11_TILE_REGION_SIZE* regionSizes, ID3D11Buffer* pool,
                                                         UINT rangeCount, const UINT* rangeFlags,
                                                         const UINT* poolStartOffsets, const UINT* rangeTileCounts,
                                                         UINT flags) = 0;
    // Writes whole tiles of a region: 64 KiB of source a tile.
    virtual void STDMETHODCALLTYPE UpdateTiles(ID3D11Resource* tiled, const D3D11_TILED_RESOURCE_COORDINATE* start,
                                               const D3D11_TILE_REGION_SIZE* size, const void* data, UINT flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeTilePool(ID3D11Buffer* pool, UINT64 bytes) = 0;
};

__CRT_UUID_DECL(ID3D11Device2, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x33, 0x01)
__CRT_UUID_DECL(ID3D11DeviceContext2, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x33, 0x02)
