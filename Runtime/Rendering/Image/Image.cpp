/*
 * Implements pixel views, the images that own their pixels, and helpers for block-compressed data.
 * A view keeps its data pointer only when its numbers are valid, so blits, sub-views and clears
 * test that pointer instead of checking sizes and formats again. An image adds ownership: its rows
 * are packed, Allocate and Free manage its buffer, and Reformat reuses the buffer when it is large
 * enough. Format conversions go to the pixel blitter, while compressed regions are decoded one row
 * of blocks at a time.
 */
#include "Runtime/Rendering/Image/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"

bool IsImageFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == kTexFormatABGR32;
}

int GetImageBytesPerPixel(TextureFormat format)
{
    if (!IsImageFormat(format))
        return 0;
    // ABGR32 is answered directly; the other image formats are looked up.
    return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
}

namespace
{
bool ValidNumbers(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && format > 0 && IsImageFormat(format);
}

// Pixel offsets into an image are 32-bit signed, so its pixels stay below 2 GB.
constexpr int64_t kMaxImagePixelBytes = 0x7FFFFFFF;

// Packed row bytes of an image, computed in 64 bits; 0 when they do not fit.
int PackedRowBytes(int width, TextureFormat format)
{
    // A width of 600000000 at 4 bytes per pixel makes 2400000000, above INT32_MAX, and gives 0
    // instead of a wrapped number.
    const int64_t rowBytes = int64_t(width) * GetImageBytesPerPixel(format);
    return rowBytes >= INT32_MIN && rowBytes <= INT32_MAX ? int(rowBytes) : 0;
}

// Whether valid numbers give pixels an image can hold.
bool PixelsFit(int width, int height, TextureFormat format)
{
    // Dividing the limit avoids multiplying by height, but height must already be known to be
    // positive. For 16384 x 32768 at 4 bytes, 65536 is compared with 65535 and refused: the image
    // would be exactly one byte too large.
    return int64_t(width) * GetImageBytesPerPixel(format) <= kMaxImagePixelBytes / height;
}

// The same, logging the refusal.
bool CheckPixelsFit(int width, int height, TextureFormat format)
{
    if (PixelsFit(width, height, format))
        return true;
    ErrorString(FormatString("Image of %d x %d pixels in format %d is larger than 2147483647 bytes and gets no pixels",
                             width, height, int(format)));
    return false;
}
} // namespace

ImageView::ImageView(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The numbers are stored even when the pointer is dropped, so a positive size does not prove
    // that a view has pixels.
    if (ValidNumbers(width, height, format))
        m_Data = static_cast<uint8_t*>(data);
}

ImageView ImageView::SubView(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageView(0, 0, 0, m_Format, nullptr);
    // The origin is clamped first so that the space left is never negative. In a view 10 wide, x =
    // 8 with width 5 gives width 2, while x = -2 with width 5 moves to 0 and keeps all 5 columns.
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    width = std::min(std::max(width, 0), m_Width - x);
    height = std::min(std::max(height, 0), m_Height - y);
    // The parent's row bytes are kept so that rows still step through the parent's memory. An
    // empty rectangle gets no data from the constructor.
    return ImageView(width, height, m_RowBytes, m_Format,
                     m_Data + intptr_t(x) * GetImageBytesPerPixel(m_Format) + intptr_t(y) * m_RowBytes);
}

bool ImageView::BlitImage(const ImageView& source, int blitMode)
{
    if (m_Data == nullptr || source.m_Data == nullptr || blitMode < 0)
        return false;
    if (blitMode <= kImageBlitBilinear)
        return BlitImageData(source, *this, blitMode);
    if (blitMode == kImageBlitRescale)
        return BlitImageRescaled(source, *this, false);
    return false;
}

void ImageView::FlipVertical()
{
    FlipImageData(*this);
}

bool ImageView::BlitAt(int x, int y, const ImageView& source)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return false;
    return BlitImageDataAt(source, *this, x, y);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // A row size that overflowed to 0 never reaches the allocation, because PixelsFit refuses the
    // same widths.
    m_RowBytes = PackedRowBytes(width, format);
    Allocate();
}

Image::Image(int width, int height, int rowBytes, TextureFormat format, const void* data) : Image(width, height, format)
{
    // The given rows may have padding; the blit reads them at rowBytes and writes them at this
    // image's packed pitch.
    if (data != nullptr && m_Data != nullptr)
        BlitImageData(ImageView(width, height, rowBytes, format, const_cast<void*>(data)), *this, kImageBlitConvert);
}

Image::~Image()
{
    Free();
}

void Image::Allocate()
{
    // The old pointer is overwritten without being released, so a held buffer must go through Free
    // first.
    m_Data = nullptr;
    if (!ValidNumbers(m_Width, m_Height, m_Format) || !CheckPixelsFit(m_Width, m_Height, m_Format))
        return;
    m_Data = AllocateImagePixels(size_t(m_RowBytes), size_t(m_Height), kMemNewDelete);
}

