/*
 * Copies pixels between textures on the graphics device and repeats the same copy in CPU memory
 * when both textures hold pixels there. The whole, one-level and region copies share one order:
 * check the arguments and log a refusal, find the CPU bytes through GetCpuPixels or GetMipPixels,
 * copy them, and last ask the device for the same copy by texture ID. A refusal comes before the
 * pixels or the device are touched, so these three change nothing when they return false. The copy
 * of all mips runs the one-level copy for each level and can stop part way.
 */
#include "Runtime/Rendering/Textures/TextureCopy.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
TextureCopyQueue* s_Queue = nullptr;
// The value of this constant is not read; its initialiser matters, because it registers the
// start-up row that works on s_Queue.
[[maybe_unused]] const int s_Row = RegisterLabelledGlobalRow<TextureCopyQueue, s_Queue, kMemDefault>();

// The CPU pixels of one element: the element's first byte, the bytes it holds
// from there and its format. Kind 0 has no pixels.
struct CpuPixels
{
    int kind = 0; // 1 the Texture2D family, 2 arrays, 3 volumes
    // Null when the texture holds no CPU pixels or the element is out of range, so callers test
    // this pointer and not only the kind.
    uint8_t* data = nullptr;
    // Counts from data to the end of the last image or of the buffer, not just the bytes of one
    // element.
    uint64_t size = 0;
    TextureFormat format = kTexFormatARGB32;
};

// Tries the texture kinds in turn and takes the first that matches. The kind and format are filled
// in even when no pixels are found. A texture that matches no branch keeps kind 0 and null data,
// which makes the copies skip their CPU part and use the device alone.
CpuPixels GetCpuPixels(Texture& texture, int element)
{
    CpuPixels pixels;
    if (auto* texture2D = dynamic_cast<Texture2D*>(&texture))
    {
        pixels.kind = 1;
        pixels.format = texture2D->GetTextureFormat();
        const TextureImageData* data = texture2D->GetImageData();
        if (data != nullptr && data->GetData() != nullptr && element >= 0 && element < data->GetImageCount())
        {
            // Images lie one after another at a fixed stride. With 6 images of 1000 bytes, element
            // 2 starts at byte 2000 and has (6 - 2) * 1000 = 4000 bytes from there.
            pixels.data = data->GetData() + size_t(element) * data->GetImageSize();
            pixels.size = uint64_t(data->GetImageCount() - element) * data->GetImageSize();
        }
    }
    else if (auto* array = dynamic_cast<Texture2DArray*>(&texture))
    {
        pixels.kind = 2;
        pixels.format = array->GetFormat();
        const uint64_t offset = uint64_t(element) * array->GetSliceSize();
        // The offset must be below the buffer size, or the unsigned subtraction below would wrap
        // to a huge size. With 400-byte slices in a 1600-byte buffer, element 3 starts at 1200 and
        // leaves 400, while element 4 starts at 1600 and gets no pixels. A negative element wraps
        // in the multiplication and is turned away by its own test.
        if (array->GetRawData() != nullptr && element >= 0 && offset < array->GetRawDataSize())
        {
            pixels.data = array->GetRawData() + offset;
            pixels.size = array->GetRawDataSize() - offset;
        }
    }
    else if (auto* volume = dynamic_cast<Texture3D*>(&texture))
    {
        pixels.kind = 3;
        pixels.format = volume->GetFormat();
        pixels.data = volume->GetRawData();
        pixels.size = volume->GetRawDataSize();
    }
    return pixels;
}

// The bytes the whole-texture copy mirrors: every image of the 2D family
// (all six faces of a cube), the whole buffer of the others.
uint64_t GetWholeCopySize(Texture& texture)
{
    if (auto* texture2D = dynamic_cast<Texture2D*>(&texture))
    {
        // Uses image size times image count and not the buffer size, because the buffer also ends
        // in a pixel of padding that is not part of the images.
        const TextureImageData* data = texture2D->GetImageData();
        return data != nullptr ? uint64_t(data->GetImageSize()) * uint64_t(data->GetImageCount()) : 0;
    }
    // Element 0 has offset 0, so the size from there is the whole buffer. It is 0 for a texture
    // without CPU pixels.
    return GetCpuPixels(texture, 0).size;
}

// One mip level of an element's CPU pixels; no data when it does not fit.
struct MipPixels
{
    // Stays null when the level would run past the element's bytes. The size, width and height may
    // still be set then, so only this pointer tells whether the level can be used.
    uint8_t* data = nullptr;
    uint64_t size = 0;
    int width = 0;
    int height = 0;
    TextureFormat format = kTexFormatARGB32;
};

