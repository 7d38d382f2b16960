#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

// The per-renderer object of GPU skinning that a back end makes in
// CreateGpuSkinningInfo. Each back end derives its own; the object is made
// under the graphics-device label (NewLabelled(kMemGfxDevice, ...)) and
// DeleteGpuSkinningInfo destroys it through the virtual destructor and frees
// that memory.
struct GpuSkinningInfo
{
    // The bone count of the last UpdateSkinSourceData.
    virtual int32_t GetBoneCount() const = 0;
    virtual ~GpuSkinningInfo() = default;
};

class GfxBuffer;

// The source vertex stream of SkinOnGpu.
struct SkinOnGpuSource
{
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t stride = 0;
};

// What UpdateSkinSourceData reads of a renderer's skinning record for one
// frame. The matrices are written by the job behind matricesFence, which the
// device waits for before it reads them. The caller hands the call one
// reference on the record that holds the matrices; the device drops it
// through release (when set) once it has read them, so the matrices stay
// valid for a device that reads them later on another thread. The descriptor
// itself is read during the call only.
struct SkinSourceData
{
    int32_t boneCount = 0;
    const Matrix4x4f* boneMatrices = nullptr;
    JobGroupHandle matricesFence;
    void (*release)(void* owner) = nullptr;
    void* owner = nullptr;
};
