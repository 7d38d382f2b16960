#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// The Direct3D 9 device's texture records and format choice.

// The record kept under each texture id: the texture (2D, cube or volume;
// null after a failed creation) and the sampler settings it is bound with.
struct D3D9TextureEntry
{
    IDirect3DBaseTexture9* texture = nullptr;
    int32_t addressMode = 3; // D3DTADDRESS_CLAMP
    int32_t minFilter = D3DTEXF_POINT;
    int32_t magFilter = D3DTEXF_POINT;
    int32_t mipFilter = D3DTEXF_NONE;
    int32_t maxAnisotropy = 1;
    float mipBias = 0.0f;
    uint8_t sRGB = 0;
    // The V and W address modes (addressMode is U's).
    int32_t addressModeV = 3;
    int32_t addressModeW = 3;
};

// An engine format, the Direct3D format it is stored in, and the engine
// format whose memory layout equals that one (0: copied as it is).
struct D3D9TextureFormat
{
    int32_t engineFormat;
    D3DFORMAT d3dFormat;
    int32_t layoutFormat;
};

// What an engine format is uploaded as (force32Bit: 32-bit colour), with
// the fallbacks for formats the adapter does not sample.
D3D9TextureFormat GetD3D9TextureFormat(int32_t format, bool force32Bit);
// The format table's row of an engine format (null: none).
const D3D9TextureFormat* FindD3D9TextureFormatRow(int32_t format);
D3D9TextureEntry* FindD3D9TextureEntry(DeviceTextureId texture);
// The id's record, a default one added when it has none.
D3D9TextureEntry* FindOrAddD3D9TextureEntry(DeviceTextureId texture);
// Clears an id from every sampler before its texture changes or renders.
void UnbindD3D9TextureFromSamplers(DeviceTextureId texture);
// Releases every texture record (the device ending with textures alive).
void ReleaseD3D9Textures();

// A render surface's Direct3D 9 objects, after the engine's record: the
// render-target or depth texture of a surface with a texture id, level 0 of
// a 2D one or the surface of its own (null for cubes: faces are fetched when
// bound), and the render-texture format (depth surfaces: 0 none, 1 16-bit,
// 2 24-bit with stencil).
struct D3D9RenderSurface : public RenderSurface
{
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    int32_t format = 0;
    // Its objects were let go for a reset and are made again after it.
    bool remade = false;
};
// The engine's main colour and depth surfaces, which the back buffer's
// records stand for (no reference added).
IDirect3DSurface9* GetD3D9MainColorSurface();
IDirect3DSurface9* GetD3D9MainDepthSurface();
// The render-texture formats Direct3D 9 has a table entry for, and the
// value of an entry without a format.
constexpr int32_t kD3D9RenderTextureFormatCount = 24;
constexpr D3DFORMAT kD3D9NoRenderTextureFormat = static_cast<D3DFORMAT>(-1);
// A render-texture format as a Direct3D 9 format (kD3D9NoRenderTextureFormat:
// none, also beyond the table).
D3DFORMAT GetD3D9RenderTextureFormat(int32_t format);
// Default-pool render surfaces do not outlive a Reset: their objects are
// released before it (the bindings back on the swap chain) and made again,
// empty, after it succeeds.
class GfxDeviceD3D9;
void ReleaseD3D9RenderSurfacesForReset();
void RecreateD3D9RenderSurfacesAfterReset(GfxDeviceD3D9& device);
// The device's bindings changed beneath the render-target records.
void ForgetD3D9RenderTargets();
// Whether a depth-stencil surface is bound, and its format (0 with none).
bool IsD3D9DepthBound();
D3DFORMAT GetD3D9BoundDepthFormat();
