#pragma once

#include <cstdint>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

// Where a system's solved output goes: a solution space holds, per output
// (irradiance, directionality), a GPU texture whose updater hands the solver
// the destination pixels; the solver writes its packed rows there and
// reports the update through the updater's operations.
namespace Enlighten
{
struct RadSystemCore;

class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    // The first pixel of the destination (the argument is unused).
    virtual void* GetTextureData(int32_t unused) = 0;
    virtual int32_t GetRowBytes() const = 0;
    virtual int32_t GetFaceCount() const = 0;
    virtual int32_t GetSliceCount() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Commit() = 0;
    virtual void Discard() = 0;
    // Whether the destination takes the solver's packing code (11 RGB9e5, 3 RGBM).
    virtual bool HasFormat(int32_t formatCode) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// Solution-space format codes: 5 with RGB9e5 irradiance, 6 with RGBM.
constexpr int32_t kSolutionSpaceRGB9E5 = 5, kSolutionSpaceRGBM = 6;

struct SolutionSpace
{
    const RadSystemCore* core = nullptr;
    IGpuTexture* textures[2] = {nullptr, nullptr};
    int32_t formatCode = kSolutionSpaceRGB9E5;
    // Counts the updates written through the textures.
    uint32_t writtenCount = 0;
};

// Writes rows of packed 32-bit pixels through an updater; false when it
// takes another format or has no destination.
bool WriteThroughUpdater(IGpuTexture* texture, int32_t formatCode, const uint32_t* pixels, int32_t width,
                         int32_t height);
} // namespace Enlighten