// Finds the level by adding the sizes of the larger levels before it to the element's start. The
// mip must already be in range; the copies check that first through CheckCopyTextureArguments.
MipPixels GetMipPixels(Texture& texture, int element, int mip)
{
    MipPixels level;
    const CpuPixels pixels = GetCpuPixels(texture, element);
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The size calculations below need a real format and positive dimensions, so anything else
    // returns the empty level.
    if (pixels.data == nullptr || width <= 0 || height <= 0 || !IsValidTextureFormat(pixels.format))
        return level;
    // For a 4x4 ARGB32 texture at 4 bytes a pixel, mip 2 starts after 64 + 16 = 80 bytes and is
    // one pixel of 4 bytes, so the element needs at least 84 bytes to hold it.
    const uint64_t offset = CalculateMipChainSize(width, height, pixels.format, mip);
    // A side never shrinks below one pixel: an 8x2 texture at mip 2 is 2x1, since 2 >> 2 would
    // give 0.
    level.width = std::max(1, width >> mip);
    level.height = std::max(1, height >> mip);
    level.format = pixels.format;
    level.size = CalculateImageSize(level.width, level.height, pixels.format);
    if (offset + level.size <= pixels.size)
        level.data = pixels.data + offset;
    return level;
}

void LogError(const String& text, const Texture* context)
{
    ErrorStringObject(text.CStr(), context);
}

// The side length of a mip level, at least 1. The clamp keeps the shift within 0 to 31, as
// shifting a 32-bit int by 32 or more is undefined.
int MipSize(int size, int mip)
{
    return std::max(1, size >> std::clamp(mip, 0, 31));
}
} // namespace

bool CheckCopyTexturesNotNull(Texture* source, Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

// Checks run from the cheapest need to the most specific: null first, since the others dereference
// both textures, then the mip ranges, the element ranges and last the self-copy. Sizes and formats
// are not compared here; each copy does that by its own rule.
bool CheckCopyTextureArguments(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                               int destinationElement, int destinationMip)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    if (sourceMip < 0 || sourceMip >= source->GetMipmapCount())
    {
        LogError(FormatString("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                              sourceMip, source->GetMipmapCount()),
                 source);
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination->GetMipmapCount())
    {
        LogError(FormatString("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                              destinationMip, destination->GetMipmapCount()),
                 destination);
        return false;
    }
    // Elements count from 0 to GetDataDepth() - 1, so a texture with a depth of 1 accepts element
    // 0 alone.
    if (sourceElement < 0 || sourceElement >= source->GetDataDepth())
    {
        LogError(FormatString("Graphics.CopyTexture called with invalid source element index (got %i, have %i "
                              "elements/layers)",
                              sourceElement, source->GetDataDepth()),
                 source);
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination->GetDataDepth())
    {
        LogError(FormatString("Graphics.CopyTexture called with invalid destination element index (got %i, have %i "
                              "elements/layers)",
                              destinationElement, destination->GetDataDepth()),
                 destination);
        return false;
    }
    // A texture may be copied onto itself as long as the element or the mip differs. Element 0 to
    // element 1 at the same mip passes; the same element and mip on both sides is refused.
    if (source->GetTextureID() == destination->GetTextureID() && sourceElement == destinationElement &&
        sourceMip == destinationMip)
    {
        LogError(FormatString("Graphics.CopyTexture called with identical source and destination element (srcElement "
                              "%i, srcMip %i, dstElement %i, dstMip %i).",
                              sourceElement, sourceMip, destinationElement, destinationMip),
                 source);
        return false;
    }
    return true;
}

TextureCopyQueue* GetTextureCopyQueue()
{
    return s_Queue;
}

// Asks each texture kind for its own format accessor. CubemapArray has a branch here although
// GetCpuPixels has none for it, so its format can be read while its copies run on the device
// alone.
TextureFormat GetTextureFormat(const Texture& texture)
{
    if (auto* texture2D = dynamic_cast<const Texture2D*>(&texture))
        return texture2D->GetTextureFormat();
    if (auto* array = dynamic_cast<const Texture2DArray*>(&texture))
        return array->GetFormat();
    if (auto* volume = dynamic_cast<const Texture3D*>(&texture))
        return volume->GetFormat();
    if (auto* cubes = dynamic_cast<const CubemapArray*>(&texture))
        return cubes->GetFormat();
    return kTexFormatARGB32;
}

// Maps one numbering onto another, and several inputs may share a result: 3, 4 and 5 all give 0. A
// format without an entry gives kNoRenderTextureFormat, which callers must test for before they
// use the result as a format.
int TextureFormatToRenderTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case 2:
    case 13:
        return 5;
    case 3:
    case 4:
    case 5:
        return 0;
    case 6:
    case 17:
        return 2;
    case 7:
        return 4;
    case 15:
        return 15;
    case 16:
        return 13;
    case 18:
        return 14;
    case 19:
        return 12;
    case 20:
        return 11;
    default:
        return kNoRenderTextureFormat;
    }
}

