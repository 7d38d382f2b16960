#pragma once

#include <cstddef>
#include <cstdint>

// 4:2:0 planes as a decoder hands them out. Strides may be negative (a
// vertically flipped view starts at the last row).
struct YUV420Planes
{
    const uint8_t* y = nullptr;
    ptrdiff_t yStride = 0;
    const uint8_t* u = nullptr; // Cb
    ptrdiff_t uStride = 0;
    const uint8_t* v = nullptr; // Cr
    ptrdiff_t vStride = 0;
    // A separate alpha plane (its own stride), or null.
    const uint8_t* alpha = nullptr;
    ptrdiff_t alphaStride = 0;
    // Without an alpha plane: the alpha of a pixel is the luma byte one
    // image width to its right.
    bool sideBySideAlpha = false;
};

struct RGBAOutput
{
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    uint8_t* pixels = nullptr; // R, G, B, A bytes
};

// The integer conversion with clamping; rows of 8 pixels or more go 8 at a
// time through 16-bit saturating vector arithmetic with the same results.
void ConvertYUV420ToRGBA(const YUV420Planes& planes, const RGBAOutput& output);
// The scalar conversion of one pixel (R, G, B).
void ConvertYUVPixel(int y, int cb, int cr, uint8_t* rgb);

// The tables of the Theora picture conversion, built once per process.
void BuildMovieYUVTables();

// One plane of a Theora picture (the shape of th_img_plane).
struct TheoraPlane
{
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint8_t* data = nullptr;
};

// The picture region of three planes into an ARGB image: bytes 1-3 of each
// pixel receive R, G, B (alpha stays); the first picture row lands in the last
// image row. Chroma subsampling follows the plane sizes.
void ConvertTheoraPicture(uint8_t* argbImage, int imageWidth, int imageHeight, const TheoraPlane planes[3],
                          int pictureX, int pictureY, int pictureWidth, int pictureHeight);
