#pragma once

#include "Runtime/Rendering/Textures/Texture2D.h"

class TypeRegistry;

// The texture a camera blits into when it renders at a lower resolution.
// Registered from a fixed record as "LowerResBlitTexture" under a 32-bit
// hash id; its behaviour comes with the camera's intermediate targets.
// STAND-IN: LowerResBlitTexture: no intermediate targets or blits; registered class only
class LowerResBlitTexture : public Texture2D
{
    SORVI_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture2D)

    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