// Both textures must agree in dimension, size, depth and mip count, because the copy has no
// element or level arguments to choose matching parts. Formats are not compared directly; where
// both sides hold CPU pixels, the byte counts are.
bool CopyTexture_Full(Texture* source, Texture* destination)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    if (source->GetDimension() != destination->GetDimension())
    {
        LogError(FormatString("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                              source->GetDimension(), destination->GetDimension()),
                 source);
        return false;
    }
    if (source->GetGLWidth() != destination->GetGLWidth() || source->GetGLHeight() != destination->GetGLHeight() ||
        source->GetDataDepth() != destination->GetDataDepth())
    {
        LogError(FormatString("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                              source->GetGLWidth(), source->GetGLHeight(), source->GetDataDepth(),
                              destination->GetGLWidth(), destination->GetGLHeight(), destination->GetDataDepth()),
                 source);
        return false;
    }
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        LogError(FormatString("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                              source->GetMipmapCount(), destination->GetMipmapCount()),
                 source);
        return false;
    }
    // Without an element or mip to tell the two sides apart, the same texture ID means copying a
    // texture onto itself.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(
            "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", source);
        return false;
    }
    const CpuPixels from = GetCpuPixels(*source, 0);
    const CpuPixels to = GetCpuPixels(*destination, 0);
    // The bytes are copied as one block, so both sides must be of the same storage kind. If the
    // kinds differ or one side has no CPU pixels, this part is skipped and the device copy still
    // runs.
    if (from.kind != 0 && from.kind == to.kind && from.data != nullptr && to.data != nullptr)
    {
        const uint64_t sourceSize = GetWholeCopySize(*source);
        const uint64_t destinationSize = GetWholeCopySize(*destination);
        // Different byte counts mean that one block copy would overrun or leave a rest. The
        // refusal also keeps the device from copying, so the two sides do not drift apart.
        if (sourceSize != destinationSize)
        {
            LogError(
                FormatString("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are "
                             "incompatible? (srcsize=%i dstsize=%i)",
                             int(sourceSize), int(destinationSize)),
                source);
            return false;
        }
        std::memmove(to.data, from.data, size_t(sourceSize));
    }
    // Without a device the call still succeeds, and only the CPU pixels have been copied.
    if (GfxDevice* device = GetGfxDevice())
        device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

// Copies one mip level of one element. The two mip numbers may differ as long as the levels have
// equal size: mip 1 of a 256x256 texture is 128x128 and can go to mip 0 of a 128x128 texture.
bool CopyTexture_Slice(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                       int destinationMip)
{
    if (!CheckCopyTextureArguments(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    const int sourceWidth = MipSize(source->GetGLWidth(), sourceMip);
    const int sourceHeight = MipSize(source->GetGLHeight(), sourceMip);
    const int destinationWidth = MipSize(destination->GetGLWidth(), destinationMip);
    const int destinationHeight = MipSize(destination->GetGLHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        LogError(FormatString("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sourceWidth,
                              sourceHeight, destinationWidth, destinationHeight),
                 source);
        return false;
    }
    const MipPixels from = GetMipPixels(*source, sourceElement, sourceMip);
    const MipPixels to = GetMipPixels(*destination, destinationElement, destinationMip);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Equal pixel sizes do not ensure equal byte sizes, since the formats may differ. Formats
        // with the same byte count pass, and their bytes are then copied as they are, without
        // conversion.
        if (from.size != to.size)
        {
            LogError(FormatString("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                                  "incompatible? (srcsize=%i dstsize=%i)",
                                  int(from.size), int(to.size)),
                     source);
            return false;
        }
        // Source and destination can be levels or elements in the same buffer; memmove stays
        // defined even if ranges overlap.
        std::memmove(to.data, from.data, size_t(from.size));
    }
    if (GfxDevice* device = GetGfxDevice())
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(),
                                   destination->GetTextureID(), destinationElement, destinationMip,
                                   destination->GetMipmapCount());
    return true;
}

