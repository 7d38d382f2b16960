#pragma once

#include <cstdint>

class GfxDevice;

// The asynchronous texture and mesh upload manager lives above the device
// layer; it installs these at start-up. Without them the upload operations
// do nothing.
struct GfxAsyncUploadHooks
{
    // Runs one time slice of uploads on the device.
    void (*runSlice)(GfxDevice* device, int32_t timeSliceMs, int32_t a, int32_t b) = nullptr;
    // True while the request (fence, request) is unfinished.
    bool (*isUnfinished)(uint32_t fence, uint32_t request) = nullptr;
};
void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks& hooks);
const GfxAsyncUploadHooks& GetGfxAsyncUploadHooks();
