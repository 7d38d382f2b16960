// The image layer's services for the graphics devices, installed by the
// rendering area's registration.
#include "Runtime/GfxDevice/GfxImageServices.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat, void* destination,
                   int destinationRowBytes, int width, int height)
{
    if (!IsImageFormat(sourceFormat) || !IsImageFormat(destinationFormat))
        return false;
    const ImageView from(width, height, sourceRowBytes, sourceFormat, const_cast<void*>(source));
    ImageView to(width, height, destinationRowBytes, destinationFormat, destination);
    to.BlitImage(from, 0);
    return true;
}
} // namespace

void InstallGfxImageServices()
{
    GfxImageServices services;
    services.calculateImageSize = [](int width, int height, int format)
    { return CalculateImageSize(width, height, format); };
    services.isCompressedFormat = [](int format) { return IsCompressedTextureFormat(format); };
    services.convertPixels = ConvertPixels;
    services.rowBytes = [](int width, int format) { return GetRowBytesFromWidthAndFormat(width, format); };
    SetGfxImageServices(services);
}
