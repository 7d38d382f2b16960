/*
 * Holds a texture's CPU pixels as one block: the images follow each other, each with its mip
 * chain, and a pixel of padding ends the block. Create and CreateCopy allocate the record and
 * construct it in place, and the constructors allocate the pixel buffer separately. Either
 * allocation can fail without stopping the program, so a record can exist without a buffer, and
 * the accessors for levels and views check for that.
 */
#include "Runtime/Rendering/Textures/TextureImageData.h"

#include <algorithm>
#include <cstring>
#include <new>

TextureImageData::TextureImageData(MemoryLabel label, int width, int height, TextureFormat format, uint32_t imageSize,
                                   int imageCount, int mipCount, bool fill, bool allocate)
    : RefCounted(kMemTexture), m_Label(label), m_ImageSize(imageSize), m_ImageCount(imageCount), m_Width(width),
      m_Height(height), m_Format(format), m_MipCount(mipCount)
{
    // One 4x4 ARGB32 image without further mips takes 64 * 1 + 4 = 68 bytes. A negative image
    // count is treated as 0.
    m_BufferSize = size_t(imageSize) * size_t(std::max(imageCount, 0)) + size_t(GetBytesFromTextureFormat(format));
    if (allocate && m_BufferSize != 0)
    {
        m_Data = static_cast<uint8_t*>(
            LabelAlloc(m_BufferSize, 32, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Data != nullptr && fill)
            memset(m_Data, 0xCD, m_BufferSize);
        // The size goes back to 0 so that it is non-zero only when there is a buffer.
        if (m_Data == nullptr)
            m_BufferSize = 0;
    }
    else
    {
        m_BufferSize = 0;
    }
}

TextureImageData::TextureImageData(const TextureImageData& other)
    : RefCounted(kMemTexture), m_Label(other.m_Label), m_ImageSize(other.m_ImageSize), m_ImageCount(other.m_ImageCount),
      m_Width(other.m_Width), m_Height(other.m_Height), m_Format(other.m_Format), m_MipCount(other.m_MipCount)
{
    // If this allocation fails, the copy keeps the numbers but has null data and a buffer size of
    // 0, so CreateCopy can return a record without pixels.
    if (other.m_Data != nullptr)
    {
        m_Data = static_cast<uint8_t*>(
            LabelAlloc(other.m_BufferSize, 32, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (m_Data != nullptr)
        {
            memcpy(m_Data, other.m_Data, other.m_BufferSize);
            m_BufferSize = other.m_BufferSize;
        }
    }
}

TextureImageData::~TextureImageData()
{
    // The buffer must be freed under the label it was allocated with, which is why the record
    // stores it.
    if (m_Data != nullptr)
        LabelFree(m_Data, m_Label);
}

TextureImageData* TextureImageData::Create(MemoryLabel label, int width, int height, TextureFormat format,
                                           uint32_t imageSize, int imageCount, int mipCount, bool fill, bool allocate)
{
    void* memory = LabelAlloc(sizeof(TextureImageData), 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) TextureImageData(label, width, height, format, imageSize, imageCount, mipCount, fill, allocate);
}

TextureImageData* TextureImageData::CreateCopy() const
{
    void* memory = LabelAlloc(sizeof(TextureImageData), 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory,
                              __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) TextureImageData(*this);
}

uint8_t* TextureImageData::GetLevelData(int image, int mip) const
{
    if (m_Data == nullptr)
        return nullptr;
    // Neither index is checked here; callers must pass ones the data holds. With 4x4 ARGB32 images
    // of 84 bytes, image 1 at mip 1 starts at 84 + 64 = 148.
    return m_Data + size_t(image) * m_ImageSize + CalculateMipChainSize(m_Width, m_Height, m_Format, mip);
}

bool TextureImageData::GetImageReference(ImageView& out, int image, int mip) const
{
    if (m_Data == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    if (image < 0 || image >= m_ImageCount || mip < 0 || mip >= m_MipCount)
        return false; // would lie outside the buffer
    const int width = std::max(1, m_Width >> mip);
    const int height = std::max(1, m_Height >> mip);
    // The view points into this buffer and must not outlive the record. When the call returns
    // false, the output view is left as it was.
    out = ImageView(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format, GetLevelData(image, mip));
    return true;
}
