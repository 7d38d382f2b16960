/*
 * Registers ProceduralTexture with the type registry under its number and name.
 */
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ProceduralTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ProceduralTexture>(registry, {186, "ProceduralTexture"});
}
