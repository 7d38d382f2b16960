#include "Runtime/Rendering/Textures/Texture2D.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2D::~Texture2D()
{
    ReleaseImageData();
}

void Texture2D::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Texture2D>(registry, {28, "Texture2D"});
}

void Texture2D::ReleaseImageData()
{
    if (m_ImageData != nullptr)
        m_ImageData->Release();
    m_ImageData = nullptr;
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_ImageData != nullptr)
        return m_ImageData->GetFormat();
    return m_StoredFormat == -1 ? kTexFormatARGB32 : m_StoredFormat;
}

int Texture2D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount)
{
    if (uint32_t(width) > 16384 || uint32_t(height) > 16384)
    {
        ErrorStringObject("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    const bool needsDeviceSupport =
        (IsFloatTextureFormat(format) && format != kTexFormatARGBFloat && format != kTexFormatRGBFloat) ||
        IsHalfTextureFormat(format) || format == 21 || format == 22;
    if (needsDeviceSupport && !GetGraphicsCaps().supportsTextureFormat[format])
    {
        ErrorStringObject(FormatString("TextureFormat %d is not supported on this platform", format).CStr(), this);
        return false;
    }
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = (flags & kFlagMipChain) != 0 ? fullChain : 1;

    uint64_t imageSize = 0;
    if (format != kTexFormatCrunchedDXT1 && format != kTexFormatCrunchedDXT5)
        imageSize = (flags & kFlagMipChain) != 0 ? CalculateMipChainSize(width, height, format, mipCount)
                                                 : CalculateImageSize(width, height, format);
    const uint64_t total = imageSize * uint64_t(std::max(imageCount, 0)) + uint64_t(GetBytesFromTextureFormat(format));
    // Sizes beyond the image limit come back as 0.
    const bool refusedSize = imageSize == 0 && width > 0 && height > 0 && format != kTexFormatCrunchedDXT1 &&
                             format != kTexFormatCrunchedDXT5;
    if (total > kMaxImageBytes || refusedSize)
        return false;

    ReleaseImageData();
    m_Dimension = 2;
    m_TextureFlags = flags;
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_MipCount = (mipCount >= 1 && mipCount <= fullChain) ? mipCount : 1;
    m_ImageData =
        TextureImageData::Create(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, width, height,
                                 format, uint32_t(imageSize), imageCount, m_MipCount, (flags & kFlagNoFill) == 0, true);
    return true;
}

void Texture2D::UnshareTextureData()
{
    if (m_ImageData == nullptr || m_ImageData->GetRefCount() == 1)
        return;
    TextureImageData* copy = m_ImageData->CreateCopy();
    if (copy == nullptr)
        return;
    m_ImageData->Release();
    m_ImageData = copy;
}

bool Texture2D::GetWriteImageReference(ImageView& out, int imageIndex, int mip)
{
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_ImageData->GetFormat()))
        return false;
    UnshareTextureData();
    return m_ImageData->GetImageReference(out, imageIndex, mip);
}

const uint8_t* Texture2D::GetImageAddress(int imageIndex) const
{
    if (m_ImageData == nullptr || m_ImageData->GetData() == nullptr)
        return nullptr;
    return m_ImageData->GetData() + size_t(imageIndex) * m_ImageData->GetImageSize();
}

bool Texture2D::ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    // With matching, the level of the destination's size is read when there is one.
    int mip = 0;
    if (matchMip)
    {
        for (int level = 0; level < m_ImageData->GetMipCount(); ++level)
            if (std::max(1, m_Width >> level) == destination.GetWidth() &&
                std::max(1, m_Height >> level) == destination.GetHeight())
                mip = level;
    }
    const TextureFormat format = m_ImageData->GetFormat();
    if (IsCompressedTextureFormat(format))
        return ExtractCompressedImage(destination, blitMode, imageIndex, mip);
    ImageView source;
    if (!m_ImageData->GetImageReference(source, imageIndex, mip))
        return false;
    return destination.BlitImage(source, blitMode);
}

bool Texture2D::ExtractCompressedImage(ImageView& destination, int blitMode, int imageIndex, int mip) const
{
    // Decoded whole blocks into a temporary of the rounded-up size; BC6H keeps
    // its range in half floats when the device can sample them.
    const TextureFormat format = m_ImageData->GetFormat();
    if (imageIndex < 0 || imageIndex >= m_ImageData->GetImageCount() || mip < 0 || mip >= m_ImageData->GetMipCount())
        return false;
    const int width = std::max(1, m_Width >> mip), height = std::max(1, m_Height >> mip);
    const TextureFormat decoded =
        format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf
                                                                                                : kTexFormatRGBA32;
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    Image buffer(paddedWidth, paddedHeight, decoded);
    const uint8_t* level = m_ImageData->GetLevelData(imageIndex, mip);
    if (buffer.GetData() == nullptr || level == nullptr ||
        !DecompressNativeTextureFormat(format, decoded, width, height, level, paddedWidth, paddedHeight,
                                       buffer.GetData()))
        return false;
    return destination.BlitImage(buffer.SubView(0, 0, width, height), blitMode);
}

void Texture2D::RebuildMipMap()
{
    if ((m_TextureFlags & kFlagMipChain) == 0 && !HasMipMap())
        return;
    if (m_ImageData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_ImageData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    UnshareTextureData();
    for (int image = 0; image < m_ImageData->GetImageCount(); ++image)
        CreateMipMaps(m_ImageData->GetLevelData(image, 0), m_Width, m_Height, 1, m_ImageData->GetFormat());
}

bool Texture2D::UploadTexture()
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return false;
    }
    if (m_Width == 0 || m_Height == 0)
        return false;
    // Nothing reaches a device, so the CPU copy is the only copy of the
    // pixels: it stays, readable or not.
    return false;
}

void Texture2D::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    if ((mode & 0x20) != 0 || m_ImageData == nullptr)
        return;
    UploadTexture();
}
