/*
 * Registers the GUITexture class in the type registry under ID 131.
 */
#include "Runtime/Rendering/Camera/GUITexture.h"

#include "Runtime/Objects/TypeRegistry.h"

void GUITexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<GUITexture>(registry, {131, "GUITexture"});
}
