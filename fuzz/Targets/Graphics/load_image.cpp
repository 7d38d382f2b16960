// Image bytes (PNG or JPEG, by their first byte) loaded into a texture as
// scripts load them, then decoded once more straight into memory. Headers
// that claim more than 2048 x 2048 pixels are skipped to stay inside the
// fuzzer's memory limit.

#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
template <class Reader> bool HeaderFits(const uint8_t* data, size_t size)
{
    Reader reader;
    MemoryReadSource source{data, size};
    reader.SetSource(&source, &MemoryReadSource::Read);
    return reader.Failed() || int64_t(reader.GetWidth()) * reader.GetHeight() <= 2048 * 2048;
}

template <class Reader> void DecodeDirectly(const uint8_t* data, size_t size, TextureFormat format, int bytesPerPixel)
{
    Reader reader;
    MemoryReadSource source{data, size};
    reader.SetSource(&source, &MemoryReadSource::Read);
    if (reader.Failed())
        return;
    std::vector<uint8_t> pixels(size_t(reader.GetWidth()) * size_t(reader.GetHeight()) * size_t(bytesPerPixel));
    reader.Decode(pixels.data(), reader.GetWidth() * bytesPerPixel, true, format);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool jpeg = data[0] == 0xFF;
    if (jpeg ? !HeaderFits<JpegImageReader>(data, size) : !HeaderFits<PngImageReader>(data, size))
        return 0;
    static Texture2D* s_Texture = []
    {
        for (bool& supported : GetGraphicsCaps().supportsTextureFormat)
            supported = true;
        return static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemBaseObject, kCreateObjectDefault));
    }();
    LoadImageIntoTexture(*s_Texture, data, size, size % 3 == 0 ? 2 : 0, false);
    if (jpeg)
        DecodeDirectly<JpegImageReader>(data, size, kTexFormatRGBA32, 4);
    else
        DecodeDirectly<PngImageReader>(data, size, kTexFormatBGRA32, 4);
    return 0;
}
