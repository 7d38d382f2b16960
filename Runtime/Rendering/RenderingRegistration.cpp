// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/RenderingInstalls.h"

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallCursorTextureServices();
        InstallSoftwareCursorDrawing();
        break;
    default:
        break;
    }
}
