#include "Runtime/Rendering/Lighting/LightProbeGroup.h"

#include "Runtime/Objects/TypeRegistry.h"

void LightProbeGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbeGroup>(registry, {220, "LightProbeGroup"});
}
