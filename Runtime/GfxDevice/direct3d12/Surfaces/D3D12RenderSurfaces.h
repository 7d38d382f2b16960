#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"

class GfxDeviceD3D12Base;

// The render-target view format of a render-texture format (sRGB or linear),
// its clear and resolve format, and the view shaders sample it through;
// DXGI_FORMAT_UNKNOWN for formats the device cannot render.
DXGI_FORMAT GetRenderTextureDXGIFormat(int32_t format, bool srgb);
DXGI_FORMAT GetRenderTextureResolveFormat(int32_t format);
DXGI_FORMAT GetShaderResourceViewFormat(int32_t format, bool srgb);
// A committed render texture, named and known to the submission queue; null
// when it cannot be made.
ID3D12Resource* CreateRenderTextureResource(int32_t width, int32_t height, int32_t slices, D3D12_RESOURCE_FLAGS flags,
                                            int32_t dim, int32_t samples, const D3D12_CLEAR_VALUE* clear, int32_t mips,
                                            DXGI_FORMAT format);
// A resource made in the common state goes into a state at once on the
// calling thread's context: vkd3d brings a resource into being at its first
// recorded command, which must not be the submission's state fix-up
// (recorded later but run first).
void TrackNewResource(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);
// A colour surface whose lower mips are drawn whenever it stops being a target.
bool NeedsMipGeneration(const RenderSurface* surface);
// The faces whose chains are drawn separately: six for a cube, every slice
// of a 2D array, else one.
int32_t GetMipChainFaceCount(const RenderSurface* surface);
// Draws levels 1 and below of one face or array slice (-1: the first), each
// from the level above, on the recorder's current context.
void GenerateMipChain(GfxDeviceD3D12Base& recorder, D3D12ColorSurface* surface, int32_t face);
// A single-sample texture of a render-texture format in the resolve
// destination state, owned by the caller; null when it cannot be made.
ID3D12Resource* CreateResolveTexture(int32_t width, int32_t height, int32_t format);
