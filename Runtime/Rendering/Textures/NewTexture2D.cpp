/*
 * Passes mode and label on to NewRegisteredObject and returns the texture it makes.
 */
#include "Runtime/Rendering/Textures/NewTexture2D.h"

#include "Runtime/Objects/RegisteredObject.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

Texture2D* NewTexture2D(int32_t mode, MemoryLabel label)
{
    return NewRegisteredObject<Texture2D>(mode, label);
}
