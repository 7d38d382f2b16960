#include "Runtime/Rendering/Lighting/RenderSettings.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"

namespace
{
// The built-in textures need a device; without one (tools, tests) nothing is made.
void CreateBuiltinTexturesWithDevice()
{
    if (GetGfxDevice() != nullptr)
        CreateBuiltinTextures();
}
} // namespace

void RenderSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{104, "RenderSettings"};
    info.postInitCallback = &CreateBuiltinTexturesWithDevice;
    RegisterObjectClass<RenderSettings>(registry, info);
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassRenderSettings, &RenderSettings::RegisterClass), 0);
} // namespace
