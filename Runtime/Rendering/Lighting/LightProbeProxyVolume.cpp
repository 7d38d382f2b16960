#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LightProbeProxyVolume::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeProxyVolume>(registry, {259, "LightProbeProxyVolume"});
}
