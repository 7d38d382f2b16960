#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// An array of cube maps. Registered as "CubemapArray", 188.
// STAND-IN: CubemapArray: no face data or upload; size 0 and nothing to read
class CubemapArray : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(CubemapArray, Texture)

    CubemapArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // No image data yet: nothing to read.
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    static void RegisterClass(TypeRegistry& registry);
};
