#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/direct3d12/D3D12RenderSurface.h"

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
// A resource made in the common state is first used in that state on the
// calling thread's context, so that its first command there (not the
// submission's state fix-up, recorded later) brings it into being.
void TrackNewResource(ID3D12Resource* resource);
// A colour surface whose lower mips are drawn whenever it stops being a target.
bool NeedsMipGeneration(const RenderSurface* surface);
// Draws levels 1 and below of one face (-1: the first), each from the level
// above, on the recorder's current context.
void GenerateMipChain(GfxDeviceD3D12Base& recorder, D3D12ColorSurface* surface, int32_t face);
