// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        // The graphics device layer's seams.
        InstallGfxAsyncUpload();
        InstallShaderPropertyNames();
        break;
    case RegistrationLevel::kCore:
    case RegistrationLevel::kScene:
    case RegistrationLevel::kCount:
        break;
    }
}
