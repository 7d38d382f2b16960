#pragma once

#include <cstdint>

// The per-renderer object of GPU skinning that a back end makes in
// CreateGpuSkinningInfo. Each back end derives its own; the object is made
// under the graphics-device label (NewLabelled(kMemGfxDevice, ...)) and
// DeleteGpuSkinningInfo destroys it through the virtual destructor and frees
// that memory.
struct GpuSkinningInfo
{
    virtual ~GpuSkinningInfo() = default;
};

class GfxBuffer;

// The source vertex stream of SkinOnGpu.
struct SkinOnGpuSource
{
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t stride = 0;
};
