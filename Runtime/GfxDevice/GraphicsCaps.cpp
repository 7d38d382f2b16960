#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::Finalize()
{
    // STAND-IN: GraphicsCaps::Finalize: derives no dependent flags; only runs the ready callbacks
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
