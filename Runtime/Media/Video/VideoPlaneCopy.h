#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Media/Video/VideoYUVConversion.h"

class ImageView;

// An 8-bit plane of a decoded picture; a negative stride walks it upwards.
struct VideoPlane
{
    const uint8_t* data = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// Copies the plane into the image at column x (an 8-bit image directly,
// another format through the pixel blitter); what lies outside is cut.
void CopyPlaneInto(const VideoPlane& plane, ImageView& image, int x);
// Converts width x height pixels into the image (RGBA32 directly, another
// format through the pixel blitter).
void ConvertPlanesIntoImage(const YUV420Planes& planes, int width, int height, ImageView& image);
