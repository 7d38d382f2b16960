// What the texture objects reach of the device layer, for the fuzz programs:
// they run without a graphics device, so nothing is uploaded and the
// asynchronous upload seam keeps its null implementation.

#include "Runtime/GfxDevice/Core/GfxAsyncUpload.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

GfxDevice* GetGfxDevice()
{
    return nullptr;
}

GfxDevice* GetRealGfxDevice()
{
    return nullptr;
}

SORVI_DEFINE_SEAM(GfxAsyncUploadSeam, GfxAsyncUploadInterface, NullGfxAsyncUploadInterface, GfxDevice, kRequired)
