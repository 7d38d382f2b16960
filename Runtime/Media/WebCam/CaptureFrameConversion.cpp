// Device frames to the grabber's 32-bit rows (blue, green, red, ignored).
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Runtime/Media/WebCam/CaptureLayer.h"

namespace
{
uint8_t ClampByte(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Studio-range BT.601, in 8.8 fixed point.
void StoreYuvPixel(int y, int u, int v, uint8_t* out)
{
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    out[0] = ClampByte((c + 516 * d + 128) >> 8);
    out[1] = ClampByte((c - 100 * d - 208 * e + 128) >> 8);
    out[2] = ClampByte((c + 409 * e + 128) >> 8);
    out[3] = 0xFF;
}

bool ValidSize(int width, int height)
{
    // Frames are at most 16384 on a side: keeps width * height * 4 well inside 32 bits.
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

// Library errors leave the decoder through longjmp: only plain data lives on
// the frames between the jump point and the library.
struct JpegErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}
} // namespace

bool ConvertYuyvToBgrx(const uint8_t* source, size_t length, int width, int height, uint8_t* destination)
{
    // Two pixels share one U and one V: an odd width has no whole pair at the row's end.
    if (source == nullptr || destination == nullptr || !ValidSize(width, height) || width % 2 != 0 ||
        length != size_t(width) * size_t(height) * 2)
        return false;
    const size_t pairs = size_t(width) * size_t(height) / 2;
    for (size_t i = 0; i < pairs; ++i)
    {
        const uint8_t* in = source + i * 4;
        uint8_t* out = destination + i * 8;
        StoreYuvPixel(in[0], in[1], in[3], out);
        StoreYuvPixel(in[2], in[1], in[3], out + 4);
    }
    return true;
}

bool DecodeMjpegToBgrx(const uint8_t* source, size_t length, int width, int height, uint8_t* destination)
{
    if (source == nullptr || destination == nullptr || length == 0 || !ValidSize(width, height))
        return false;
    jpeg_decompress_struct info;
    JpegErrors errors;
    memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegErrorExit;
    errors.manager.output_message = &JpegQuiet;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, source, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != JDIMENSION(width) ||
        info.image_height != JDIMENSION(height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = destination + size_t(info.output_scanline) * size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
