/*
 * Registers the FlareLayer behaviour in the type registry under ID 124.
 */
#include "Runtime/Rendering/Camera/FlareLayer.h"

#include "Runtime/Objects/TypeRegistry.h"

void FlareLayer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<FlareLayer>(registry, {124, "FlareLayer"});
}
