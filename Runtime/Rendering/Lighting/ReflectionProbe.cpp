#include "Runtime/Rendering/Lighting/ReflectionProbe.h"

#include "Runtime/Objects/TypeRegistry.h"

void ReflectionProbe::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ReflectionProbe>(registry, {215, "ReflectionProbe"});
}
