/*
 * Registers the Flare asset class in the type registry under ID 121.
 */
#include "Runtime/Rendering/Camera/Flare.h"

#include "Runtime/Objects/TypeRegistry.h"

void Flare::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Flare>(registry, {121, "Flare"});
}
