// The rescaling copy: resampling through stb_image_resize, with the
// non-negative Mitchell variant ("filter 6") the HDR formats are reduced with.

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Rendering/Image/Image.h"

namespace
{
// Serves the scratch memory of stb_image_resize from the temporary label. ResizeFree must name the
// same label.
void* ResizeAlloc(size_t size)
{
    return LabelAlloc(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
}
void ResizeFree(void* p)
{
    if (p != nullptr)
        LabelFree(p, kMemTempAlloc);
}
} // namespace

// These macros take effect only if they are defined before the stb header is included. The context
// argument is evaluated and dropped; ResampleImage passes null for it.
#define STBIR_MALLOC(size, context) ((void)(context), ResizeAlloc(size))
#define STBIR_FREE(pointer, context) ((void)(context), ResizeFree(pointer))
// Assertions inside the library compile to nothing, so failures show only through the return value
// of stbir_resize.
#define STBIR_ASSERT(x) ((void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// Mitchell-Netravali with B = C = 1/3, lifted by 2/27 and rescaled so that it
// never goes negative; support 2.
float NonNegativeMitchell(float x, float)
{
    x = std::fabs(x);
    if (x >= 2.0f)
        return 0.0f;
    const float m = x < 1.0f ? (21.0f * x * x * x - 36.0f * x * x + 16.0f) / 18.0f
                             : (-7.0f * x * x * x + 36.0f * x * x - 60.0f * x + 32.0f) / 18.0f;
    return (m + 2.0f / 27.0f) * 27.0f / 35.0f;
}

// stb_image_resize has a fixed table of filters; the engine never uses the
// Catmull-Rom entry, so that slot serves filter 6, set up the first time it is
// chosen.
constexpr stbir_filter kFilter6 = STBIR_FILTER_CATMULLROM;

// Callers must go through this function rather than use kFilter6 directly, since the slot holds
// Catmull-Rom until the first call. The static initialiser runs once even with several threads,
// and the implementation is static, so the changed table belongs to this translation unit alone.
stbir_filter Filter6()
{
    static const bool s_Installed = []
    {
        stbir__filter_info_table[kFilter6].kernel = NonNegativeMitchell;
        stbir__filter_info_table[kFilter6].support = stbir__support_two;
        return true;
    }();
    (void)s_Installed;
    return kFilter6;
}

struct ResampleShape
{
    int channels;
    int alphaChannel;
    bool isFloat;
};

// Channel order does not matter for filtering, only where alpha sits, so RGBA32 and BGRA32 share a
// shape. Formats not listed return false, leave shape unset and need an intermediate format.
bool GetResampleShape(TextureFormat format, ResampleShape& shape)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        // Marking the single channel as alpha keeps it out of the sRGB conversion.
        shape = {1, 0, false};
        return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        shape = {3, STBIR_ALPHA_CHANNEL_NONE, false};
        return true;
    case kTexFormatRGBFloat:
        shape = {3, STBIR_ALPHA_CHANNEL_NONE, true};
        return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32:
        shape = {4, 3, false};
        return true;
    case kTexFormatARGB32:
        shape = {4, 0, false};
        return true;
    case kTexFormatARGBFloat:
        shape = {4, 0, true};
        return true;
    case kTexFormatRGBAFloat:
        shape = {4, 3, true};
        return true;
    default:
        return false;
    }
}

// Runs once per axis, so an image can be enlarged in one direction and reduced in the other. An
// unchanged axis counts as enlarged and still gets the slightly blurring B-spline. HDR reductions
// use the non-negative kernel because negative weights next to very bright pixels could produce
// negative colours.
stbir_filter ChooseFilter(int source, int destination, TextureFormat format)
{
    if (destination >= source)
        return STBIR_FILTER_CUBICBSPLINE;
    return IsHDRTextureFormat(format) ? Filter6() : STBIR_FILTER_MITCHELL;
}
} // namespace

// Both views must have the same format; there is no conversion here.
bool ResampleImage(const ImageView& source, const ImageView& destination, bool linear)
{
    ResampleShape shape;
    if (source.GetData() == nullptr || destination.GetData() == nullptr ||
        source.GetFormat() != destination.GetFormat() || !GetResampleShape(source.GetFormat(), shape))
        return false;
    const stbir_filter horizontal = ChooseFilter(source.GetWidth(), destination.GetWidth(), source.GetFormat());
    const stbir_filter vertical = ChooseFilter(source.GetHeight(), destination.GetHeight(), source.GetFormat());
    const int result =
        stbir_resize(source.GetData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                     destination.GetData(), destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(),
                     shape.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, shape.channels, shape.alphaChannel,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                     linear ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
    return result != 0;
}

// Picks the format to resample in. The first candidate equal to either side wins, so the array
// order is a priority. With source 4 and destination 3 the answer is 3, unless that would drop the
// source's alpha, in which case it is 4.
TextureFormat ChooseIntermediateFormat(TextureFormat source, TextureFormat destination)
{
    const bool destinationAllowed = !HasAlphaTextureFormat(source) || HasAlphaTextureFormat(destination);
    static const TextureFormat kCandidates[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    for (TextureFormat candidate : kCandidates)
        if (candidate == source || (destinationAllowed && candidate == destination))
            return candidate;
    // Packed 16-bit formats cannot be filtered directly, so they go through a byte format with the
    // same channels.
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Equal sizes need only a conversion. Otherwise the intermediate format decides the order: convert
// then resample, resample then convert, or both conversions around the resampling. RGB565 to
// RGB565, for instance, takes all three steps through RGB24. Each step runs only if the one before
// succeeded.
bool BlitImageRescaled(const ImageView& source, const ImageView& destination, bool linear)
{
    if (source.GetData() == nullptr || destination.GetData() == nullptr)
        return false;
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight())
        return BlitImageData(source, destination, kImageBlitConvert);
    const TextureFormat f = ChooseIntermediateFormat(source.GetFormat(), destination.GetFormat());
    if (f == destination.GetFormat())
    {
        if (f == source.GetFormat())
            return ResampleImage(source, destination, linear);
        Image converted(source.GetWidth(), source.GetHeight(), f);
        return BlitImageData(source, converted, kImageBlitConvert) && ResampleImage(converted, destination, linear);
    }
    if (f == source.GetFormat())
    {
        Image resampled(destination.GetWidth(), destination.GetHeight(), f);
        return ResampleImage(source, resampled, linear) && BlitImageData(resampled, destination, kImageBlitConvert);
    }
    // With no intermediate (0) the temporaries have no buffers and nothing is written.
    Image converted(source.GetWidth(), source.GetHeight(), f);
    Image resampled(destination.GetWidth(), destination.GetHeight(), f);
    return BlitImageData(source, converted, kImageBlitConvert) && ResampleImage(converted, resampled, linear) &&
           BlitImageData(resampled, destination, kImageBlitConvert);
}
