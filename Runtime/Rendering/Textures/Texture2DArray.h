#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// An array of 2D slices of one size and format. Registered as "Texture2DArray", 187.
// STAND-IN: Texture2DArray: no slice data or upload; size 0 and nothing to read
class Texture2DArray : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)

    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // No image data yet: nothing to read.
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    static void RegisterClass(TypeRegistry& registry);
};
