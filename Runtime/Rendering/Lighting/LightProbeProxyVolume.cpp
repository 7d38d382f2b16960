#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"

#include "Runtime/Objects/TypeRegistry.h"

void LightProbeProxyVolume::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeProxyVolume>(registry, {259, "LightProbeProxyVolume"});
}
