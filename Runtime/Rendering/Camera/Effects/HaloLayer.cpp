/*
 * Registers the HaloLayer behaviour in the type registry under ID 125.
 */
#include "Runtime/Rendering/Camera/Effects/HaloLayer.h"

#include "Runtime/Objects/TypeRegistry.h"

void HaloLayer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<HaloLayer>(registry, {125, "HaloLayer"});
}