void Image::Free()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemNewDelete);
    // Clearing the pointer makes a second Free, or the destructor after it, do nothing.
    m_Data = nullptr;
}

// A held buffer is kept when its pixel bytes cover the new packed rows (all of
// them with exactSize); it then holds the new rows plus the zeroed tail too.
void Image::Reformat(int width, int height, TextureFormat format, bool exactSize)
{
    // Taken before the numbers change, and from the current size, not the allocated one. Going
    // from 64 x 64 to 32 x 32 at 4 bytes keeps the buffer, but going back sees only 4096 bytes and
    // allocates again.
    const uint64_t oldBytes = uint64_t(std::max(m_RowBytes, 0)) * uint64_t(std::max(m_Height, 0));
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = PackedRowBytes(width, format);
    // The order matters, since PixelsFit divides by height. This check is silent, leaving Allocate
    // to log a refusal once.
    const bool fits = m_Data != nullptr && ValidNumbers(width, height, format) && PixelsFit(width, height, format);
    const uint64_t newBytes = fits ? uint64_t(m_RowBytes) * uint64_t(height) : 0;
    if (fits && (exactSize ? oldBytes == newBytes : oldBytes >= newBytes))
    {
        // The zeroed tail moves to the new end of the pixels. It stays inside the buffer, which
        // has 16 bytes beyond the old end.
        memset(m_Data + newBytes, 0, 16);
        return;
    }
    Free();
    Allocate();
}

void Image::CopyFrom(const ImageView& source, bool exactSize)
{
    // Copying an image to itself changes nothing. The source must not be another view into this
    // image's buffer, because Reformat may free that buffer before the copy.
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Data != nullptr && source.GetData() != nullptr)
        BlitImageData(source, *this, kImageBlitConvert);
}

void Image::ReformatAndConvert(int width, int height, TextureFormat format, int blitMode)
{
    // The conversion goes into a second image because its source is the buffer about to be freed.
    Image converted(width, height, format);
    converted.BlitImage(*this, blitMode);
    Free();
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = converted.m_RowBytes;
    m_Data = converted.m_Data;
    // Ownership has moved to this image; without this line the temporary's destructor would free
    // the pixels just taken over.
    converted.m_Data = nullptr;
}

void Image::ReformatIfChanged(int width, int height, TextureFormat format, int blitMode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        ReformatAndConvert(width, height, format, blitMode);
}

void ConvertPixelRow(int count, TextureFormat sourceFormat, const void* source, TextureFormat destinationFormat,
                     void* destination)
{
    if (sourceFormat == destinationFormat)
    {
        // The same layout needs no conversion, and memmove allows the two ranges to overlap. A
        // negative count copies nothing.
        if (source != destination)
            memmove(destination, source, size_t(std::max(count, 0)) * size_t(GetImageBytesPerPixel(sourceFormat)));
        return;
    }
    // The pixels are treated as an image one row high, so the blitter's conversions serve single
    // rows too.
    const ImageView from(count, 1, count * GetImageBytesPerPixel(sourceFormat), sourceFormat,
                         const_cast<void*>(source));
    const ImageView to(count, 1, count * GetImageBytesPerPixel(destinationFormat), destinationFormat, destination);
    BlitImageData(from, to, kImageBlitConvert);
}

namespace
{
int BlockBytes(TextureFormat format)
{
    switch (format)
    {
    case 10:
    case 26:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        return 8;
    default:
        return 16;
    }
}

// The edge in pixels of a format's square block. The formats with larger edges still use 16-byte
// blocks, so an edge of 12 stores 144 pixels in the space that an edge of 4 uses for 16.
int BlockCopyEdge(TextureFormat format)
{
    switch (format)
    {
    case 49:
    case 55:
        return 5;
    case 50:
    case 56:
        return 6;
    case 51:
    case 57:
        return 8;
    case 52:
    case 58:
        return 10;
    case 53:
    case 59:
        return 12;
    default:
        return 4;
    }
}

// Rounds up for values from 0: 5 / 4 gives 2 and 0 / 4 gives 0. The sum must stay within int.
int CeilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

void CopyBlockCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPadding)
{
    const int edge = BlockCopyEdge(format);
    const int bytes = BlockBytes(format);
    // Both pitches are whole blocks. In format 10, a source 6 wide has rows of 16 bytes and a
    // destination 16 wide has rows of 32, leaving 16 bytes to clear per row.
    const int sourceRow = bytes * CeilDiv(sourceWidth, edge);
    const int destinationRow = bytes * CeilDiv(destinationWidth, edge);
    const int rows = CeilDiv(sourceHeight, edge);
    for (int r = 0; r < rows; ++r)
    {
        // All source rows are copied in full, so the destination must be at least as wide and as
        // high in blocks; a narrower one would make the cleared length below wrap around.
        memcpy(destination, source, size_t(sourceRow));
        if (zeroPadding)
            memset(destination + sourceRow, 0, size_t(destinationRow - sourceRow));
        source += sourceRow;
        destination += destinationRow;
    }
    // The destination pointer now stands just past the last copied row, where the unfilled rows
    // begin.
    if (zeroPadding)
        memset(destination, 0, size_t(destinationRow) * size_t(std::max(CeilDiv(destinationHeight, edge) - rows, 0)));
}

