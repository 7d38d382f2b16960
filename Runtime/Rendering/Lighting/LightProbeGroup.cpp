#include "Runtime/Rendering/Lighting/LightProbeGroup.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LightProbeGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeGroup>(registry, {220, "LightProbeGroup"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLightProbeGroup, &LightProbeGroup::RegisterClass), 0);
} // namespace
