#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// The device-side records of render surfaces, at their natural 64-bit sizes.
// A depth record is the engine's surface with its resource; a colour record
// adds its two view formats (sRGB, linear), whether it renders linear, and
// its views.
struct D3D12DepthSurface : RenderSurface
{
    ID3D12Resource* resource = nullptr;
    uint32_t format = 0;
    // The engine's render-texture or depth format, -1 for a back buffer.
    int32_t engineFormat = -1;
    uint32_t mipCount = 1;
};

struct D3D12ColorSurface : D3D12DepthSurface
{
    uint32_t viewFormats[2] = {};
    uint32_t linear = 0;
    // Per face and mip below the last, one single-mip view of the texture
    // (its handle, then its pool heap), the mips of a face together.
    DynamicArray<uint64_t> views{kMemGfxDevice};
};

// A zeroed record of the kind asked for; samples 1, dimension 2D.
RenderSurface* AllocD3D12RenderSurface(bool color);
void DeallocD3D12RenderSurface(RenderSurface* surface);
// Copies source into destination; a colour destination keeps its own view
// storage and takes a copy of the source's views.
void AliasD3D12RenderSurface(RenderSurface* destination, const RenderSurface* source);
// Whether a colour record only stands beside a depth-only target (a depth or
// shadow-map render texture): it has no resource, and nothing is bound or
// drawn into it.
inline bool IsD3D12DepthOnlyColorSurface(const RenderSurface* surface)
{
    const auto* color = static_cast<const D3D12DepthSurface*>(surface);
    return color != nullptr && color->resource == nullptr && (color->engineFormat == 1 || color->engineFormat == 3);
}
inline ID3D12Resource* GetD3D12SurfaceResource(const RenderSurface* surface)
{
    return surface != nullptr ? static_cast<const D3D12DepthSurface*>(surface)->resource : nullptr;
}
