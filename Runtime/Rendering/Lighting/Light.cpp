#include "Runtime/Rendering/Lighting/Light.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Light::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{108, "Light"};
    info.initCallback = &RegisterLightAnimationBinding;
    info.cleanupCallback = &UnregisterLightAnimationBinding;
    RegisterObjectClass<Light>(registry, info);
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassLight, &Light::RegisterClass), 0);
} // namespace
