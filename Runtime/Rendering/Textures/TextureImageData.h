#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Rendering/Image/Image.h"

// The reference-counted, copy-on-write CPU pixels of a texture: imageCount
// images of imageSize bytes, each holding its mip chain, plus one pixel of padding.
class TextureImageData : public RefCounted
{
public:
    // Without allocate the record has no buffer; with fill a new buffer is set to 0xCD.
    TextureImageData(MemoryLabel label, int width, int height, TextureFormat format, uint32_t imageSize, int imageCount,
                     int mipCount, bool fill, bool allocate);
    // A private copy of the buffer and the numbers, with a reference count of 1.
    explicit TextureImageData(const TextureImageData& other);
    TextureImageData& operator=(const TextureImageData&) = delete;

    void AddRef() { Retain(); }

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetMipCount() const { return m_MipCount; }
    size_t GetBufferSize() const { return m_BufferSize; }

    // The level's start: image × image size plus the sizes of the levels above it.
    uint8_t* GetLevelData(int image, int mip) const;
    // False for an empty buffer, a compressed format, or an image or level
    // that the data does not hold.
    bool GetImageReference(ImageView& out, int image, int mip) const;

    // A private copy (record allocated under label Texture), null when memory ran out.
    TextureImageData* CreateCopy() const;

    static TextureImageData* Create(MemoryLabel label, int width, int height, TextureFormat format, uint32_t imageSize,
                                    int imageCount, int mipCount, bool fill, bool allocate);

private:
    ~TextureImageData() override;

    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_BufferSize = 0;
    uint32_t m_ImageSize = 0;
    int m_ImageCount = 0;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_Format = kTexFormatNone;
    int m_MipCount = 1;
};
