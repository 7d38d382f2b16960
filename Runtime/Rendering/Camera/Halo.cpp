/*
 * Registers the Halo behaviour with the type registry under id 122.
 */
#include "Runtime/Rendering/Camera/Halo.h"

#include "Runtime/Objects/TypeRegistry.h"

void Halo::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Halo>(registry, {122, "Halo"});
}
