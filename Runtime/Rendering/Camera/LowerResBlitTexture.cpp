/*
 * Registers the LowerResBlitTexture class with the type registry under its fixed persistent id.
 */
#include "Runtime/Rendering/Camera/LowerResBlitTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void LowerResBlitTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LowerResBlitTexture>(registry, {kLowerResBlitTexturePersistentID, "LowerResBlitTexture"});
}
