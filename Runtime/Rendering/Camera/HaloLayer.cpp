/*
 * Registers the HaloLayer behaviour with the type registry under id 125.
 */
#include "Runtime/Rendering/Camera/HaloLayer.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void HaloLayer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<HaloLayer>(registry, {125, "HaloLayer"});
}
