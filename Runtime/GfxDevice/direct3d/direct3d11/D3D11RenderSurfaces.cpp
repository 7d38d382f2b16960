/*
 * Picks a render texture's sample count by asking the device about ever smaller counts.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11RenderSurfaces.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"

int ChooseD3D11RenderTextureSampleCount(ID3D11Device& device, DXGI_FORMAT format, int requested, int width, int height)
{
    int samples = requested > 1 ? requested : 1;
    while (samples > 1)
    {
        UINT levels = 0;
        if (SUCCEEDED(device.CheckMultisampleQualityLevels(format, static_cast<UINT>(samples), &levels)) && levels > 0)
            break;
        // Integer halving takes 8 to 4, 2 and 1, and 6 to 3 and 1. Reaching 1 ends the loop
        // without a query.
        samples /= 2;
    }
    // Requests of 0 or less also become 1, but are not reported as a change.
    if (samples != requested && requested > 1)
    {
        char message[160];
        snprintf(message, sizeof(message),
                 "RenderTexture's (%d x %d) anti-aliasing changed from %d to %d due hardware limitations.", width,
                 height, requested, samples);
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning);
    }
    return samples;
}
