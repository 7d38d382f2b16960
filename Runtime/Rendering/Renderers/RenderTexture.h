#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// A texture that cameras and blits render into. Registered as "RenderTexture", 84.
// STAND-IN: RenderTexture: no render targets, formats or device textures; nothing to read
class RenderTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(RenderTexture, Texture)

    RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

    // No image data yet: nothing to read.
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    static void RegisterClass(TypeRegistry& registry);
};
