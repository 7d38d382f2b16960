// What the texture objects reach of the device layer, for the fuzz programs:
// they run without a graphics device, so nothing is uploaded and no
// asynchronous upload hooks are kept.

#include "Runtime/GfxDevice/GfxAsyncUpload.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

GfxDevice* GetGfxDevice()
{
    return nullptr;
}

GfxDevice* GetRealGfxDevice()
{
    return nullptr;
}

void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks&) {}
