#include "Runtime/Rendering/Lighting/RenderSettings.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void RenderSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<RenderSettings>(registry, {104, "RenderSettings"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassRenderSettings, &RenderSettings::RegisterClass), 0);
} // namespace
