/*
 * Registers the LensFlare behaviour with the type registry under id 123.
 */
#include "Runtime/Rendering/Camera/LensFlare.h"

#include "Runtime/Objects/TypeRegistry.h"

void LensFlare::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LensFlare>(registry, {123, "LensFlare"});
}
