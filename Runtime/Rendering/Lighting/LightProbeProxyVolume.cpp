#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LightProbeProxyVolume::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeProxyVolume>(registry, {259, "LightProbeProxyVolume"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassLightProbeProxyVolume, &LightProbeProxyVolume::RegisterClass), 0);
} // namespace
