#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class GfxDevice;

// The asynchronous texture and mesh upload manager lives above the device
// layer and installs this when the areas register. Without it (or while no
// manager exists) the upload operations do nothing.
class GfxAsyncUploadInterface
{
public:
    // Runs one time slice of uploads on the device.
    virtual void RunSlice(GfxDevice* device, int32_t timeSliceMs, int32_t a, int32_t b) = 0;
    // True while the request (fence, request) is unfinished.
    virtual bool IsUnfinished(uint32_t fence, uint32_t request) = 0;

protected:
    ~GfxAsyncUploadInterface() = default;
};

class NullGfxAsyncUploadInterface final : public GfxAsyncUploadInterface
{
public:
    void RunSlice(GfxDevice*, int32_t, int32_t, int32_t) override {}
    bool IsUnfinished(uint32_t, uint32_t) override { return false; }
};

Seam<GfxAsyncUploadInterface>& GfxAsyncUploadSeam();
