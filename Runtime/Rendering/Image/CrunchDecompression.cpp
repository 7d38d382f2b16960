/*
 * Turns a crunched texture into plain DXT blocks through whichever decoder the seam holds. The
 * steps run in a fixed order: open a context, compare the file's description with the caller's
 * numbers, choose the format, allocate one buffer for all images, unpack level by level and close
 * the context. A failure along the way closes an open context, frees the buffer if there is one,
 * logs an error and returns null. By then format may already have changed, while size changes only
 * on success.
 */
#include "Runtime/Rendering/Image/CrunchDecompression.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"

SORVI_DEFINE_SEAM(CrunchDecoderSeam, CrunchDecoderInterface, NullCrunchDecoderInterface, Rendering, NullInPlayer)

uint8_t* UnpackCrunchedTexture(const uint8_t* data, uint32_t& size, TextureFormat& format, int mipCount, int width,
                               int height, int imageCount, MemoryLabel label)
{
    CrunchDecoderInterface* decoder = CrunchDecoderSeam().Installed();
    CrunchTextureInfo info;
    void* context = nullptr;
    if (decoder != nullptr && data != nullptr)
        context = decoder->BeginUnpack(data, size);
    // The file must describe the texture it belongs to.
    if (decoder == nullptr || data == nullptr || !decoder->GetTextureInfo(data, size, info) ||
        info.width != uint32_t(width) || info.height != uint32_t(height) || int64_t(info.levels) < mipCount ||
        info.faces != uint32_t(imageCount))
    {
        if (context != nullptr)
            decoder->EndUnpack(context);
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    // The choice has to come before the size calculations, which are made in the unpacked format.
    if (info.format == 0)
        format = kTexFormatDXT1;
    else if (info.format == 1)
        format = kTexFormatDXT3;
    else if (info.format == 2)
        format = kTexFormatDXT5;

    // Images lie one full chain apart even when mipCount is smaller. An 8 x 8 DXT1 chain takes 32
    // + 8 + 8 + 8 = 56 bytes, so image 2 starts at byte 112.
    const uint64_t bytesPerImage = CalculateFullMipChainSize(width, height, format);
    const uint64_t total = bytesPerImage * uint64_t(std::max(imageCount, 0));
    uint8_t* buffer = nullptr;
    // Six is the number of destination slots in the level loop, so a larger imageCount must not
    // get past this point.
    if (total > 0 && total <= kMaxImageBytes && imageCount <= 6)
        buffer = static_cast<uint8_t*>(
            LabelAlloc(size_t(total), 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        decoder->EndUnpack(context);
        ErrorString("Failed unpacking crunch mip level.");
        return nullptr;
    }
    uint64_t offset = 0;
    int w = width, h = height;
    for (int level = 0; level < mipCount; ++level)
    {
        void* destinations[6] = {};
        for (int image = 0; image < imageCount; ++image)
            destinations[image] = buffer + uint64_t(image) * bytesPerImage + offset;
        // Bytes in one row of blocks: a width of 10 gives 3 blocks, 24 bytes at 8 bytes each.
        const uint32_t pitch = uint32_t((w + 3) / 4) * decoder->GetBytesPerBlock(info.format);
        const uint32_t remaining = uint32_t(bytesPerImage - offset);
        // A null context from BeginUnpack is not refused until here.
        if (level >= 16 || context == nullptr ||
            !decoder->UnpackLevel(context, destinations, uint32_t(imageCount), remaining, pitch, uint32_t(level)))
        {
            LabelFree(buffer, label);
            decoder->EndUnpack(context);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        offset += CalculateImageSize(w, h, format);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // A failed close discards the buffer even though every level was unpacked.
    if (!decoder->EndUnpack(context))
    {
        LabelFree(buffer, label);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    size = uint32_t(total);
    return buffer;
}
