/*
 * Registers the class with the type registry under its number and name.
 */
#include "Runtime/Rendering/Textures/CustomRenderTexture.h"

#include "Runtime/Objects/TypeRegistry.h"

void CustomRenderTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CustomRenderTexture>(registry, {86, "CustomRenderTexture"});
}
