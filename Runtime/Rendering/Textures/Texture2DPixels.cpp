/*
 * Reads and writes the pixels a Texture2D holds in memory, from one texel to whole levels, and
 * also reads back from the render target, resizes, compresses and encodes. Most entry points first
 * check that pixels exist and that the image and mip are in range, then work on a raw level
 * address or an ImageView laid over it. Image data is reference counted and can be shared, so the
 * writers take a private copy before they fetch an address. The setters change memory alone, and
 * Apply is the separate step that passes the result on.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/CrunchDecompression.h"
#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// GetPixel and GetPixelBilinear return this when they can't read the texture, so a white result
// may be either a failure or a real texel.
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr uint32_t kLogOnceMode = 256 | kLogModeErrorEntry;

// The text serves as a format string with the texture name as its one argument, so it must keep a
// single %s and no other conversion.
const char* NotReadableText()
{
    return "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
           "texture readable in the Texture Import Settings.";
}
} // namespace

// Tells apart missing image data, image data without bytes, and a zero width or height, which gets
// a message of its own. Once this returns true, callers use m_ImageData without a null test.
bool Texture2D::CheckPixelAccess() const
{
    if (m_ImageData != nullptr)
    {
        if (m_ImageData->GetWidth() != 0 && m_ImageData->GetHeight() != 0 && m_ImageData->GetData() != nullptr)
            return true;
        if (m_ImageData->GetWidth() != 0 && m_ImageData->GetHeight() != 0)
            return ReportMissingPixels();
        LogMessageOnce(FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_ImageData->GetWidth(),
                                    m_ImageData->GetHeight())
                           .CStr(),
                       kLogOnceMode, this);
        return false;
    }
    return ReportMissingPixels();
}

// Returns false in both cases so that a caller can report and fail in one statement. The readable
// flag picks the message: a readable texture simply has no data, while for the other kind the user
// is pointed to the import setting.
bool Texture2D::ReportMissingPixels() const
{
    if (m_IsReadable)
        LogMessageOnce(FormatString("Texture '%s' has no data", GetName()).CStr(), kLogOnceMode, this);
    else
        LogMessageOnce(FormatString(NotReadableText(), GetName()).CStr(), kLogOnceMode, this);
    return false;
}

// The operation name is put into the message, so pass the name the user called. With 6 images,
// index 5 passes and index 6 fails.
bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    if (image >= 0 && image < GetImageCount())
        return true;
    ErrorStringObject(
        FormatString("%s called on an undefined image (valid values are 0 - %d", operation, GetImageCount() - 1).CStr(),
        this);
    return false;
}

// Writes to mip 0 alone; the smaller levels keep their old content until they are rebuilt.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& colour)
{
    if (!CheckPixelAccess() || !CheckImageIndex(image, "SetPixel"))
        return;
    ImageView view;
    if (!GetWriteImageReference(view, image, 0))
    {
        // The format decides the message, because a compressed texture has no single texel to
        // address and needs a different format, while other failures have no such remedy.
        if (IsCompressedTextureFormat(GetTextureFormat()))
            ErrorStringObject(
                "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats", this);
        else
            ErrorStringObject("Unable to retrieve image reference", this);
        return;
    }
    // GetPixel and GetPixelBilinear pass the same wrap mode test. Keep the three alike, or a
    // coordinate outside the image would be read from another texel than it was written to.
    SetImagePixelWrapped(view, x, y, colour, m_TextureSettings.m_WrapMode == 1);
}

ColorRGBA Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckPixelAccess() || !CheckImageIndex(image, "GetPixel"))
        return kWhite;
    // Reading goes by the raw address and format of mip 0, not through an ImageView, so no
    // writable reference and no private copy are needed.
    const uint8_t* data = GetImageAddress(image);
    if (data == nullptr)
        return kWhite;
    return GetImagePixelWrapped(data, m_Width, m_Height, GetTextureFormat(), m_TextureSettings.m_WrapMode == 1, x, y);
}

ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckPixelAccess() || !CheckImageIndex(image, "GetPixelBilinear"))
        return kWhite;
    const uint8_t* data = GetImageAddress(image);
    if (data == nullptr)
        return kWhite;
    return GetImagePixelBilinear(data, m_Width, m_Height, GetTextureFormat(), m_TextureSettings.m_WrapMode == 1, u, v);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colourCount, const ColorRGBA* colours,
                          int mip, int image)
{
    // An empty block is tested first, so it returns quietly even on a texture whose pixels are not
    // accessible.
    if (blockWidth == 0 || blockHeight == 0 || !CheckPixelAccess())
        return;
    if (mip < 0 || mip >= m_ImageData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", this);
        return;
    }
    if (!CheckImageIndex(image, "SetPixels"))
        return;
    // The copy must be made before GetLevelData is called. An address fetched earlier could belong
    // to the shared data, and the write would then show up for its other holders.
    UnshareTextureData();
    // Level sizes halve down to 1 and not to 0: an 8x2 texture at mip 2 is 2x1, since 2 >> 2 gives
    // 0.
    SetImagePixels(m_ImageData->GetLevelData(image, mip), std::max(1, m_Width >> mip), std::max(1, m_Height >> mip),
                   GetTextureFormat(), x, y, blockWidth, blockHeight, colourCount, colours);
}

// Has three results: 1 means go on and read, 0 means the block is empty and there is nothing to
// do, and -1 means a failure that has been reported. The callers turn 0 into success and -1 into
// false.
int Texture2D::CheckBlockRead(int blockWidth, int blockHeight, int mip, int image) const
{
    if (blockWidth == 0 || blockHeight == 0)
        return 0;
    if (!CheckPixelAccess())
        return -1;
    if (mip < 0 || mip >= m_ImageData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", this);
        return -1;
    }
    return CheckImageIndex(image, "GetPixels") ? 1 : -1;
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA* colours, int image) const
{
    const int check = CheckBlockRead(blockWidth, blockHeight, mip, image);
    if (check <= 0)
        return check == 0;
    return GetImagePixels(m_ImageData->GetLevelData(image, mip), std::max(1, m_Width >> mip),
                          std::max(1, m_Height >> mip), GetTextureFormat(), x, y, blockWidth, blockHeight, colours);
}

bool Texture2D::GetPixels32Block(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* colours,
                                 int image) const
{
    const int check = CheckBlockRead(blockWidth, blockHeight, mip, image);
    if (check <= 0)
        return check == 0;
    return GetImagePixels32(m_ImageData->GetLevelData(image, mip), std::max(1, m_Width >> mip),
                            std::max(1, m_Height >> mip), GetTextureFormat(), x, y, blockWidth, blockHeight, colours);
}

// Converts one whole level of image 0 into the caller's buffer. A level that can be viewed
// directly is converted by a blit; a compressed one is decoded instead, after unpacking if it is
// crunched. The buffer size counts texels, not bytes.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* buffer, int bufferSize) const
{
    if (m_ImageData != nullptr && (m_ImageData->GetWidth() == 0 || m_ImageData->GetHeight() == 0))
    {
        ErrorStringObject(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)",
                                       m_ImageData->GetWidth(), m_ImageData->GetHeight())
                              .CStr(),
                          this);
        return false;
    }
    auto tooSmall = [&](int width, int height)
    {
        ErrorStringObject(
            FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", bufferSize,
                         width, height)
                .CStr(),
            this);
        return false;
    };
    ImageView level;
    if (m_ImageData != nullptr && m_ImageData->GetImageReference(level, 0, mip))
    {
        // The product is taken in 64 bits because the texel count of a large level may not fit an
        // int: 65536 x 65536 is 4294967296.
        if (int64_t(bufferSize) < int64_t(level.GetWidth()) * level.GetHeight())
            return tooSmall(level.GetWidth(), level.GetHeight());
        // The view lies over the caller's buffer with 4 bytes per texel and no row padding, so the
        // blit writes the result straight into it.
        ImageView destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, buffer);
        return destination.BlitImage(level, kImageBlitConvert);
    }
    // Reached when no direct view of the level was available. For an uncompressed format there is
    // no other way to read it, so the call fails here.
    if (m_ImageData == nullptr || !IsCompressedTextureFormat(m_ImageData->GetFormat()) || mip < 0 ||
        mip >= m_ImageData->GetMipCount())
        return false;

    // Crunched data is unpacked first into temporary image data.
    const TextureImageData* source = m_ImageData;
    uint8_t* unpacked = nullptr;
    TextureFormat format = source->GetFormat();
    const uint8_t* levelData = source->GetLevelData(0, mip);
    if (levelData == nullptr)
        return false; // the pixels stay in the resource file
    if (IsCrunchedTextureFormat(format))
    {
        uint32_t size = source->GetImageSize();
        // The whole chain is unpacked, even for one level. After this succeeds, each path has to
        // reach the LabelFree at the end, so don't add an early return in between.
        unpacked = UnpackCrunchedTexture(source->GetData(), size, format, source->GetMipCount(), m_Width, m_Height, 1,
                                         kMemTempAlloc);
        if (unpacked == nullptr)
        {
            ErrorString("Decrunching failed.");
            return false;
        }
        // The offset uses the format as it stands after unpacking, because levelData now points
        // into the plain blocks and no longer into the crunched stream.
        levelData = unpacked + CalculateMipChainSize(m_Width, m_Height, format, mip);
    }
    // Small levels still occupy a whole block. With a minimum of 4, mip 3 of a 16x16 texture is
    // raised from 2x2 to 4x4, and the caller's buffer must hold 16 texels for it.
    const int minimum = std::max(1, GetMinimumTextureMipSize(format));
    const int width = std::max(minimum, m_Width >> mip), height = std::max(minimum, m_Height >> mip);
    bool result = false;
    if (int64_t(bufferSize) < int64_t(width) * height)
    {
        // The result is already false, so the return value isn't needed, and the unpacked data is
        // still freed below.
        tooSmall(width, height);
    }
    else if (width % minimum == 0 && height % minimum == 0)
    {
        result = DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, levelData, width, height,
                                               reinterpret_cast<uint8_t*>(buffer));
    }
    else
    {
        // Rounds up to whole blocks: with a minimum of 4, a width of 6 becomes (6 + 3) / 4 * 4 =
        // 8. The level is decoded at that size into a temporary image, and just the 6 real columns
        // are copied, since the caller's buffer has no room for the rest.
        const int paddedWidth = (width + minimum - 1) / minimum * minimum;
        const int paddedHeight = (height + minimum - 1) / minimum * minimum;
        Image temporary(paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (temporary.GetData() != nullptr &&
            DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, levelData, paddedWidth, paddedHeight,
                                          temporary.GetData()))
        {
            ImageView destination(width, height, width * 4, kTexFormatRGBA32, buffer);
            result = destination.BlitImage(temporary.SubView(0, 0, width, height), kImageBlitConvert);
        }
    }
    if (unpacked != nullptr)
        LabelFree(unpacked, kMemTempAlloc);
    return result;
}

// The count must match the level exactly. A shorter or longer array, or a level that can't be
// viewed, leaves the pixels as they were without a message.
void Texture2D::SetAllPixels32(int mip, const ColorRGBA32* colours, int count)
{
    if (m_ImageData == nullptr)
        return;
    UnshareTextureData();
    ImageView level;
    if (!m_ImageData->GetImageReference(level, 0, mip) ||
        int64_t(count) != int64_t(level.GetWidth()) * level.GetHeight())
        return;
    // The view takes a pointer to non-const data, hence the cast; this view is the blit's source.
    ImageView source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                     const_cast<ColorRGBA32*>(colours));
    level.BlitImage(source, kImageBlitConvert);
}

void Texture2D::SetBlockOfPixels32(int x, int y, int blockWidth, int blockHeight, int mip, const ColorRGBA32* colours)
{
    if (blockWidth <= 0 || blockHeight <= 0 || m_ImageData == nullptr)
        return;
    UnshareTextureData();
    ImageView level;
    if (!m_ImageData->GetImageReference(level, 0, mip))
        return;
    // A block is not clipped. In a level 8 texels wide, a block 3 wide at x = 6 would end at 9, so
    // the whole call is dropped.
    if (x < 0 || y < 0 || x + blockWidth > level.GetWidth() || y + blockHeight > level.GetHeight())
        return;
    ImageView source(blockWidth, blockHeight, blockWidth * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colours));
    level.BlitAt(x, y, source);
}

// Copies a rectangle of the render target into mip 0 of one image in memory. All arguments and the
// format are checked before the readback starts. The rectangle is then clipped, read, flipped if
// asked, and the smaller levels are rebuilt last so that they are made from the new texels.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, bool flip, bool recalculateMipMaps)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", this);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject(width < 0 ? "Negative read pixels rectangle width" : "Negative read pixels rectangle height",
                          this);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (!device->IsInsideFrame())
    {
        const RenderSurfaceHandle active = device->GetActiveRenderColorSurface(0);
        if (active.object == nullptr || active.object->backBuffer)
            ErrorStringObject(
                "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", this);
    }
    if (image < 0 || image >= GetImageCount())
    {
        ErrorStringObject(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, GetImageCount() - 1)
                .CStr(),
            this);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const GraphicsApiKind renderer = device->GetRenderer();
    const bool alphaAllowed =
        renderer == GraphicsApiKind(8) || renderer == GraphicsApiKind(11) || renderer == GraphicsApiKind(16);
    if (!(format == 3 || format == 4 || format == 5 || format == 6 || format == 17 || format == 20 ||
          (format == 1 && alphaAllowed)))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or "
                          "RGBAHalf",
                          this);
        return;
    }
    ImageView view;
    if (!GetWriteImageReference(view, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", this);
        return;
    }
    // Cuts off the part before the source origin: a start of -3 with a width of 10 leaves 7
    // columns, read from 0 on.
    if (sourceX < 0)
        width += sourceX;
    if (sourceY < 0)
        height += sourceY;
    // Keeps the write inside the image: at column 60 of a 64 wide texture, at most 4 columns
    // remain. The result can be zero or negative after the cuts above, which the next test turns
    // into no readback.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    if (width > 0 && height > 0)
    {
        GfxImageDestination destination{view.GetData(), view.GetWidth(), view.GetHeight(), view.GetRowBytes(), format};
        device->ReadbackImage(&destination, std::max(sourceX, 0), std::max(sourceY, 0), width, height, destinationX,
                              destinationY);
        // Flips just the rectangle that was read; the texels around it stay where they are.
        if (flip)
            view.SubView(destinationX, destinationY, width, height).FlipVertical();
    }
    if (recalculateMipMaps && ((m_TextureFlags & kFlagMipChain) != 0 || HasMipMap()))
        RebuildMipMap();
}

// The pixels are not carried over or rescaled here, so the caller has to fill the texture again
// after a resize.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool hasMipMap)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", this);
        return false;
    }
    return InitTexture(width, height, format, hasMipMap ? kFlagMipChain : 0, 1, -1);
}

// Keeps the current format, so a compressed texture is refused by the check in the other overload.
bool Texture2D::Resize(int width, int height)
{
    return Resize(width, height, GetTextureFormat(), HasMipMap());
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    // The flag has to be cleared before the texture is applied: UploadTexture looks at
    // m_IsReadable at its end and releases the image data when it is false.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }
    // Smaller levels of a compressed texture can't be averaged from its blocks, so they are passed
    // on as stored even when an update was asked for.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipMaps)
        ApplyWithoutMipMaps();
    else
        ApplyWithMipMaps();
}

// Converts all levels to RGBA32 in a temporary buffer, re-creates the texture in a DXT format, and
// then compresses each level into it. The detour is needed because the same texture is both source
// and destination. On a device without DXT5 support, or for a texture that is already compressed,
// nothing happens.
void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
    {
        ErrorStringObject(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                       "readable in the Texture Import Settings.",
                                       GetName())
                              .CStr(),
                          this);
        return;
    }
    const TextureFormat oldFormat = GetTextureFormat();
    if (!GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] || IsCompressedTextureFormat(oldFormat))
        return;
    const int mipCount = CountMipmaps();
    const uint32_t chainSize = CalculateMipChainSize(m_Width, m_Height, kTexFormatRGBA32, mipCount);
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return;
    }
    DynamicArray<uint8_t> levels(kMemTempAlloc);
    if (chainSize == 0 || !levels.Resize(chainSize))
        return;
    for (int mip = 0; mip < mipCount; ++mip)
    {
        const int w = std::max(1, m_Width >> mip), h = std::max(1, m_Height >> mip);
        // Levels lie one after the other, and the chain size for mip levels is the offset of level
        // mip. For 8x8 texels of 4 bytes, level 1 starts at 256 and level 2 at 256 + 64 = 320.
        ImageView destination(w, h, w * 4, kTexFormatRGBA32,
                              levels.Data() + CalculateMipChainSize(m_Width, m_Height, kTexFormatRGBA32, mip));
        ImageView source;
        // If the image data has fewer levels than the texture counts, its last one is scaled to
        // fill the rest.
        if (m_ImageData->GetImageReference(source, 0, std::min(mip, m_ImageData->GetMipCount() - 1)))
            destination.BlitImage(source, kImageBlitBilinear);
    }
    const bool alpha = HasAlphaTextureFormat(oldFormat);
    // DXT1 takes half the space of DXT5, so DXT5 is used just where the old format had alpha to
    // keep.
    const TextureFormat target = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!InitTexture(m_Width, m_Height, target, HasMipMap() ? kFlagMipChain : 0, 1, -1))
    {
        ErrorStringObject("Unable to create destination texture", this);
        return;
    }
    UnshareTextureData();
    // The re-created image data may have another number of levels, and the smaller count keeps
    // both the read and the write within bounds.
    for (int mip = 0; mip < std::min(mipCount, m_ImageData->GetMipCount()); ++mip)
    {
        const int w = std::max(1, m_Width >> mip), h = std::max(1, m_Height >> mip);
        CompressImageDXT(w, h, levels.Data() + CalculateMipChainSize(m_Width, m_Height, kTexFormatRGBA32, mip),
                         m_ImageData->GetLevelData(0, mip), alpha, highQuality);
    }
    ApplyWithoutMipMaps();
}

// Shared body of the three encoders. The kind also indexes kNames, so it must be 0, 1 or 2. The
// parameter is the quality for JPG and the flags for EXR, and PNG ignores it. Just mip 0 of image
// 0 is encoded.
bool Texture2D::EncodeCommon(DynamicArray<uint8_t>& output, int kind, int parameter)
{
    static const char* const kNames[] = {"PNG", "JPG", "EXR"};
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject(
            "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.",
            this);
        return false;
    }
    ImageView view;
    if (m_ImageData == nullptr || !GetWriteImageReference(view, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", this);
        return false;
    }
    if (kind == 2 && !IsHDRTextureFormat(view.GetFormat()))
    {
        ErrorStringObject(
            "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.", this);
        return false;
    }
    bool result = false;
    if (kind == 0)
        result = EncodeImageToPNG(view, output);
    else if (kind == 1)
        result = EncodeImageToJPG(view, output, parameter);
    else
        result = EncodeImageToEXR(view, output, parameter);
    if (!result)
        ErrorString(FormatString("Failed to encode to %s", kNames[kind]).CStr());
    return result;
}

bool Texture2D::EncodeToPNG(DynamicArray<uint8_t>& output)
{
    return EncodeCommon(output, 0, 0);
}

bool Texture2D::EncodeToJPG(DynamicArray<uint8_t>& output, int quality)
{
    return EncodeCommon(output, 1, quality);
}

bool Texture2D::EncodeToEXR(DynamicArray<uint8_t>& output, int flags)
{
    return EncodeCommon(output, 2, flags);
}
