/*
 * Turns PNG or JPEG bytes into the pixels of a Texture2D, optionally compressed to DXT5. The first
 * byte picks the reader, which decodes either straight into the texture or, for compression, into
 * a temporary RGBA32 buffer that CompressInto then encodes level by level. Loading into an
 * existing texture falls back to a placeholder, while creating a new one gives null instead. A
 * texture made by CreateTextureFromImageData still has to go through FinishDownloadedTexture.
 */
#include "Runtime/Rendering/Textures/ImageLoading.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The red question mark on white, bottom row first ('R' red, '.' white).
const char* const kPlaceholderRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

// Expects 8x8 RGB24 pixels with rows of 24 bytes and no padding. For y = 1, x = 3 the offset is (8
// + 3) × 3 = 33, and the 'R' there writes 255, 0, 0.
void FillPlaceholder(uint8_t* pixels)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t* p = pixels + (y * 8 + x) * 3;
            const bool red = kPlaceholderRows[y][x] == 'R';
            p[0] = 255;
            p[1] = red ? 0 : 255;
            p[2] = red ? 0 : 255;
        }
}

bool IsDXT(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Re-creates the texture for the decoded size and hands back where the decoder writes.
bool PrepareTextureForDecode(Texture2D& texture, TextureFormat format, int width, int height, bool compress,
                             ImageView& output, DynamicArray<uint8_t>& temporary)
{
    // Read before InitTexture so that the re-created texture keeps the mipmap choice of the old
    // one.
    const bool mipmapped = texture.HasMipMap();
    const TextureFormat wanted = compress ? kTexFormatDXT5 : format;
    const bool sameSize =
        texture.GetImageData() != nullptr && texture.GetDataWidth() == width && texture.GetDataHeight() == height;
    // Storage of the right size and format is reused; otherwise it is made anew, unfilled because
    // the pixels are about to be written.
    if (!sameSize || texture.GetTextureFormat() != wanted)
    {
        const int flags = (mipmapped ? Texture2D::kFlagMipChain : 0) | Texture2D::kFlagNoFill;
        if (!texture.InitTexture(width, height, wanted, flags, 1, -1))
            return false;
    }
    if (compress)
    {
        const uint64_t pixels = uint64_t(width) * uint64_t(height);
        // Bounds the pixel count so that the RGBA32 sizes below, about 5.3 bytes per pixel with
        // mips, fit 32 bits. 16384 × 16384 is just refused, as 16 times that is 0x100000000.
        if (pixels * 16 > 0xFFFFFFFFull)
            return false;
        // Leaves room for the smaller levels too, which CompressInto builds in the same buffer:
        // 8x8 needs 256 + 64 + 16 + 4 = 340 bytes with mips, 256 without.
        const uint32_t size =
            mipmapped ? CalculateMipChainSize(width, height, kTexFormatRGBA32, CalculateMipMapCount3D(width, height, 1))
                      : CalculateImageSize(width, height, kTexFormatRGBA32);
        if (size == 0 || (temporary.Size() < size && !temporary.Resize(size)))
            return false;
        output = ImageView(width, height, width * 4, kTexFormatRGBA32, temporary.Data());
        return true;
    }
    return texture.GetWriteImageReference(output, 0, 0);
}

template <class Reader>
bool LoadWithReader(Texture2D& texture, const uint8_t* data, size_t size, TextureFormat format, bool compress,
                    DynamicArray<uint8_t>& temporary)
{
    Reader reader;
    MemoryReadSource source{data, size};
    if (data != nullptr)
        reader.SetSource(&source, &MemoryReadSource::Read);
    // Tested before the texture is touched, so bytes refused at this point leave it unchanged.
    if (data == nullptr || reader.Failed())
        return false;
    ImageView output;
    if (!PrepareTextureForDecode(texture, format, reader.GetWidth(), reader.GetHeight(), compress, output, temporary))
        return false;
    reader.Decode(output.GetData(), output.GetRowBytes(), true, output.GetFormat());
    if (reader.Failed())
    {
        // Partly decoded pixels are dropped. The texture may already have been re-created by now,
        // so the callers replace its content or destroy it.
        temporary.Clear();
        return false;
    }
    return true;
}

// Expects level 0 in temporary as RGBA32 at the texture's size, with room for the whole chain if
// the texture has mipmaps.
void CompressInto(Texture2D& texture, DynamicArray<uint8_t>& temporary, bool highQuality)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const TextureFormat format = texture.GetTextureFormat();
    TextureImageData* data = texture.GetImageData();
    if (data == nullptr || data->GetData() == nullptr)
        return;
    texture.UnshareTextureData();
    // Fetched again because unsharing can give the texture other image data than the pointer taken
    // above.
    data = texture.GetImageData();
    CompressImageDXT(width, height, temporary.Data(), data->GetLevelData(0, 0), format == kTexFormatDXT5, highQuality);
    if (!texture.HasMipMap())
        return;
    // The smaller levels are made from the uncompressed pixels, so each is compressed only once.
    // For 16x8, level 1 starts at byte 512 and level 4 is 1x1, the height being held at 1.
    CreateMipMaps(temporary.Data(), width, height, 1, kTexFormatRGBA32);
    for (int level = 1; level < data->GetMipCount(); ++level)
        CompressImageDXT(std::max(1, width >> level), std::max(1, height >> level),
                         temporary.Data() + CalculateMipChainSize(width, height, kTexFormatRGBA32, level),
                         data->GetLevelData(0, level), format == kTexFormatDXT5, highQuality);
}
// PNG or JPEG bytes into the texture; false for bytes that are neither.
bool DecodeImage(Texture2D& texture, const uint8_t* data, size_t size, bool compress, DynamicArray<uint8_t>& temporary)
{
    bool loaded = false;
    if (data != nullptr && size > 0)
    {
        // JPEG data begins with 0xFF and PNG data with 0x89; the reader still decides whether the
        // rest is valid.
        if (data[0] == 0xFF)
            loaded = LoadWithReader<JpegImageReader>(texture, data, size, kTexFormatRGB24, compress, temporary);
        if (!loaded && data[0] == 0x89)
            loaded = LoadWithReader<PngImageReader>(texture, data, size, kTexFormatARGB32, compress, temporary);
    }
    return loaded;
}

