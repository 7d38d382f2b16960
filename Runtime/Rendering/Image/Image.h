#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Rendering/Image/ImageBlitter.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

// Image rows are stored bottom row first throughout the texture and image code.

// Formats whose pixels image views can address: 1-8, 13-23 and 1000.
bool IsImageFormat(TextureFormat format);
// Bytes per pixel of an image format (ABGR32 included); 0 for the others.
int GetImageBytesPerPixel(TextureFormat format);

// Blit modes of ImageView::BlitImage.
enum
{
    kImageBlitConvert = 0,
    kImageBlitNearest = 1,
    kImageBlitBilinear = 2,
    kImageBlitRescale = 3
};

// A non-owning description of pixels. A view carries data only when its
// width, height and format are positive and the format is an image format;
// every operation treats a view without data as empty.
class ImageView
{
public:
    ImageView() = default;
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + intptr_t(y) * m_RowBytes; }

    // A view of the rectangle, clamped to lie inside this one.
    ImageView SubView(int x, int y, int width, int height) const;
    // Copies the source in: modes 0 (convert), 1 (nearest scaling) and 2
    // (bilinear scaling) through the pixel blitter, 3 rescaled through the
    // resampler; other modes do nothing. False when nothing was written.
    bool BlitImage(const ImageView& source, int blitMode);
    void FlipVertical();
    bool BlitAt(int x, int y, const ImageView& source);

protected:
    TextureFormat m_Format = kTexFormatNone;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// An image view that owns its tightly packed pixels (label NewDelete,
// alignment 16, 16 zeroed bytes after the pixels). Invalid numbers give no buffer.
class Image : public ImageView
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    // A packed copy of the given pixels, converted (blit mode 0) when data is given.
    Image(int width, int height, int rowBytes, TextureFormat format, const void* data);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // New numbers; the buffer is kept when large enough (or exactly as large
    // with exactSize), otherwise replaced (contents undefined).
    void Reformat(int width, int height, TextureFormat format, bool exactSize = false);
    void CopyFrom(const ImageView& source, bool exactSize = false);
    // New numbers with the old contents converted in (BlitImage semantics).
    void ReformatAndConvert(int width, int height, TextureFormat format, int blitMode);
    void ReformatIfChanged(int width, int height, TextureFormat format, int blitMode);
    // Fills the pixels with the colour in the selected channels (bit 0 the
    // colour channels, bit 1 alpha); an image without pixels stays as it is.
    void Clear(const ColorRGBA& color, uint32_t channelMask);

private:
    void Allocate();
    void Free();
};

// count pixels from one layout into another (a plain copy for the same layout).
void ConvertPixelRow(int count, TextureFormat sourceFormat, const void* source, TextureFormat destinationFormat,
                     void* destination);

// Rescaling copy (blit mode 3): through an intermediate format that the
// resampler serves when the sizes differ. False when nothing was written.
bool BlitImageRescaled(const ImageView& source, const ImageView& destination, bool linear);
TextureFormat ChooseIntermediateFormat(TextureFormat source, TextureFormat destination);
// Resamples between two images of the same format (1, 3, 4, 5, 6, 8, 14, 20, 23).
bool ResampleImage(const ImageView& source, const ImageView& destination, bool linear);

// Block-compressed data.
// Rows of blocks copied between pitches (8-byte blocks for formats 10, 26, 34,
// 35, 41, 42, 45, 46, 16-byte blocks for the others); with zeroPadding the
// rest of the destination is cleared.
void CopyBlockCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPadding);
// 8-byte colour blocks written as 16-byte blocks with fully opaque alpha; returns
// the destination row pitch.
int ExpandColorBlocksWithOpaqueAlpha(const uint8_t* source, int width, int height, uint8_t* destination,
                                     int destinationWidth);
// Formats 10, 11, 12, 24, 25, 26, 27.
bool IsDXTOrBCFormat(TextureFormat format);

// A decompressed region of block data: RGBAFloat pixels for BC6H, RGBA32 for
// the others, in a buffer of label TempAlloc that the caller frees with
// FreeDecompressedRegion. The buffer is null when nothing could be decoded.
struct DecompressedRegion
{
    uint8_t* pixels = nullptr;
    int blockEdge = 0;
    int width = 0;
    bool isFloat = false;
};
// Decodes the blocks covering (x, y, regionWidth, regionHeight) of an image of
// width x height; the requested pixel (x + i, y + j) lies at column
// x % blockEdge + i, row y % blockEdge + j of the result.
DecompressedRegion DecompressBlockRegion(int height, const uint8_t* source, int width, TextureFormat format, int x,
                                         int y, int regionWidth, int regionHeight);
void FreeDecompressedRegion(DecompressedRegion& region);

// Single pixels.
void SetImagePixel(uint8_t* pixel, const ColorRGBA& colour, TextureFormat format);
void SetImagePixelBytes(uint8_t* pixel, const ColorRGBA32& colour, TextureFormat format);
ColorRGBA GetImagePixel(const uint8_t* pixel, TextureFormat format);
ColorRGBA32 GetImagePixelBytes(const uint8_t* pixel, TextureFormat format);
void SetImagePixelWrapped(const ImageView& view, int x, int y, const ColorRGBA& colour, bool clamp);
ColorRGBA GetImagePixelWrapped(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x,
                               int y);
ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, float u,
                                float v);

// Rectangles, row-major with rectWidth colours per row, first row at y.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, int colourCount, const ColorRGBA* colours);
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                    int rectHeight, ColorRGBA* colours);
bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                      int rectHeight, ColorRGBA32* colours);

// Float to 16-bit half, truncating: tiny values flush to signed zero, 65536
// and above become infinity, NaNs keep their top mantissa bits.
uint16_t FloatToHalf(float value);
// Float to half rounding to nearest (ties up), for conversions between layouts.
uint16_t FloatToHalfRounded(float value);
float HalfToFloat(uint16_t value);

// The vector shaders use to decode a texture's stored colour by its usage mode.
Vector4f GetTextureHDRDecodeValues(int usageMode, bool linearColorSpace);
Vector4f GetTextureHDRDecodeValuesWithIntensity(int usageMode, bool linear, int colorSpace, float intensity);

// RGBM (alpha as a multiplier) to double-LDR colours, for 32-bit pixels.
void ConvertRGBMToDoubleLDR(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format,
                            int rangeMultiplier);
// Rebuilds the blue channel of a normal map held in the fourth and second bytes.
void ReconstructNormalMapBlue(const ImageView& image);
// Repeats the last filled column and row of the top-left filledWidth x
// filledHeight pixels into the rest of the image.
void PadImageEdges(const ImageView& image, int filledWidth, int filledHeight);

// Fills levels 1 and up of a packed mip chain from level 0. Formats without
// image views (compressed ones) write nothing; returns false then.
bool CreateMipMaps(uint8_t* buffer, int width, int height, int depth, TextureFormat format);

// Width, height and format all above 0 and the format valid.
bool IsValidImageSize(int width, int height, TextureFormat format);
