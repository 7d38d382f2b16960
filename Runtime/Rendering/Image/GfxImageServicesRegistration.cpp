// The image layer's services for the graphics devices.
#include "Runtime/GfxDevice/GfxImageServices.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

namespace
{
class ImageLayerServices final : public GfxImageServicesInterface
{
public:
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        return ::CalculateImageSize(width, height, format);
    }
    bool IsCompressedFormat(int format) override { return IsCompressedTextureFormat(format); }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        if (!IsImageFormat(sourceFormat) || !IsImageFormat(destinationFormat))
            return false;
        const ImageView from(width, height, sourceRowBytes, sourceFormat, const_cast<void*>(source));
        ImageView to(width, height, destinationRowBytes, destinationFormat, destination);
        to.BlitImage(from, 0);
        return true;
    }
    // The devices decompress nothing here: formats they cannot sample are refused.
    bool CanDecompress() override { return false; }
    bool Decompress(int, int, int, int, const void*, void*) override { return false; }
    int RowBytes(int width, int format) override { return GetRowBytesFromWidthAndFormat(width, format); }
};

ImageLayerServices s_ImageLayerServices;

const bool s_Installed = (GfxImageServicesSeam().Install(&s_ImageLayerServices), true);
} // namespace
