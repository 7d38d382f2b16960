#include "Runtime/Rendering/Image/Image.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

bool IsImageFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == kTexFormatABGR32;
}

namespace
{
int BytesPerPixel(TextureFormat format)
{
    return format == kTexFormatABGR32 ? 4 : GetBytesFromTextureFormat(format);
}

bool ValidNumbers(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && format > 0 && IsImageFormat(format);
}
} // namespace

ImageView::ImageView(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (ValidNumbers(width, height, format))
        m_Data = static_cast<uint8_t*>(data);
}

ImageView ImageView::SubView(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageView(0, 0, 0, m_Format, nullptr);
    x = std::min(std::max(x, 0), m_Width);
    y = std::min(std::max(y, 0), m_Height);
    width = std::min(std::max(width, 0), m_Width - x);
    height = std::min(std::max(height, 0), m_Height - y);
    return ImageView(width, height, m_RowBytes, m_Format,
                     m_Data + intptr_t(x) * BytesPerPixel(m_Format) + intptr_t(y) * m_RowBytes);
}

void ImageView::BlitImage(const ImageView& source, int blitMode)
{
    if (m_Data == nullptr || source.m_Data == nullptr || blitMode < 0 || blitMode > 2)
        return;
    BlitImageData(source, *this, blitMode);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = width * BytesPerPixel(format);
    Allocate();
}

Image::~Image()
{
    Free();
}

void Image::Allocate()
{
    m_Data = nullptr;
    if (!ValidNumbers(m_Width, m_Height, m_Format))
        return;
    const size_t size = size_t(m_RowBytes) * size_t(m_Height);
    m_Data = static_cast<uint8_t*>(LabelAlloc(size + 16, 16, kMemNewDelete, 0, __FILE__, __LINE__));
    if (m_Data != nullptr)
        memset(m_Data + size, 0, 16);
}

void Image::Free()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemNewDelete);
    m_Data = nullptr;
}

void Image::Reformat(int width, int height, TextureFormat format, bool exactSize)
{
    const size_t oldSize = size_t(m_RowBytes) * size_t(std::max(m_Height, 0)) + BytesPerPixel(m_Format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = width * BytesPerPixel(format);
    const size_t newSize = size_t(std::max(m_RowBytes, 0)) * size_t(std::max(height, 0)) + BytesPerPixel(format);
    const bool keep = m_Data != nullptr && ValidNumbers(width, height, format) &&
                      (exactSize ? oldSize == newSize : oldSize >= newSize);
    if (keep)
        return;
    Free();
    Allocate();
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

int BlockEdge(TextureFormat format)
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

int CeilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

void CopyBlockCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                              uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPadding)
{
    const int edge = BlockEdge(format);
    const int bytes = BlockBytes(format);
    const int sourceRow = bytes * CeilDiv(sourceWidth, edge);
    const int destinationRow = bytes * CeilDiv(destinationWidth, edge);
    const int rows = CeilDiv(sourceHeight, edge);
    for (int r = 0; r < rows; ++r)
    {
        memcpy(destination, source, size_t(sourceRow));
        if (zeroPadding)
            memset(destination + sourceRow, 0, size_t(destinationRow - sourceRow));
        source += sourceRow;
        destination += destinationRow;
    }
    if (zeroPadding)
        memset(destination, 0, size_t(destinationRow) * size_t(std::max(CeilDiv(destinationHeight, edge) - rows, 0)));
}

int ExpandColorBlocksWithOpaqueAlpha(const uint8_t* source, int width, int height, uint8_t* destination,
                                     int destinationWidth)
{
    const int pitch = CeilDiv(destinationWidth, 4) * 16;
    if (height <= 0)
        return pitch;
    const int blocksPerRow = CeilDiv(width, 4);
    for (int r = 0; r < CeilDiv(height, 4); ++r)
    {
        uint8_t* out = destination + intptr_t(r) * pitch;
        for (int b = 0; b < blocksPerRow; ++b)
        {
            memset(out, 0xFF, 8);
            memcpy(out + 8, source, 8);
            out += 16;
            source += 8;
        }
    }
    return pitch;
}

void CreateMipMaps(uint8_t* buffer, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningString(
            FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).CStr());
        return;
    }
    const int levels = CalculateMipMapCount3D(width, height, depth);
    const int bpp = BytesPerPixel(format);
    // Half and float layouts are not served by the blitter yet.
    const bool formatHasViews =
        IsImageFormat(format) && bpp > 0 && !IsHalfTextureFormat(format) && !IsFloatTextureFormat(format);
    int w = width, h = height, d = std::max(depth, 1);
    uint8_t* current = buffer;
    for (int level = 0; level + 1 < levels; ++level)
    {
        const int w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        uint8_t* next = current + size_t(w) * size_t(h) * size_t(d) * size_t(bpp);
        if (formatHasViews)
        {
            const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
            const size_t nextSliceBytes = size_t(w2) * size_t(h2) * size_t(bpp);
            for (int slice = 0; slice < d2; ++slice)
            {
                const ImageView destinationView(w2, h2, w2 * bpp, format, next + slice * nextSliceBytes);
                const ImageView first(w, h, w * bpp, format, current + size_t(d < 2 ? 0 : 2 * slice) * sliceBytes);
                BlitImageData(first, destinationView, 2);
                if (d >= 2)
                {
                    // Volume levels average two scaled source slices, byte by byte.
                    Image second(w2, h2, format);
                    BlitImageData(ImageView(w, h, w * bpp, format, current + size_t(2 * slice + 1) * sliceBytes),
                                  second, 2);
                    uint8_t* out = destinationView.GetData();
                    for (size_t i = 0; i < nextSliceBytes; ++i)
                        out[i] = uint8_t((unsigned(out[i]) + unsigned(second.GetData()[i])) >> 1);
                }
            }
        }
        current = next;
        w = w2;
        h = h2;
        d = d2;
    }
}

bool IsValidImageSize(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && static_cast<int>(format) > 0 && IsValidTextureFormat(format);
}
