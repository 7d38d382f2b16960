/*
 * Fills a buffer with the mip levels of an image, each level directly behind the previous one and
 * made from it. The caller supplies the base level at the start and room for the whole chain. Flat
 * levels are halved by a bilinear blit alone. Volume levels are halved slice by slice, and
 * AverageSlices then merges each pair of halved slices into one.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Image/Image.h"

namespace
{
// The destination slice becomes the mean of itself and the second slice,
// component by component in the format's own number type.
void AverageSlices(uint8_t* destination, const uint8_t* second, size_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            // Copied through memcpy because the scratch slice is allocated with an alignment of 1.
            memcpy(&a, destination + i, 2);
            memcpy(&b, second + i, 2);
            const uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            memcpy(destination + i, &mean, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            memcpy(&a, destination + i, 4);
            memcpy(&b, second + i, 4);
            const float mean = (a + b) * 0.5f;
            memcpy(destination + i, &mean, 4);
        }
    }
    else
    {
        // The sum is formed in unsigned, so it cannot wrap at 255, and the half is dropped: 254
        // and 255 give 254.
        for (size_t i = 0; i < bytes; ++i)
            destination[i] = uint8_t((unsigned(destination[i]) + unsigned(second[i])) >> 1);
    }
}
} // namespace

bool CreateMipMaps(uint8_t* buffer, int width, int height, int depth, TextureFormat format)
{
    // A zero size is reported on the console, while the other rejected arguments below fail
    // silently.
    if (width == 0 || height == 0)
    {
        WarningString(
            FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).CStr());
        return false;
    }
    const int bpp = GetImageBytesPerPixel(format);
    // Formats the blitter has no pixel layout for (21, 22) make no levels either.
    if (buffer == nullptr || width < 0 || height < 0 || bpp == 0 || format == kTexFormat21 || format == kTexFormat22)
        return false;
    const int levels = CalculateMipMapCount3D(width, height, depth);
    int w = width, h = height, d = std::max(depth, 1);
    uint8_t* current = buffer;
    uint8_t* slice = nullptr;
    bool made = true;
    // The count includes the base level, so one level fewer is made.
    for (int level = 0; level + 1 < levels; ++level)
    {
        const int w2 = std::max(1, w / 2), h2 = std::max(1, h / 2), d2 = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
        const size_t nextSliceBytes = size_t(w2) * size_t(h2) * size_t(bpp);
        // The next level starts behind all slices of this one: a 4x4x2 image of 4 bytes per pixel
        // has level 1 at byte 128, and a level 2 would follow at 144.
        uint8_t* next = current + sliceBytes * size_t(d);
        if (d < 2)
        {
            if (!BlitImageData(ImageView(w, h, w * bpp, format, current), ImageView(w2, h2, w2 * bpp, format, next),
                               kImageBlitBilinear))
            {
                // Later levels would be built from this one, so the chain stops here.
                made = false;
                break;
            }
        }
        else
        {
            // Allocated once and reused. Depth only shrinks, so the first need arises at the base
            // level, and half its width and height is enough for the smaller levels after it.
            if (slice == nullptr)
            {
                slice = static_cast<uint8_t*>(
                    LabelAlloc((size_t(std::max(width / 2, 1)) * size_t(std::max(height / 2, 1)) + 1) * size_t(bpp), 1,
                               kMemTempAlloc, 0, __FILE__, __LINE__));
                if (slice == nullptr)
                    return false;
            }
            // An odd depth loses its last slice: depth 5 makes two slices from 0 to 3.
            for (int j = 0; j < d2; ++j)
            {
                const ImageView destination(w2, h2, w2 * bpp, format, next + size_t(j) * nextSliceBytes);
                // The first slice of the pair is blitted straight into its final place and the
                // second into the scratch slice, so both must be done before the averaging. A
                // failed blit here does not end the loop but makes the result false.
                made &= BlitImageData(ImageView(w, h, w * bpp, format, current + size_t(2 * j) * sliceBytes),
                                      destination, kImageBlitBilinear);
                made &= BlitImageData(ImageView(w, h, w * bpp, format, current + size_t(2 * j + 1) * sliceBytes),
                                      ImageView(w2, h2, w2 * bpp, format, slice), kImageBlitBilinear);
                AverageSlices(destination.GetData(), slice, nextSliceBytes, format);
            }
        }
        current = next;
        w = w2;
        h = h2;
        d = d2;
    }
    if (slice != nullptr)
        LabelFree(slice, kMemTempAlloc);
    return made;
}