int ExpandColorBlocksWithOpaqueAlpha(const uint8_t* source, int width, int height, uint8_t* destination,
                                     int destinationWidth)
{
    // The pitch comes from the destination width and is returned even when there is nothing to
    // write.
    const int pitch = CeilDiv(destinationWidth, 4) * 16;
    if (height <= 0)
        return pitch;
    // Source blocks are read without gaps; destination blocks beyond this count keep their
    // contents.
    const int blocksPerRow = CeilDiv(width, 4);
    for (int r = 0; r < CeilDiv(height, 4); ++r)
    {
        uint8_t* out = destination + intptr_t(r) * pitch;
        for (int b = 0; b < blocksPerRow; ++b)
        {
            // The alpha half comes first in a 16-byte block. All ones reads as opaque in DXT3,
            // where every 4-bit alpha is 15, and in DXT5, where equal endpoints make index 7 mean
            // 255.
            memset(out, 0xFF, 8);
            memcpy(out + 8, source, 8);
            out += 16;
            source += 8;
        }
    }
    return pitch;
}

bool IsDXTOrBCFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 27);
}

// Mind the argument order: height comes first, ahead of source and width.
DecompressedRegion DecompressBlockRegion(int height, const uint8_t* source, int width, TextureFormat format, int x,
                                         int y, int regionWidth, int regionHeight)
{
    DecompressedRegion region;
    const TextureFormat output = format == kTexFormatBC6H ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    const int edge = GetTextureFormatBlockEdge(format);
    region.blockEdge = edge;
    region.isFloat = format == kTexFormatBC6H;
    // A region that does not lie wholly inside the image is refused, not clamped; the result then
    // has null pixels but a filled blockEdge and isFloat.
    if (source == nullptr || x < 0 || y < 0 || regionWidth < 1 || regionHeight < 1 || x + regionWidth > width ||
        y + regionHeight > height)
        return region;
    // The region grows outwards to whole blocks. With an edge of 4, x = 5 and regionWidth = 6 give
    // x0 = 4 and w = 8, so the first requested pixel is in column 1.
    const int x0 = x - x % edge, y0 = y - y % edge;
    const int w = CeilDiv(x + regionWidth - x0, edge) * edge;
    const int h = CeilDiv(y + regionHeight - y0, edge) * edge;
    const uint32_t size = CalculateImageSize(w, h, output);
    if (size == 0)
        return region;
    uint8_t* pixels = static_cast<uint8_t*>(LabelAlloc(size, 1, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (pixels == nullptr)
        return region;
    const size_t bandBytes = size_t(w) * size_t(edge) * size_t(GetBytesFromTextureFormat(output));
    // The bytes to skip for the blocks left of the region: with 8-byte blocks of edge 4, x0 = 8
    // skips 16.
    const uint32_t left = CalculateImageSize(x0, edge, format);
    for (int band = y0, index = 0; band < y0 + h; band += edge, ++index)
    {
        // Each row of blocks is decoded by itself because rows in the source are as long as the
        // whole image, while the decoder is told the region's width. The first term skips the
        // block rows above this band.
        const uint8_t* bandSource = source + CalculateImageSize(std::max(width, edge), band, format) + left;
        if (!DecompressNativeTextureFormat(format, output, w, edge, bandSource, w, edge,
                                           pixels + size_t(index) * bandBytes))
        {
            LabelFree(pixels, kMemTempAlloc);
            return region;
        }
    }
    // Set only after every band has decoded, so a caller never receives a partly filled region.
    region.pixels = pixels;
    region.width = w;
    return region;
}

void FreeDecompressedRegion(DecompressedRegion& region)
{
    if (region.pixels != nullptr)
        LabelFree(region.pixels, kMemTempAlloc);
    // With the pointer cleared, freeing the same region again does nothing.
    region.pixels = nullptr;
}

bool IsValidImageSize(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && static_cast<int>(format) > 0 && IsValidTextureFormat(format);
}

void Image::Clear(const ColorRGBA& color, uint32_t channelMask)
{
    // Without either of the two channel bits there is nothing to change.
    if (m_Data == nullptr || (channelMask & 3u) == 0)
        return;
    const int pixelBytes = GetBytesFromTextureFormat(m_Format);
    for (int y = 0; y < m_Height; ++y)
    {
        uint8_t* pixel = GetRowPtr(y);
        for (int x = 0; x < m_Width; ++x, pixel += pixelBytes)
        {
            // The pixel is read first so that unselected channels are written back: mask 2
            // replaces alpha and keeps the colour.
            ColorRGBA value = GetImagePixel(pixel, m_Format);
            if ((channelMask & 1u) != 0)
            {
                value.r = color.r;
                value.g = color.g;
                value.b = color.b;
            }
            if ((channelMask & 2u) != 0)
                value.a = color.a;
            SetImagePixel(pixel, value, m_Format);
        }
    }
}
