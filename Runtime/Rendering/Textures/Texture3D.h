#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// A volume texture. Registered as "Texture3D", 117.
// STAND-IN: Texture3D: no volume data or upload; size 0 and nothing to read
class Texture3D : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture3D, Texture)

    Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // No image data yet: nothing to read.
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    static void RegisterClass(TypeRegistry& registry);
};
