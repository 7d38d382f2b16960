#include "Runtime/Rendering/Lighting/Light.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Light::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Light>(registry, {108, "Light"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassLight, &Light::RegisterClass), 0);
} // namespace
