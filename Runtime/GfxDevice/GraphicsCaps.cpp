#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::Finalize()
{
    // STAND-IN: the flags derived from the shader level, render-texture support and video memory
    GetGlobalCallbacks().graphicsCapsReady.Invoke();
}

void GraphicsCaps::ClearDescriptionStrings()
{
    rendererString = String();
    vendorString = String();
    driverVersionString = String();
    fixedVersionString = String();
    driverLibraryString = String();
}
