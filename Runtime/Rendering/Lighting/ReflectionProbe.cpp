#include "Runtime/Rendering/Lighting/ReflectionProbe.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ReflectionProbe::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ReflectionProbe>(registry, {215, "ReflectionProbe"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassReflectionProbe, &ReflectionProbe::RegisterClass), 0);
} // namespace
