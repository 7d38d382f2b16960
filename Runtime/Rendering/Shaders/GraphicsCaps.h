#pragma once

#include "Runtime/Rendering/Image/TextureFormat.h"

// The capabilities of the active graphics device, filled by the device when it
// starts and read everywhere. Only the fields in use so far are here.
struct GraphicsCaps
{
    int maxTextureSize = 0;
    bool supportsTextureFormat[kTextureFormatCount] = {};
};

// The one process-wide record.
GraphicsCaps& GetGraphicsCaps();
