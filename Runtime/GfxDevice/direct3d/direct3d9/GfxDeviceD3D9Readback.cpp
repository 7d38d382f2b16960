/*
 * Copies pixels of render target 0 into caller memory, either as an image in one of several
 * formats or as RGBA bytes for a screenshot. ReadRenderTarget resolves the target if needed,
 * brings it into system memory and hands rows to a callback, numbered from the bottom of the
 * picture. The callback finds a decoder for the target's format and a layout for the image, and
 * ConvertRow goes through them pixel by pixel. Conversion stays within bytes or within floats; a
 * pair that would cross over is refused.
 */
#include <cstring>
#include <functional>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeError);
}

uint16_t Word(const uint8_t* p)
{
    // Assembled from bytes, low byte first, so the pointer needs no alignment: 0x34, 0x12 gives
    // 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A pixel of a render target as R, G, B, A bytes, or as R, G, B, A floats.
using ByteDecoder = void (*)(const uint8_t* pixel, uint8_t rgba[4]);
using FloatDecoder = void (*)(const uint8_t* pixel, float rgba[4]);

void DecodeARGB32(const uint8_t* p, uint8_t rgba[4])
{
    // B, G, R, A in memory; X8R8G8B8's fourth byte is whatever it holds.
    const uint8_t out[4] = {p[2], p[1], p[0], p[3]};
    memcpy(rgba, out, 4);
}

void DecodeR5G6B5(const uint8_t* p, uint8_t rgba[4])
{
    const uint16_t w = Word(p);
    // The shifts fill the low bits with zeros, so full intensity does not reach 255: 0xFFFF
    // decodes to 248, 252, 248, with alpha 255 as the format has none.
    const uint8_t out[4] = {uint8_t((w >> 11) << 3), uint8_t(((w >> 5) & 63) << 2), uint8_t((w & 31) << 3), 255};
    memcpy(rgba, out, 4);
}

void DecodeX1R5G5B5(const uint8_t* p, uint8_t rgba[4])
{
    const uint16_t w = Word(p);
    // The top bit alone decides alpha, which becomes 128 or 0. 0x8000 gives 0, 0, 0, 128.
    const uint8_t out[4] = {uint8_t(((w >> 10) & 31) << 3), uint8_t(((w >> 5) & 31) << 3), uint8_t((w & 31) << 3),
                            uint8_t((w & 0x8000) != 0 ? 128 : 0)};
    memcpy(rgba, out, 4);
}

void DecodeHalves(const uint8_t* p, float rgba[4])
{
    // Four 16-bit halves stored in R, G, B, A order, two bytes apart.
    for (int i = 0; i < 4; ++i)
        rgba[i] = HalfToFloat(Word(p + i * 2));
}

void DecodeFloats(const uint8_t* p, float rgba[4])
{
    memcpy(rgba, p, 16);
}

// What a render-target format reads back as: bytes or floats, and the image
// format its rows are copied into unchanged (0: none).
struct ReadbackSource
{
    D3DFORMAT format;
    int32_t pixelBytes;
    // Each table entry sets exactly one of the two decoders; which one is null tells Converts what
    // the format can become.
    ByteDecoder bytes;
    FloatDecoder floats;
    int32_t rowCopyFormat;
};
// Formats not listed here cannot be read back. A new entry needs a decoder that reads pixelBytes
// bytes, and a copy format only if the image pixel is identical in size and order.
constexpr ReadbackSource kReadbackSources[] = {
    {D3DFMT_A8R8G8B8, 4, DecodeARGB32, nullptr, 0},        {D3DFMT_X8R8G8B8, 4, DecodeARGB32, nullptr, 0},
    {D3DFMT_R5G6B5, 2, DecodeR5G6B5, nullptr, 0},          {D3DFMT_X1R5G5B5, 2, DecodeX1R5G5B5, nullptr, 0},
    {D3DFMT_A1R5G5B5, 2, DecodeX1R5G5B5, nullptr, 0},      {D3DFMT_A16B16G16R16F, 8, nullptr, DecodeHalves, 17},
    {D3DFMT_A32B32G32R32F, 16, nullptr, DecodeFloats, 20},
};

// How an image format lays out a pixel: byte, float or half channels, each
// taken from channel order[i] of R, G, B, A.
enum class ChannelKind
{
    Byte,
    Float,
    Half,
};
struct ReadbackImageLayout
{
    int32_t imageFormat;
    ChannelKind kind;
    int32_t channels;
    // Indices into the decoded R, G, B, A. An order of 3, 0, 1, 2 writes alpha first and then red,
    // green, blue. With three channels the fourth entry is not read.
    int8_t order[4];
};
constexpr ReadbackImageLayout kReadbackImageLayouts[] = {
    {5, ChannelKind::Byte, 4, {3, 0, 1, 2}},   {4, ChannelKind::Byte, 4, {0, 1, 2, 3}},
    {3, ChannelKind::Byte, 3, {0, 1, 2, 0}},   {6, ChannelKind::Float, 4, {3, 0, 1, 2}},
    {20, ChannelKind::Float, 4, {0, 1, 2, 3}}, {17, ChannelKind::Half, 4, {0, 1, 2, 3}},
};

const ReadbackSource* FindReadbackSource(D3DFORMAT format)
{
    for (const ReadbackSource& source : kReadbackSources)
        if (source.format == format)
            return &source;
    // Null means the format is not supported; Converts accepts null, so callers can pass the
    // result straight on.
    return nullptr;
}

const ReadbackImageLayout* FindReadbackImageLayout(int32_t imageFormat)
{
    for (const ReadbackImageLayout& layout : kReadbackImageLayouts)
        if (layout.imageFormat == imageFormat)
            return &layout;
    return nullptr;
}

int32_t ChannelBytes(ChannelKind kind)
{
    return kind == ChannelKind::Byte ? 1 : (kind == ChannelKind::Half ? 2 : 4);
}

// Whether a render-target format converts into an image format.
bool Converts(const ReadbackSource* source, const ReadbackImageLayout* layout)
{
    if (source == nullptr || layout == nullptr)
        return false;
    // A byte image needs a byte decoder, and float or half images need a float decoder. A
    // half-float target therefore cannot be read into a byte image.
    return layout->kind == ChannelKind::Byte ? source->bytes != nullptr : source->floats != nullptr;
}

// One row of pixels of a render target into an image row.
void ConvertRow(const ReadbackSource& source, const ReadbackImageLayout& layout, const uint8_t* in, uint8_t* out,
                int32_t width)
{
    // Three byte channels take 3 bytes and four half channels take 8.
    const int32_t outPixel = layout.channels * ChannelBytes(layout.kind);
    // Source and image pixels are the same here (8 bytes for format 17, 16 for format 20), so the
    // row is copied whole. Sources marked 0 do not match, as no layout has image format 0.
    if (source.rowCopyFormat == layout.imageFormat)
    {
        memcpy(out, in, static_cast<size_t>(width) * static_cast<size_t>(outPixel));
        return;
    }
    for (int32_t i = 0; i < width; ++i, in += source.pixelBytes, out += outPixel)
    {
        if (layout.kind == ChannelKind::Byte)
        {
            uint8_t rgba[4];
            source.bytes(in, rgba);
            // The decoder yields R, G, B, A; the order table picks which of them each output byte
            // takes.
            for (int32_t c = 0; c < layout.channels; ++c)
                out[c] = rgba[layout.order[c]];
            continue;
        }
        float rgba[4];
        source.floats(in, rgba);
        for (int32_t c = 0; c < layout.channels; ++c)
        {
            const float value = rgba[layout.order[c]];
            // Written with memcpy because an output row need not be aligned for floats.
            if (layout.kind == ChannelKind::Float)
                memcpy(out + c * 4, &value, 4);
            else
            {
                const uint16_t half = FloatToHalf(value);
                memcpy(out + c * 2, &half, 2);
            }
        }
    }
}

// Render target 0 read into system memory: the rows of (x, y, width, height)
// with y from the bottom of the picture, handed out with their row from the
// bottom. A top-down target (the back buffer) holds the picture's rows from
// the top; a render texture, drawn with the projection inverted, from the
// bottom. A multisampled target is resolved first.
bool ReadRenderTarget(int32_t x, int32_t y, int32_t width, int32_t height, bool topDown, D3DFORMAT& format,
                      const std::function<void(const uint8_t* row, int32_t fromBottom)>& take)
{
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget adds a reference to the surface, so every way out from here on has to
    // release it.
    if (device == nullptr || FAILED(device->GetRenderTarget(0, &target)) || target == nullptr)
    {
        if (target != nullptr)
            target->Release();
        return false;
    }
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    // Stored before the first call of take, because the callers' callbacks read this variable to
    // choose a decoder.
    format = desc.Format;
    // GetRenderTargetData refuses multisampled surfaces, so the target is first resolved into a
    // single-sampled one of the same size and format.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        IDirect3DSurface9* resolved = nullptr;
        if (FAILED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              &resolved, nullptr)) ||
            FAILED(device->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE)))
        {
            if (resolved != nullptr)
                resolved->Release();
            target->Release();
            return false;
        }
        // The resolved surface takes the target's place, and the release at the end then applies
        // to it.
        target->Release();
        target = resolved;
    }
    const auto targetWidth = static_cast<int32_t>(desc.Width);
    const auto targetHeight = static_cast<int32_t>(desc.Height);
    // GetRenderTargetData needs a system-memory surface of the target's size and format, so the
    // whole target is copied even when one pixel is asked for.
    IDirect3DSurface9* copy = nullptr;
    bool done = false;
    // The rectangle must be non-empty and lie inside the target. It is checked here because it is
    // used directly for the lock below.
    if (x < 0 || width <= 0 || x + width > targetWidth || y < 0 || height <= 0 || y + height > targetHeight)
        LogError(FormatString("Trying to read pixel out of bounds, reading (%d, %d, %d, %d) from (%d, %d)", x, y, width,
                              height, targetWidth, targetHeight));
    else if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                           &copy, nullptr)) &&
             SUCCEEDED(device->GetRenderTargetData(target, copy)))
    {
        // Turns y from the bottom into a surface row. With a 600-row target, y 10 and height 20, a
        // top-down target starts at 600 - 10 - 20 = 570, and a bottom-up one at 10.
        const int32_t top = topDown ? targetHeight - y - height : y;
        const RECT rect = {x, top, x + width, top + height};
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, &rect, D3DLOCK_READONLY)))
        {
            // The locked pointer is already at the rectangle's corner. Rows are Pitch bytes apart,
            // which may be more than their pixels take. In a top-down target of height 20, row 0
            // is handed out as row 19 from the bottom.
            for (int32_t row = 0; row < height; ++row)
                take(static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                     topDown ? height - 1 - row : row);
            copy->UnlockRect();
            done = true;
        }
    }
    // Reached on success and failure alike, so the copy may still be null.
    if (copy != nullptr)
        copy->Release();
    target->Release();
    return done;
}
} // namespace

