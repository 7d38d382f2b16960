/*
 * Gets a Texture2D's image data to the graphics device, either directly in UploadTexture or by
 * describing the work in a command for asynchronous upload. When the device can't take the size as
 * it is, two substitutes are made at the upload size: one scaled, for m_TexID, and one padded, for
 * m_UnscaledTexID. PrepareUploadImages returns them with a reference each, and UploadTexture gives
 * both up again. The two routes decide separately whether substitutes are needed, so their tests
 * must stay the same.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/CrunchDecompression.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/TextureUploadImages.h"

namespace
{
// A power of two has a single bit set, so 8 & 7 is 0 while 12 & 11 is 8. Zero would pass the bit
// test and is excluded first.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Rounds up, so 5 and 8 both give 3, and values of 1 or less give 0. Stopping at 30 keeps the
// shift within a positive int.
int Log2OfNextPowerOfTwo(int value)
{
    int log = 0;
    while ((1 << log) < value && log < 30)
        ++log;
    return log;
}

bool IsGLESOrCore(GfxDevice* device)
{
    const GraphicsApiKind kind = device != nullptr ? device->GetRenderer() : kGfxApiNone;
    return kind == GraphicsApiKind(8) || kind == GraphicsApiKind(11) || kind == GraphicsApiKind(17);
}

// The description borrows the data pointer and takes no reference, so the image data must outlive
// it.
UploadImageDesc DescribeImageData(const TextureImageData& data)
{
    UploadImageDesc desc;
    desc.data = data.GetData();
    desc.bytesPerImage = data.GetImageSize();
    desc.width = data.GetWidth();
    desc.height = data.GetHeight();
    desc.format = data.GetFormat();
    desc.mipCount = data.GetMipCount();
    desc.imageCount = data.GetImageCount();
    return desc;
}

// Images follow each other at bytesPerImage, each with its levels from largest to smallest. With
// 4x4 texels of 4 bytes and 84 bytes per image, image 1, mip 1 starts at 84 + 64 = 148.
uint8_t* LevelOf(const UploadImageDesc& desc, int image, int mip)
{
    return desc.data + size_t(image) * desc.bytesPerImage +
           CalculateMipChainSize(desc.width, desc.height, desc.format, mip);
}

ImageView LevelView(const UploadImageDesc& desc, int image, int mip)
{
    const int width = std::max(1, desc.width >> mip), height = std::max(1, desc.height >> mip);
    return ImageView(width, height, GetRowBytesFromWidthAndFormat(width, desc.format), desc.format,
                     LevelOf(desc, image, mip));
}

// New image data for an upload set at the upload size.
TextureImageData* CreateUploadImage(const TextureImageData& source, int width, int height, TextureFormat format)
{
    // A source with more than one level gets a full chain at the new size, even if its own chain
    // was shorter.
    const int mipCount = source.GetMipCount() > 1 ? CalculateMipMapCount3D(width, height, 1) : 1;
    const uint32_t imageSize = CalculateMipChainSize(width, height, format, mipCount);
    return TextureImageData::Create(kMemTexture, width, height, format, imageSize, source.GetImageCount(), mipCount,
                                    true, true);
}
} // namespace

// Picks the source level nearest in size to the destination, compared in powers of two. From
// 256x256 to 64x64 it is 8 - 6 = 2. The smaller difference wins so that neither axis is reduced
// too far: from 256x64 to 64x64 the result is 0. An enlargement gives a negative difference and
// uses level 0.
int MatchingSourceMip(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int mipCount)
{
    const int dx = Log2OfNextPowerOfTwo(sourceWidth) - Log2OfNextPowerOfTwo(destinationWidth);
    const int dy = Log2OfNextPowerOfTwo(sourceHeight) - Log2OfNextPowerOfTwo(destinationHeight);
    return std::clamp(std::min(dx, dy), 0, std::max(mipCount - 1, 0));
}

// Draws one image of the source into the destination, decoding it first if needed. With clamp set,
// the level that matches the destination size is used, otherwise level 0. A blitMode of 0 or more
// scales with that mode; a negative one copies without that scaling step and pads the edges.
bool ExtractMipIntoImage(const UploadImageDesc& source, const ImageView& destination, int blitMode, bool clamp,
                         int imageIndex)
{
    if (source.data == nullptr || destination.GetData() == nullptr || imageIndex < 0 || imageIndex >= source.imageCount)
        return false;
    if (IsCrunchedTextureFormat(source.format))
    {
        uint32_t size = source.bytesPerImage * uint32_t(source.imageCount);
        TextureFormat format = kTexFormatDXT1;
        uint8_t* unpacked = UnpackCrunchedTexture(source.data, size, format, source.mipCount, source.width,
                                                  source.height, source.imageCount, kMemTempAlloc);
        if (unpacked == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        // The call is repeated on a description of the unpacked data, with its new format and size
        // per image. The buffer can be freed only after that call, since plain.data points into
        // it.
        UploadImageDesc plain = source;
        plain.data = unpacked;
        plain.format = format;
        plain.bytesPerImage = size / uint32_t(std::max(source.imageCount, 1));
        const bool result = ExtractMipIntoImage(plain, destination, blitMode, clamp, imageIndex);
        LabelFree(unpacked, kMemTempAlloc);
        return result;
    }
    const int mip = clamp ? MatchingSourceMip(source.width, source.height, destination.GetWidth(),
                                              destination.GetHeight(), source.mipCount)
                          : 0;
    const int mipWidth = std::max(1, source.width >> mip), mipHeight = std::max(1, source.height >> mip);
    Image decoded;
    ImageView view;
    if (IsCompressedTextureFormat(source.format))
    {
        // BC6H holds values above 1, which RGBA32 would cut off, so half floats are used where the
        // device supports them.
        const TextureFormat target =
            source.format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf]
                ? kTexFormatRGBAHalf
                : kTexFormatRGBA32;
        // Decoding works on whole 4x4 blocks, so a width of 5 is decoded as (5 + 3) / 4 * 4 = 8.
        // The view below then leaves out the extra texels.
        const int paddedWidth = (mipWidth + 3) / 4 * 4, paddedHeight = (mipHeight + 3) / 4 * 4;
        decoded.Reformat(paddedWidth, paddedHeight, target);
        if (decoded.GetData() == nullptr ||
            !DecompressNativeTextureFormat(source.format, target, mipWidth, mipHeight, LevelOf(source, imageIndex, mip),
                                           paddedWidth, paddedHeight, decoded.GetData()))
            return false;
        view = decoded.SubView(0, 0, mipWidth, mipHeight);
    }
    else
    {
        view = LevelView(source, imageIndex, mip);
    }
    ImageView target = destination;
    if (blitMode >= 0)
        return target.BlitImage(view, blitMode);
    const bool copied = target.BlitImage(view, kImageBlitConvert);
    // The content ends at the smaller of the level and destination sizes, and the padding starts
    // from there.
    PadImageEdges(destination, std::min(mipWidth, destination.GetWidth()),
                  std::min(mipHeight, destination.GetHeight()));
    return copied;
}

// Fills both upload sets level by level: the main one by scaling the source, the second one by
// copying and padding it. The loop follows the second set's level count, and the main set may be
// absent or have fewer levels.
void FillUploadImages(const UploadImageDesc& source, const UploadImageDesc* main, const UploadImageDesc& second)
{
    for (int image = 0; image < source.imageCount; ++image)
    {
        for (int mip = 0; mip < second.mipCount; ++mip)
        {
            if (main != nullptr && main->data != nullptr && mip < main->mipCount)
                ExtractMipIntoImage(source, LevelView(*main, image, mip), kImageBlitBilinear, true, image);
            if (second.data == nullptr)
                continue;
            const int width = std::max(1, second.width >> mip), height = std::max(1, second.height >> mip);
            if (IsCompressedTextureFormat(second.format))
            {
                // Blocks are copied in compressed form, without decoding, so the padded set keeps
                // the source's format and its exact texels.
                const int level = MatchingSourceMip(source.width, source.height, width, height, source.mipCount);
                CopyBlockCompressedImage(second.format, LevelOf(source, image, level),
                                         std::max(1, source.width >> level), std::max(1, source.height >> level),
                                         LevelOf(second, image, mip), width, height, true);
            }
            else
            {
                ExtractMipIntoImage(source, LevelView(second, image, mip), -1, true, image);
            }
        }
    }
}

// Chooses what UploadTexture sends. On success both pointers hold a reference that the caller must
// give up; if an allocation fails, both stay null. m_GLWidth and m_GLHeight must already hold the
// upload size.
void Texture2D::PrepareUploadImages(TextureImageData*& main, TextureImageData*& second)
{
    main = second = nullptr;
    if (m_Dimension == 1)
        m_Dimension = kTexDim2D;
    TextureImageData& data = *m_ImageData;
    const TextureFormat format = data.GetFormat();
    const int edge = std::max(1, GetTextureFormatBlockEdge(format));
    // The data can go up unchanged if both sides are whole blocks and the size is usable. With a
    // block edge of 4, a width of 6 fails and takes the path below.
    if (m_Width % edge == 0 && m_Height % edge == 0 && (m_IsPowerOfTwo || IsNonPowerOfTwoUsable()))
    {
        // One reference for each returned pointer, though both name the same object, because the
        // caller gives them up one at a time.
        data.AddRef();
        data.AddRef();
        main = second = &data;
        m_TexelSize = Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));
        return;
    }
    const bool padOnly = m_UsageMode == 6;
    TextureImageData* scaled = nullptr;
    // Scaling writes single texels, which a compressed format doesn't allow, so the scaled copy of
    // a compressed texture is RGBA32.
    if (!padOnly)
        scaled = CreateUploadImage(data, m_GLWidth, m_GLHeight,
                                   IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    TextureImageData* padded = CreateUploadImage(data, m_GLWidth, m_GLHeight, format);
    if (padded == nullptr || (!padOnly && scaled == nullptr))
    {
        if (scaled != nullptr)
            scaled->Release();
        if (padded != nullptr)
            padded->Release();
        return;
    }
    const UploadImageDesc mainDesc = scaled != nullptr ? DescribeImageData(*scaled) : UploadImageDesc();
    FillUploadImages(DescribeImageData(data), scaled != nullptr ? &mainDesc : nullptr, DescribeImageData(*padded));
    if (padOnly)
    {
        // With padding only, the padded copy is the one that is uploaded. The source fills the
        // second place so that the caller still finds two references to give up.
        main = padded;
        data.AddRef();
        second = &data;
        return;
    }
    main = scaled;
    second = padded;
}

// Drops the largest levels, first for the requested limit and then until the rest fits the device.
// The offset, width and height are advanced in place, so they must come in describing level 0.
// Returns false if even the last level is too large.
bool ComputeSkippedMips(int limit, TextureFormat format, int mipCount, uint32_t& offset, int& width, int& height,
                        int& skipped)
{
    // The requested limit may not bring a side below 8. For 64x16 and a limit of 3, the height
    // would be 2, then 4, then 8, so the limit becomes 1 and the upload starts at 32x8.
    while (limit > 0 && ((width >> limit) < 8 || (height >> limit) < 8))
        --limit;
    skipped = std::max(0, std::min(limit, mipCount - 1));
    for (int i = 0; i < skipped; ++i)
    {
        offset += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    if (maxSize <= 0)
        return true; // the device reported no limit
    // This part ignores the limit of 8 above, since the device can't take a larger level. A 4096
    // wide texture on a device with a maximum of 1024 loses two levels, if it has that many to
    // lose.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
    {
        offset += CalculateImageSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++skipped;
    }
    return width <= maxSize && height <= maxSize;
}

// Uploads one image with its levels, unpacking crunched data first. The result is false just when
// there is no device or the unpacking failed; the 1x1 substitute for a texture that is too large
// counts as success.
bool PerformTextureUpload(const TextureUploadRequest& request)
{
    GfxDevice* device = request.device;
    if (device == nullptr)
        return false;
    const uint8_t* data = request.data;
    uint32_t imageSize = request.imageSize;
    TextureFormat format = request.format;
    uint32_t uploadFlags = request.uploadFlags;
    uint8_t* unpacked = nullptr;
    if (IsCrunchedTextureFormat(format))
    {
        if (data != nullptr)
            unpacked = UnpackCrunchedTexture(data, imageSize, format, request.mipCount, request.width, request.height,
                                             1, kMemTempAlloc);
        if (unpacked == nullptr)
        {
            ErrorString(FormatString("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)",
                                     request.width, request.height, request.format, request.mipCount)
                            .CStr());
            return false;
        }
        // From here on data, size and format describe the unpacked chain. That buffer is temporary
        // and is freed before the function returns, and bit 0 of the flags is cleared for it.
        data = unpacked;
        uploadFlags &= ~1u;
    }
    uint32_t offset = 0;
    int width = request.width, height = request.height, skipped = 0;
    const int limit = std::min(request.masterTextureLimit, request.mipCount - 1);
    int mipCount = request.mipCount;
    static const uint8_t kFallbackPixel[4] = {255, 128, 128, 255};
    if (!ComputeSkippedMips(limit, format, mipCount, offset, width, height, skipped))
    {
        device->UploadTexture2D(request.texture, kTexDim2D, kFallbackPixel, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags,
                                request.usageMode, request.colorSpace);
    }
    else
    {
        // The sizes are unsigned, so an offset beyond the end would wrap to a huge count. It gives
        // 0 here instead, while 1000 bytes with an offset of 256 leave 744.
        const size_t remaining = imageSize > offset ? imageSize - offset : 0;
        device->UploadTexture2D(request.texture, kTexDim2D, data != nullptr ? data + offset : nullptr, remaining, width,
                                height, format, mipCount - skipped, uploadFlags, request.usageMode, request.colorSpace);
    }
    if (unpacked != nullptr)
        LabelFree(unpacked, kMemTempAlloc);
    return true;
}

void Texture2D::UploadTexture()
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", this);
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    TextureImageData* main = nullptr;
    TextureImageData* second = nullptr;
    PrepareUploadImages(main, second);
    if (main == nullptr || second == nullptr)
        return;
    if (m_UsageMode == 6)
    {
        // The upload size is taken from the image actually sent, and the texel size follows it so
        // that lookups match the padded texture.
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        m_TexelSize = Vector2f(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight));
    }
    int mipCount = m_MipCount;
    // Without partial chains the device needs levels down to 1x1, so the count comes from the
    // upload size: 16x16 gives 5.
    if (IsGLESOrCore(device) && !GetGraphicsCaps().hasPartialMipChains)
        mipCount = HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
    const uint32_t uploadFlags = m_IsReadable ? 3u : 1u;
    const int colorSpace = GetActiveTextureColorSpace();
    const int uploadLimit = GetMasterTextureLimit();

    // Uploads one image, binds its texture ID to this object, applies the sampler settings and
    // then gives up the caller's reference. The image must not be used through that reference
    // afterwards.
    auto uploadOne = [&](DeviceTextureId id, TextureImageData& image, uint32_t flags, int mips)
    {
        TextureUploadRequest request;
        request.texture = id;
        request.data = image.GetData();
        request.imageSize = image.GetImageSize();
        request.width = image.GetWidth();
        request.height = image.GetHeight();
        request.mipCount = mips;
        request.format = image.GetFormat();
        request.uploadFlags = flags;
        request.usageMode = m_UsageMode;
        request.colorSpace = colorSpace;
        request.masterTextureLimit = uploadLimit;
        request.device = device;
        PerformTextureUpload(request);
        RegisterTextureID(id, this);
        m_TextureSettings.Apply(id, GetDimension(), image.GetMipCount() > 1, colorSpace, GetDeviceSamplingKind(),
                                !(IsPowerOfTwo(image.GetWidth()) && IsPowerOfTwo(image.GetHeight())));
        device->ReleaseSharedTextureData(&image);
    };

    // A substitute image has a chain of its own, whose length can differ from the texture's.
    const int mainMips = main == m_ImageData ? mipCount : main->GetMipCount();
    uploadOne(m_TexID, *main, uploadFlags, mainMips);
    m_TextureUploaded = true;
    // If the sizes agree, one device texture serves both purposes, and the second reference is
    // dropped without an upload.
    if ((m_ImageData->GetWidth() == m_GLWidth && m_ImageData->GetHeight() == m_GLHeight) || m_UsageMode == 6)
    {
        second->Release();
    }
    else
    {
        m_UnscaledTextureUploaded = true;
        uploadOne(m_UnscaledTexID, *second, 1u, second->GetMipCount());
    }
    device->SetTextureName(m_TexID, GetName());
    // This comes last because the size comparison above still reads m_ImageData.
    if (!m_IsReadable)
        ReleaseImageData();
}

// Describes the upload without touching pixels. The image data may be absent because the bytes are
// still in the resource file; the size and level count then come from the texture's own members.
void Texture2D::FillAsyncUploadDesc(AsyncUploadCommand& command)
{
    command.format = GetTextureFormat();
    ResolveStreamedDataPath(m_StreamData.path.CStr(), command.path);
    command.fileOffset = m_StreamData.offset;
    const TextureImageData* data = m_ImageData;
    command.bytesPerImage = data != nullptr ? data->GetImageSize() : 0;
    command.imageCount = data != nullptr ? data->GetImageCount() : 0;
    command.dataSize = uint64_t(command.bytesPerImage) * uint64_t(command.imageCount);
    command.width = data != nullptr ? data->GetWidth() : m_Width;
    command.height = data != nullptr ? data->GetHeight() : m_Height;
    const int mipCount = data != nullptr ? data->GetMipCount() : m_MipCount;
    if (mipCount > 1)
        command.flags |= kAsyncUploadHasMipMaps;
    const TextureFormat format = command.format;
    const int edge = std::max(1, GetTextureFormatBlockEdge(format));
    // The same test as in PrepareUploadImages; if one changes, the other has to follow, or the two
    // routes would treat the same texture differently.
    const bool direct = m_Width % edge == 0 && m_Height % edge == 0 && (m_IsPowerOfTwo || IsNonPowerOfTwoUsable());
    if (!direct)
    {
        command.flags |= kAsyncUploadConversion;
        const bool mips = mipCount > 1;
        // Set 0 is the scaled image, in RGBA32 if the texture is compressed, and set 1 is the
        // padded image in the original format.
        for (int set = 0; set < 2; ++set)
        {
            UploadImageDesc& desc = command.images[set];
            desc.format = set == 0 && IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
            desc.width = GetGLSize(m_Width, mips, desc.format);
            desc.height = GetGLSize(m_Height, mips, desc.format);
            desc.mipCount = mips ? CalculateMipMapCount3D(desc.width, desc.height, 1) : 1;
            desc.imageCount = command.imageCount;
            desc.bytesPerImage = CalculateMipChainSize(desc.width, desc.height, desc.format, desc.mipCount);
        }
        if (m_UsageMode == 6)
        {
            m_GLWidth = command.images[1].width;
            m_GLHeight = command.images[1].height;
            m_TexelSize = Vector2f(1.0f / float(m_GLWidth), 1.0f / float(m_GLHeight));
        }
    }
    else if (m_Width > 0 && m_Height > 0)
    {
        m_TexelSize = Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));
    }
    // The old count bits are cleared before the new count is put in, so the two can't mix; the
    // other flags are kept.
    command.flags = (command.flags & ~kAsyncUploadMipCountMask) | uint32_t(mipCount & 0xFF);
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_UsageMode != 6)
    {
        command.flags |= kAsyncUploadSecondTexture;
        command.secondTextureID = m_UnscaledTexID;
        m_UnscaledTextureUploaded = true;
    }
    m_TextureUploaded = true;
}

bool Texture2D::UploadFromStreamedData()
{
    if (m_StreamData.path.Empty())
        return false;
    // The same condition under which FillAsyncUploadDesc asks for a second texture, whose ID has
    // to be registered too.
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_UsageMode != 6)
        RegisterTextureID(m_UnscaledTexID, this);
    Super::UploadFromStreamedData();
    ReleaseImageData();
    return true;
}
