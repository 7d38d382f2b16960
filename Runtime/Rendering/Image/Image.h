#pragma once

#include <cstdint>

#include "Runtime/Rendering/Image/TextureFormat.h"

// Formats whose pixels image views can address: 1-8, 13-23 and 1000.
bool IsImageFormat(TextureFormat format);

// A non-owning description of pixels. A view carries data only when its
// width, height and format are positive and the format is an image format;
// every operation treats a view without data as empty.
class ImageView
{
public:
    ImageView() = default;
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + intptr_t(y) * m_RowBytes; }

    // A view of the rectangle, clamped to lie inside this one.
    ImageView SubView(int x, int y, int width, int height) const;
    // Copies the source in: modes 0 (convert), 1 (nearest scaling) and 2
    // (bilinear scaling) through the pixel blitter; other modes do nothing.
    void BlitImage(const ImageView& source, int blitMode);

protected:
    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// An image view that owns its tightly packed pixels (label NewDelete,
// alignment 16, 16 zeroed bytes after the pixels). Invalid numbers give no buffer.
class Image : public ImageView
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New numbers; the buffer is kept when large enough (or exactly as large
    // with exactSize), otherwise replaced.
    void Reformat(int width, int height, TextureFormat format, bool exactSize = false);

private:
    void Allocate();
    void Free();
};

// The blitter: mode 0 copies or converts without scaling, 1 scales by nearest
// sampling, 2 bilinearly. Served for the integer layouts (1, 2, 3, 4, 5, 7, 8,
// 13, 14, 1000); half and float layouts are left untouched.
void BlitImageData(const ImageView& source, const ImageView& destination, int mode);

// Rows of 4x4 blocks copied between pitches (8-byte blocks for formats 10, 26,
// 34, 35, 41, 42, 45, 46, 16-byte blocks for the others).
void CopyBlockCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPadding);
// 8-byte colour blocks written as 16-byte blocks with fully opaque alpha; returns
// the destination row pitch.
int ExpandColorBlocksWithOpaqueAlpha(const uint8_t* source, int width, int height, uint8_t* destination,
                                     int destinationWidth);

// Fills levels 1 and up of a packed mip chain from level 0.
void CreateMipMaps(uint8_t* buffer, int width, int height, int depth, TextureFormat format);

// Width, height and format all above 0 and the format valid.
bool IsValidImageSize(int width, int height, TextureFormat format);