bool CopyTexture_Slice_AllMips(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckCopyTexturesNotNull(source, destination))
        return false;
    // The loop uses one mip number for both textures, so both must have the same number of levels.
    if (source->GetMipmapCount() != destination->GetMipmapCount())
    {
        LogError(FormatString("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                              source->GetMipmapCount(), destination->GetMipmapCount()),
                 source);
        return false;
    }
    // Each level goes through the full checks of CopyTexture_Slice. The first refused level ends
    // the loop, and the levels before it stay copied.
    for (int mip = 0; mip < source->GetMipmapCount(); ++mip)
        if (!CopyTexture_Slice(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

// Copies a rectangle without scaling: the source width and height also give the size at the
// destination. Unlike CopyTexture_Slice, the two levels may differ in size, and the CPU part
// converts between formats instead of comparing byte counts.
bool CopyTexture_Region(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth,
                        int sourceHeight, Texture* destination, int destinationElement, int destinationMip,
                        int destinationX, int destinationY)
{
    if (!CheckCopyTextureArguments(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // Negative values must go first, because the upper-bound test below would let them through. A
    // width or height of 0 is accepted.
    if (sourceX < 0 || sourceY < 0 || sourceWidth < 0 || sourceHeight < 0 || destinationX < 0 || destinationY < 0)
    {
        LogError(FormatString("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                              "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                              sourceX, sourceY, sourceWidth, sourceHeight, destinationX, destinationY),
                 source);
        return false;
    }
    // 64-bit sums: the coordinates come from scripts.
    auto fits = [&](int x, int y, int width, int height)
    { return int64_t(x) + sourceWidth <= width && int64_t(y) + sourceHeight <= height; };
    // The bounds are those of the chosen mip, not of the full texture. In mip 1 of a 256-wide
    // texture the limit is 128: x 96 with width 32 ends at 128 and fits, x 97 does not.
    if (!fits(sourceX, sourceY, MipSize(source->GetGLWidth(), sourceMip), MipSize(source->GetGLHeight(), sourceMip)))
    {
        LogError(FormatString("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY "
                              "%i, srcWidth %i, srcHeight %i, srcMip %i)",
                              sourceX, sourceY, sourceWidth, sourceHeight, sourceMip),
                 source);
        return false;
    }
    if (!fits(destinationX, destinationY, MipSize(destination->GetGLWidth(), destinationMip),
              MipSize(destination->GetGLHeight(), destinationMip)))
    {
        LogError(FormatString("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, "
                              "dstY %i, srcWidth %i, srcHeight %i, dstMip %i)",
                              destinationX, destinationY, sourceWidth, sourceHeight, destinationMip),
                 source);
        return false;
    }
    const MipPixels from = GetMipPixels(*source, sourceElement, sourceMip);
    const MipPixels to = GetMipPixels(*destination, destinationElement, destinationMip);
    if (from.data != nullptr && to.data != nullptr)
    {
        // Compressed formats store blocks and not single pixels, so a free rectangle cannot be
        // blitted in CPU memory. Each compressed side logs its own warning; this is no failure,
        // and the device copy below still runs.
        bool compressed = false;
        if (IsCompressedTextureFormat(from.format))
        {
            WarningStringObject(FormatString("Graphics.CopyTexture with a region will not copy readable texture data "
                                             "for compressed formats (source texture format %i)",
                                             from.format)
                                    .CStr(),
                                source);
            compressed = true;
        }
        if (IsCompressedTextureFormat(to.format))
        {
            WarningStringObject(FormatString("Graphics.CopyTexture with a region will not copy readable texture data "
                                             "for compressed formats (destination texture format %i)",
                                             to.format)
                                    .CStr(),
                                destination);
            compressed = true;
        }
        if (!compressed)
        {
            // The views describe the level's memory without copying it, so the blit below writes
            // straight into the destination texture's CPU pixels.
            ImageView sourceView(from.width, from.height, GetRowBytesFromWidthAndFormat(from.width, from.format),
                                 from.format, from.data);
            ImageView destinationView(to.width, to.height, GetRowBytesFromWidthAndFormat(to.width, to.format),
                                      to.format, to.data);
            destinationView.SubView(destinationX, destinationY, sourceWidth, sourceHeight)
                .BlitImage(sourceView.SubView(sourceX, sourceY, sourceWidth, sourceHeight), kImageBlitConvert);
        }
    }
    if (GfxDevice* device = GetGfxDevice())
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, source->GetMipmapCount(), sourceX,
                                  sourceY, sourceWidth, sourceHeight, destination->GetTextureID(), destinationElement,
                                  destinationMip, destination->GetMipmapCount(), destinationX, destinationY);
    return true;
}
