#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// A texture whose tiles are made resident one by one. Registered as "SparseTexture", 171.
// STAND-IN: SparseTexture: no tiles or residency; size 0 and nothing to read
class SparseTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(SparseTexture, Texture)

    SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // No image data yet: nothing to read.
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    static void RegisterClass(TypeRegistry& registry);
};
