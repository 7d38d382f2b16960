#pragma once

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// What a layer device shares with the resources it makes: the Direct3D 11
// device and context beneath, and the live D3DPOOL_DEFAULT textures and
// buffers that keep Reset from running.

// Where a surface sits in its texture, and the texture that keeps it alive
// (null for surfaces of their own).
struct D3D9SurfaceLevel
{
    UINT mip = 0;
    UINT slice = 0;
    UINT mipLevels = 1;
    IUnknown* container = nullptr;
    // The container's lower levels follow this one once rendering into it
    // ends (D3DUSAGE_AUTOGENMIPMAP).
    bool autoMips = false;
};

struct D3D9LayerHome : public std::enable_shared_from_this<D3D9LayerHome>
{
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    std::vector<IUnknown*> defaultResources;

    virtual ~D3D9LayerHome() = default;
    // A surface of one level of a texture beneath; it adds its own references
    // to the texture and the container.
    virtual IDirect3DSurface9* MakeLevelSurface(IDirect3DDevice9* owner, const D3DSURFACE_DESC& desc,
                                                ID3D11Texture2D* texture, const D3D9SurfaceLevel& level) = 0;
};

// The makers behind IDirect3DDevice9's Create* calls.
HRESULT CreateD3D9LayerTexture(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner,
                               D3DRESOURCETYPE type, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, IUnknown** texture);
HRESULT CreateD3D9LayerBuffer(const std::shared_ptr<D3D9LayerHome>& home, IDirect3DDevice9* owner, bool index,
                              UINT length, DWORD usage, DWORD formatOrFVF, D3DPOOL pool, IUnknown** buffer);
HRESULT CreateD3D9LayerDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
