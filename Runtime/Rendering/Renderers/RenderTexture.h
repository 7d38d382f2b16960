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

    // Mip settings used by texture conversion; without surfaces there is
    // nothing to rebuild, so GenerateMips logs and fails.
    bool GetMipMap() const { return m_MipMap; }
    void SetMipMapReleasingSurfaces(bool mipMap) { m_MipMap = mipMap; }
    void SetAutoGenerateMips(bool automatic) { m_AutoGenerateMips = automatic; }
    bool GenerateMips();

    static void RegisterClass(TypeRegistry& registry);

private:
    bool m_MipMap = false;
    bool m_AutoGenerateMips = true;
};
