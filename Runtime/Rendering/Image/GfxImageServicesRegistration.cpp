// The image layer's services for the graphics devices, installed by the
// rendering area's registration.
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// One block-compressed image into tightly packed rows of the destination
// format. The decoder writes whole 4x4 blocks, so sizes that are not whole
// blocks go through a padded buffer first.
bool DecompressPixels(int sourceFormat, int destinationFormat, int width, int height, const void* source,
                      void* destination)
{
    // This is 0 for a format that is no image format, so a block-compressed destination is refused
    // below.
    const int pixelBytes = GetImageBytesPerPixel(destinationFormat);
    if (width <= 0 || height <= 0 || pixelBytes == 0)
        return false;
    const auto* blocks = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    // For 6 x 5 pixels of 4 bytes the padded size is 8 x 8, a buffer of 256 bytes; 24 bytes of
    // each 32-byte row are then kept, for 5 rows.
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    // Sizes of whole blocks decode straight into the caller's memory, with no extra buffer or
    // copy.
    if (paddedWidth == width && paddedHeight == height)
        return DecompressNativeTextureFormat(sourceFormat, destinationFormat, width, height, blocks, width, height,
                                             out);
    std::vector<uint8_t> padded(size_t(paddedWidth) * size_t(paddedHeight) * size_t(pixelBytes));
    // A failed decode returns before the caller's destination has been touched.
    if (!DecompressNativeTextureFormat(sourceFormat, destinationFormat, width, height, blocks, paddedWidth,
                                       paddedHeight, padded.data()))
        return false;
    const size_t rowBytes = size_t(width) * size_t(pixelBytes);
    // Rows are copied singly because the padded rows are longer than the packed ones.
    for (int y = 0; y < height; ++y)
        memcpy(out + size_t(y) * rowBytes, padded.data() + size_t(y) * size_t(paddedWidth) * size_t(pixelBytes),
               rowBytes);
    return true;
}

// A stateless adapter: each call goes straight to the image functions, so one shared instance can
// serve every device.
class ImageLayerServices final : public GfxImageServicesInterface
{
public:
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        // The leading :: selects the free function; without it the method would call itself
        // without end.
        return ::CalculateImageSize(width, height, format);
    }
    bool IsCompressedFormat(int format) override { return IsCompressedTextureFormat(format); }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        // The result tells whether both formats can be addressed as pixels. A zero size or null
        // pointer gives a view without data, and the blit then writes nothing.
        if (!IsImageFormat(sourceFormat) || !IsImageFormat(destinationFormat))
            return false;
        // A view holds a non-const pointer, hence the cast; the source is passed to the blit as a
        // const view.
        const ImageView from(width, height, sourceRowBytes, sourceFormat, const_cast<void*>(source));
        ImageView to(width, height, destinationRowBytes, destinationFormat, destination);
        to.BlitImage(from, 0);
        return true;
    }
    bool CanDecompress() override { return true; }
    bool Decompress(int sourceFormat, int destinationFormat, int width, int height, const void* source,
                    void* destination) override
    {
        return DecompressPixels(sourceFormat, destinationFormat, width, height, source, destination);
    }
    int RowBytes(int width, int format) override { return GetRowBytesFromWidthAndFormat(width, format); }
};

// The seam is given this object's address, so it has static lifetime.
ImageLayerServices s_ImageLayerServices;
} // namespace

void InstallGfxImageServices()
{
    GfxImageServicesSeam().Install(&s_ImageLayerServices);
}
