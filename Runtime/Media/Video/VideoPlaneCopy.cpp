/*
 * Writes decoded planes into an image on the CPU, either one plane as single-byte pixels or all
 * planes converted to RGBA. Both functions return without writing when the image has no data.
 */
#include "Runtime/Media/Video/VideoPlaneCopy.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Rendering/Image/Image.h"

void CopyPlaneInto(const VideoPlane& plane, ImageView& image, int x)
{
    if (plane.data == nullptr || image.GetData() == nullptr || x < 0)
        return;
    if (image.GetFormat() != kTexFormatAlpha8)
    {
        // The plane is first packed into an Alpha8 image, so the nested call takes the direct path
        // below and goes no deeper; the blit then writes into the other format.
        Image packed(plane.width, plane.height, kTexFormatAlpha8);
        VideoPlane copy = plane;
        ImageView view = packed;
        CopyPlaneInto(copy, view, 0);
        image.BlitAt(x, 0, packed);
        return;
    }
    // A plane 100 wide placed at x = 60 in an image 128 wide copies 68 bytes a row.
    const int width = std::min(plane.width, image.GetWidth() - x);
    const int height = std::min(plane.height, image.GetHeight());
    if (width <= 0)
        return;
    for (int row = 0; row < height; ++row)
        std::memcpy(image.GetRowPtr(row) + x, plane.data + row * plane.stride, size_t(width));
}

void ConvertPlanesIntoImage(const YUV420Planes& planes, int width, int height, ImageView& image)
{
    if (image.GetData() == nullptr || width <= 0 || height <= 0)
        return;
    // The converter is told the frame's size and the image's row size but not the image's own
    // height, so a smaller image has to go through the temporary below.
    if (image.GetFormat() == kTexFormatRGBA32 && image.GetWidth() >= width && image.GetHeight() >= height)
    {
        ConvertYUV420ToRGBA(planes, RGBAOutput{width, height, image.GetRowBytes(), image.GetData()});
        return;
    }
    Image converted(width, height, kTexFormatRGBA32);
    ConvertYUV420ToRGBA(planes, RGBAOutput{width, height, converted.GetRowBytes(), converted.GetData()});
    image.BlitImage(converted, kImageBlitConvert);
}
