#include "Runtime/Rendering/Camera/GraphicsSettings.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void GraphicsSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GraphicsSettings>(registry, {30, "GraphicsSettings"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassGraphicsSettings, &GraphicsSettings::RegisterClass), 0);
} // namespace
