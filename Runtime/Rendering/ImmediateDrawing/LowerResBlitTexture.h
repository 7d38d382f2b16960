#pragma once

#include "Runtime/Rendering/Textures/Texture2D.h"

class Material;
class TypeRegistry;

// The texture through which the owner of a lower-resolution back buffer (the
// player window, the splash screen) shows it: it takes the owner's size and
// draws with a material of "Hidden/BlitCopy" whose texture is itself.
// Registered from a fixed record as "LowerResBlitTexture" under a 32-bit
// hash id and never serialized.
class LowerResBlitTexture : public Texture2D
{
    SORVI_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture2D)

    LowerResBlitTexture(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
    // Made on first use by the owner (awake mode 4, hidden and not saved).
    static LowerResBlitTexture* Create();

    int GetDataWidth() const override { return m_BlitWidth; }
    int GetDataHeight() const override { return m_BlitHeight; }
    // Takes the owner's size, makes the blit material once and sets up its
    // first pass; false when the blit shader is not there.
    bool PrepareBlit(int width, int height);
    Material* GetBlitMaterial() const { return m_Material; }

    void BeforeDestroy() override;

private:
    int m_BlitWidth = 0;
    int m_BlitHeight = 0;
    Material* m_Material = nullptr;
};
