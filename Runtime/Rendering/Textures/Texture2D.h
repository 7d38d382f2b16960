#pragma once

#include <cstdint>

#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/TextureImageData.h"

// A 2D texture with its CPU-side image data (registered as "Texture2D", 28).
class Texture2D : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture2D, Texture)

    static void RegisterClass(TypeRegistry& registry);

    // Texture flags.
    enum
    {
        kFlagMipChain = 1 << 0,
        kFlagNoFill = 1 << 2,
        kFlagKeepDeviceTextures = 1 << 3,
    };

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    // Tries the upload of the image data (bit 0x20 of the mode skips it).
    void OnCreatedOrLoaded(AwakeMode mode) override;

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool IsReadable() const override { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;

    // Sizes above 16384, invalid or unsupported formats and image sizes above
    // kMaxImageBytes are refused. mipCount −1 takes the full chain with
    // kFlagMipChain, else 1.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount);
    // The image data's format when there is one, else the stored one (unset reads as 5).
    TextureFormat GetTextureFormat() const;
    int CountMipmaps() const;
    int GetImageCount() const { return m_ImageData != nullptr ? m_ImageData->GetImageCount() : 0; }
    TextureImageData* GetImageData() const { return m_ImageData; }

    // Makes the image data private before it is written.
    void UnshareTextureData();
    // A writable view of one level; false without image data or for compressed formats.
    bool GetWriteImageReference(ImageView& out, int imageIndex, int mip);
    // The first byte of image n of the image data, for reading; null without
    // image data. The index is not checked against the image count.
    const uint8_t* GetImageAddress(int imageIndex) const;
    // Regenerates levels 1 and up of every image from level 0.
    void RebuildMipMap();
    // STAND-IN: Texture2D::UploadTexture: no device upload; answers false and keeps the CPU pixels
    // The device upload of the image data: false when nothing was uploaded,
    // and then the pixels are kept, even for an unreadable texture.
    bool UploadTexture();

private:
    void ReleaseImageData();
    // Block-compressed levels are decoded on the CPU before the blit.
    bool ExtractCompressedImage(ImageView& destination, int blitMode, int imageIndex, int mip) const;

    int m_Dimension = 0;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_StoredFormat = -1;
    int m_TextureFlags = 0;
    bool m_IsReadable = true;
    TextureImageData* m_ImageData = nullptr;
};
