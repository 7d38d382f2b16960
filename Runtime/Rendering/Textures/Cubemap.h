#pragma once

#include "Runtime/Rendering/Textures/Texture2D.h"

class TypeRegistry;

// A texture of six square faces. Registered as "Cubemap", 89.
// STAND-IN: Cubemap: no faces or cube upload; only the image data of a 2D texture
class Cubemap : public Texture2D
{
    SORVI_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)

    Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
