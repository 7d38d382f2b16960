#include "Runtime/Rendering/Lighting/LightProbes.h"

#include "Runtime/Objects/TypeRegistry.h"

void LightProbes::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LightProbes>(registry, {258, "LightProbes"});
}