void MarkNonReadable(Texture2D& texture)
{
    texture.SetIsReadable(false);
    texture.SetDataDiscarded(true);
}
} // namespace

namespace
{
// Keeps a placeholder apart from a failure, since LoadImageAndApply uploads the first but not the
// second.
enum class ImageLoad
{
    kDecoded,
    kPlaceholder,
    kFailed, // the texture could not be re-created
};

ImageLoad LoadImageOrPlaceholder(Texture2D& texture, const uint8_t* data, size_t size, int compressionMode,
                                 bool markNonReadable)
{
    // Without DXT5 support the request to compress is dropped and the image keeps its decoded
    // format.
    if (!GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5])
        compressionMode = 0;
    const bool compress = compressionMode != 0;
    DynamicArray<uint8_t> temporary(kMemTempAlloc);
    const bool loaded = DecodeImage(texture, data, size, compress, temporary);
    if (!loaded)
    {
        WarningStringObject("Image data could not be decoded as PNG or JPEG; a placeholder image was loaded instead",
                            &texture);
        // Needed even if decoding got as far as re-creating the texture, because FillPlaceholder
        // relies on this exact size and format.
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1))
            return ImageLoad::kFailed;
        ImageView view;
        if (texture.GetWriteImageReference(view, 0, 0))
            FillPlaceholder(view.GetData());
        temporary.Clear();
    }
    else if (IsDXT(texture.GetTextureFormat()) && !temporary.Empty())
    {
        CompressInto(texture, temporary, compressionMode == 2);
    }
    // Applies to the placeholder as well, and happens before LoadImageAndApply starts its upload.
    if (markNonReadable)
        MarkNonReadable(texture);
    return loaded ? ImageLoad::kDecoded : ImageLoad::kPlaceholder;
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compressionMode,
                          bool markNonReadable)
{
    return LoadImageOrPlaceholder(texture, data, size, compressionMode, markNonReadable) == ImageLoad::kDecoded;
}

bool LoadImageAndApply(Texture2D& texture, const uint8_t* data, size_t size, int compressionMode, bool markNonReadable)
{
    // The placeholder is uploaded like a decoded image; the answer still says it is one.
    const ImageLoad result = LoadImageOrPlaceholder(texture, data, size, compressionMode, markNonReadable);
    if (result == ImageLoad::kFailed)
        return false;
    // CompressInto has already filled every DXT level, whereas decoding to other formats writes
    // level 0 only and leaves the rest to be generated.
    if (IsDXT(texture.GetTextureFormat()))
        texture.ApplyWithoutMipMaps();
    else
        texture.ApplyWithMipMaps();
    return result == ImageLoad::kDecoded;
}

Texture2D* CreateTextureFromImageData(const uint8_t* data, size_t size, bool markNonReadable)
{
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // A download that is no image gets no texture, not the placeholder.
    DynamicArray<uint8_t> temporary(kMemTempAlloc);
    // Without compression the decoder writes into the texture itself, so no CompressInto step
    // follows.
    if (!DecodeImage(*texture, data, size, false, temporary))
    {
        DestroyObjectInstance(texture);
        return nullptr;
    }
    if (markNonReadable)
        MarkNonReadable(*texture);
    return texture;
}

void FinishDownloadedTexture(Texture2D& texture)
{
    // The instance id comes first, so the texture is already registered when it is uploaded and
    // woken.
    Object::RegisterNewInstance(&texture);
    if (IsDXT(texture.GetTextureFormat()))
        texture.ApplyWithoutMipMaps();
    else
        texture.ApplyWithMipMaps();
    texture.OnCreatedOrLoaded(AwakeMode(2));
}