bool GfxDeviceD3D9::ReadbackImage(GfxImageDestination* image, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t destinationX, int32_t destinationY)
{
    if (image == nullptr || image->data == nullptr)
        return false;
    const ReadbackImageLayout* layout = FindReadbackImageLayout(image->format);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool converts = true;
    const RenderSurface* active = GetActiveRenderColorSurface(0).object;
    // With no active colour surface recorded, the target is taken for the back buffer.
    const bool topDown = active == nullptr || active->backBuffer != 0;
    const bool read = ReadRenderTarget(
        x, y, width, height, topDown, format,
        [&](const uint8_t* row, int32_t fromBottom)
        {
            const ReadbackSource* source = FindReadbackSource(format);
            // Evaluated per row, though the format stays the same throughout, so it comes out
            // alike for each row. An unconvertible format leaves the image untouched.
            converts = Converts(source, layout);
            if (!converts)
                return;
            const size_t pixelBytes = static_cast<size_t>(layout->channels * ChannelBytes(layout->kind));
            // Rows go in from the bottom up: with destinationY 2, row 3 from the bottom lands in
            // image row 5. A destinationX of 4 with 4-byte pixels adds 16 bytes. The rectangle
            // must fit the image, since nothing here checks that.
            uint8_t* out = image->data + static_cast<size_t>(destinationY + fromBottom) * image->rowBytes +
                           static_cast<size_t>(destinationX) * pixelBytes;
            ConvertRow(*source, *layout, row, out, width);
        });
    if (read && !converts)
    {
        // Reporting success for nothing written would hand the caller garbage.
        LogError(FormatString("ReadbackImage: cannot convert render target format %i into image format %i",
                              static_cast<int>(format), image->format));
        return false;
    }
    // False also covers a missing device, a rectangle out of bounds and a failed copy.
    return read;
}

// Reads render target 0 as a top-down surface. The output is packed without row padding, so the
// caller provides width * height * 4 bytes: 100 by 50 pixels take 20000.
bool GfxDeviceD3D9::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels)
{
    if (outPixels == nullptr)
        return false;
    // R, G, B, A bytes of render target 0, row 0 at the bottom.
    const ReadbackImageLayout* layout = FindReadbackImageLayout(4);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool converts = true;
    const bool read = ReadRenderTarget(
        x, y, width, height, true, format,
        [&](const uint8_t* row, int32_t fromBottom)
        {
            const ReadbackSource* source = FindReadbackSource(format);
            converts = Converts(source, layout);
            if (converts)
                ConvertRow(*source, *layout, row, outPixels + static_cast<size_t>(fromBottom) * width * 4, width);
        });
    // An unconvertible format makes the call fail without a message, unlike ReadbackImage.
    return read && converts;
}
